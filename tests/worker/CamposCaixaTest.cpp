/*
 * Cuts raw box strings into their fields and compares each with the expected text or weight, then
 * feeds the cutter numbers that overflow or are not finite. The fuzz target is compiled straight
 * into this test under another name, so the committed corpus runs through the same entry point as
 * an ordinary test.
 */
#include "worker/CamposCaixa.h"
#include "platform/core/FormatSettings.h"

#include "support/CorpusFuzz.h"

#include <gtest/gtest.h>

#include <optional>

// The fuzz target's entry point, replayed below over the committed corpus.
#define LLVMFuzzerTestOneInput fuzzCamposCaixa
#include "../../fuzz/FuzzCamposCaixa.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

struct CasoCorte {
    const char *caixa;
    const char *produto;
    const char *preEtiqueta;
    const char *pecas;
    std::optional<double> gramas;
};

TEST(CamposCaixa, CutsEachFieldAtItsPosition)
{
    const DecimalDoModulo decimal(QLatin1Char(','));
    // Counting from 1, the product is characters 1 to 9 without its leading zeros, the pre-label
    // 10 to 19 with them, and the pieces 23 and 24. A string that ends early gives what is there:
    // 15 characters leave 6 of the pre-label's 10.
    const CasoCorte casos[] = {
        {"0000123450000002001R1010%21000g", "12345", "0000002001", "10", 21000},
        {"0000123450000002001R1010%21000,5g", "12345", "0000002001", "10", 21000.5},
        // The first "g" from position 26 ends the weight; a "g" before it
        // belongs to the other fields.
        {"0000123450000002001g1g10%21000gx", "12345", "0000002001", "10", std::nullopt},
        {"00001234X0000002001R1010%21000g", "", "0000002001", "10", 21000},
        {"000012345000000", "12345", "000000", "", std::nullopt},
        {"", "", "", "", std::nullopt},
    };
    for (const CasoCorte &c : casos) {
        SCOPED_TRACE(c.caixa);
        const CamposCaixa campos = CamposCaixa::cortar(QString::fromLatin1(c.caixa));
        EXPECT_EQ(campos.codigoProduto, QString::fromLatin1(c.produto));
        EXPECT_EQ(campos.numeroCaixa, QString::fromLatin1(c.preEtiqueta));
        EXPECT_EQ(campos.pecas, QString::fromLatin1(c.pecas));
        EXPECT_EQ(campos.gramas, c.gramas);
    }
}

TEST(CamposCaixa, WeightThatIsNoFiniteNumberIsNotRead)
{
    const DecimalDoModulo decimal(QLatin1Char(','));
    // 1e999 is well formed but lies beyond the range of a double, about 1.8e308, so it counts as
    // infinite.
    for (const char *peso : {"nan", "inf", "-inf", "1e999"}) {
        SCOPED_TRACE(peso);
        const QString caixa = QStringLiteral("0000123450000002001R1010%") +
                              QString::fromLatin1(peso) + QLatin1Char('g');
        EXPECT_FALSE(CamposCaixa::cortar(caixa).gramas.has_value());
    }
}

TEST(CamposCaixa, FuzzCorpusReplaysWithinItsTimeLimit)
{
    reproduzCorpus("tests/worker/corpus/campos_caixa", fuzzCamposCaixa);
}

} // namespace
