/*
 * Checks how the parameters named in a label's SQL get their type and value from a TEtiqueta.
 * Templates receive them as a list from ColetarParametrosModelo, and export queries have them
 * bound by VincularParametrosExportacao; the two differ for some parameters. Small queries cover
 * the single rules first, then one record with distinct field values is run through a table that
 * holds the expected result for both sides. The company comes from the production line's row, so
 * tests that depend on it update that row before collecting. The final test prints a label and
 * compares the bytes.
 */
#include "labels/CatalogoParametrosEtiqueta.h"

#include "LabelFixture.h"

#include <gtest/gtest.h>

#include <optional>

class CatalogoParametrosEtiquetaTest : public LabelFixture {};

// The parameters come back in the catalogue's order whatever the query's order is: banda is named
// first in the SQL and is the last in the list.
TEST_F(CatalogoParametrosEtiquetaTest, OnlyTheParametersTheQueryNamesInCatalogueOrder)
{
    TEtiqueta e = etiquetaBase(1);
    e.banda = 2;
    const auto lista = ColetarParametrosModelo(
        e, 0,
        QStringLiteral(
            "select :banda, :Quantidade, :peso, :maquina, :lote, :empresa, :data_validade "
            "from dual where :numero_caixa = :NUMERO_CAIXA"),
        {});
    // The nine placeholders give seven parameters. Names are compared without case, so
    // :numero_caixa and :NUMERO_CAIXA are one, and LOTE is not in the catalogue. The loop below
    // also relies on this count to stay inside esperados.
    ASSERT_EQ(lista->Count(), 7);
    struct Esperado {
        const char *nome;
        TipoDados tipo;
        const char *valor;
    };
    // Values are compared as text: decimals have a comma, a date without a time shows only the
    // day, and the box number is a string, so its leading zeros stay.
    const Esperado esperados[] = {
        {"NUMERO_CAIXA", TipoDados::String, "00000040"},
        {"MAQUINA", TipoDados::String, "20"},
        {"PESO", TipoDados::Float, "12,5"},
        {"DATA_VALIDADE", TipoDados::DateTime, "14/03/2027"},
        {"QUANTIDADE", TipoDados::Float, "4"},
        {"EMPRESA", TipoDados::Float, "1"},
        {"BANDA", TipoDados::Integer, "2"},
    };
    for (int i = 0; i < lista->Count(); ++i) {
        EXPECT_EQ(lista->Get(i)->nome, QLatin1String(esperados[i].nome));
        EXPECT_EQ(lista->Get(i)->tipoDados, esperados[i].tipo) << esperados[i].nome;
        EXPECT_EQ(lista->Get(i)->valor.toString(), QLatin1String(esperados[i].valor))
            << esperados[i].nome;
    }
    // A name the catalogue does not know is left out without an error, and looking it up gives a
    // null pointer.
    EXPECT_EQ(lista->GetParam(QStringLiteral("LOTE")), nullptr);
}

TEST_F(CatalogoParametrosEtiquetaTest, InternalLabelsHaveTheirOwnParameters)
{
    TEtiqueta e = etiquetaBase(1);
    // This flag switches to the parameters of internal labels, among them three that an ordinary
    // label does not get: REPRESENTANTE, QUANTIDADE_ETIQUETAS and CODIGO_BARRA.
    e.etiquetaInterna = true;
    e.codigoBarrasEtiquetaInterna = QStringLiteral("789");
    const auto lista = ColetarParametrosModelo(
        e, 5,
        QStringLiteral(
            "select :empresa, :representante, :quantidade_etiquetas, :codigo_barra from dual"),
        {{QStringLiteral("COR"), QStringLiteral("azul")}});
    // Four come from the query and the fifth is COR, which is added from the last argument
    // although the query does not name it.
    ASSERT_EQ(lista->Count(), 5);
    // The same name has another meaning here: on an ordinary label EMPRESA is a Float with the
    // company number, on an internal one it is a String, here P100.
    EXPECT_EQ(lista->GetParam(QStringLiteral("EMPRESA"))->tipoDados, TipoDados::String);
    EXPECT_EQ(lista->GetParam(QStringLiteral("EMPRESA"))->valor.toString(), QStringLiteral("P100"));
    // The second argument, 5, feeds both this parameter and QUANTIDADE_ETIQUETAS.
    EXPECT_EQ(lista->GetParam(QStringLiteral("REPRESENTANTE"))->valor.toInt(), 5);
    EXPECT_EQ(lista->GetParam(QStringLiteral("QUANTIDADE_ETIQUETAS"))->valor.toInt(), 5);
    EXPECT_EQ(lista->GetParam(QStringLiteral("CODIGO_BARRA"))->valor.toString(),
              QStringLiteral("789"));
    // Passed in as COR and found as "cor": the lookup ignores case.
    EXPECT_EQ(lista->GetParam(QStringLiteral("cor"))->valor.toString(), QStringLiteral("azul"));
}

