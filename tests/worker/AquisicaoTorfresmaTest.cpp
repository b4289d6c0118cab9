/*
 * Checks a line whose controller sends complete box strings, weight included, over TCP. Bytes
 * arriving at the worker's server are cut into messages, which wait in a queue until the worker
 * takes one per box; EnviaControlador() then answers on the connection that box came from. The
 * server opens while the worker is built, so peers can connect and fill the queue before start(),
 * and several tests use that to fix the order of events. The tests cover the cutting, repeated
 * boxes, the limits on a peer, the replies and the stop.
 */
#include "AquisicaoFixture.h"

#include "platform/net/TcpServer.h"
#include "worker/ErrosProducao.h"

#include <QTcpSocket>

using namespace aquisicao::test;
using namespace std::chrono_literals;

namespace {

// The demo's sample box of the "Torfresma" line and a second one.
const QString kCaixa = QStringLiteral("0000123450000002001R1010%21000g");
// Differs from kCaixa in the last digit of the pre-label, 2002 against 2001, which is enough for
// it not to count as a repeat.
const QString kOutra = QStringLiteral("0000123450000002002R1010%21000g");

// A "Torfresma" line: the worker's server listens on a free port of the
// machine and the controller connects to it.
class TorfresmaTest : public AquisicaoFixture {
protected:
    // Port 0 has the system choose a free port, so tests do not collide with services on the
    // machine. The real number is known only from the open server.
    void SetUp() override
    {
        AquisicaoFixture::SetUp();
        portaAutomacao(kLinhaTorfresma, 0);
    }

    // For tests that need nothing between building and starting the worker. Those that set
    // aposLeitura or fill the queue first call trabalho() and start it themselves.
    TrabalhoDeTeste *inicia(int caixas = 1)
    {
        TrabalhoDeTeste *w = trabalho(kLinhaTorfresma);
        w->caixas = caixas;
        w->start();
        EXPECT_TRUE(processEventsUntil([w] { return w->lendo(); }));
        return w;
    }
    // Valid once trabalho() has opened the server; the row holds just 0.
    quint16 porta() const { return aquisicao->ssServerAutomatizacao()->serverPort(); }

    // A controller written by the test, connected once the line has seen it.
    std::unique_ptr<QTcpSocket> conecta()
    {
        auto s = std::make_unique<QTcpSocket>();
        // The client can report itself connected before the server has taken the connection.
        // Counting the server's side as well makes the order of the connections certain when a
        // test opens several.
        const int antes =
            static_cast<int>(aquisicao->ssServerAutomatizacao()->connections().size());
        s->connectToHost(QHostAddress::LocalHost, porta());
        EXPECT_TRUE(processEventsUntil([&] {
            return s->state() == QAbstractSocket::ConnectedState &&
                   aquisicao->ssServerAutomatizacao()->connections().size() > antes;
        }));
        return s;
    }
    // Writes to the line and waits (bounded) until the bytes have left.
    static void escreve(QTcpSocket &s, const QByteArray &dados)
    {
        // Bytes that have left are not yet bytes read by the line. Where that matters, the tests
        // wait for the line's own counters instead.
        s.write(dados);
        EXPECT_TRUE(processEventsUntil([&s] { return s.bytesToWrite() == 0; }));
    }
    // A wait that times out adds nothing, so a missing box shows as a shorter list. To check that
    // no box comes, callers ask for one with a short time and expect an empty list.
    static QStringList caixas(TrabalhoDeTeste *w, int n, int msecs = 5000)
    {
        QStringList out;
        for (int i = 0; i < n; ++i)
            if (const auto l = w->proxima(msecs))
                out.append(l->caixa);
        return out;
    }
};

// The stand-in controller against the real cycle: one box recorded, one
// refused, each answered.
TEST_F(TorfresmaTest, TheControllerGetsTheReplyOfEachBox)
{
    TThreadLeitura *w = trabalhoCompleto(kLinhaTorfresma);
    EXPECT_EQ(avisos(), QStringList());
    w->start();
    // Well formed, but with the unknown pre-label 9999, which the cycle refuses with message 4.
    const QString desconhecida = QStringLiteral("0000123450000009999R1010%21000g");
    ProcessoSimulado controlador;
    ASSERT_FALSE(
        controlador
            .inicia("torfresma_sim",
                    {QStringLiteral("--port"), QString::number(porta()), QStringLiteral("--box"),
                     kCaixa, QStringLiteral("--box"), desconhecida},
                    QStringLiteral("connected to "))
            .isEmpty());
    // Waits for the simulator to end by itself; its output is read only afterwards, when both
    // replies are in.
    ASSERT_TRUE(controlador.aguardaFim(10000));
    EXPECT_EQ(controlador.codigoSaida(), 0);
    const QStringList linhas = controlador.linhas();
    EXPECT_TRUE(linhas.contains(QStringLiteral("reply 1: 200: Transação OK")))
        << linhas.join(u'\n').toStdString();
    EXPECT_TRUE(linhas.contains(QStringLiteral("reply 2: 400: ") + ErrosProducao::texto(4)))
        << linhas.join(u'\n').toStdString();
    // The refused box must not be recorded as a stage; it leaves one error row with its string
    // exactly as sent.
    EXPECT_EQ(etapas->gravadas(), QStringList{kCaixa});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from \"ZAVRA_PCP.PRODUCAO_AUTOMATICA\" "
                                    "where STRING_PLC = ? and MENSAGEM_ERRO = ?"),
                     {str(desconhecida), str(ErrosProducao::texto(4))})
                  .toInt(),
              1);
    EXPECT_TRUE(encerra(w));
}

