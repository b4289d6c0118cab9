#include "worker/SeparadorMensagens.h"

#include <gtest/gtest.h>

#include "support/CorpusFuzz.h"

// The fuzz target's entry point, replayed below over the committed corpus.
#define LLVMFuzzerTestOneInput fuzzSeparadorMensagens
#include "../../fuzz/FuzzSeparadorMensagens.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

using Regra = SeparadorMensagens::Regra;

const QString kCaixa1 = QStringLiteral("0000123450000002001R1010%21000g");
const QString kCaixa2 = QStringLiteral("0000234560000002002R1005%10500g");

// Feeds the pieces one after another and gathers every message.
QStringList alimenta(SeparadorMensagens &s, const QStringList &pedacos)
{
    QStringList out;
    for (const QString &p : pedacos)
        out += s.receber(p);
    return out;
}

struct Caso {
    const char *nome;
    Regra regra;
    QStringList pedacos;
    QStringList mensagens;
};

class SeparadorMensagensTabela : public ::testing::TestWithParam<Caso> {};

TEST_P(SeparadorMensagensTabela, CutsTheStreamIntoItsMessages)
{
    const Caso &c = GetParam();
    SeparadorMensagens s(c.regra);
    EXPECT_EQ(alimenta(s, c.pedacos), c.mensagens);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, SeparadorMensagensTabela,
    ::testing::Values(
        Caso{"TorfresmaSplitInTwoReads",
             Regra::CaixaTorfresma,
             {kCaixa1.left(12), kCaixa1.mid(12)},
             {kCaixa1}},
        Caso{"TorfresmaSplitCharByChar",
             Regra::CaixaTorfresma,
             kCaixa1.split(QString(), Qt::SkipEmptyParts),
             {kCaixa1}},
        Caso{"TorfresmaTwoInOneRead",
             Regra::CaixaTorfresma,
             {kCaixa1 + kCaixa2},
             {kCaixa1, kCaixa2}},
        Caso{"TorfresmaSecondStartsInTheFirstRead",
             Regra::CaixaTorfresma,
             {kCaixa1 + kCaixa2.left(5), kCaixa2.mid(5)},
             {kCaixa1, kCaixa2}},
        Caso{"TorfresmaLineEndsBetweenBoxesAreDropped",
             Regra::CaixaTorfresma,
             {QStringLiteral("\r\n") + kCaixa1 + QStringLiteral("\r\n  ") + kCaixa2 +
              QStringLiteral("\r\n")},
             {kCaixa1, kCaixa2}},
        // A "g" in the first 25 characters (a temperature letter) is no end.
        Caso{"TorfresmaLetterGBeforeTheWeight",
             Regra::CaixaTorfresma,
             {QStringLiteral("0000123450000002001g1010%21000g")},
             {QStringLiteral("0000123450000002001g1010%21000g")}},
        Caso{"TorfresmaGarbageLineIsAMessage",
             Regra::CaixaTorfresma,
             {QStringLiteral("hello\r\n"), kCaixa1},
             {QStringLiteral("hello"), kCaixa1}},
        Caso{"TorfresmaUnfinishedBoxWaits", Regra::CaixaTorfresma, {kCaixa1.chopped(1)}, {}},
        Caso{"AplipackSplitInTwoReads",
             Regra::FimDeLinha,
             {QStringLiteral("01PL01001 0123"), QStringLiteral("45010 21.00\r\n")},
             {QStringLiteral("01PL01001 012345010 21.00")}},
        Caso{"AplipackTwoInOneRead",
             Regra::FimDeLinha,
             {QStringLiteral("01PL01001 012345010 21.00\r\n01PL01002 012345010 12.34\r\n")},
             {QStringLiteral("01PL01001 012345010 21.00"),
              QStringLiteral("01PL01002 012345010 12.34")}},
        Caso{"AplipackCarriageReturnOnly",
             Regra::FimDeLinha,
             {QStringLiteral("NO LEIDO\rNO LEIDO 2\r")},
             {QStringLiteral("NO LEIDO"), QStringLiteral("NO LEIDO 2")}},
        // Blank lines and a weight field that is all blanks trim away.
        Caso{"AplipackBlankLinesAndTrailingBlanks",
             Regra::FimDeLinha,
             {QStringLiteral("\r\n\r\n  01PL01001 012345010      \r\n")},
             {QStringLiteral("01PL01001 012345010")}},
        Caso{"AplipackWithoutLineEndWaits",
             Regra::FimDeLinha,
             {QStringLiteral("01PL01001 012345010 21.00")},
             {}}),
    [](const ::testing::TestParamInfo<Caso> &p) { return std::string(p.param.nome); });

