#include "console/RelatorioErros.h"
#include "console/QtTabelaErros.h"
#include "console/TF_Preview.h"

#include "platform/ui/OperatorDialogs.h"
#include "support/RecordingDialogs.h"

#include "ReportChecks.h"
#include "support/PdfText.h"
#include "support/PlantFixture.h"

#include <QTemporaryDir>
#include <QWidget>

namespace {

class RelatorioErrosTest : public PlantFixture {
protected:
    bool withDemo() const override { return true; }
    void SetUp() override
    {
        ui::setDialogs(&dialogs);
        PlantFixture::SetUp();
        exec(QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(1); END;"));
    }
    void TearDown() override
    {
        ui::setDialogs(nullptr);
        PlantFixture::TearDown();
    }

    ui::RecordingDialogs dialogs;
};

struct Row {
    QString codigo, descricao, label1, label2;
};

// The codes as the operator's reference lists them.
QList<Row> expectedRows()
{
    const QString semId = QStringLiteral("CB1_Balanza = 0000000000000000000000 Peso = 12345g");
    const QString semPeso = QStringLiteral("CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 00000g");
    const QString l1 = QStringLiteral("CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 12345g");
    const QString l2 = QStringLiteral("CCCCCCCCCSSSSSSSSSSTPP%12345g");
    auto s = [](const char *t) { return QString::fromUtf8(t); };
    return {
        {s("ERROR_0001"), s("Não leitura de pré-etiqueta na balança"), semId,
         s("0000000000000000000000%12345g")},
        {s("ERROR_0002"), s("Não leitura de peso na balança"), semPeso,
         s("CCCCCCCCCSSSSSSSSSSTPP%00000g")},
        {s("ERROR_0003"), s("Peso fora do range ou diferente com o primário"), l1, l2},
        {s("ERROR_0004"), s("Código não gerado no encaixotamento (Caixa não existe)"), l1, l2},
        {s("ERROR_0005"), s("Código com etiqueta de caixa gerada (Caixa já utilizada)"), l1, l2},
        {s("ERROR_0006"), s("Código sem ordem de produção"), l1, s("CCCCCCCCCSSSSSSSSSSTPP")},
        {s("ERROR_0007"), s("Peso médio não coincide com pesagem"), l1, l2},
        {s("ERROR_0008"), s("Peso abaixo do permitido"), l1, l2},
        {s("ERROR_0009"), s("Peso acima do permitido"), l1, l2},
        {s("ERROR_0010"), s("ERROR_0010: Não leitura de quantidade de peças"), l1,
         s("CCCCCCCCCSSSSSSSSSST00%12345g")},
        {s("ERROR_0011"), s("Quantidade de peças abaixo do permitido"), {}, {}},
        {s("ERROR_0012"), s("Quantidade de peças acima do permitido"), {}, {}},
        {s("ERROR_0013"), s("Quantidade de OP acima do permitido"), {}, {}},
        {s("ERROR_0014"),
         s("Linha de produção não está ativa ou não pertence a linha automática"),
         {},
         {}},
        {s("ERROR_0015"),
         s("Utilização de peso padrão fora do limite mínimo e máximo permitidos"),
         {},
         {}},
        {s("ERROR_0016"), s("Item já concluído!"), {}, {}},
        {s("ERROR_0017"),
         s("Quantidade de peça informada ultrapassou a quantidade restante possível em relação a "
           "matéria prima que entrou na produção!"),
         {},
         {}},
        {s("ERROR_0018"), s("Coleta de amostra não realizada!"), {}, {}},
        {s("ERROR_0019"),
         s("Layout de etiqueta com diferença no tamanho de caracteres permitidos."),
         {},
         {}},
        {s("ERROR_0020"), s("Caixa selecionada para Coleta de Amostra."), {}, {}},
        {s("ERROR_0021"),
         s("O.P já atingiu a quantidade de peso programada para este produto."),
         {},
         {}},
        {s("ERROR_0022"), s("Falta pesar o restante da O.P"), {}, {}},
        {s("ERROR_9992"), s("Erro na impressão da etiqueta testeira"), {}, {}},
        {s("ERROR_9993"),
         s("Erro ao montar estrutura de leitura: Quantidade de tag's divergente"),
         {},
         {}},
        {s("ERROR_9994"), s("Erro ao buscar nomes da tag's na tabela de parâmetros"), {}, {}},
        {s("ERROR_9995"), s("Tag referente ao servidor divergente ou não parametrizada"), {}, {}},
        {s("ERROR_9996"),
         s("Tag referente ao identificador de leitura divergente ou não parametrizada"),
         {},
         {}},
        {s("ERROR_9997"),
         s("Tag referente aos dados da balança divergente ou não parametrizada"),
         {},
         {}},
        {s("ERROR_9998"),
         s("Tag referente a confirmação de leitura divergente ou não parametrizada"),
         {},
         {}},
        {s("ERROR_9999"), s("Erro geral"), {}, {}},
    };
}

TEST_F(RelatorioErrosTest, TheStatementListsEveryCodeInOrder)
{
    RelatorioErros relatorio;
    relatorio.Q_ListError.open();
    EXPECT_EQ(relatorio.Q_ListError.fieldNames(),
              (QStringList{QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"),
                           QStringLiteral("LABEL1"), QStringLiteral("LABEL2")}));
    const QList<Row> expected = expectedRows();
    ASSERT_EQ(relatorio.Q_ListError.recordCount(), expected.size());
    int i = 0;
    for (relatorio.Q_ListError.first(); !relatorio.Q_ListError.eof();
         relatorio.Q_ListError.next(), ++i) {
        const Row &row = expected[i];
        auto field = [&](const char *name) {
            return relatorio.Q_ListError.fieldByName(QString::fromLatin1(name));
        };
        EXPECT_EQ(field("CODIGO").asString(), row.codigo) << i;
        EXPECT_EQ(field("DESCRICAO").asString(), row.descricao) << row.codigo;
        EXPECT_EQ(field("LABEL1").asString(), row.label1) << row.codigo;
        EXPECT_EQ(field("LABEL2").asString(), row.label2) << row.codigo;
        // Empty examples are nulls, as the dummy-table rows give them.
        EXPECT_EQ(field("LABEL1").isNull(), row.label1.isEmpty()) << row.codigo;
    }
}

TEST_F(RelatorioErrosTest, EveryRowFitsItsCellsAndTheRowsFillTwoLetterPages)
{
    RelatorioErros relatorio;
    relatorio.Q_ListError.open();
    relatorio.Q_ListError.moveTo(4);
    const auto r = relatorio.ppRListError();
    EXPECT_EQ(relatorio.Q_ListError.recNo(), 5) << "the statement's row is kept";
    EXPECT_EQ(r->details().size(), 30);
    EXPECT_EQ(r->pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(r->marginsMm(), QMarginsF(6.35, 6.35, 6.35, 6.35));
    EXPECT_EQ(textosQueNaoCabem(*r), QStringList());
    EXPECT_EQ(r->pageCount(), 2);
    // The long description wraps and its row grows.
    EXPECT_GT(r->details()[16].heightMm(), r->details()[15].heightMm());
}

TEST_F(RelatorioErrosTest, ThePdfHasTheTitleAndEveryCode)
{
    RelatorioErros relatorio;
    relatorio.Q_ListError.open();
    const auto r = relatorio.ppRListError();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("erros.pdf"));
    r->savePdf(path);
    const auto text = pdfText(path);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_EQ(text->count(RelatorioErros::Titulo()), 2) << "on both pages";
    qsizetype last = -1;
    for (const Row &row : expectedRows()) {
        const qsizetype at = text->indexOf(row.codigo);
        EXPECT_GT(at, last) << row.codigo << " missing or out of order";
        last = at;
    }
    EXPECT_TRUE(text->contains(QStringLiteral("Página 1 de 2")));
    EXPECT_TRUE(text->contains(QStringLiteral("Página 2 de 2")));
}

TEST_F(RelatorioErrosTest, TheLogoIsReadOnceAndAMissingOneLeavesNoPicture)
{
    RelatorioErros relatorio;
    relatorio.Q_ListError.open();
    const auto first = relatorio.ppRListError();
    ASSERT_FALSE(relatorio.ppImage2.picture.isNull()) << "the demo company has a logo";
    EXPECT_EQ(relatorio.ppImage2.tag, 1);
    const auto images = [](const report::Report &r) {
        int n = 0;
        for (const report::Element &e : r.header().elements())
            n += e.kind == report::Element::Kind::Image ? 1 : 0;
        return n;
    };
    EXPECT_EQ(images(*first), 1);

    // The company loses its logo: the same console keeps the one it read.
    exec(QStringLiteral("UPDATE ZAVRA_FIS.EMPRESA SET LOGOTIPO = NULL"));
    relatorio.ppRListError();
    EXPECT_FALSE(relatorio.ppImage2.picture.isNull());

    // Another console reads it afresh and prints no picture.
    RelatorioErros outro;
    outro.Q_ListError.open();
    const auto semLogo = outro.ppRListError();
    EXPECT_TRUE(outro.ppImage2.picture.isNull());
    EXPECT_EQ(images(*semLogo), 0);

    // An invisible picture is never loaded.
    RelatorioErros invisivel;
    invisivel.ppImage2.visible = false;
    invisivel.ppRListError();
    EXPECT_EQ(invisivel.ppImage2.tag, 0);
}

TEST_F(RelatorioErrosTest, TheButtonShowsOnePreviewAtATimeAndReleasesIt)
{
    QWidget console;
    ExibeTabelaErros(&console);
    ExibeTabelaErros(&console);
    EXPECT_EQ(dialogs.shown,
              (QStringList{QStringLiteral("F_Preview"), QStringLiteral("F_Preview")}));
    EXPECT_EQ(F_Preview, nullptr);
    EXPECT_TRUE(console.findChildren<TF_Preview *>().isEmpty());
    // The report's state stays with the console.
    EXPECT_EQ(console.findChildren<RelatorioErros *>().size(), 1);

    // A statement that fails shows no preview; the error goes to the caller.
    dialogs.shown.clear();
    console.findChild<RelatorioErros *>()->Q_ListError.setSql(
        QStringLiteral("SELECT * FROM TABELA_QUE_NAO_EXISTE"));
    EXPECT_ANY_THROW(ExibeTabelaErros(&console));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

} // namespace
