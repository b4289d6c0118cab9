/*
 * Checks, with tables of cases, how DecisaoLote::decide settles the lot, sequence, sample and
 * last-label flag of a weighed box, and when DecisaoLote::excedeProgramado refuses its weight.
 * Each case starts from the inputs of base() and changes just the fields it is about, so a new
 * value in base() can upset expectations far below it. The two parameterised tests make one call
 * each and compare the result with the row. Many rows come in pairs, one on a threshold and one
 * just beside it, often by 0.25, so that a > swapped for a >= shows up as a failure.
 */
#include "worker/DecisaoLote.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using DecisaoLote::Amostra;
using DecisaoLote::NovoLote;

// The arguments of one call. What base() does not set keeps the default of its type, so the
// sampling cases have to switch on utilizaColeta themselves.
struct Entrada {
    double peso = 20;
    DecisaoLote::Regras regras;
    DecisaoLote::LoteAtual lote;
    DecisaoLote::PreEtiquetasOrdem ordem;
};

// A box of 20 kg for lot 7, which holds 40 kg of its 100 kg and has taken
// both its samples; the order's average box is 20 kg, it has 40 kg in the
// lot and two boxes. Alone, the box joins lot 7 as its third, the lot stays
// open and the box's pre-label is the lot's last.
Entrada base()
{
    Entrada e;
    e.regras.quantidadeProduzir = 5000;
    e.regras.tempoParadaLote = 1;
    // This is the limit given to a new lot, separate from the current lot's pesoLimite below. That
    // is why a case that lowers the current limit to 59.75 still expects a new lot of 100.
    e.regras.qtdeMaximaKgLote = 100;
    e.lote.id = 7;
    e.lote.pesoLimite = 100;
    // Equal to totalPeso below, yet the two feed different checks: samples look at the whole lot's
    // weight, the limit at the order's part. With 99.5 kg produced the box still joins a lot of
    // 100, because the limit check sees 40 + 20 = 60.
    e.lote.pesoProduzido = 40;
    e.lote.amostrasPrevistas = 2;
    e.lote.amostrasColetadas = 2;
    e.ordem.mediaPeso = 20;
    e.ordem.totalPeso = 40;
    e.ordem.ultimaSequencia = 2;
    return e;
}

struct Esperado {
    // Empty when the box stays in the current lot; otherwise the limit and the number of samples
    // of the lot to open.
    std::optional<NovoLote> novoLote;
    // True when one more average box after this one would pass the limit: 40 + 20 + 20 = 80 leaves
    // a lot of 80 open and closes one of 79.75.
    bool fechaLote;
    // One more than ultimaSequencia, 2 + 1 = 3, in the current lot, and back to 1 in a new one.
    double sequencia;
    Amostra amostra;
    bool ultimaEtiqueta;
};

struct Caso {
    const char *nome;
    // A plain function pointer takes lambdas without captures only, so a row cannot depend on
    // anything but the Entrada it is handed.
    void (*ajusta)(Entrada &);
    Esperado esperado;
};

class DecisaoLoteTabela : public ::testing::TestWithParam<Caso> {};

TEST_P(DecisaoLoteTabela, DecidesTheBoxsLotAndSample)
{
    const Caso &c = GetParam();
    // Built afresh for each row, so one row's adjustment cannot reach the next.
    Entrada e = base();
    c.ajusta(e);
    const DecisaoLote::Decisao d = DecisaoLote::decide(e.peso, e.regras, e.lote, e.ordem);
    // Has to stop the test on a mismatch: the block below reads both optionals after testing just
    // one of them.
    ASSERT_EQ(d.novoLote.has_value(), c.esperado.novoLote.has_value());
    if (d.novoLote) {
        // Exact comparison works here because the weights are whole numbers or quarters, which a
        // double holds without rounding.
        EXPECT_EQ(d.novoLote->pesoLimite, c.esperado.novoLote->pesoLimite);
        EXPECT_EQ(d.novoLote->totalAmostras, c.esperado.novoLote->totalAmostras);
    }
    EXPECT_EQ(d.fechaLote, c.esperado.fechaLote);
    EXPECT_EQ(d.sequencia, c.esperado.sequencia);
    EXPECT_EQ(d.amostra, c.esperado.amostra);
    EXPECT_EQ(d.ultimaEtiqueta, c.esperado.ultimaEtiqueta);
}