TEST_F(CatalogoParametrosEtiquetaTest, ExportQueriesGetTheirOwnColumn)
{
    TEtiqueta e = etiquetaBase(1);
    // The time of 15:30 is there to be dropped: the export binds the day alone, while a template
    // keeps the time.
    e.dataValidade = core::DateTime::fromDate(2027, 3, 14, 15, 30);
    e.idLinhaProducao = 0;
    e.codigoEmpresa = core::Variant::fromInt(9);
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(QStringLiteral(
        "select :data_validade dv, :empresa emp, :rastreabilidade r, :maquina m from dual"));
    VincularParametrosExportacao(q, e);
    EXPECT_EQ(q.paramByName(QStringLiteral("DATA_VALIDADE")).value().toDateTime(),
              core::DateTime::fromDate(2027, 3, 14));
    EXPECT_EQ(q.paramByName(QStringLiteral("EMPRESA")).value().toInt(), 9);
    // Templates get RASTREABILIDADE, but the export binding leaves it alone, so it stays null even
    // though the query names it.
    EXPECT_TRUE(q.paramByName(QStringLiteral("RASTREABILIDADE")).isNull());
    EXPECT_EQ(q.paramByName(QStringLiteral("MAQUINA")).value().type(), core::VarType::String);
}

namespace {

// Every field the catalogue reads, each with a value of its own, so that a
// parameter fed from the wrong field shows.
TEtiqueta etiquetaDistinta(TEtiqueta e)
{
    // The numbers count up from field to field, so a wrong value in a failure points to the field
    // it came from. The record is a copy, and the caller's stays as it was.
    e.idLoteEntrada = core::Variant::fromInt(101);
    e.numeroCaixa = QStringLiteral("CX102");
    e.idIdioma = core::Variant::fromInt(103);
    e.dataImpressa = core::DateTime::fromDate(2026, 12, 1);
    e.dataProducao = core::DateTime::fromDate(2026, 12, 2);
    // Expected twice in the table, because PESO and PESO_LIQUIDO both read the net weight. In the
    // same way dataProducao feeds DATA_PRODUCAO and DATA.
    e.pesoLiquido = 104.5;
    e.numeroLote = 105;
    // Has a time of day, so the two sides differ: the template expects 03/03/2027 10:30:00 and the
    // export 03/03/2027.
    e.dataValidade = core::DateTime::fromDate(2027, 3, 3, 10, 30);
    e.qtdPC = 106;
    e.codigoProduto = QStringLiteral("P107");
    e.taraCaixa = 1.08;
    e.taraEmbalagem = 1.09;
    e.pesoBruto = 110.5;
    e.sequencialProduto = 111;
    // Breaks the count: the number 112 goes to the production line's row, so a 9 in the results
    // would mean that the record was used.
    e.codigoEmpresa = core::Variant::fromInt(9);
    e.codigoCliente = core::Variant::fromInt(113);
    e.codigoFabricaCodBar = QStringLiteral("F114");
    e.codigoProdutoSimilar = core::Variant::fromInt(115);
    e.sequencialProdutoSimilar = core::Variant::fromInt(116);
    e.idCarcacaPesagem = core::Variant::fromInt(117);
    e.cracha = QStringLiteral("C118");
    e.dataAbate = core::Variant::fromDateTime(core::DateTime::fromDate(2026, 11, 4));
    e.idPallet = core::Variant::fromInt(119);
    e.idGancheira = core::Variant::fromInt(120);
    e.banda = 121;
    e.rastreabilidade = QStringLiteral("R122");
    e.idTabelaPcp = core::Variant::fromInt(123);
    e.idItemTabelaPcp = core::Variant::fromInt(124);
    return e;
}

// Names the same 36 parameters as kCatalogo. A new parameter has to be added to both, or the tests
// below do not cover it.
const char *const kTodosOsParametros =
    "select :ID_LOTE_ENTRADA, :NUMERO_CAIXA, :ID_IDIOMA, :MAQUINA, :DATA_IMPRESSA, "
    ":DATA_PRODUCAO, :DATA, :PESO, :NUMERO_LOTE, :DATA_VALIDADE, :QUANTIDADE, :CODIGO_PRODUTO, "
    ":TARA_CAIXA, :TARA_EMBALAGEM, :PESO_BRUTO, :PESO_LIQUIDO, :SEQUENCIAL_PRODUTO, "
    ":CODIGO_EMPRESA, :EMPRESA, :CLIENTE, :CODIGO_FABRICA, :PRODUTO_SIMILAR, "
    ":SEQUENCIAL_PRODUTO_SIMILAR, :ID_CARCACA_PESAGEM, :CRACHA, :DATA_ABATE, "
    ":EMPRESA_CONECTADA, :ID_PALLET, :ID_GANCHEIRA, :BANDA, :RASTREABILIDADE, :ID_TABELA_PCP, "
    ":ID_ITEM_TABELA_PCP, :REPRESENTANTE, :QUANTIDADE_ETIQUETAS, :CODIGO_BARRA from dual";

// One row per parameter, with a type and a text for each side. The text is null exactly where the
// type is missing, and the loops move on before reading it.
struct Esperado {
    const char *nome;
    std::optional<TipoDados> modelo;     // no value: not offered to templates
    std::optional<TipoDados> exportacao; // no value: left unbound in export queries
    const char *valorModelo;
    const char *valorExportacao;
};

constexpr auto S = TipoDados::String;
constexpr auto I = TipoDados::Integer;
constexpr auto F = TipoDados::Float;
constexpr auto D = TipoDados::DateTime;

// Line 3 belongs to company 112; the session's company is 1; the record says 9.
const Esperado kCatalogo[] = {
    {"ID_LOTE_ENTRADA", F, F, "101", "101"},
    {"NUMERO_CAIXA", S, S, "CX102", "CX102"},
    {"ID_IDIOMA", F, F, "103", "103"},
    {"MAQUINA", S, S, "20", "20"},
    {"DATA_IMPRESSA", D, D, "01/12/2026", "01/12/2026"},
    {"DATA_PRODUCAO", D, D, "02/12/2026", "02/12/2026"},
    {"DATA", D, std::nullopt, "02/12/2026", nullptr},
    {"PESO", F, F, "104,5", "104,5"},
    {"NUMERO_LOTE", F, F, "105", "105"},
    {"DATA_VALIDADE", D, D, "03/03/2027 10:30:00", "03/03/2027"},
    {"QUANTIDADE", F, F, "106", "106"},
    {"CODIGO_PRODUTO", S, S, "P107", "P107"},
    {"TARA_CAIXA", F, F, "1,08", "1,08"},
    {"TARA_EMBALAGEM", F, F, "1,09", "1,09"},
    {"PESO_BRUTO", F, F, "110,5", "110,5"},
    {"PESO_LIQUIDO", F, F, "104,5", "104,5"},
    {"SEQUENCIAL_PRODUTO", F, F, "111", "111"},
    {"CODIGO_EMPRESA", F, F, "112", "112"},
    {"EMPRESA", F, F, "112", "112"},
    {"CLIENTE", F, F, "113", "113"},
    {"CODIGO_FABRICA", S, S, "F114", "F114"},
    {"PRODUTO_SIMILAR", S, S, "115", "115"},
    {"SEQUENCIAL_PRODUTO_SIMILAR", F, F, "116", "116"},
    {"ID_CARCACA_PESAGEM", F, F, "117", "117"},
    {"CRACHA", S, S, "C118", "C118"},
    {"DATA_ABATE", D, D, "04/11/2026", "04/11/2026"},
    {"EMPRESA_CONECTADA", F, F, "1", "1"},
    {"ID_PALLET", F, F, "119", "119"},
    {"ID_GANCHEIRA", F, F, "120", "120"},
    {"BANDA", I, I, "121", "121"},
    {"RASTREABILIDADE", S, std::nullopt, "R122", nullptr},
    {"ID_TABELA_PCP", F, std::nullopt, "123", nullptr},
    {"ID_ITEM_TABELA_PCP", F, std::nullopt, "124", nullptr},
    // Internal labels only.
    {"REPRESENTANTE", std::nullopt, std::nullopt, nullptr, nullptr},
    {"QUANTIDADE_ETIQUETAS", std::nullopt, std::nullopt, nullptr, nullptr},
    {"CODIGO_BARRA", std::nullopt, std::nullopt, nullptr, nullptr},
};

core::VarType tipoVariant(TipoDados t)
{
    switch (t) {
    case TipoDados::String:
        return core::VarType::String;
    case TipoDados::Integer:
        // Takes the type from a Variant made by fromInt, so the test follows whatever type
        // integers are stored under.
        return core::Variant::fromInt(0).type();
    case TipoDados::Float:
        return core::VarType::Double;
    case TipoDados::DateTime:
        // Leaves the switch for the return below it, so the function ends in a return on every
        // path.
        break;
    }
    return core::VarType::DateTime;
}

} // namespace

