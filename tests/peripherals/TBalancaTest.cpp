/*
 * Checks how TBalanca turns received text into a weight, and how it cuts frames out of a
 * continuous stream. Both halves are driven by tables: a case configures one object and feeds it
 * several inputs in order, and the expected values after each input depend on those before it. Two
 * later tests stand apart from the tables, one joining cutting and parsing character by character
 * and the other replaying the fuzz corpus. Parsing depends on the module's decimal separator,
 * which is shared state, so tests that choose one hold an object for it while they run.
 */
#include "peripherals/TBalanca.h"
#include "peripherals/TParametrizacaoPeriferico.h"
#include "platform/core/FormatSettings.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// The fuzz target's entry point, replayed below over the committed corpus.
#include "../../fuzz/FuzzBalanca.cpp"

namespace {

using SeparadorDecimal = apoiofuzz::DecimalDoModulo;

// Weight at position 2, six characters, three implied decimals, stability
// from two repeated readings, frame length not checked.
void configuracaoPadrao(TBalanca &b)
{
    // Positions count from 1. In X012345 the field is 012345, and three implied decimals make it
    // 12.345.
    b.setPosicaoInicioPeso(2);
    b.setTamanhoPeso(6);
    b.setCasasDecimaisPeso(3);
    b.setUtilizaEstabilizacaoBalanca(0);
    // Counts repetitions after the first reading, so the third equal frame is the first stable
    // one.
    b.setQuantidadeVerificacoesPeso(2);
    b.setTamanhoBuffer(0);
}

// One frame and the state expected right after it. A refused frame still lists a weight, the one
// the object goes on showing.
struct Leitura {
    QString quadro;
    double peso;
    bool estavel;
    bool processada;
};

// The setup function runs after the common defaults, so a case states just what differs from them.
struct CasoQuadro {
    const char *nome;
    std::function<void(TBalanca &)> configura;
    std::vector<Leitura> leituras;
    // The default lets a case leave the separator out; one case needs the point.
    QChar separador = QLatin1Char(',');
};

// Used where the defaults are enough. An empty std::function would throw when called.
void nada(TBalanca &) {}

QString q(const char *texto)
{
    return QString::fromLatin1(texto);
}

const std::vector<CasoQuadro> &casosQuadro()
{
    // The first cases use the defaults. One comma and one point are dropped before parsing: 1,2.34
    // becomes 1234 and gives 1.234. In 1.2.34 a point remains, leaving 12.34. With a comma as
    // separator that is not a number and the earlier weight stays; with a point it is 12.34, and
    // the implied decimals give 0.01234. A field that cannot be read, such as 12A345, keeps the
    // weight and still counts as a repetition.
    static const std::vector<CasoQuadro> casos{
        {"TresQuadrosIguais",
         nada,
         {{q("X012345"), 12.345, false, true},
          {q("X012345"), 12.345, false, true},
          {q("X012345"), 12.345, true, true}}},
        {"PontoRemovido", nada, {{q("X01.234"), 1.234, false, true}}},
        {"UmaVirgulaEUmPontoRemovidos", nada, {{q("X1,2.34"), 1.234, false, true}}},
        {"CampoInvalidoContaComoRepeticao",
         nada,
         {{q("X012345"), 12.345, false, true},
          {q("X12A345"), 12.345, false, true},
          {q("X12A345"), 12.345, true, true}}},
        {"QuadroMaisCurtoQueOCampo", nada, {{q("X12"), 0.012, false, true}}},
        {"BrancosAntesDoNumero", nada, {{q("X  1234"), 1.234, false, true}}},
        {"BrancoNoMeioDoNumero",
         nada,
         {{q("X012345"), 12.345, false, true}, {q("X12 345"), 12.345, false, true}}},
        {"SinalNaoEDigito",
         nada,
         {{q("X000500"), 0.5, false, true}, {q("X-00500"), 0.5, false, true}}},
        {"LinhasQuebradasForaDasPosicoes", nada, {{q("\r\nX012345\r\n"), 12.345, false, true}}},
        {"SegundoPontoComSeparadorVirgula",
         nada,
         {{q("X000500"), 0.5, false, true}, {q("X1.2.34"), 0.5, false, true}}},
        {"SegundoPontoComSeparadorPonto",
         nada,
         {{q("X1.2.34"), 0.01234, false, true}},
         QLatin1Char('.')},
        {"TamanhoDeQuadroDiferenteRestaura",
         [](TBalanca &b) { b.setTamanhoBuffer(8); },
         {{q("X012345\r"), 12.345, false, true},
          {q("X012345\r"), 12.345, false, true},
          {q("X012345\r"), 12.345, true, true},
          {q("X000100"), 12.345, true, false},
          {q("X000100\r"), 0.1, false, true}}},
        {"CaracterDeEstabilizacao",
         [](TBalanca &b) {
             // With a stability character the verdict comes from each frame alone: S is stable at
             // the first reading, and M stays unstable however often it repeats.
             b.setUtilizaEstabilizacaoBalanca(1);
             b.setPosicaoCaracterEstabilizacao(1);
             b.setCaracterPesoEstavel(QStringLiteral("S"));
         },
         {{q("S012345"), 12.345, true, true},
          {q("M012345"), 12.345, false, true},
          {q("M012345"), 12.345, false, true},
          {q("M012345"), 12.345, false, true},
          {q("S000200"), 0.2, true, true}}},
        {"CaracterDeEstabilizacaoContaQuebrasDeLinha",
         [](TBalanca &b) {
             b.setUtilizaEstabilizacaoBalanca(1);
             // The position is counted in the frame as received, line breaks included: in
             // \rS012345 the second character is S. The weight field is counted without them, so
             // both frames give 12.345, but in the second frame position 2 holds 0 and it is not
             // stable.
             b.setPosicaoCaracterEstabilizacao(2);
             b.setCaracterPesoEstavel(QStringLiteral("S"));
         },
         {{q("\rS012345"), 12.345, true, true}, {q("S012345"), 12.345, false, true}}},
        {"PosicaoDeEstabilizacaoAlemDoFim",
         [](TBalanca &b) {
             b.setUtilizaEstabilizacaoBalanca(1);
             // The position lies beyond the seven characters of the frame. The weight is still
             // read and the frame is simply not stable.
             b.setPosicaoCaracterEstabilizacao(30);
             b.setCaracterPesoEstavel(QStringLiteral("S"));
         },
         {{q("S012345"), 12.345, false, true}}},
        {"SemVerificacoesNuncaEstavel",
         [](TBalanca &b) { b.setQuantidadeVerificacoesPeso(0); },
         {{q("X012345"), 12.345, false, true},
          {q("X012345"), 12.345, false, true},
          {q("X012345"), 12.345, false, true}}},
        {"ProtocoloPrt1SempreEstavel",
         [](TBalanca &b) {
             // Zero required readings alone means no frame becomes stable, as in the case before
             // this one. The Prt1 setting overrides that and makes the first frame stable.
             b.setQuantidadeVerificacoesPeso(0);
             b.setUtilizaProtocoloPrt1(true);
         },
         {{q("X012345"), 12.345, true, true}, {q("X000001"), 0.001, true, true}}},
        {"SequenciaDePesagem",
         [](TBalanca &b) {
             // The leading number identifies the weighing. When it changes, the first frame sets
             // the weight to zero, and the next frame with the same number publishes its value.
             // Within one weighing a new value, such as 12.346, is taken at once.
             b.setFormaEnvioPeso(1);
             b.setPosicaoInicioIndicadorPesagem(1);
         },
         {{q("0001 012345"), 0.0, true, true},
          {q("0001 012345"), 12.345, true, true},
          {q("0001 012346"), 12.346, true, true},
          {q("0002 000500"), 0.0, true, true},
          {q("0002 000500\r\n"), 0.5, true, true}}},
        {"ColchetesComStatusU",
         [](TBalanca &b) { b.setProtocoloCapturaPeso(2); },
         {{q("[U 12.5]"), 0.0, false, false},
          {q("[U 12.5]"), 0.0, false, false},
          {q("[U 12.5]"), 12.5, false, true}}},
        {"ColchetesComUDepoisRecusado",
         [](TBalanca &b) { b.setProtocoloCapturaPeso(2); },
         {{q("[12.5]U"), 0.0, false, false}}},
        {"ColchetesComDoisPontosRecusado",
         [](TBalanca &b) { b.setProtocoloCapturaPeso(2); },
         {{q("[1.2.5]"), 0.0, false, false}}},
        {"ColchetesRepetidosRecusado",
         [](TBalanca &b) { b.setProtocoloCapturaPeso(2); },
         {{q("[[12.5]"), 0.0, false, false}}},
        {"ColchetesNegativoComCaracterDeEstabilizacao",
         [](TBalanca &b) {
             // Bracketed values are published at the third equal frame; until then the old weight
             // stays and the frame is not marked as processed. The value carries its own decimals,
             // so the implied ones are not applied. With stability by character the verdict is
             // true from the start, while in the next case, which goes by repetition, it turns
             // true at the sixth frame.
             b.setProtocoloCapturaPeso(2);
             b.setUtilizaEstabilizacaoBalanca(1);
         },
         {{q("[-1.2]"), 0.0, true, false},
          {q("[-1.2]"), 0.0, true, false},
          {q("[-1.2]"), -1.2, true, true}}},
        {"ColchetesNegativoRetiradoPelaRepeticao",
         [](TBalanca &b) { b.setProtocoloCapturaPeso(2); },
         {{q("[-1.2]"), 0.0, false, false},
          {q("[-1.2]"), 0.0, false, false},
          {q("[-1.2]"), -1.2, false, true},
          {q("[-1.2]"), -1.2, false, true},
          {q("[-1.2]"), -1.2, false, true},
          {q("[-1.2]"), -1.2, true, true}}},
        {"ColchetesRecusadoDepoisDePublicadoRestauraOAnterior",
         [](TBalanca &b) {
             // The U status changes the verdict at its first frame, while the weight waits for the
             // third. This is why 12.5 is listed as unstable before 13.0 replaces it.
             b.setProtocoloCapturaPeso(2);
             b.setUtilizaEstabilizacaoBalanca(1);
         },
         {{q("[12.5]"), 0.0, true, false},
          {q("[12.5]"), 0.0, true, false},
          {q("[12.5]"), 12.5, true, true},
          {q("[U 13.0]"), 12.5, false, false},
          {q("[U 13.0]"), 12.5, false, false},
          {q("[U 13.0]"), 13.0, false, true},
          // Restore: the weight held before the frame that published 13.0.
          {q("[13.0]U"), 12.5, false, false}}},
        {"TamanhoErradoDepoisDeNovaPesagemRestauraAPesagemAnterior",
         [](TBalanca &b) {
             b.setFormaEnvioPeso(1);
             b.setPosicaoInicioIndicadorPesagem(1);
             // The full frame has 11 characters: four of indicator, a blank and six digits. The
             // last one, 0002 0005, has nine and is refused.
             b.setTamanhoBuffer(11);
         },
         {{q("0001 012345"), 0.0, true, true},
          {q("0001 012345"), 12.345, true, true},
          {q("0002 000500"), 0.0, true, true},
          // The new weighing began at zero; the restore brings back the
          // previous weighing's weight.
          {q("0002 0005"), 12.345, true, false}}},
        {"ColchetesSoQuebraDeLinhaRestaura",
         [](TBalanca &b) {
             // The fourth equal frame leaves 12.5 as both the current and the previous weight. A
             // frame made up of line breaks therefore still shows 12.5, and it counts as
             // processed.
             b.setProtocoloCapturaPeso(2);
             b.setUtilizaEstabilizacaoBalanca(1);
         },
         {{q("[12.5]"), 0.0, true, false},
          {q("[12.5]"), 0.0, true, false},
          {q("[12.5]"), 12.5, true, true},
          {q("[12.5]"), 12.5, true, true},
          {q("\r\n"), 12.5, true, true}}},
    };
    return casos;
}

class QuadroTest : public ::testing::TestWithParam<CasoQuadro> {};

TEST_P(QuadroTest, PesoVeredictoEProcessamentoAposCadaQuadro)
{
    const CasoQuadro &caso = GetParam();
    // Has to live as long as the loop, since the separator is consulted while frames are parsed.
    const SeparadorDecimal separador(caso.separador);
    // One object serves all frames of a case, so repetitions and restored weights carry over from
    // one to the next.
    TBalanca balanca;
    configuracaoPadrao(balanca);
    caso.configura(balanca);
    int n = 0;
    for (const Leitura &l : caso.leituras) {
        SCOPED_TRACE(testing::Message() << "quadro " << ++n << ": " << l.quadro.toStdString());
        balanca.processarString(l.quadro);
        EXPECT_DOUBLE_EQ(balanca.Peso(), l.peso);
        EXPECT_EQ(balanca.PesoEstavel(), l.estavel);
        EXPECT_EQ(balanca.StringProcessada(), l.processada);
    }
}

// GoogleTest needs parameter names that are unique and made of letters and digits, so the case
// names have no blanks or accents.
INSTANTIATE_TEST_SUITE_P(Balanca, QuadroTest, ::testing::ValuesIn(casosQuadro()),
                         [](const auto &p) { return std::string(p.param.nome); });

TEST(Balanca, TextosIguaisDaoPesosIguaisEmQualquerSeparador)
{
    for (QChar sep : {QLatin1Char(','), QLatin1Char('.')}) {
        const SeparadorDecimal separador(sep);
        TBalanca a;
        TBalanca b;
        configuracaoPadrao(a);
        configuracaoPadrao(b);
        // Seven decimals give a value with no exact binary form, where two ways of computing it
        // could differ in the last bit.
        a.setCasasDecimaisPeso(7);
        b.setCasasDecimaisPeso(7);
        const QString quadro = QStringLiteral("X1234567");
        a.processarString(quadro);
        b.processarString(QString(quadro));
        // Exact comparison instead of EXPECT_DOUBLE_EQ, which would accept a small difference.
        EXPECT_EQ(a.Peso(), b.Peso());
        // A repeated frame must count as a repetition: exact equality.
        a.processarString(quadro);
        // The first reading does not count; the second equal one brings the counter to 1.
        EXPECT_EQ(a.QuantidadeVezesPesoVerificado, 1);
    }
}

TEST(Balanca, ConfiguracaoGenericaVemDoRegistro)
{
    TParametrizacaoPeriferico p;
    p.PosicoesInicioPeso = 65536 + 3; // stored into 16 bits: 3
    p.TamanhoString = 5;
    p.NumeroDecimais = 2;
    p.UtilizaEstabilizacaoBalanca = 1;
    p.PosicoesInicioEstab = 1;
    p.CaracterEstab = QStringLiteral("E");
    p.protocoloBalancaPrix = 0;
    // The length counts the line end: E, a blank, five digits and \r\n make nine. The frame
    // further down lacks \n, has eight characters and is not processed.
    p.TamanhoBuffer = 9;
    p.CaracterInicio = 2;
    TBalanca b;
    SetarConfiguracaoBalancaGenerica(b, p);
    EXPECT_EQ(b.PosicaoInicioPeso(), 3);
    b.processarString(QStringLiteral("E 01234\r\n"));
    // Position 3 and length 5 select 01234, and two implied decimals make it 12.34.
    EXPECT_DOUBLE_EQ(b.Peso(), 12.34);
    EXPECT_TRUE(b.PesoEstavel());
    b.processarString(QStringLiteral("E 01234\r"));
    EXPECT_FALSE(b.StringProcessada());
    EXPECT_FALSE(b.UtilizaProtocoloPrt1());
    p.protocoloBalancaPrix = 1;
    // Configuring the same object again must replace the earlier setting, here turning the
    // protocol on.
    SetarConfiguracaoBalancaGenerica(b, p);
    EXPECT_TRUE(b.UtilizaProtocoloPrt1());
}

// Cutting frames out of a received stream.

struct Pedaco {
    // Text added to the stream by one call; it may be empty, to ask for a frame that is already
    // buffered.
    QString recebido;
    // Result after the call. The text "anterior" means it was left untouched, and an empty string
    // means it was cleared.
    QString resultado;
    // What must stay buffered for the next call.
    QString restante;
};

struct CasoCorte {
    const char *nome;
    // Frame length after the start character. With 0 the frames in these cases are 25 characters
    // long.
    qint16 tamanhoBuffer;
    std::vector<Pedaco> pedacos;
};

const QString kStx = QString(QChar(2));
// Placed in the result before the first call, so that an untouched result can be told from a
// cleared one.
const QString kAnterior = QStringLiteral("anterior");

QString repete(char c, int n)
{
    return QString(n, QLatin1Char(c));
}

const std::vector<CasoCorte> &casosCorte()
{
    static const QString a25 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY");
    static const QString b25 = QStringLiteral("abcdefghijklmnopqrstuvwxy");
    // Below a frame's length in the buffer nothing is touched: abc, the start character and twenty
    // digits make 24, so even the leading noise stays. From there on, text before the start
    // character is dropped, or the last 200 characters are kept if there is none. One call gives
    // at most one frame, so the second of two needs another call. A line end inside the counted
    // length belongs to the frame.
    static const std::vector<CasoCorte> casos{
        {"QuadroCompletoGuardaOQueVemDepois",
         0,
         {{kStx + a25 + QStringLiteral("xy"), a25, QStringLiteral("xy")}}},
        {"InicioSemQuadroCompletoDescartaOQueVemAntes",
         0,
         {{repete('z', 20) + kStx + repete('1', 10), QString(), kStx + repete('1', 10)},
          {repete('2', 15), repete('1', 10) + repete('2', 15), QString()}}},
        {"MenosDe25CaracteresNaoMexeNoResultado",
         0,
         {{QStringLiteral("abc"), kAnterior, QStringLiteral("abc")},
          {kStx + repete('1', 20), kAnterior, QStringLiteral("abc") + kStx + repete('1', 20)}}},
        {"SemCaracterDeInicio", 0, {{repete('a', 30), QString(), repete('a', 30)}}},
        {"GuardaSoOsUltimos200",
         0,
         {{repete('a', 50) + repete('b', 200), QString(), repete('b', 200)}}},
        {"QuadroPartidoEmPedacos",
         8,
         {{kStx + QStringLiteral("AB"), kAnterior, kStx + QStringLiteral("AB")},
          {QStringLiteral("CDEF"), kAnterior, kStx + QStringLiteral("ABCDEF")},
          {QStringLiteral("GH\r\n"), QStringLiteral("ABCDEFGH"), QStringLiteral("\r\n")}}},
        {"FimDeLinhaDentroDoQuadro",
         8,
         {{kStx + QStringLiteral("1234567\r") + kStx, QStringLiteral("1234567\r"), kStx}}},
        {"DoisQuadrosNumPedaco",
         0,
         {{kStx + a25 + kStx + b25, a25, kStx + b25}, {QString(), b25, QString()}}},
    };
    return casos;
}

class CorteTest : public ::testing::TestWithParam<CasoCorte> {};

TEST_P(CorteTest, ResultadoERestoDoFluxo)
{
    const CasoCorte &caso = GetParam();
    TBalanca balanca;
    balanca.setCaracterInicioString(2);
    balanca.setTamanhoBuffer(caso.tamanhoBuffer);
    // Set once per case, not per piece, because the call leaves the old result in place when too
    // little has arrived.
    QString resultado = kAnterior;
    int n = 0;
    for (const Pedaco &p : caso.pedacos) {
        SCOPED_TRACE(testing::Message() << "pedaço " << ++n);
        balanca.geraStringLeitura(p.recebido, resultado);
        EXPECT_EQ(resultado, p.resultado);
        EXPECT_EQ(balanca.StringSerial(), p.restante);
    }
}

INSTANTIATE_TEST_SUITE_P(Balanca, CorteTest, ::testing::ValuesIn(casosCorte()),
                         [](const auto &p) { return std::string(p.param.nome); });

TEST(Balanca, QuadrosCortadosDoFluxoDaoOPeso)
{
    TBalanca balanca;
    configuracaoPadrao(balanca);
    balanca.setCaracterInicioString(2);
    // X, six digits and the line end make nine characters.
    balanca.setTamanhoBuffer(9);
    // Noise comes before the first start character and an incomplete frame follows the complete
    // one; neither may affect the weight.
    const QByteArray fluxo = QByteArray("lixo") + '\x02' + "X012345\r\n" + '\x02' + "X0123";
    QString quadro;
    for (char c : fluxo) {
        balanca.geraStringLeitura(QString(QLatin1Char(c)), quadro);
        // The result stays filled while too little of the next frame is buffered, so the same
        // frame is processed again for each character of the incomplete tail. The weight does not
        // change through this.
        if (!quadro.isEmpty())
            balanca.processarString(quadro);
    }
    EXPECT_DOUBLE_EQ(balanca.Peso(), 12.345);
    EXPECT_TRUE(balanca.StringProcessada());
}

TEST(Balanca, CorpusDoFuzzNaoQuebra)
{
    const QDir dir(QStringLiteral(PRODUCAO_SOURCE_DIR "/tests/peripherals/corpus/balanca"));
    // Sorted by name, so that files run in the same order each time.
    const QStringList arquivos = dir.entryList(QDir::Files, QDir::Name);
    // Without this check an empty or missing folder would let the test pass without replaying
    // anything.
    ASSERT_FALSE(arquivos.isEmpty()) << dir.path().toStdString();
    const QChar separadorAntes = core::moduleFormat().decimalSeparator;
    for (const QString &nome : arquivos) {
        SCOPED_TRACE(nome.toStdString());
        QFile f(dir.filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray dados = f.readAll();
        // The entry point returns 0 for each input it handles; a crash would end the whole test
        // program, so reaching the end is part of the check.
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(dados.constData()),
                                         static_cast<size_t>(dados.size())),
                  0);
    }
    // The fuzz code may change the shared separator while it runs. It must put it back, or later
    // tests would parse with the wrong one.
    EXPECT_EQ(core::moduleFormat().decimalSeparator, separadorAntes);
}

} // namespace