// Turns into an empty optional<NovoLote>, so that a row reads as staying in the current lot.
constexpr std::nullopt_t kLoteAtual = std::nullopt;

// The braces of a row follow Esperado: new lot, closes, sequence, sample, last label. The lambda
// at the end names each test after its row, so nome must be unique and made of letters and digits,
// as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(
    Casos, DecisaoLoteTabela,
    ::testing::Values(
        Caso{"TheBoxJoinsTheCurrentLot", [](Entrada &) {},
             {kLoteAtual, false, 3, Amostra::Nao, true}},
        // The new lot: a lot of its own, the box its first, and the lot's
        // samples not yet taken.
        Caso{"WithoutACurrentLotTheBoxOpensOne", [](Entrada &e) { e.lote.id = 0; },
             {NovoLote{100, 0}, false, 1, Amostra::Nao, false}},
        Caso{"ALotKeptPerOrderIsLimitedByTheOrdersQuantity",
             [](Entrada &e) {
                 // With lots kept per order the new limit is quantidadeProduzir, 5000, instead of
                 // the 100 of qtdeMaximaKgLote.
                 e.lote.id = 0;
                 e.regras.controlePorOrdem = true;
             },
             {NovoLote{5000, 0}, false, 1, Amostra::Nao, false}},

        // The lot's limit: 40 kg in the order's part of it and the box's
        // 20 kg.
        Caso{"TheBoxBringsTheLotToItsLimit", [](Entrada &e) { e.lote.pesoLimite = 60; },
             {kLoteAtual, true, 3, Amostra::Nao, true}},
        Caso{"TheBoxBringsTheLotOneStepPastItsLimit",
             [](Entrada &e) { e.lote.pesoLimite = 59.75; },
             {NovoLote{100, 0}, false, 1, Amostra::Nao, false}},
        Caso{"ALotPastItsLimitWithSamplesStillToTakeGoesOn",
             [](Entrada &e) {
                 e.lote.pesoLimite = 59.75;
                 // The missing sample, 1 of 2, keeps the box in a lot it takes to 60 of 59.75 kg.
                 // The lot still closes, but the label is not the last: samples are incomplete and
                 // 60 kg is far from the order's 5000.
                 e.lote.amostrasColetadas = 1;
             },
             {kLoteAtual, true, 3, Amostra::Nao, false}},
        Caso{"TheLotStoodIdleAsLongAsAllowed", [](Entrada &e) { e.ordem.diasParado = 1; },
             {kLoteAtual, false, 3, Amostra::Nao, true}},
        Caso{"TheLotStoodIdleOneStepLonger", [](Entrada &e) { e.ordem.diasParado = 1.25; },
             {NovoLote{100, 0}, false, 1, Amostra::Nao, false}},
        Caso{"TheNextAverageBoxWouldFillTheLotExactly",
             [](Entrada &e) { e.lote.pesoLimite = 80; },
             {kLoteAtual, false, 3, Amostra::Nao, true}},
        Caso{"TheNextAverageBoxWouldOverflowTheLotByOneStep",
             [](Entrada &e) { e.lote.pesoLimite = 79.75; },
             {kLoteAtual, true, 3, Amostra::Nao, true}},

        // The first box of a lot.
        Caso{"TheFirstBoxOfANewLotIsItsSample",
             [](Entrada &e) {
                 e.regras.utilizaColeta = true;
                 // The first-box sample is counted in the new lot's totalAmostras, hence
                 // NovoLote{100, 1}.
                 e.regras.coletaPrimeira = 1;
                 e.lote.id = 0;
             },
             {NovoLote{100, 1}, false, 1, Amostra::Coletada, false}},
        Caso{"ALaterBoxWithoutRandomSamplesIsRefused",
             [](Entrada &e) {
                 e.regras.utilizaColeta = true;
                 // The box is third in its lot, so the first-box rule cannot apply. With random
                 // sampling not switched on the answer is NaoRealizada, whereas a random sample
                 // not yet due gives Nao.
                 e.regras.coletaPrimeira = 1;
             },
             {kLoteAtual, false, 3, Amostra::NaoRealizada, true}},

        // The last box of a lot: the lot's 40 kg and an average box of
        // 20 kg, against the lot's limit (matched exactly) or the order's
        // quantity.
        Caso{"TheAverageBoxWouldFillTheLotExactly",
             [](Entrada &e) {
                 e.regras.utilizaColeta = true;
                 e.regras.coletaUltima = 1;
                 // 40 + 20 = 60 meets the limit exactly, so this box counts as the last one.
                 e.lote.pesoLimite = 60;
             },
             {kLoteAtual, true, 3, Amostra::Coletada, true}},
        Caso{"TheAverageBoxWouldLeaveOneStepOfTheLot",
             [](Entrada &e) {
                 e.regras.utilizaColeta = true;
                 e.regras.coletaUltima = 1;
                 e.lote.pesoLimite = 60.25;
             },
             {kLoteAtual, true, 3, Amostra::NaoRealizada, true}},
        Caso{"TheAverageBoxWouldOverflowTheLotByOneStep",
             [](Entrada &e) {
                 e.regras.utilizaColeta = true;
                 e.regras.coletaUltima = 1;
                 e.lote.pesoLimite = 59.75;
                 // Without a sample outstanding, 60 against 59.75 would open a new lot and the
                 // last-box rule would never be tried on this one.
                 e.lote.amostrasColetadas = 1;
             },
             {kLoteAtual, true, 3, Amostra::NaoRealizada, false}},
        Caso{"TheAverageBoxWouldReachTheOrdersQuantity",
             [](Entrada &e) {
                 e.regras.utilizaColeta = true;
                 e.regras.coletaUltima = 1;
                 // The order's 60 kg is reached while the lot's limit stays at 100, so the sample
                 // is taken but the lot does not close.
                 e.regras.quantidadeProduzir = 60;
             },
             {kLoteAtual, false, 3, Amostra::Coletada, true}},
        Caso{"TheAverageBoxWouldLeaveOneStepOfTheOrdersQuantity",
             [](Entrada &e) {
                 e.regras.utilizaColeta = true;
                 e.regras.coletaUltima = 1;
                 e.regras.quantidadeProduzir = 60.25;
             },
             {kLoteAtual, false, 3, Amostra::NaoRealizada, true}},

        // Random samples: three over the lot's 100 kg, one each 50 kg
        // produced.
        Caso{"TheLotHasProducedTheRandomSamplesWeight",
             [](Entrada &e) {
                 e.regras.utilizaColeta = true;
                 e.regras.coletaAleatoria = true;
                 // Three samples leave two gaps: 100 / (3 - 1) = 50 kg, so the first falls due at
                 // 50.
                 e.regras.caixasColeta = 3;
                 e.lote.pesoProduzido = 50;
             },
             {kLoteAtual, false, 3, Amostra::Coletada, true}},
        Caso{"TheLotIsOneKgShortOfTheRandomSamplesWeight",
             [](Entrada &e) {
                 e.regras.utilizaColeta = true;
                 e.regras.coletaAleatoria = true;
                 e.regras.caixasColeta = 3;
                 e.lote.pesoProduzido = 49;
             },
             {kLoteAtual, false, 3, Amostra::Nao, true}},
        // After one random sample the next falls due at 100 kg; the weight
        // produced counts rounded, halves to even.
        Caso{"TheSecondRandomSampleFallsDueAtHalfAKgShort",
             [](Entrada &e) {
                 e.regras.utilizaColeta = true;
                 e.regras.coletaAleatoria = true;
                 e.regras.caixasColeta = 3;
                 // Due at (1 + 1) * 50 = 100, and 99.5 rounds to 100.
                 e.lote.pesoProduzido = 99.5;
                 e.ordem.amostrasAutomaticas = 1;
             },
             {kLoteAtual, false, 3, Amostra::Coletada, true}},
        Caso{"TheSecondRandomSampleWaitsAtLessThanHalfAKgShort",
             [](Entrada &e) {
                 e.regras.utilizaColeta = true;
                 e.regras.coletaAleatoria = true;
                 e.regras.caixasColeta = 3;
                 // 99.25 rounds to 99, short of the 100 at which the second sample is due.
                 e.lote.pesoProduzido = 99.25;
                 e.ordem.amostrasAutomaticas = 1;
             },
             {kLoteAtual, false, 3, Amostra::Nao, true}},
        Caso{"SettingsWithNoSampleToSpreadTakeNoneAtRandom",
             [](Entrada &e) {
                 e.regras.utilizaColeta = true;
                 // caixasColeta is left alone, so there is no number of samples from which to work
                 // out an interval.
                 e.regras.coletaAleatoria = true;
             },
             {kLoteAtual, false, 3, Amostra::Nao, true}},

        // The last pre-label of the lot, once its samples are taken or the
        // lot and an average box reach the order's quantity.
        Caso{"TheLotAndAnAverageBoxReachTheOrdersQuantity",
             [](Entrada &e) {
                 // One of two samples keeps the first condition false, so the order's quantity
                 // alone decides: 40 + 20 reaches 60 but not 60.25.
                 e.lote.amostrasColetadas = 1;
                 e.regras.quantidadeProduzir = 60;
             },
             {kLoteAtual, false, 3, Amostra::Nao, true}},
        Caso{"TheLotAndAnAverageBoxFallOneStepShortOfTheOrdersQuantity",
             [](Entrada &e) {
                 e.lote.amostrasColetadas = 1;
                 e.regras.quantidadeProduzir = 60.25;
             },
             {kLoteAtual, false, 3, Amostra::Nao, false}},
        Caso{"ANewLotsSamplesMatchTheOnesTaken",
             [](Entrada &e) {
                 e.lote.id = 0;
                 e.regras.coletaPrimeira = 1;
                 // The new lot plans 1 + 1 = 2 samples, equal to the 2 already in
                 // amostrasColetadas, which makes the label the last. The other new lots plan 0 or
                 // 1 and so differ from 2.
                 e.regras.caixasColeta = 1;
             },
             {NovoLote{100, 2}, false, 1, Amostra::Nao, true}}),
    [](const ::testing::TestParamInfo<Caso> &p) { return std::string(p.param.nome); });

