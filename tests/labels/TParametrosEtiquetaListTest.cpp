/*
 * Checks how a list of named label parameters finds its entries and prints ZPL labels from a
 * layout. A print test stores a layout, fills a list and calls ImprimirEtiquetaZPL. The
 * parameters' names answer the colon-prefixed binds of the layout's SQL, and the columns of each
 * row fill the <<NAME>> marks of the template. The result is compared byte for byte at a network
 * receiver or an output file, along with the layout's use count. Refused prints are compared by
 * the text of the db::Error they throw.
 */
#include "labels/TParametrosEtiquetaList.h"

#include "LabelFixture.h"
#include "platform/print/LoopbackReceiver.h"

#include "platform/db/Error.h"

#include <gtest/gtest.h>

namespace {

// Value and type are set independently, so a test can pair a text value with TipoDados::Float to
// provoke a conversion error. The unique_ptr passes ownership on to the list in Add.
std::unique_ptr<TParametrosEtiqueta> parametro(const char *nome, core::Variant valor, TipoDados tipo)
{
    auto p = std::make_unique<TParametrosEtiqueta>();
    p->nome = QLatin1String(nome);
    p->valor = std::move(valor);
    p->tipoDados = tipo;
    return p;
}

// Only db::Error is caught; another exception escapes and fails the test. A call that doesn't
// throw yields a marker text, so an expected error that never comes shows as a plain mismatch of
// messages.
QString erroDe(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const db::Error &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(TParametrosEtiquetaListTest, FindsEntriesByNameInAnyCase)
{
    TParametrosEtiquetaList lista;
    EXPECT_EQ(lista.Add(parametro("Codigo_Produto", core::Variant::fromString(QStringLiteral("P1")),
                                  TipoDados::String)),
              0);
    EXPECT_EQ(lista.Add(parametro("PESO", core::Variant::fromDouble(2), TipoDados::Float)), 1);
    // Names that differ only in case are both accepted: Add doesn't merge or refuse the second, it
    // appends it and returns its index, here 2.
    EXPECT_EQ(lista.Add(parametro("peso", core::Variant::fromDouble(3), TipoDados::Float)), 2);
    EXPECT_EQ(lista.Count(), 3);
    EXPECT_EQ(lista.GetParam(QStringLiteral("codigo_produto")), lista.Get(0));
    EXPECT_EQ(lista.Params(QStringLiteral("Peso")), lista.Items(1)); // the first of that name
    // An unknown name is a normal result and gives nullptr, while an index equal to the count,
    // below, throws.
    EXPECT_EQ(lista.GetParam(QStringLiteral("LOTE")), nullptr);
    EXPECT_THROW(lista.Get(3), db::Error);
}

class ImprimirEtiquetaZPLTest : public LabelFixture {
protected:
    // The default of 100 selects the single product P100 when the query compares with "="; tests
    // that compare with ">=" pass 0 to get every product. NUMERO_CAIXA is text, so its leading
    // zeros reach the label.
    TParametrosEtiquetaList listaProduto(double sequencial = 100)
    {
        TParametrosEtiquetaList lista;
        lista.Add(
            parametro("SEQUENCIAL_PRODUTO", core::Variant::fromDouble(sequencial), TipoDados::Float));
        lista.Add(parametro("NUMERO_CAIXA", core::Variant::fromString(QStringLiteral("00000040")),
                            TipoDados::String));
        return lista;
    }
};

TEST_F(ImprimirEtiquetaZPLTest, PrintsEveryRowOfTheDataQueryAndStampsEachUse)
{
    // ORDER BY 1 fixes the order of P100 and P200, which lets the deliveries be compared by
    // position.
    layoutModelo(
        5,
        QStringLiteral("SELECT CODIGO_PRODUTO, :NUMERO_CAIXA CAIXA FROM ZAVRA_VEN.PRODUTO\n"
                       "WHERE SEQUENCIAL_PRODUTO >= :SEQUENCIAL_PRODUTO ORDER BY 1"),
        QStringLiteral("^XA^FD<<CODIGO_PRODUTO>>/<<CAIXA>>^FS^XZ"));
    TParametrosEtiquetaList lista = listaProduto(0);
    // Each label is one delivery: collect them through a network printer.
    auto impressora = std::make_unique<LoopbackReceiver>();
    // With the fixed query and the resolution both left empty, the layout's own SQL and the
    // station's resolution apply.
    EXPECT_TRUE(lista.ImprimirEtiquetaZPL(impressora->address(), QString(), QString(), 5));
    // This must hold before the jobs are indexed: with fewer than two, at(1) would be out of
    // range.
    ASSERT_TRUE(impressora->waitForJobs(2));
    EXPECT_EQ(impressora->jobs().at(0), QByteArray("^XA^FDP100/00000040^FS^XZ\r\n"));
    EXPECT_EQ(impressora->jobs().at(1), QByteArray("^XA^FDP200/00000040^FS^XZ\r\n"));
    // The count follows the labels, not the calls: one call that printed two rows adds 2.
    EXPECT_EQ(usos(5), 2);
}

// A data query as plant staff wrote it for the original server: lower-case
// aliases, old-style outer joins (one of them finding no row) and ROWNUM.
TEST_F(ImprimirEtiquetaZPLTest, AQueryWrittenForTheOriginalServerFillsEveryPlaceholder)
{
    // The second outer join looks for the company numbered one above the line's, finds none and
    // leaves IMPRIME null. That prints as nothing between two bars, while the row itself survives.
    // The lower-case aliases must still fill the upper-case marks.
    layoutModelo(7,
                 QStringLiteral("select p.codigo_produto codigo, e.razao_social empresa,\n"
                                "       n.imprime_empresa imprime, :NUMERO_CAIXA caixa, rownum linha\n"
                                "  from zavra_ven.produto p, zavra_pcp.linha_producao l,\n"
                                "       zavra_fis.empresa e, zavra_pcp.parametro_numero_etiqueta n\n"
                                " where p.sequencial_produto >= :SEQUENCIAL_PRODUTO\n"
                                "   and e.codigo_empresa(+) = l.codigo_empresa\n"
                                "   and n.codigo_empresa(+) = l.codigo_empresa + 1\n"
                                "   and rownum <= 1"),
                 QStringLiteral("^XA^FD<<CODIGO>>|<<EMPRESA>>|<<IMPRIME>>|<<CAIXA>>|<<LINHA>>^FS^XZ"));
    TParametrosEtiquetaList lista = listaProduto(0);
    auto impressora = std::make_unique<LoopbackReceiver>();
    EXPECT_TRUE(lista.ImprimirEtiquetaZPL(impressora->address(), QString(), QString(), 7));
    ASSERT_TRUE(impressora->waitForJobs(1));
    EXPECT_EQ(impressora->jobs().at(0), QByteArray("^XA^FDP100|Frigorifico Teste||00000040|1^FS^XZ\r\n"));
    EXPECT_EQ(usos(7), 1); // ROWNUM let one row through: one label
}

TEST_F(ImprimirEtiquetaZPLTest, TheLayoutAndItsTemplateMustExist)
{
    // Layout 6 has only blanks as SQL, which counts as empty. Layout 7 has a query but no template
    // for any resolution. Layout 8 exists, yet it is stored through layoutExportacao and is
    // reported just like number 99, which was never stored.
    layoutModelo(6, QStringLiteral("  "), QStringLiteral("^XA^XZ"));
    layoutModelo(7, QStringLiteral("SELECT 1 X FROM DUAL"), QString(), QString(), QString());
    layoutExportacao(8, QStringLiteral("SELECT 1 X FROM DUAL"));
    TParametrosEtiquetaList lista;
    const QString porta = dir.filePath(QStringLiteral("p"));
    EXPECT_EQ(erroDe([&] { lista.ImprimirEtiquetaZPL(porta, {}, {}, 99); }),
              QString::fromUtf8("Layout Etiqueta (99) não localizado. Por favor verifique."));
    EXPECT_EQ(erroDe([&] { lista.ImprimirEtiquetaZPL(porta, {}, {}, 8); }),
              QString::fromUtf8("Layout Etiqueta (8) não localizado. Por favor verifique."));
    EXPECT_EQ(erroDe([&] { lista.ImprimirEtiquetaZPL(porta, {}, {}, 6); }),
              QString::fromUtf8(
                  "O campo Comando SQL do Layout Etiqueta (6) está vazio. Por favor verifique."));
    // Each resolution code is paired with the name the message must give, so the error has to
    // refer to the template that this code selects.
    const char *resolucoes[][2] = {{"1", "203 dpi"}, {"2", "300 dpi"}, {"3", "600 dpi"}};
    for (const auto &r : resolucoes)
        EXPECT_EQ(
            erroDe([&] { lista.ImprimirEtiquetaZPL(porta, {}, QLatin1String(r[0]), 7); }),
            QString::fromUtf8("O campo Código ZPL ") + QLatin1String(r[1]) +
                QString::fromUtf8(" do Layout Etiqueta (7) está vazio. Por favor verifique."));
    // All these refusals must come before anything is written, so no file may appear at the port's
    // path.
    EXPECT_FALSE(QFile::exists(porta));
}

TEST_F(ImprimirEtiquetaZPLTest, UnknownBindParametersStopThePrint)
{
    // Layout 5 asks for LOTE, which the list doesn't hold. Layout 6 asks only for a parameter that
    // is present, so an error on it can come only from the fixed query passed in its place.
    layoutModelo(
        5,
        QStringLiteral(
            "SELECT CODIGO_PRODUTO FROM ZAVRA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = :LOTE"),
        QStringLiteral("^XA^FD<<CODIGO_PRODUTO>>^FS^XZ"));
    layoutModelo(6,
                 QStringLiteral("SELECT CODIGO_PRODUTO FROM ZAVRA_VEN.PRODUTO WHERE "
                                "SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO"),
                 QStringLiteral("^XA^FD<<CODIGO_PRODUTO>>^FS^XZ"));
    TParametrosEtiquetaList lista = listaProduto();
    EXPECT_EQ(erroDe([&] { lista.ImprimirEtiquetaZPL(porta(), {}, {}, 5); }),
              QString::fromUtf8(
                  "Parâmetro (LOTE) informado no SQL do Layout de Etiqueta (5) não previsto "
                  "na Rotina de Impressão"));
    // A fixed query replaces the layout's own, parameters included.
    EXPECT_EQ(erroDe([&] {
                  lista.ImprimirEtiquetaZPL(
                      porta(),
                      QStringLiteral("SELECT CODIGO_PRODUTO FROM ZAVRA_VEN.PRODUTO "
                                     "WHERE CODIGO_PRODUTO = :CODIGO_PRODUTO"),
                      {}, 6);
              }),
              QString::fromUtf8(
                  "Parâmetro (CODIGO_PRODUTO) informado no SQL do Layout de Etiqueta (6) não "
                  "previsto na Rotina de Impressão"));
    // A refused print leaves both the output and the use count as they were.
    EXPECT_TRUE(saida().isEmpty());
    EXPECT_EQ(usos(5), 0);
}

TEST_F(ImprimirEtiquetaZPLTest, AValueThatDoesNotFitItsTypeIsNamed)
{
    layoutModelo(5,
                 QStringLiteral("SELECT CODIGO_PRODUTO FROM ZAVRA_VEN.PRODUTO WHERE "
                                "SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO"),
                 QStringLiteral("^XA^FD<<CODIGO_PRODUTO>>^FS^XZ"));
    TParametrosEtiquetaList lista;
    // The text "abc" can't become a number, and the message must name the parameter, its value and
    // the numeric value of its type.
    lista.Add(parametro("SEQUENCIAL_PRODUTO", core::Variant::fromString(QStringLiteral("abc")),
                        TipoDados::Float));
    EXPECT_EQ(
        erroDe([&] { lista.ImprimirEtiquetaZPL(porta(), {}, {}, 5); }),
        QString::fromUtf8(
            "Atenção Problemas no parâmetro SEQUENCIAL_PRODUTO com valor abc e tipo de dados 6"));
}

TEST_F(ImprimirEtiquetaZPLTest, TheStationsResolutionPicksTheTemplate)
{
    // Each template begins with its own resolution, so the printed text tells which of the three
    // was used.
    layoutModelo(5,
                 QStringLiteral("SELECT CODIGO_PRODUTO FROM ZAVRA_VEN.PRODUTO WHERE "
                                "SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO"),
                 QStringLiteral("203:<<CODIGO_PRODUTO>>"), QStringLiteral("300:<<CODIGO_PRODUTO>>"),
                 QStringLiteral("600:<<CODIGO_PRODUTO>>"));
    TParametrosEtiquetaList lista = listaProduto();
    exec(QStringLiteral(
        "UPDATE \"ZAVRA_PCP.PARAMETRO_BALANCA\" SET RESOLUCAO_IMPRESSORA_ZEBRA = 2"));
    ASSERT_TRUE(lista.ImprimirEtiquetaZPL(porta(), {}, {}, 5));
    EXPECT_EQ(saida(), QByteArray("300:P100\r\n"));
    // The resolution passed in the call goes before the stored one: the station still says 2 here,
    // but code 3 picks the 600 template.
    ASSERT_TRUE(lista.ImprimirEtiquetaZPL(porta(), {}, QStringLiteral("3"), 5));
    EXPECT_EQ(saida(), QByteArray("600:P100\r\n"));
    // A station without parameters prints at 203 dpi.
    exec(QStringLiteral("DELETE FROM \"ZAVRA_PCP.PARAMETRO_BALANCA\""));
    ASSERT_TRUE(lista.ImprimirEtiquetaZPL(porta(), {}, {}, 5));
    EXPECT_EQ(saida(), QByteArray("203:P100\r\n"));
}

TEST_F(ImprimirEtiquetaZPLTest, AnUnknownResolutionSendsNothingButCountsTheUse)
{
    layoutModelo(5,
                 QStringLiteral("SELECT CODIGO_PRODUTO FROM ZAVRA_VEN.PRODUTO WHERE "
                                "SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO"),
                 QStringLiteral("^XA^FD<<CODIGO_PRODUTO>>^FS^XZ"));
    TParametrosEtiquetaList lista = listaProduto();
    // Code 4 matches none of the three templates. Unlike an empty template, which throws, it
    // returns true, writes nothing and still adds one use.
    EXPECT_TRUE(lista.ImprimirEtiquetaZPL(porta(), {}, QStringLiteral("4"), 5));
    EXPECT_TRUE(saida().isEmpty());
    EXPECT_EQ(usos(5), 1);
}
