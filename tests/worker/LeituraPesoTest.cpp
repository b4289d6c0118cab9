/*
 * Checks how text from a scale becomes a weight, along with two helpers: one turns a time into
 * milliseconds of its day, the other pads with zeros. The conversion reads separators from the
 * shared module format, so the tests swap that global through a scoped object that puts it back.
 * The LeituraGenerica tests go further, sending whole frames through a worker's parser and looking
 * at the returned text, the parser's state and the time spent waiting.
 */
#include "AquisicaoFixture.h"

#include "platform/core/FormatSettings.h"
#include "worker/LeituraPeso.h"

#include <QLocale>

#include <clocale>
#include <cmath>

using namespace aquisicao::test;

namespace {

// Sets the module's number format for one test.
class FormatoDoModulo {
public:
    // The copy is taken in the initializer list, before the body overwrites the shared format.
    FormatoDoModulo(QChar decimal, QChar milhar) : m_anterior(core::moduleFormat())
    {
        core::moduleFormat().decimalSeparator = decimal;
        core::moduleFormat().thousandSeparator = milhar;
    }
    // Restores the whole format on scope exit, so changed separators don't leak into later tests.
    ~FormatoDoModulo() { core::moduleFormat() = m_anterior; }

private:
    core::FormatSettings m_anterior;
};

struct CasoTexto {
    char decimal;
    char milhar;
    const char *texto;
    double esperado;
};

TEST(TextoParaReal, ReadsTheModulesNumberFormat)
{
    // No case converts to -7, so a fallback can't be mistaken for a parsed value, as 0 could be.
    constexpr double kPadrao = -7;
    const CasoTexto casos[] = {
        {',', '.', "1.234", 1234},
        {',', '.', "12,5", 12.5},
        {',', '.', "1.234,5", 1234.5},
        {',', '.', " 0000004001 ", 4001},
        {',', '.', "-3", -3},
        {',', '.', "12a", kPadrao},
        {',', '.', "", kPadrao},
        {',', '.', "   ", kPadrao},
        {',', '.', "inf", kPadrao},
        {',', '.', "nan", kPadrao},
        {',', '.', "1e400", kPadrao},
        // Another separator converts as well, instead of giving up.
        {'.', ',', "1,234", 1234},
        {'.', ',', "12.5", 12.5},
        {'.', ',', "1,234.5", 1234.5},
        {'.', ',', "12a", kPadrao},
    };
    for (const CasoTexto &c : casos) {
        // Lives for one iteration, so the original format is back before the next case saves it.
        const FormatoDoModulo formato{QLatin1Char(c.decimal), QLatin1Char(c.milhar)};
        EXPECT_EQ(LeituraPeso::TextoParaReal(QString::fromLatin1(c.texto), kPadrao), c.esperado)
            << c.texto << " with decimal " << c.decimal;
    }
}

TEST(TextoParaReal, DoesNotDependOnTheProcessLocale)
{
    const QLocale anterior;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Copied into a string because a later setlocale call may overwrite the buffer this query
    // returns.
    const std::string cAnterior = std::setlocale(LC_NUMERIC, nullptr);
    // The process may not have this locale; QLocale's default is set anyway.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    {
        const FormatoDoModulo formato{QLatin1Char(','), QLatin1Char('.')};
        EXPECT_EQ(LeituraPeso::TextoParaReal(QStringLiteral("12,5"), 0), 12.5);
        EXPECT_EQ(LeituraPeso::TextoParaReal(QStringLiteral("1.234"), 0), 1234);
    }
    {
        // The module's separators are now the reverse of the German ones, so a conversion
        // following the default locale would not read 12.5 here.
        const FormatoDoModulo formato{QLatin1Char('.'), QLatin1Char(',')};
        EXPECT_EQ(LeituraPeso::TextoParaReal(QStringLiteral("12.5"), 0), 12.5);
    }
    // EXPECT failures don't leave the test body, so both locales are restored even after a
    // mismatch.
    std::setlocale(LC_NUMERIC, cAnterior.c_str());
    QLocale::setDefault(anterior);
}

TEST(MilissegundosDoDia, CountsFromTheDaysMidnight)
{
    // For 10:30:15.250 the sum is 36000000 + 1800000 + 15000 + 250 = 37815250.
    const struct {
        core::DateTime momento;
        int esperado;
    } casos[] = {
        {core::DateTime::fromDate(2026, 12, 15), 0},
        {core::DateTime::fromDate(2026, 12, 15, 10, 30, 15, 250), 37815250},
        {core::DateTime::fromDate(2026, 12, 15, 23, 59, 59, 900), 86399900},
        {core::DateTime::fromDate(2026, 12, 16, 0, 0, 0, 400), 400},
    };
    for (const auto &c : casos)
        EXPECT_EQ(AquisicaoCaixa::MilissegundosDoDia(c.momento), c.esperado) << c.esperado;
}