struct CasoProgramado {
    const char *nome;
    bool controlePorOrdem;
    // Becomes lote.id, where 0 stands for no current lot.
    double loteAtual;
    double quantidadeProduzir;
    bool excede;
};

class ExcedeProgramadoTabela : public ::testing::TestWithParam<CasoProgramado> {};

// The order has 40 kg in the lot and the box weighs 20 kg.
TEST_P(ExcedeProgramadoTabela, RefusesABoxPastTheOrdersWeight)
{
    const CasoProgramado &c = GetParam();
    Entrada e = base();
    e.regras.controlePorOrdem = c.controlePorOrdem;
    e.lote.id = c.loteAtual;
    e.regras.quantidadeProduzir = c.quantidadeProduzir;
    // 40 + 20 = 60 is accepted against 60 and refused against 59.75.
    EXPECT_EQ(DecisaoLote::excedeProgramado(e.peso, e.regras, e.lote, e.ordem), c.excede);
}

// The last two rows reuse the refused 59.75, so their acceptance can come only from the absent lot
// or from lots not being kept per order.
INSTANTIATE_TEST_SUITE_P(
    Casos, ExcedeProgramadoTabela,
    ::testing::Values(CasoProgramado{"TheBoxReachesTheOrdersWeight", true, 7, 60, false},
                      CasoProgramado{"TheBoxGoesOneStepPastIt", true, 7, 59.75, true},
                      CasoProgramado{"TheProductHasNoLotYet", true, 0, 59.75, false},
                      CasoProgramado{"LotsAreNotKeptPerOrder", false, 7, 59.75, false}),
    [](const ::testing::TestParamInfo<CasoProgramado> &p) { return std::string(p.param.nome); });

} // namespace
