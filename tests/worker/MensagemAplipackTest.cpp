#include "worker/MensagemAplipack.h"
#include "platform/core/FormatSettings.h"

#include "support/CorpusFuzz.h"

#include <gtest/gtest.h>

// The fuzz target's entry point, replayed below over the committed corpus.
#define LLVMFuzzerTestOneInput fuzzMensagemAplipack
#include "../../fuzz/FuzzMensagemAplipack.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

struct CasoMensagem {
    const char *mensagem;
    int erro;
    const char *caixa; // with pre-label id 2001; empty when there is none
};

TEST(MensagemAplipack, ReadsTheFieldsAndBuildsTheBoxString)
{
    const DecimalDoModulo decimal(QLatin1Char(','));
    const CasoMensagem casos[] = {
        {"01A12B34C 012345010 21.00", 0, "0000123450000002001R1010%21000g"},
        {"01A12B34C 012345010 0.5  ", 0, "0000123450000002001R1010%500g"},
        {"01A12B34C 012345010 21,00", 2, ""},
        {"01A12B34C 012345010 1e308", 2, ""},
        {"010000000 012345010 21.00", 1, ""},
        {"01        012345010 21.00", 1, ""},
        {"NO LEIDO 012345010 21.00", 23, ""},
        {"01A12B34C 01X345010 21.00", 0, ""},
    };
    for (const CasoMensagem &c : casos) {
        SCOPED_TRACE(c.mensagem);
        const MensagemAplipack m = MensagemAplipack::ler(QString::fromLatin1(c.mensagem));
        EXPECT_EQ(m.erroDaMensagem(), c.erro);
        if (c.erro == 0) {
            EXPECT_EQ(m.caixa(QStringLiteral("2001")).value_or(QString()),
                      QString::fromLatin1(c.caixa));
        }
    }
}

TEST(MensagemAplipack, FuzzCorpusReplaysWithinItsTimeLimit)
{
    reproduzCorpus("tests/worker/corpus/mensagem_aplipack", fuzzMensagemAplipack);
}

} // namespace