TEST(CompletaComZeros, PadsOnTheLeftOnly)
{
    EXPECT_EQ(AquisicaoCaixa::CompletaComZeros(QStringLiteral("1001"), 10),
              QStringLiteral("0000001001"));
    EXPECT_EQ(AquisicaoCaixa::CompletaComZeros(QString(), 3), QStringLiteral("000"));
    // The width is a minimum: eleven characters with a width of 10 come back whole, not cut.
    EXPECT_EQ(AquisicaoCaixa::CompletaComZeros(QStringLiteral("12345678901"), 10),
              QStringLiteral("12345678901"));
    EXPECT_EQ(AquisicaoCaixa::CompletaComZeros(QStringLiteral("123456789"), 9),
              QStringLiteral("123456789"));
}

// A worker built without its devices, with the parser set for frames of
// seven characters: stability character, six digits with three decimals.
class LeituraGenericaTest : public AquisicaoFixture {
protected:
    void SetUp() override
    {
        AquisicaoFixture::SetUp();
        etapas->conectarDispositivos = false;
        w = trabalho(kLinhaLeitor);
        TParametrizacaoPeriferico p;
        // Positions count from 1. In "S012345" the S is character 1 and the weight starts at
        // character 2; 012345 with three decimals gives 12.345.
        p.PosicoesInicioEstab = 1;
        p.CaracterEstab = QStringLiteral("S");
        p.PosicoesInicioPeso = 2;
        p.TamanhoString = 6;
        p.NumeroDecimais = 3;
        p.UtilizaEstabilizacaoBalanca = 1;
        p.TamanhoBuffer = 7;
        // The worker's copy and the parser are set separately; tests later change TempoEspera in
        // the worker's copy alone.
        w->parametroPeriferico = p;
        SetarConfiguracaoBalancaGenerica(w->objBalanca, p);
    }

    TrabalhoDeTeste *w = nullptr;
    // Built with the fixture object, before SetUp runs, and makes the expected texts use a decimal
    // comma.
    const FormatoDoModulo m_formato{QLatin1Char(','), QLatin1Char('.')};
};

TEST_F(LeituraGenericaTest, WithoutAWeighingNothingIsWaitedForOrParsed)
{
    // A wait this long would break the one-second limit below if it were not skipped.
    w->parametroPeriferico.TempoEspera = 60000;
    w->pesagemAtiva = false;
    const auto inicio = Relogio::now();
    EXPECT_EQ(LeituraPeso::LeituraGenerica(*w, QStringLiteral("S012345")), QString());
    EXPECT_LT(milissegundos(Relogio::now() - inicio), 1000);
    EXPECT_EQ(w->objBalanca.Peso(), 0);
    EXPECT_FALSE(w->objBalanca.StringProcessada());
}

TEST_F(LeituraGenericaTest, GivesTheParsersCurrentWeightStableOrNot)
{
    // The frames below share one parser and their order matters: the refused frame expects the
    // weight left by the one before it.
    w->pesagemAtiva = true;
    EXPECT_EQ(LeituraPeso::LeituraGenerica(*w, QStringLiteral("M012345")),
              QStringLiteral("12,345"));
    EXPECT_FALSE(w->objBalanca.PesoEstavel());
    EXPECT_EQ(LeituraPeso::LeituraGenerica(*w, QStringLiteral("S012345")),
              QStringLiteral("12,345"));
    EXPECT_TRUE(w->objBalanca.PesoEstavel());
    EXPECT_DOUBLE_EQ(w->caixa.Peso_Gravar, 12.345);
    // A frame the parser refuses (wrong length) leaves the previous weight.
    EXPECT_EQ(LeituraPeso::LeituraGenerica(*w, QStringLiteral("S01234")), QStringLiteral("12,345"));
    // 000500 is 0.500, and the text drops the trailing zeros.
    EXPECT_EQ(LeituraPeso::LeituraGenerica(*w, QStringLiteral("S000500")), QStringLiteral("0,5"));
}

TEST_F(LeituraGenericaTest, WaitsTheScalesTimeBeforeEachFrame)
{
    w->pesagemAtiva = true;
    w->parametroPeriferico.TempoEspera = 150;
    const auto inicio = Relogio::now();
    EXPECT_EQ(LeituraPeso::LeituraGenerica(*w, QStringLiteral("S001000")), QStringLiteral("1"));
    // Only a lower bound, since a busy machine may take longer than the 150 ms.
    EXPECT_GE(milissegundos(Relogio::now() - inicio), 150);
}

} // namespace