TEST_F(TorfresmaTest, TheBoxStringIsTakenAsSent)
{
    TrabalhoDeTeste *w = inicia();
    auto controlador = conecta();
    escreve(*controlador, kCaixa.toLatin1());
    const auto leitura = w->proxima();
    ASSERT_TRUE(leitura);
    EXPECT_EQ(leitura->caixa, kCaixa);
    EXPECT_EQ(leitura->erro, QString());
    // Both console fields show the text as received, with nothing added or cut.
    EXPECT_EQ(console->vControleValor.texto(), kCaixa);
    EXPECT_EQ(console->vRetornossServerAutomatizacao.texto(), kCaixa);
}

TEST_F(TorfresmaTest, ABoxSplitAcrossReadsIsOneBox)
{
    // Two boxes are allowed although one is expected: the worker must still be reading at the end
    // for a false second box to show.
    TrabalhoDeTeste *w = inicia(2);
    auto controlador = conecta();
    escreve(*controlador, kCaixa.left(17).toLatin1());
    // TCP may join two writes into one read. Waiting until the line holds 17 characters without an
    // end keeps the parts apart; the other 31 - 17 = 14 complete the box.
    ASSERT_TRUE(processEventsUntil([&] { return aquisicao->textoSemFimTorfresma() == 17; }))
        << "the first part did not reach the line in a read of its own";
    escreve(*controlador, kCaixa.mid(17).toLatin1());
    EXPECT_EQ(caixas(w, 1), QStringList{kCaixa});
    EXPECT_EQ(caixas(w, 1, 300), QStringList());
}

TEST_F(TorfresmaTest, TwoBoxesInOneReadAreTwoBoxes)
{
    TrabalhoDeTeste *w = inicia(2);
    auto controlador = conecta();
    // There is no separator between the two: 62 characters have to be cut by the shape of a box,
    // not by a line end.
    escreve(*controlador, (kCaixa + kOutra).toLatin1());
    EXPECT_EQ(caixas(w, 2), (QStringList{kCaixa, kOutra}));
}

TEST_F(TorfresmaTest, ARepeatedBoxIsHandledOnce)
{
    // Three boxes are sent and two are taken. If the repeat counted, the list would be kCaixa
    // twice and kOutra would never appear in it.
    TrabalhoDeTeste *w = inicia(2);
    auto controlador = conecta();
    escreve(*controlador, kCaixa.toLatin1());
    escreve(*controlador, kCaixa.toLatin1());
    escreve(*controlador, kOutra.toLatin1());
    EXPECT_EQ(caixas(w, 2), (QStringList{kCaixa, kOutra}));
}