TEST(SeparadorMensagens, QuietLinkEndsAnAplipackMessageButNoTorfresmaBox)
{
    SeparadorMensagens aplipack(Regra::FimDeLinha);
    EXPECT_TRUE(aplipack.receber(QStringLiteral("01PL01001 012345010 21.00")).isEmpty());
    EXPECT_TRUE(aplipack.pendente());
    EXPECT_EQ(aplipack.encerrar(), QStringList{QStringLiteral("01PL01001 012345010 21.00")});
    EXPECT_FALSE(aplipack.pendente());
    EXPECT_TRUE(aplipack.encerrar().isEmpty());

    SeparadorMensagens torfresma(Regra::CaixaTorfresma);
    torfresma.receber(kCaixa1.left(20));
    EXPECT_TRUE(torfresma.encerrar().isEmpty());
    EXPECT_EQ(torfresma.receber(kCaixa1.mid(20)), QStringList{kCaixa1});
}

TEST(SeparadorMensagens, TextWithoutAnEndIsDroppedUpToTheNextEnd)
{
    for (const Regra regra : {Regra::FimDeLinha, Regra::CaixaTorfresma}) {
        SeparadorMensagens s(regra, 64);
        // A megabyte without an end in many reads: nothing comes out and the
        // buffer never holds more than the limit.
        const QString lixo(4096, QLatin1Char('x'));
        for (int i = 0; i < 256; ++i) {
            EXPECT_TRUE(s.receber(lixo).isEmpty());
            EXPECT_LE(s.tamanhoPendente(), 64);
        }
        EXPECT_GE(s.descartes(), 1);
        EXPECT_TRUE(s.pendente());
        // The end of the garbage is dropped too; the next message is whole.
        EXPECT_TRUE(s.receber(QStringLiteral("tail\r\n")).isEmpty());
        const QString seguinte =
            regra == Regra::FimDeLinha ? QStringLiteral("01PL01001 012345010 21.00") : kCaixa1;
        EXPECT_EQ(s.receber(seguinte + QStringLiteral("\r\n")), QStringList{seguinte});
    }
}

TEST(SeparadorMensagens, NoMessageIsLongerThanTheLimit)
{
    // The box string's "g" falls on the character past the limit: the box
    // string is dropped whole and the next one comes out on its own.
    const qsizetype maximo = kCaixa1.size() - 1;
    for (const Regra regra : {Regra::CaixaTorfresma, Regra::FimDeLinha}) {
        SeparadorMensagens s(regra, maximo);
        EXPECT_TRUE(s.receber(kCaixa1 + QStringLiteral("\r\n")).isEmpty());
        EXPECT_EQ(s.descartes(), 1);
        EXPECT_EQ(s.receber(kCaixa2.left(maximo) + QStringLiteral("\r\n")),
                  QStringList{kCaixa2.left(maximo)});
    }
}

TEST(SeparadorMensagens, QuietLinkEndsTheDiscarding)
{
    SeparadorMensagens s(Regra::FimDeLinha, 16);
    s.receber(QString(40, QLatin1Char('x')));
    EXPECT_TRUE(s.encerrar().isEmpty());
    EXPECT_EQ(s.receber(QStringLiteral("NO LEIDO\n")), QStringList{QStringLiteral("NO LEIDO")});
}

TEST(SeparadorMensagens, FuzzCorpusReplaysWithinItsTimeLimit)
{
    reproduzCorpus("tests/worker/corpus/separador_mensagens", fuzzSeparadorMensagens);
}

} // namespace