TEST_F(CatalogoParametrosEtiquetaTest, EveryTemplateParameterTakesItsOwnField)
{
    // Has no WHERE, so the label's line gets company 112 whichever line it is. That differs from
    // the session's 1 and the record's 9, which makes the source of the company visible.
    exec(QStringLiteral("UPDATE \"ZAVRA_PCP.LINHA_PRODUCAO\" SET CODIGO_EMPRESA = 112"));
    const TEtiqueta e = etiquetaDistinta(etiquetaBase(1));
    // An ordinary label with no extra values, so the three internal parameters named in the query
    // must not be offered.
    const auto lista = ColetarParametrosModelo(e, 0, QLatin1String(kTodosOsParametros), {});
    int oferecidos = 0;
    for (const Esperado &x : kCatalogo) {
        SCOPED_TRACE(x.nome);
        const TParametrosEtiqueta *p = lista->GetParam(QLatin1String(x.nome));
        // Missing from the list is the expected result here, not a null value in it.
        if (!x.modelo) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ++oferecidos;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->tipoDados, *x.modelo);
        EXPECT_EQ(p->valor.toString(), QString::fromUtf8(x.valorModelo));
    }
    // Catches the opposite mistake, a parameter offered without being expected. With the table as
    // it is, 33 of the 36 are counted.
    EXPECT_EQ(lista->Count(), oferecidos);
}