TEST_F(TorfresmaTest, AGarbageLineIsABoxTheCycleRefuses)
{
    TrabalhoDeTeste *w = inicia();
    auto controlador = conecta();
    // Text that is not a box ends at the line break, which is removed. The line passes it on as a
    // box instead of swallowing it, so that the cycle can refuse it.
    escreve(*controlador, "hello\r\n");
    EXPECT_EQ(caixas(w, 1), QStringList{QStringLiteral("hello")});
}

TEST_F(TorfresmaTest, APeerSendingAMegabyteWithoutABoxIsDropped)
{
    TrabalhoDeTeste *w = inicia();
    auto intruso = conecta();
    // 1 << 20 is 1048576 bytes with neither a box nor a line end. escreve() is not used, since it
    // waits for the bytes to leave and this connection is expected to be cut.
    intruso->write(QByteArray(1 << 20, 'x'));
    EXPECT_TRUE(processEventsUntil(
        [&] { return intruso->state() == QAbstractSocket::UnconnectedState; }, 5000));
    // Nothing of the flood may come out as a box: the worker was started for a single one, and it
    // has to be the controller's below.
    EXPECT_EQ(caixas(w, 1, 200), QStringList());
    auto controlador = conecta();
    escreve(*controlador, kCaixa.toLatin1());
    EXPECT_EQ(caixas(w, 1), QStringList{kCaixa});
}

TEST_F(TorfresmaTest, AStopEndsTheWaitAtOnce)
{
    TrabalhoDeTeste *w = inicia();
    // Nothing outside the worker tells that it sleeps in its wait: it is
    // given the time to fall asleep there, so that the stop has to wake it.
    deixaPassar(100ms);
    // Keeps the readings alive on its own, because the worker may be gone by the time the last one
    // is taken.
    const std::shared_ptr<RegistroLeituras> leituras = w->leituras;
    const auto pedido = Relogio::now();
    w->Terminate();
    const auto leitura = leituras->proxima();
    ASSERT_TRUE(leitura);
    EXPECT_EQ(leitura->caixa, QString());
    EXPECT_LT(milissegundos(leitura->fim - pedido), 500);
}

TEST_F(TorfresmaTest, RepliesGoBackOnTheConnectionTheBoxCameOnAsEightBitText)
{
    const QString recusa = QStringLiteral("400: ") + ErrosProducao::texto(4);
    TrabalhoDeTeste *w = trabalho(kLinhaTorfresma);
    w->caixas = 2;
    int respondidas = 0;
    // Set before start(), so that it is there for the first box. That box gets two replies, the
    // second box one, which shows that the return path stays usable after a first reply.
    w->aposLeitura = [&](TThreadLeitura &t) {
        aquisicao->EnviaControlador(t, QStringLiteral("200: Transação OK"));
        if (++respondidas == 1)
            aquisicao->EnviaControlador(t, recusa);
    };
    w->start();
    // An idle peer that connected first, the controller, and the same
    // controller connected a second time.
    auto ocioso = conecta();
    auto controlador = conecta();
    auto segundaConexao = conecta();

    escreve(*controlador, kCaixa.toLatin1());
    ASSERT_EQ(caixas(w, 1), QStringList{kCaixa});
    // TCP keeps no border between the two replies, so they are collected and compared as one run
    // of bytes.
    const QByteArray esperado = QStringLiteral("200: Transação OK").toLatin1() + recusa.toLatin1();
    QByteArray recebido;
    EXPECT_TRUE(processEventsUntil([&] {
        recebido += controlador->readAll();
        return recebido.size() >= esperado.size();
    }));
    EXPECT_EQ(recebido, esperado);
    // Each accented letter must be one byte, E7 for ç and E3 for ã; in UTF-8 they would take two
    // each.
    EXPECT_TRUE(recebido.contains("Transa\xe7\xe3o"));

    // The next box comes on the second connection: so does its reply.
    escreve(*segundaConexao, kOutra.toLatin1());
    ASSERT_EQ(caixas(w, 1), QStringList{kOutra});
    EXPECT_TRUE(processEventsUntil([&] { return segundaConexao->bytesAvailable() > 0; }));
    EXPECT_EQ(segundaConexao->readAll(), QStringLiteral("200: Transação OK").toLatin1());
    // Nothing comes on the other connections.
    deixaPassar(50ms);
    EXPECT_EQ(controlador->readAll(), QByteArray());
    EXPECT_EQ(ocioso->readAll(), QByteArray());
}

