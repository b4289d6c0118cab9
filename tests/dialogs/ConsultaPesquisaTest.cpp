#include "dialogs/ConsultaPesquisa.h"

#include "PesquisaFixture.h"

#include <QRegularExpression>

#include <stdexcept>

namespace {

using ConsultaPesquisa::Caixa;

class ConsultaPesquisaTest : public PesquisaFixture {
protected:
    void SetUp() override
    {
        PesquisaFixture::SetUp();
        q.setSql(ConsultaPesquisa::Monta(produtos(), false));
        q.open();
        campos = q.fieldNames();
    }
    QStringList codigos()
    {
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out.append(q.fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString());
        out.sort();
        return out;
    }

    db::Query q{QStringLiteral("Data_Base")};
    QStringList campos;
};

TEST_F(ConsultaPesquisaTest, EachOperatorAndLetterCaseFiltersAsChosen)
{
    struct Case {
        const char *campo;
        const char *operador;
        Caixa caixa;
        const char *valor;
        QStringList esperados;
    };
    const QString a100 = QStringLiteral("A100"), a200 = QStringLiteral("A200"),
                  b300 = QStringLiteral("B300"), b400 = QStringLiteral("B400"),
                  c500 = QStringLiteral("C500"), c600 = QStringLiteral("C600");
    const Case cases[] = {
        {"DESCRICAO", "Contendo", Caixa::Maiusculas, "picanha", {a100, a200}},
        {"DESCRICAO", "Contendo", Caixa::Minusculas, "PICANHA", {a100, a200}},
        {"DESCRICAO", "Contendo", Caixa::Identico, "Picanha", {a100}},
        {"DESCRICAO", "Contendo", Caixa::Identico, "PICANHA", {a200}},
        {"DESCRICAO", "Iniciado", Caixa::Maiusculas, " pic ", {a100, a200}},
        {"DESCRICAO", "Iniciado", Caixa::Identico, "Bovina", {}},
        {"DESCRICAO", "Finalizado", Caixa::Maiusculas, "suína", {a200}},
        {"DESCRICAO", "Finalizado", Caixa::Minusculas, "BOVINA", {a100}},
        {"DESCRICAO", "Contendo", Caixa::Maiusculas, "", {a100, a200, b300, b400, c600}},
        // The operator's text is matched as typed, wildcards and quotes too.
        {"DESCRICAO", "Contendo", Caixa::Maiusculas, "%", {b300}},
        {"DESCRICAO", "Contendo", Caixa::Maiusculas, "50%", {b300}},
        {"DESCRICAO", "Contendo", Caixa::Maiusculas, "_", {c600}},
        {"DESCRICAO", "Contendo", Caixa::Identico, "d'Oeste", {b400}},
        {"DESCRICAO", "Contendo", Caixa::Maiusculas, "' OR '1'='1", {}},
        {"CODIGO_PRODUTO", "=", Caixa::Identico, "A100", {a100}},
        {"CODIGO_PRODUTO", "=", Caixa::Minusculas, "A100", {a100}},
        {"CODIGO_PRODUTO", "<", Caixa::Maiusculas, "b", {a100, a200}},
        {"CODIGO_PRODUTO", "<=", Caixa::Identico, "B300", {a100, a200, b300}},
        {"CODIGO_PRODUTO", ">", Caixa::Identico, "B400", {c500, c600}},
        {"CODIGO_PRODUTO", ">=", Caixa::Identico, "B400", {b400, c500, c600}},
        {"CODIGO_PRODUTO", "<>", Caixa::Identico, "A100", {a200, b300, b400, c500, c600}},
        {"SEQUENCIAL_PRODUTO", "=", Caixa::Identico, "3", {b300}},
        {"SEQUENCIAL_PRODUTO", "<=", Caixa::Identico, "2", {a100, a200}},
    };
    for (const Case &c : cases) {
        const QString valor = QString::fromUtf8(c.valor);
        ConsultaPesquisa::Filtra(q, campos, QString::fromLatin1(c.campo),
                                 QString::fromUtf8(c.operador), valor, c.caixa);
        EXPECT_EQ(codigos(), c.esperados)
            << c.campo << ' ' << c.operador << " \"" << c.valor << '"';
        if (valor.trimmed().size() > 3) {
            EXPECT_FALSE(q.sqlText().contains(valor.trimmed()))
                << "the text is bound, never written: " << q.sqlText();
        }
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZAVRA_VEN.PRODUTO")).toInt(), 6);
}

TEST_F(ConsultaPesquisaTest, FieldsAndOperatorsComeOnlyFromTheirLists)
{
    EXPECT_THROW(ConsultaPesquisa::Filtra(q, campos, QStringLiteral("ATIVO"), QStringLiteral("="),
                                          QStringLiteral("1"), Caixa::Identico),
                 std::invalid_argument);
    EXPECT_THROW(ConsultaPesquisa::Filtra(q, campos, QStringLiteral("DESCRICAO\" FROM DUAL --"),
                                          QStringLiteral("="), QStringLiteral("1"),
                                          Caixa::Identico),
                 std::invalid_argument);
    EXPECT_THROW(ConsultaPesquisa::Filtra(q, campos, QStringLiteral("DESCRICAO"),
                                          QStringLiteral("LIKE"), QStringLiteral("1"),
                                          Caixa::Identico),
                 std::invalid_argument);
    EXPECT_EQ(ConsultaPesquisa::CampoCitado(QStringLiteral("A\"B")), QStringLiteral("\"A\"\"B\""));
}

TEST_F(ConsultaPesquisaTest, TheOrderSurvivesLaterSearchesAndTheFilterLaterOrders)
{
    q.close();
    q.setSql(ConsultaPesquisa::ComOrdem(q.sql(), QStringLiteral("DESCRICAO")));
    q.open();
    ConsultaPesquisa::Filtra(q, campos, QStringLiteral("DESCRICAO"), QStringLiteral("Contendo"),
                             QStringLiteral("a"), Caixa::Maiusculas);
    QStringList ordem;
    for (q.first(); !q.eof(); q.next())
        ordem.append(q.fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString());
    EXPECT_EQ(ordem,
              (QStringList{QStringLiteral("B400"), QStringLiteral("B300"), QStringLiteral("C600"),
                           QStringLiteral("A200"), QStringLiteral("A100")}));
    // A second search replaces the first: one WHERE, one ORDER BY.
    ConsultaPesquisa::Filtra(q, campos, QStringLiteral("DESCRICAO"), QStringLiteral("Iniciado"),
                             QStringLiteral("p"), Caixa::Maiusculas);
    EXPECT_EQ(q.sql().filter(QRegularExpression(QStringLiteral("^WHERE "))).size(), 1)
        << q.sqlText();
    EXPECT_EQ(q.sql().filter(QRegularExpression(QStringLiteral("^ORDER BY "))).size(), 1)
        << q.sqlText();
    EXPECT_EQ(q.recordCount(), 2);
    q.close();
    q.setSql(ConsultaPesquisa::ComOrdem(q.sql(), QStringLiteral("CODIGO_PRODUTO")));
    q.open();
    EXPECT_EQ(q.recordCount(), 2) << "the filter stays";
    EXPECT_EQ(q.fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString(), QStringLiteral("A100"));
}

} // namespace