TEST_F(CatalogoParametrosEtiquetaTest, EveryExportParameterTakesItsOwnField)
{
    exec(QStringLiteral("UPDATE \"ZAVRA_PCP.LINHA_PRODUCAO\" SET CODIGO_EMPRESA = 112"));
    const TEtiqueta e = etiquetaDistinta(etiquetaBase(1));
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(QLatin1String(kTodosOsParametros));
    // Binds straight into the query's own parameters. Those the export does not know are left as
    // setSql made them.
    VincularParametrosExportacao(q, e);
    for (const Esperado &x : kCatalogo) {
        SCOPED_TRACE(x.nome);
        const db::Param &p = q.paramByName(QLatin1String(x.nome));
        // Seven rows end here: DATA, RASTREABILIDADE, ID_TABELA_PCP, ID_ITEM_TABELA_PCP and the
        // three of internal labels.
        if (!x.exportacao) {
            EXPECT_TRUE(p.isNull());
            continue;
        }
        // The type is checked apart from the text, because "20" reads the same as a string and as
        // a number.
        EXPECT_EQ(p.value().type(), tipoVariant(*x.exportacao));
        EXPECT_EQ(p.value().toString(), QString::fromUtf8(x.valorExportacao));
    }
}

TEST_F(CatalogoParametrosEtiquetaTest, TheCompanyComesFromTheLineElseFromTheRecord)
{
    struct Caso {
        const char *nome;
        // Spliced into the UPDATE as it stands, so "NULL" becomes an SQL null and not a string.
        const char *empresaDaLinha; // SQL value
        double linha;
        const char *modelo;     // CODIGO_EMPRESA and EMPRESA of a template
        const char *exportacao; // the same in an export query
    };
    const Caso casos[] = {
        {"the line's company, not the session's nor the record's", "112", 3, "112", "112"},
        {"no line: the record's", "112", 0, "9", "9"},
        {"a line without company: none, export falls back", "NULL", 3, "", "9"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Every case sets the company anew on all lines, so nothing is left over from the case
        // before.
        exec(QStringLiteral("UPDATE \"ZAVRA_PCP.LINHA_PRODUCAO\" SET CODIGO_EMPRESA = %1")
                 .arg(QLatin1String(c.empresaDaLinha)));
        TEtiqueta e = etiquetaBase(1);
        e.idLinhaProducao = c.linha;
        e.codigoEmpresa = core::Variant::fromInt(9);
        const auto lista = ColetarParametrosModelo(
            e, 0, QStringLiteral("select :codigo_empresa, :empresa, :empresa_conectada from dual"),
            {});
        db::Query q(QStringLiteral("Data_Base"));
        q.setSql(QStringLiteral("select :codigo_empresa, :empresa, :empresa_conectada from dual"));
        VincularParametrosExportacao(q, e);
        // Both names must carry the same company in every case.
        for (const char *nome : {"CODIGO_EMPRESA", "EMPRESA"}) {
            EXPECT_EQ(lista->GetParam(QLatin1String(nome))->valor.toString(),
                      QLatin1String(c.modelo))
                << nome;
            EXPECT_EQ(q.paramByName(QLatin1String(nome)).value().toString(),
                      QLatin1String(c.exportacao))
                << nome;
        }
        // The session's company stays 1 throughout, whatever the line and the record say.
        EXPECT_EQ(lista->GetParam(QStringLiteral("EMPRESA_CONECTADA"))->valor.toString(),
                  QStringLiteral("1"));
        EXPECT_EQ(q.paramByName(QStringLiteral("EMPRESA_CONECTADA")).value().toString(),
                  QStringLiteral("1"));
    }
}

TEST_F(CatalogoParametrosEtiquetaTest, EachDateReachesItsPlaceInTheTemplate)
{
    layoutModelo(8,
                 QStringLiteral("SELECT TO_CHAR(:DATA_PRODUCAO, 'DD/MM/YYYY') P,\n"
                                "       TO_CHAR(:DATA_VALIDADE, 'DD/MM/YYYY HH24:MI') V,\n"
                                "       TO_CHAR(:DATA_IMPRESSA, 'DD/MM/YYYY') I,\n"
                                "       TO_CHAR(:DATA, 'DD/MM/YYYY') D FROM DUAL"),
                 QStringLiteral("^XA^FD<<P>>|<<V>>|<<I>>|<<D>>^FS^XZ"));
    TEtiqueta e = etiquetaBase(8);
    // Production is on the 14th and printing on the 15th, so swapped dates would show in the
    // output. D repeats the production date.
    e.dataProducao = core::DateTime::fromDate(2026, 12, 14);
    e.dataValidade = core::DateTime::fromDate(2027, 3, 14, 15, 30);
    e.dataImpressa = core::DateTime::fromDate(2026, 12, 15);
    TGeraEtiquetaTesteira t(e, false);
    t.Execute();
    // Checked before the output, so that a failed print shows its messages.
    EXPECT_TRUE(textosMensagens().isEmpty())
        << textosMensagens().join(QLatin1Char('|')).toStdString();
    // Compared byte for byte, including the line end that follows ^XZ and is not part of the
    // template.
    EXPECT_EQ(saida(),
              QByteArray("^XA^FD14/12/2026|14/03/2027 15:30|15/12/2026|14/12/2026^FS^XZ\r\n"));
}
