#include "module/TF_Erro.h"

#include "platform/ui/OperatorDialogs.h"

#include "support/PlantFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>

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

    ui::RecordingDialogs dialogs;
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

TEST_F(TF_ErroTest, AccountingErrorsShowTheReportAndClearTheStoredRows)
{
    exec(QStringLiteral("BEGIN ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ADICIONA_INCONSISTENCIA(1, NULL, 'NF 12'); END;"));
    int rowsWhenShown = -1;
    dialog.mostrarInconsistencias = [&] { rowsWhenShown = storedInconsistencies(); };
    EXPECT_FALSE(translate(QStringLiteral("ORA-20001: CTB_ONLINE conta sem plano")).has_value());
    EXPECT_EQ(rowsWhenShown, 1); // stored before the report opened
    EXPECT_EQ(storedInconsistencies(), 0); // and cleared afterwards

    // Nothing pending: both blocks still run, nothing is left behind.
    rowsWhenShown = -1;
    EXPECT_FALSE(translate(QStringLiteral("CTB_ONLINE")).has_value());
    EXPECT_EQ(rowsWhenShown, 0);
    EXPECT_EQ(storedInconsistencies(), 0);
}

} // namespace