TEST_F(TorfresmaTest, AReplyWhoseConnectionIsGoneGoesNowhereElse)
{
    TrabalhoDeTeste *w = trabalho(kLinhaTorfresma);
    auto ocioso = conecta();
    // The box is sent and its connection closed before the line reads it.
    auto efemera = conecta();
    escreve(*efemera, kCaixa.toLatin1());
    // The box has to be in the queue before the connection closes. The worker is not started yet,
    // so it cannot be answered too early.
    ASSERT_TRUE(processEventsUntil([&] { return aquisicao->mensagensEmEspera() == 1; }));
    efemera->disconnectFromHost();
    // One connection left means that the server has noticed the closing and only the idle peer
    // remains.
    EXPECT_TRUE(processEventsUntil(
        [&] { return aquisicao->ssServerAutomatizacao()->connections().size() == 1; }));
    std::atomic<bool> recusada{false};
    w->aposLeitura = [&](TThreadLeitura &t) {
        // EnviaControlador() throws when the box's connection is gone. It is caught here so that
        // the exception does not go on into the worker's cycle.
        try {
            aquisicao->EnviaControlador(t, QStringLiteral("200: Transação OK"));
        } catch (const std::runtime_error &) {
            recusada = true;
        }
    };
    w->start();
    ASSERT_EQ(caixas(w, 1), QStringList{kCaixa});
    // Read without a wait, so aposLeitura has to have run by the time the reading is handed out.
    EXPECT_TRUE(recusada);
    // The reply goes nowhere: nothing comes on the other connection.
    deixaPassar(50ms);
    EXPECT_EQ(ocioso->readAll(), QByteArray());
}

TEST_F(TorfresmaTest, APeersBurstNeverPushesAnotherPeersBoxOut)
{
    // Nobody takes the messages yet: they wait in the queue.
    TrabalhoDeTeste *w = trabalho(kLinhaTorfresma);
    auto controlador = conecta();
    escreve(*controlador, kCaixa.toLatin1());
    ASSERT_TRUE(processEventsUntil([&] { return aquisicao->mensagensEmEspera() == 1; }));
    auto intruso = conecta();
    // 44 more than one peer may keep waiting, so exactly its 44 oldest lines, lixo0 to lixo43,
    // have to give way.
    const int rajada = static_cast<int>(AquisicaoCaixa::kMaximoFila) + 44;
    QByteArray linhas;
    for (int i = 0; i < rajada; ++i)
        linhas += "lixo" + QByteArray::number(i) + "\r\n";
    intruso->write(linhas);
    intruso->flush();
    // The intruder keeps its own share, its oldest pushed out; the
    // controller's box is still there.
    EXPECT_TRUE(processEventsUntil(
        [&] { return aquisicao->mensagensEmEspera() == AquisicaoCaixa::kMaximoFila + 1; }));
    w->caixas = 2;
    w->start();
    // The controller's box was first in the queue and stays first; after it comes lixo44, the
    // oldest line the intruder has left.
    EXPECT_EQ(caixas(w, 2), (QStringList{kCaixa, QStringLiteral("lixo44")}));
}

TEST_F(TorfresmaTest, APortInUseIsTold)
{
    net::TcpServer ocupante;
    // Opened without naming a port; the number it got then replaces the 0 from SetUp(), still
    // before the worker is built.
    ocupante.setAddress(QHostAddress::LocalHost);
    ASSERT_TRUE(ocupante.open());
    portaAutomacao(kLinhaTorfresma, ocupante.serverPort());
    TrabalhoDeTeste *w = trabalho(kLinhaTorfresma);
    EXPECT_NE(w, nullptr);
    // Fatal, because first() needs a list that is not empty. The worker is still built, with its
    // server closed and one warning given.
    ASSERT_EQ(avisos().size(), 1);
    EXPECT_TRUE(avisos().first().startsWith(
        QStringLiteral("Não foi possível abrir a porta de comunicação \"")));
    EXPECT_FALSE(aquisicao->ssServerAutomatizacao()->isActive());
}

} // namespace
