#include "dialogs/TF_Erro.h"

#include "dialogs/TF_ProcessarContabilizacaoInconsistencia.h"
#include "platform/db/Error.h"

#include "platform/ui/OperatorDialogs.h"
#include "support/RecordingDialogs.h"

#include "support/PlantFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>

#include <functional>
#include <optional>

namespace {

class TF_ErroTest : public PlantFixture {
protected:
    void SetUp() override
    {
        ui::setDialogs(&dialogs);
        PlantFixture::SetUp();
    }
    void TearDown() override
    {
        ui::setDialogs(nullptr);
        PlantFixture::TearDown();
    }

    // Runs Translate; returns the operator message the dialog showed, or
    // nothing when it did not come up.
    std::optional<QString> translate(const QString &message)
    {
        dialogs.shown.clear();
        dialog.Memo1->clear();
        dialog.Translate(nullptr, message);
        if (dialogs.shown != QStringList{QStringLiteral("F_Erro")})
            return std::nullopt;
        return dialog.Memo1->toPlainText();
    }
    int storedInconsistencies()
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ZAVRA_FIS.INCONSISTENCIA_CONTABILIZACAO")).toInt();
    }

    // Records what was shown, after letting the test look at it.
    struct Dialogs : ui::RecordingDialogs {
        std::function<void(QObject &)> onShow;
        int showModal(QObject &d) override
        {
            if (onShow)
                onShow(d);
            return RecordingDialogs::showModal(d);
        }
    } dialogs;
    TF_Erro dialog;
};

TEST_F(TF_ErroTest, ShowsTheServersTranslationAndKeepsTheRawText)
{
    const auto shown = translate(QStringLiteral("ORA-00001: unique constraint violated"));
    ASSERT_TRUE(shown.has_value());
    EXPECT_FALSE(shown->isEmpty());
    EXPECT_EQ(dialog.sMensagemTecnica, QStringLiteral("ORA-00001: unique constraint violated"));

    // Lower-case marker: an ordinary error.
    EXPECT_TRUE(translate(QStringLiteral("falha ctb_online")).has_value());
}

TEST_F(TF_ErroTest, CopyPutsBothMessagesOnTheClipboard)
{
    dialog.Memo1->setPlainText(QStringLiteral("linha um\nlinha dois"));
    dialog.sMensagemTecnica = QStringLiteral("texto bruto");
    dialog.Copiarinformaestcnicas1Click(nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("****** Mensagem Exibida ******\nlinha um\nlinha dois\n\n"
                             "****** Mensagem Técnica ******\ntexto bruto\n"));
}

TEST_F(TF_ErroTest, AccountingErrorsStoreShowOnlyWithRowsAndClearWithoutTheErrorDialog)
{
    // The server's steps in the order they run: storing writes `pending`
    // rows, clearing forgets them (the block deletes the stored rows itself).
    QStringList steps;
    int pending = 0;
    engine->registerRoutine(QStringLiteral("ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA"), 0, 0,
                            [&](db::Engine &e, const QList<core::Variant> &) {
                                steps << QStringLiteral("store");
                                for (int i = 0; i < pending; ++i)
                                    e.queryNative(QStringLiteral(
                                        "INSERT INTO \"ZAVRA_FIS.INCONSISTENCIA_CONTABILIZACAO\" "
                                        "(CODIGO_EMPRESA, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                                        "VALUES (1, 'NF', 'NF %1', 'conta sem plano')").arg(i + 1));
                                return core::Variant();
                            });
    engine->registerRoutine(QStringLiteral("ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA"), 0, 0,
                            [&](db::Engine &, const QList<core::Variant> &) {
                                steps << QStringLiteral("clear");
                                return core::Variant();
                            });
    dialogs.onShow = [&](QObject &shown) {
        auto *form = qobject_cast<TF_ProcessarContabilizacaoInconsistencia *>(&shown);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form, F_ProcessarContabilizacaoInconsistencia);
        steps << QStringLiteral("show %1 rows, %2").arg(form->DS_Inconsistencia->rowCount()).arg(form->lbTotal->text());
    };

    struct Case {
        int pending;
        QStringList steps;
        QStringList shown;
    };
    const Case cases[] = {
        {0, {QStringLiteral("store"), QStringLiteral("clear")}, {}},
        {2,
         {QStringLiteral("store"), QStringLiteral("show 2 rows, Total:2"), QStringLiteral("clear")},
         {QStringLiteral("F_ProcessarContabilizacaoInconsistencia")}},
    };
    for (const Case &c : cases) {
        pending = c.pending;
        steps.clear();
        EXPECT_FALSE(translate(QStringLiteral("ORA-20001: CTB_ONLINE conta sem plano")).has_value());
        EXPECT_EQ(steps, c.steps) << c.pending;
        EXPECT_EQ(dialogs.shown, c.shown) << "never the error dialog";
        EXPECT_EQ(storedInconsistencies(), 0);
        EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr) << "released";
    }
}

TEST_F(TF_ErroTest, AFailingStoreLeavesTheHandlerWithoutAReport)
{
    engine->registerRoutine(QStringLiteral("ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA"), 0, 0,
                            [](db::Engine &, const QList<core::Variant> &) -> core::Variant {
                                throw db::Error(QStringLiteral("ORA-04068: package state discarded"));
                            });
    EXPECT_THROW(dialog.Translate(nullptr, QStringLiteral("CTB_ONLINE")), db::Error);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
}

} // namespace
