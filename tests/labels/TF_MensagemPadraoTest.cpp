/*
 * Checks the operator's message dialog both directly, by filling a TF_MensagemPadrao through
 * Preparar and reading its widgets, and through MostrarMensagemPadrao with a QtMensagemPadrao
 * installed. The sound tests replace the beep with a counter and set the sound file before
 * Preparar and show. The tests that block in a modal loop queue a timer first, which then acts as
 * the operator from inside that loop.
 */
#include "labels/TF_MensagemPadrao.h"
#include "labels/MensagemPadrao.h"
#include "labels/QtMensagemPadrao.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

TEST(TF_MensagemPadraoTest, ShowsTheTextWithoutOuterBlanks)
{
    EXPECT_EQ(TextoMensagemPadrao(QStringLiteral("  \tLinha 1\nLinha 2\r\n")),
              QStringLiteral("Linha 1\nLinha 2"));
    // Control characters at the ends go together with the blanks, while the line break inside the
    // text above stays.
    EXPECT_EQ(TextoMensagemPadrao(QStringLiteral("\x01 ok \x7f")), QStringLiteral("ok"));

    TF_MensagemPadrao form;
    form.Preparar(QStringLiteral("   Layout inativo!\n"), 20, false);
    EXPECT_EQ(form.lblMsg->text(), QStringLiteral("Layout inativo!"));
    EXPECT_EQ(form.lblMsg->font().pointSize(), 20);
    EXPECT_TRUE(form.lblMsg->font().bold());
    EXPECT_EQ(form.lblMsg->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Mensagem"));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form.size(), QSize(710, 295));
    EXPECT_TRUE(form.btnSim->isHidden());
    EXPECT_TRUE(form.btnNao->isHidden());
    EXPECT_FALSE(form.btnOk->isHidden());
}

TEST(TF_MensagemPadraoTest, EnterClosesTheMessage)
{
    TF_MensagemPadrao form;
    form.Preparar(QStringLiteral("Peso inválido!"), 30, false);
    // Queued before exec because exec blocks: the timer fires inside its event loop, and without
    // it the dialog would wait for a key forever.
    QTimer::singleShot(0, &form, [&] {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &enter);
    });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
}

TEST(TF_MensagemPadraoTest, TheBeepStandsInForAMissingSoundFile)
{
    QTemporaryDir dir;
    int bips = 0;
    {
        TF_MensagemPadrao form;
        form.arquivoSom = dir.filePath(QStringLiteral("Erro.wav"));
        form.bip = [&] { ++bips; };
        form.Preparar(QStringLiteral("Alarme"), 20, true);
        form.show();
        EXPECT_EQ(bips, 1);
    }
    {
        // With the file there the player plays it instead.
        QFile wav(dir.filePath(QStringLiteral("Erro.wav")));
        ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
        wav.write(
            QByteArray::fromHex("52494646240000005741564566"
                                "6d74201000000001000100401f0000803e0000020010006461746100000000"));
        wav.close();
        TF_MensagemPadrao form;
        form.arquivoSom = wav.fileName();
        form.bip = [&] { ++bips; };
        form.Preparar(QStringLiteral("Alarme"), 20, true);
        form.show();
        // The counter runs on across the three blocks, so a total still at 1 means that neither
        // this form nor the silent one below beeped.
        EXPECT_EQ(bips, 1);
        EXPECT_EQ(form.PlayerErro->source(), QUrl::fromLocalFile(wav.fileName()));
    }
    {
        TF_MensagemPadrao form;
        form.arquivoSom.clear();
        form.bip = [&] { ++bips; };
        form.Preparar(QStringLiteral("Sem som"), 20, false);
        form.show();
        EXPECT_EQ(bips, 1);
    }
}

TEST(TF_MensagemPadraoTest, TheInstalledFormWaitsForTheOperator)
{
    QtMensagemPadrao qt;
    ExibidorMensagemPadrao *anterior = InstalarMensagemPadrao(&qt);
    QString mostrado;
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<TF_MensagemPadrao *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        // The text is copied before the click, since the click ends the modal call and the form
        // need not outlive it.
        mostrado = form->lblMsg->text();
        form->btnOk->click();
    });
    MostrarMensagemPadrao(QStringLiteral(" Falha na impressão "), 12, false);
    // The earlier displayer goes back before qt leaves scope, so no pointer to a destroyed local
    // stays installed.
    InstalarMensagemPadrao(anterior);
    EXPECT_EQ(mostrado, QString::fromUtf8("Falha na impressão"));
}
