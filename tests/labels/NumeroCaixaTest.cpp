/*
 * Checks how a box number is built: FormatarNumero applies a picture mask to a number, and
 * GerarNumeroCaixa takes the next sequence value, formats it with the mask stored for the company
 * and may add the factory code. The mask tests need no database. The others change the parameter
 * and production line tables before the call, and the label passed in receives the factory code.
 */
#include "labels/NumeroCaixa.h"
#include "base/FormatoNumerico.h"

#include "LabelFixture.h"

#include <gtest/gtest.h>

TEST(FormatoNumericoTest, PictureMasks)
{
    struct Case {
        const char *mascara;
        double valor;
        const char *esperado;
    };
    // Digits fill the mask from the right, and surplus ones go before the first place: 1234567 in
    // "000-000" gives "1234-567". A literal with no digit to its left is dropped under #, so 12 in
    // "#-###" is "12", but stays under 0, as in "000-012". Quoted text loses its quotes.
    const Case cases[] = {
        {"00000000", 42, "00000042"},
        {"000", 7, "007"},
        {"000", 1234, "1234"},
        {"#####0.00", 12.5, "12,50"},
        {"0.000 Kg", 1.2346, "1,235 Kg"},
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#.##", 0.5, ",5"},
        {"0", -3, "-3"},
        {"CX-0000", 12, "CX-0012"},
        {"", 2.5, "2,5"},
        {"000-000", 123456, "123-456"},
        {"000\"X\"000", 123456, "123X456"},
        {"000-000", 1234567, "1234-567"},
        {"000-000", 12, "000-012"},
        {"#-###", 12, "12"},
        {"00/00 'cx'", 1234, "12/34 cx"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatarNumero(QLatin1String(c.mascara), c.valor), QString::fromUtf8(c.esperado))
            << c.mascara << " " << c.valor;
}

class NumeroCaixaTest : public LabelFixture {};

TEST_F(NumeroCaixaTest, TheSequenceInTheCompanysFormat)
{
    TEtiqueta e = etiquetaBase(1);
    // A stale value, which the call must replace with the line's factory code.
    e.codigoFabricaCodBar = QStringLiteral("velho");
    EXPECT_EQ(GerarNumeroCaixa(e, QStringLiteral("data_base")), QStringLiteral("00000041"));
    EXPECT_EQ(e.codigoFabricaCodBar, QStringLiteral("7"));
    // The second call in the same test already uses the new mask, and the sequence has moved from
    // 41 to 42.
    exec(QStringLiteral(
        "UPDATE \"ZAVRA_PCP.PARAMETRO_NUMERO_ETIQUETA\" SET FORMATO_NUMERO_CAIXA = '000000'"));
    EXPECT_EQ(GerarNumeroCaixa(e, QStringLiteral("data_base")), QStringLiteral("000042"));
}

TEST_F(NumeroCaixaTest, TheFactoryCodeFollowsWhenTheCompanyPrintsIt)
{
    exec(QStringLiteral("UPDATE \"ZAVRA_PCP.PARAMETRO_NUMERO_ETIQUETA\" SET IMPRIME_EMPRESA = 1"));
    TEtiqueta e = etiquetaBase(1);
    const QString numero = GerarNumeroCaixa(e, QStringLiteral("data_base"));
    // Sequence 41 in eight digits, then factory code 7 padded to three.
    EXPECT_EQ(numero, QStringLiteral("00000041007"));
    EXPECT_EQ(numero.size(), 11);
}

TEST_F(NumeroCaixaTest, AnyFailureGivesAnEmptyNumber)
{
    struct Case {
        const char *preparo;
        const char *porque;
    };
    const Case cases[] = {
        {"UPDATE \"ZAVRA_PCP.LINHA_PRODUCAO\" SET CODIGO_FABRICA = 'A1'",
         "factory code not a number"},
        {"UPDATE \"ZAVRA_PCP.LINHA_PRODUCAO\" SET CODIGO_FABRICA = NULL", "no factory code"},
        {"DELETE FROM \"ZAVRA_PCP.PARAMETRO_NUMERO_ETIQUETA\"", "no numbering parameters"},
        {"DELETE FROM \"ZAVRA_PCP.LINHA_PRODUCAO\"", "no line"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.porque);
        // Changes made by one case last into the next, so both rows are rebuilt before each case
        // breaks one thing.
        exec(QStringLiteral("DELETE FROM \"ZAVRA_PCP.LINHA_PRODUCAO\""));
        exec(QStringLiteral("INSERT INTO \"ZAVRA_PCP.LINHA_PRODUCAO\" VALUES (3, 1, '7')"));
        exec(QStringLiteral("DELETE FROM \"ZAVRA_PCP.PARAMETRO_NUMERO_ETIQUETA\""));
        exec(QStringLiteral(
            "INSERT INTO \"ZAVRA_PCP.PARAMETRO_NUMERO_ETIQUETA\" VALUES (1, NULL, 1)"));
        exec(QLatin1String(c.preparo));
        TEtiqueta e = etiquetaBase(1);
        // The failure shows in the empty result; an exception leaving the call would fail the
        // test.
        EXPECT_EQ(GerarNumeroCaixa(e, QStringLiteral("data_base")), QString());
    }
}
