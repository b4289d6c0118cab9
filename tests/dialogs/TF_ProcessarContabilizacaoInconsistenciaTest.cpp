#include "dialogs/TF_ProcessarContabilizacaoInconsistencia.h"

#include "platform/report/Report.h"

#include "support/PdfText.h"
#include "support/PlantFixture.h"

#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

class TF_ProcessarContabilizacaoInconsistenciaTest : public PlantFixture {
protected:
    bool withDemo() const override { return true; }
    void SetUp() override
    {
        PlantFixture::SetUp();
        exec(QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(1); END;"));
        longa =
            QStringLiteral("Conta contábil sem plano de contas vinculado. ").repeated(7).trimmed();
        ASSERT_GT(longa.size(), 300);
        exec(QStringLiteral("INSERT INTO ZAVRA_FIS.INCONSISTENCIA_CONTABILIZACAO "
                            "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                            "SELECT 1, SYSDATE, 'NF-1', 'NFE', '000123', '%1' FROM DUAL UNION ALL "
                            "SELECT 1, SYSDATE - 1, 'NF-2', 'CTE', '000045', 'Centro de custo "
                            "inativo' FROM DUAL")
                 .arg(longa));
    }
    QString longa;
};

TEST_F(TF_ProcessarContabilizacaoInconsistenciaTest,
       TheGridListsTheRowsWithTheirCountAndCutDescriptions)
{
    TF_ProcessarContabilizacaoInconsistencia form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Inconsistências Contábeis"));
    EXPECT_TRUE(form.Q_Inconsistencia.active()) << "open from creation";
    EXPECT_EQ(form.sEmpresaContabil, QStringLiteral("FRIGORÍFICO DEMONSTRAÇÃO LTDA"));
    EXPECT_EQ(form.sPeriodoContabil, QStringLiteral("15/12/2026 a 15/12/2026"));
    EXPECT_EQ(form.lbTotal->text(), QStringLiteral("Total:2"));

    QStringList titulos;
    const QHeaderView *h = form.cxGrid1->horizontalHeader();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (!form.cxGrid1->isColumnHidden(logical))
            titulos.append(form.DS_Inconsistencia->headerData(logical, Qt::Horizontal).toString());
    }
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("Empresa"), QStringLiteral("Data"),
                                    QStringLiteral("Chave"), QStringLiteral("Espécie"),
                                    QStringLiteral("Documento"), QStringLiteral("Descrição")}));
    // Ordered by date: yesterday's first.
    const int chave = form.DS_Inconsistencia->colunaDoCampo(QStringLiteral("CHAVE"));
    EXPECT_EQ(form.DS_Inconsistencia->valor(0, chave).toString(), QStringLiteral("NF-2"));
    const int descricao = form.DS_Inconsistencia->colunaDoCampo(QStringLiteral("DESCRICAO"));
    EXPECT_EQ(form.DS_Inconsistencia->valor(1, descricao).toString(), longa.left(250));
}

TEST_F(TF_ProcessarContabilizacaoInconsistenciaTest,
       TheReportPrintsEveryDescriptionInFullOnThePrinter)
{
    TF_ProcessarContabilizacaoInconsistencia form;
    const auto relatorio = form.RelatorioBeforePrint();
    EXPECT_EQ(relatorio->pageSize().id(), QPageSize::A4);
    ASSERT_EQ(relatorio->details().size(), 2);
    bool inteira = false;
    for (const report::Element &e : relatorio->details()[1].elements())
        inteira = inteira || e.text == longa;
    EXPECT_TRUE(inteira) << "the full description, not the grid's cut";
    EXPECT_GT(relatorio->details()[1].heightMm(), relatorio->details()[0].heightMm())
        << "its line grows";

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("inconsistencias.pdf"));
    form.impressora().setOutputFormat(QPrinter::PdfFormat);
    form.impressora().setOutputFileName(path);
    form.B_Imprime->click();
    const auto text = pdfText(path);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    for (const char *esperado :
         {"Relação Inconsistências Contabilização", "Empresa:", "FRIGORÍFICO DEMONSTRAÇÃO LTDA",
          "Período:", "15/12/2026 a 15/12/2026", "Zavra - Sistemas Corporativos - RB",
          "Emissão:", "Pag.: 1", "000123", "Centro de custo inativo", "vinculado."})
        EXPECT_TRUE(text->contains(QString::fromUtf8(esperado))) << esperado << "\n" << *text;
}

} // namespace
