// A picture of the console running line 4 of the demo plant, saved under the
// build folder (screenshots/console-demo.png) for a person to look at.

#include "ConsoleFixture.h"

#include "console/TF_ProducaoAutomatizada.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QTableView>

namespace {

class CapturaConsoleTest : public ConsoleFixture {
protected:
    void TearDown() override
    {
        form.reset();
        ConsoleFixture::TearDown();
    }
    std::unique_ptr<TF_ProducaoAutomatizada> form;
};

TEST_F(CapturaConsoleTest, TheRunningConsoleOfTheDemoPlant)
{
    form = std::make_unique<TF_ProducaoAutomatizada>(&etapas);
    form->show();
    auto *combo = form->findChild<QComboBox *>(QStringLiteral("DBLookupComboBox1"));
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(combo->findData(kLinhaLeitor));
    form->btnInicioClick();
    auto *status = form->findChild<QLineEdit *>(QStringLiteral("edtprogresso"));
    ASSERT_TRUE(esperar(
        [&] { return status->text() == QStringLiteral("ERP Disponível - Aguardando..."); }));

    // A morning of the line: good boxes, a box read twice, a box without a
    // product and an unknown pre-label.
    const QStringList caixas{caixa(12345, 4001, 10, 21340), caixa(12345, 4002, 12, 19875),
                             caixa(12345, 4001, 10, 21340), caixa(0, 4003),
                             caixa(12345, 999999),          caixa(23456, 4011, 8, 10450)};
    auto *grade = form->findChild<QTableView *>(QStringLiteral("cxGrid1DBTableView1"));
    for (const QString &c : caixas)
        etapas.entregar(*form, c);
    ASSERT_TRUE(esperar([&] { return grade->model()->rowCount() == caixas.size(); }));
    ASSERT_TRUE(esperar(
        [&] { return status->text() == QStringLiteral("ERP Disponível - Aguardando..."); }));

    form->setWindowState(Qt::WindowNoState);
    form->resize(1137, 568);
    QCoreApplication::processEvents();
    const QImage imagem = form->grab().toImage();
    const QString pasta = QStringLiteral(PRODUCAO_BINARY_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString arquivo = pasta + QStringLiteral("/console-demo.png");
    ASSERT_TRUE(imagem.save(arquivo));

    const QImage salva(arquivo);
    ASSERT_FALSE(salva.isNull());
    EXPECT_EQ(salva.size(), QSize(1137, 568));
    auto *inicio = form->findChild<QFrame *>(QStringLiteral("pnInicio"));
    const QPoint canto = inicio->mapTo(form.get(), QPoint(3, 3));
    EXPECT_EQ(QColor(salva.pixel(canto)), QColor(204, 0, 0));
    // The box read twice is the yellow row.
    const QString reutilizada = grade->model()->index(3, 10).data().toString();
    EXPECT_TRUE(reutilizada.startsWith(QStringLiteral("ERROR_0005"))) << reutilizada.toStdString();

    form->btnInicioClick();
    ASSERT_TRUE(esperar([&] { return !form->ThreadLeitura; }));
}

} // namespace
