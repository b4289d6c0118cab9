#include "platform/serial/PacketSplitter.h"

#include <gtest/gtest.h>

#include "support/CorpusFuzz.h"

// The fuzz target's entry point, replayed below over the committed corpus.
#include "../../../fuzz/FuzzPacketSplitter.cpp"

#include <vector>

using serial::PacketSplitter;

namespace {

struct CasoPacote {
    const char *nome;
    QString inicio;
    QString fim;
    QStringList pedacos;
    QStringList pacotes;
};

QString s(const char *t)
{
    return QString::fromLatin1(t);
}

class PacoteTest : public ::testing::TestWithParam<CasoPacote> {};

TEST_P(PacoteTest, EntregaOTextoEntreInicioEFim)
{
    const CasoPacote &c = GetParam();
    PacketSplitter divisor;
    divisor.setStartString(c.inicio);
    divisor.setStopString(c.fim);
    QStringList recebidos;
    QObject::connect(&divisor, &PacketSplitter::packet, &divisor,
                     [&](const QString &p) { recebidos.append(p); });
    for (const QString &pedaco : c.pedacos)
        divisor.feed(pedaco);
    EXPECT_EQ(recebidos, c.pacotes);
}

INSTANTIATE_TEST_SUITE_P(
    Serial, PacoteTest,
    ::testing::Values(
        CasoPacote{"InicioEFimPartidos",
                   s("<"),
                   s(">"),
                   {s("xx<AB"), s("C>yy<D"), s("EF>")},
                   {s("ABC"), s("DEF")}},
        CasoPacote{"MarcasDeDoisCaracteresPartidas",
                   s("\x02\x02"),
                   s("\r\n"),
                   {s("lixo\x02"), s("\x02peso 1\r"), s("\n\x02\x02peso 2\r\n")},
                   {s("peso 1"), s("peso 2")}},
        CasoPacote{"SoFim", QString(), s("\r"), {s("12\r34"), s("\r")}, {s("12"), s("34")}},
        CasoPacote{"SoInicio", s("#"), QString(), {s("a#1#2"), s("#3")}, {s("1"), s("2")}},
        CasoPacote{"SemMarcas", QString(), QString(), {s("ab"), s("cd")}, {s("ab"), s("cd")}},
        CasoPacote{"InicioDentroDoPacote", s("<"), s(">"), {s("<a<b>")}, {s("a<b")}},
        CasoPacote{"PacoteVazio", s("<"), s(">"), {s("<><x>")}, {QString(), s("x")}},
        CasoPacote{"IncompletoNaoSai", s("<"), s(">"), {s("<abc")}, {}},
        CasoPacote{"FimPartidoDepoisDeLongaEspera",
                   s("<"),
                   s("\r\n"),
                   {s("<abc"), s("def"), s("ghi\r"), s("\n<x\r"), s("\n")},
                   {s("abcdefghi"), s("x")}}),
    [](const auto &p) { return std::string(p.param.nome); });

TEST(PacketSplitter, TextoSemFimNaoCresceSemLimite)
{
    PacketSplitter divisor;
    divisor.setStartString(s("<<"));
    divisor.setStopString(s(">"));
    divisor.feed(QString(100000, QLatin1Char('x')));
    EXPECT_LE(divisor.pending().size(), 1);
    divisor.feed(s("<<"));
    divisor.feed(QString(PacketSplitter::maxPending() + 10, QLatin1Char('y')));
    EXPECT_EQ(divisor.pending().size(), PacketSplitter::maxPending());
}

TEST(PacketSplitter, PacoteLongoEmPedacosEntregaOFinalEmOrdem)
{
    PacketSplitter divisor;
    divisor.setStartString(s("<"));
    divisor.setStopString(s(">"));
    QStringList recebidos;
    QObject::connect(&divisor, &PacketSplitter::packet, &divisor,
                     [&](const QString &p) { recebidos.append(p); });
    // Several times the limit, in small pieces: the packet keeps the last
    // maxPending() characters, in the order they came.
    QString tudo;
    divisor.feed(s("lixo<"));
    for (int i = 0; i < 40000; ++i) {
        const QString pedaco = QStringLiteral("%1|").arg(i, 7, 10, QLatin1Char('0'));
        tudo += pedaco;
        divisor.feed(pedaco);
    }
    divisor.feed(s(">depois<ok>"));
    ASSERT_EQ(recebidos.size(), 2);
    EXPECT_EQ(recebidos.at(0), tudo.right(PacketSplitter::maxPending()));
    EXPECT_EQ(recebidos.at(1), s("ok"));
    EXPECT_TRUE(divisor.pending().isEmpty());
}

TEST(PacketSplitter, NovasMarcasDescartamOIncompleto)
{
    PacketSplitter divisor;
    divisor.setStartString(s("<"));
    divisor.setStopString(s(">"));
    QStringList recebidos;
    QObject::connect(&divisor, &PacketSplitter::packet, &divisor,
                     [&](const QString &p) { recebidos.append(p); });
    divisor.feed(s("<meio"));
    divisor.setStopString(s("|"));
    divisor.feed(s("fim|<ok|"));
    EXPECT_EQ(recebidos, QStringList{s("ok")});
}

TEST(PacketSplitter, FuzzCorpusReplaysWithinItsTimeLimit)
{
    reproduzCorpus("tests/platform/serial/corpus/packet_splitter", LLVMFuzzerTestOneInput);
}

} // namespace
