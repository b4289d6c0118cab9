/*
 * Checks a production line that reads bar codes from a serial reader and weights from a scale,
 * with the test playing both devices. A test first writes the station and line rows, then has the
 * worker built, which opens the ports and warns of those it cannot open. Once started, the worker
 * turns a code into a reading with a box string, an error text and an end time, which the test
 * takes with proxima(). Row changes therefore come before the worker, and codes only after it
 * waits for one. Some tests replace the in-process devices with simulator processes.
 */
#include "AquisicaoFixture.h"

#include "base/ExceptionGuard.h"
#include "peripherals/DispositivoSerial.h"
#include "platform/core/FormatSettings.h"
#include "platform/net/TcpClient.h"
#include "worker/ErrosProducao.h"

using namespace aquisicao::test;

namespace {

// The demo's first pre-label of the reader line, and its box at 21 kg.
const QString kCodigo = QStringLiteral("0000123450000004001R1010%");
// A good box string is the 25 characters of the code followed by the weight in grams and a "g", so
// 25 + 6 = 31 characters here.
const QString kCaixa = kCodigo + QStringLiteral("21000g");
// Stands in for the box string when the code has the wrong length; the text that was read then
// survives only in the error message.
const QString kCaixaInvalida = QStringLiteral("00000000000000000000000000000g");

// A reader-and-scale line whose reader and scale are pseudo-terminals.
class LeitorTest : public AquisicaoFixture {
protected:
    // The rows written here have to be in place before trabalho() builds a worker. A test that
    // needs another device or window overwrites them first. The 300 ms window keeps the tests
    // short, and one test checks that the worker took over that very number.
    void SetUp() override
    {
        AquisicaoFixture::SetUp();
        ASSERT_TRUE(leitor.ok());
        leitorEm(leitor.slavePath());
        balancaSerialEm(balanca.caminho());
        tempoPesagem(kLinhaLeitor, 300);
    }

    // A worker that reads `caixas` boxes, already waiting for the first.
    TrabalhoDeTeste *inicia(int caixas = 1)
    {
        // The number of boxes is set before start(), so the worker knows it from its first cycle.
        // The wait for lendo() matters because text that arrives before a box starts is dropped.
        // EXPECT is used since a gtest ASSERT cannot stand in a function that returns a value.
        TrabalhoDeTeste *w = trabalho(kLinhaLeitor);
        w->caixas = caixas;
        w->start();
        EXPECT_TRUE(processEventsUntil([w] { return w->lendo(); }));
        return w;
    }
    // The carriage return is what ends a code; text sent through leitor.send() without it stays
    // unfinished at the line.
    void le(const QString &codigo) { leitor.send(codigo.toLatin1() + "\r"); }

    // Asks the worker to stop once `pronto` holds and tells how long LeCaixa
    // took to give up.
    qint64 paradaQuando(TrabalhoDeTeste *w, const std::function<bool()> &pronto)
    {
        // The condition shows that the worker is near the wait under test; the 100 ms that follow
        // let it settle there. The predicate that never holds makes the second call a plain pause
        // that still handles events.
        EXPECT_TRUE(processEventsUntil(pronto));
        processEventsUntil([] { return false; }, 100);
        // The worker deletes itself once stopped; its readings stay.
        const std::shared_ptr<RegistroLeituras> leituras = w->leituras;
        // Taken before Terminate(), so the result covers the whole way from the request to the end
        // of the reading.
        const auto pedido = Relogio::now();
        w->Terminate();
        const auto leitura = leituras->proxima();
        EXPECT_TRUE(leitura.has_value());
        // Without a reading there is no end time to subtract. The -1 would pass the callers' upper
        // limit, so it is the EXPECT above that makes the test fail.
        if (!leitura)
            return -1;
        // A stopped read still leaves a reading, with an empty box string.
        EXPECT_EQ(leitura->caixa, QString());
        return milissegundos(leitura->fim - pedido);
    }

    PtyPair leitor;
    BalancaPty balanca;
};

TEST_F(LeitorTest, SetUpOpensTheReaderAndTheStationsScale)
{
    // Changed before the worker is built, because vHabilitado_UE is expected to be true without
    // the worker ever being started.
    atualiza(QStringLiteral("update ZAVRA_PEC.PARAMETROS set HABILITADO_UE = 1"));
    TrabalhoDeTeste *w = trabalho(kLinhaLeitor);
    EXPECT_EQ(avisos(), QStringList());
    ASSERT_NE(aquisicao->ComPortLeitor(), nullptr);
    EXPECT_TRUE(aquisicao->ComPortLeitor()->isOpen());
    // The station's scale is the same object as entry 0 of the scale list, not a second device on
    // the same port. The cast gives null if the port is of another type, hence the ASSERT before
    // it is used.
    auto *porta = qobject_cast<DispositivoSerial *>(aquisicao->ComPortBalanca());
    ASSERT_NE(porta, nullptr);
    EXPECT_EQ(porta, aquisicao->BalancaDaLista(0));
    EXPECT_TRUE(porta->isOpen());
    EXPECT_FALSE(aquisicao->ssClientBalanca()->isActive());
    EXPECT_TRUE(w->parametrizado);
    EXPECT_TRUE(w->vHabilitado_UE);
    EXPECT_FALSE(w->pesagemAtiva);
    EXPECT_EQ(w->parametroPeriferico.TipoRotinaBalanca, QStringLiteral("G"));
    EXPECT_EQ(w->objBalanca.CaracterPesoEstavel(), QStringLiteral("S"));
    // One scale is parametrized, so index 0 is the last valid one and index 1 throws instead of
    // giving null.
    EXPECT_THROW(aquisicao->BalancaDaLista(1), std::out_of_range);

    // Disconnecting closes both ports but keeps the device objects, which is why they can still be
    // asked for their state.
    w->DesconectarThread();
    EXPECT_FALSE(aquisicao->ComPortLeitor()->isOpen());
    EXPECT_FALSE(porta->isOpen());
}

TEST_F(LeitorTest, StationsThatCannotWeighRefuseTheLine)
{
    // Each case carries the statement that undoes it, so the next one starts from a station that
    // can weigh and meets one obstacle alone.
    const struct {
        const char *ajuste;
        const char *desfaz;
        QString aviso;
    } casos[] = {
        {"update ZAVRA_PCP.PARAMETRO_BALANCA_ITEM set PADRAO = 0",
         "update ZAVRA_PCP.PARAMETRO_BALANCA_ITEM set PADRAO = 1",
         QStringLiteral("ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique.")},
        {"update ZAVRA_PCP.PARAMETRO_BALANCA set TERMINAL_SEM_PORTA_SERIAL = 1",
         "update ZAVRA_PCP.PARAMETRO_BALANCA set TERMINAL_SEM_PORTA_SERIAL = 0",
         QStringLiteral("ATENÇÃO! Terminal sem porta serial configurada. Por favor verifique.")},
    };
    for (const auto &c : casos) {
        atualiza(QString::fromLatin1(c.ajuste));
        // Cleared for each case, so avisos() holds just the warning of the construction below. The
        // user is told first, then SilentAbort ends the set-up.
        dialogos.asked.clear();
        EXPECT_THROW(trabalho(kLinhaLeitor), SilentAbort) << c.ajuste;
        EXPECT_EQ(avisos(), QStringList{c.aviso});
        EXPECT_EQ(dialogos.asked.value(0).icon, ui::Icon::Warning);
        // Nothing stays open for a line that does not start.
        EXPECT_TRUE(aquisicao->ComPortLeitor() == nullptr || !aquisicao->ComPortLeitor()->isOpen());
        atualiza(QString::fromLatin1(c.desfaz));
    }
}

TEST_F(LeitorTest, MissingDevicesAreToldAndTheLineStartsWithoutThem)
{
    leitorEm(QStringLiteral("/dev/no-such-reader"));
    // A TCP scale where nothing listens (tcpmux, not served on a test machine).
    balancaTcpEm(1);
    // Unlike a station that cannot weigh, an absent device does not throw: the worker is built and
    // each device gives one warning, the reader's before the scale's. The reader's path appears in
    // capitals in the text.
    TrabalhoDeTeste *w = trabalho(kLinhaLeitor);
    EXPECT_EQ(
        avisos(),
        (QStringList{QStringLiteral("Porta de Comunicação parametrizada \"/DEV/NO-SUCH-READER\" "
                                    "não existe ou está indisponível."),
                     QStringLiteral("Porta de Comunicação parametrizada \"127.0.0.1:1\" não "
                                    "existe ou está indisponível.")}));
    EXPECT_FALSE(aquisicao->ComPortLeitor()->isOpen());
    EXPECT_FALSE(aquisicao->ssClientBalanca()->isActive());
    EXPECT_NE(w, nullptr);
}

TEST_F(LeitorTest, AScaleAddressThatCannotBeOpenedIsTold)
{
    balancaTcpEm(9105);
    // Done after balancaTcpEm(), which sets up the TCP scale. With no IP the address is shown as
    // ":9105", an empty host before the port. Two warnings follow: the failed opening with the
    // socket's own error after a carriage return, then the general one.
    atualiza(QStringLiteral("update ZAVRA_PCP.PARAMETRO_BALANCA_ITEM set IP = NULL"));
    trabalho(kLinhaLeitor);
    EXPECT_EQ(
        avisos(),
        (QStringList{QStringLiteral("Não foi possível abrir a porta de comunicação \":9105\r") +
                         aquisicao->ssClientBalanca()->errorString(),
                     QStringLiteral("Porta de Comunicação parametrizada \":9105\" não existe "
                                    "ou está indisponível.")}));
}

// With detection on, a scale that answers on its port keeps it. The scale is
// the stand-in: it must go on sending while the set-up holds this thread.
TEST_F(LeitorTest, DetectionKeepsThePortTheScaleAnswersOn)
{
    ProcessoSimulado balancaSim;
    // inicia() gives back what follows the announced prefix, here the device path; an empty text
    // means that the simulator did not come up.
    const QString dispositivo = balancaSim.inicia(
        "scale_sim", {QStringLiteral("--pty"), QStringLiteral("--interval"), QStringLiteral("10")},
        QStringLiteral("scale on "));
    ASSERT_FALSE(dispositivo.isEmpty());
    balancaSerialEm(dispositivo);
    atualiza(
        QStringLiteral("update ZAVRA_PCP.PARAMETRO_BALANCA_ITEM set DETECTAR_PORTA_SERIAL = 1"));
    trabalho(kLinhaLeitor);
    EXPECT_EQ(avisos(), QStringList());
    auto *porta = qobject_cast<DispositivoSerial *>(aquisicao->ComPortBalanca());
    ASSERT_NE(porta, nullptr);
    EXPECT_TRUE(porta->isOpen());
    // Detection may write another port to the row, so the row itself is compared, not just the
    // open port. Note that scalar() gets schema and table as one quoted name, while atualiza()
    // gets them unquoted.
    EXPECT_EQ(
        scalar(QStringLiteral("select PORTA from \"ZAVRA_PCP.PARAMETRO_BALANCA_ITEM\"")).toString(),
        dispositivo);
}

TEST_F(LeitorTest, AGoodBoxGetsTheWeightOfItsWindow)
{
    // The weight is set before the worker starts, so the scale already has something to send when
    // the window opens.
    balanca.peso(21000);
    TrabalhoDeTeste *w = inicia();
    le(kCodigo);
    const auto leitura = w->proxima();
    ASSERT_TRUE(leitura);
    EXPECT_EQ(leitura->caixa, kCaixa);
    EXPECT_EQ(leitura->erro, QString());
    EXPECT_EQ(w->produto.vLinhaProducao, kLinhaLeitor);
    EXPECT_EQ(w->configuracao.vLimite, 300);
    EXPECT_EQ(w->configuracao.vImprimiEtiquetaErro, 1);
    // The flag is down again by the time the reading is out; other tests wait for it to rise to
    // know that the window is open.
    EXPECT_FALSE(w->pesagemAtiva);
    // Looks through the statuses seen so far, since this one is shown during the weighing and may
    // have been replaced by now.
    EXPECT_TRUE(console->statusVistos().contains(QStringLiteral("Lendo Peso...")));
    EXPECT_EQ(avisos(), QStringList());
}

TEST_F(LeitorTest, EachFailureGivesItsCodeAndBoxString)
{
    // Pre-label 1001 belongs to line 1, no longer an automated line.
    atualiza(QStringLiteral("update ZAVRA_PCP.LINHA_PRODUCAO set UTILIZA_ESTEIRA_AUTOMATIZADA = 0 "
                            "where ID_LINHA_PRODUCAO = 1"));
    // A code has 25 characters. These two have 24 and 26, one on each side of the only accepted
    // length.
    const QString curto = kCodigo.chopped(1);
    const QString longo = kCodigo + QLatin1Char('9');
    // A wrong length gives the invalid box string, and message 19 followed by the text read. A
    // code of the right length that is refused later keeps itself as box string, without a weight:
    // pre-label 0 gives message 1, the unknown 9999 message 4, and 1001 message 14.
    const struct {
        QString codigo;
        QString caixa;
        QString erro;
    } casos[] = {
        {curto, kCaixaInvalida, ErrosProducao::texto(19) + QStringLiteral(": ") + curto},
        {longo, kCaixaInvalida, ErrosProducao::texto(19) + QStringLiteral(": ") + longo},
        {QStringLiteral("0000123450000000000R1010%"), QStringLiteral("0000123450000000000R1010%"),
         ErrosProducao::texto(1)},
        {QStringLiteral("0000123450000009999R1010%"), QStringLiteral("0000123450000009999R1010%"),
         ErrosProducao::texto(4)},
        {QStringLiteral("0000123450000001001R1010%"), QStringLiteral("0000123450000001001R1010%"),
         ErrosProducao::texto(14)},
    };
    // The scale has a good weight throughout, so an error can only come from the code.
    balanca.peso(21000);
    TrabalhoDeTeste *w = inicia(std::size(casos));
    for (const auto &c : casos) {
        // The line forgets the reader's text when a box starts: a code read
        // before that belongs to no box.
        ASSERT_TRUE(processEventsUntil([w] { return w->lendo(); }));
        le(c.codigo);
        const auto leitura = w->proxima();
        // Fatal, because after a missing reading the remaining cases would be compared with the
        // wrong ones.
        ASSERT_TRUE(leitura) << qPrintable(c.codigo);
        EXPECT_EQ(leitura->caixa, c.caixa);
        EXPECT_EQ(leitura->erro, c.erro);
    }
}

TEST_F(LeitorTest, ASilentScaleGivesNoWeight)
{
    // The scale sends nothing: no weight when the window closes. (A scale
    // silenced mid-test would still have frames on their way to the line.)
    TrabalhoDeTeste *w = inicia();
    // The code is good and balanca.peso() is never called, so the error can only come from the
    // weighing. The box string then ends at the code, with no grams after it.
    le(kCodigo);
    const auto semPeso = w->proxima();
    ASSERT_TRUE(semPeso);
    EXPECT_EQ(semPeso->caixa, kCodigo);
    EXPECT_EQ(semPeso->erro, ErrosProducao::texto(2));
}

TEST_F(LeitorTest, TheLastWeightOfTheWindowCountsNotTheFirstStableOne)
{
    // Longer than the usual 300 ms, to leave room for a second weight inside the same window.
    tempoPesagem(kLinhaLeitor, 800);
    balanca.peso(21000, true);
    TrabalhoDeTeste *w = inicia();
    le(kCodigo);
    // The change has to fall inside the window. Made earlier, it would leave 22500 as the only
    // weight and the test would pass whichever reading counted.
    ASSERT_TRUE(processEventsUntil([w] { return w->pesagemAtiva.load(); }));
    balanca.peso(22500, false);
    const auto leitura = w->proxima();
    ASSERT_TRUE(leitura);
    EXPECT_EQ(leitura->caixa, kCodigo + QStringLiteral("22500g"));
}

// Half a code that arrives while a box is handled is not glued to the next.
TEST_F(LeitorTest, TheReadersUnfinishedTextIsDroppedAfterABox)
{
    balanca.peso(21000);
    TrabalhoDeTeste *w = inicia(2);
    le(kCodigo);
    ASSERT_TRUE(processEventsUntil([w] { return w->pesagemAtiva.load(); }));
    // Sent without a carriage return while the first box is being weighed, so it sits unfinished
    // at the line.
    leitor.send("00001");
    const auto primeira = w->proxima();
    ASSERT_TRUE(primeira);
    EXPECT_EQ(primeira->caixa, kCaixa);
    // Gives the line time to finish the first box and begin the second before the rest of the code
    // arrives.
    processEventsUntil([] { return false; }, 50);
    // Glued to the "00001" above, these 20 characters would make the 25 of a well-formed code,
    // 0000123450000004002R1010%. Message 19 with the 20 characters alone proves that the first
    // half was dropped.
    le(QStringLiteral("23450000004002R1010%"));
    const auto segunda = w->proxima();
    ASSERT_TRUE(segunda);
    EXPECT_EQ(segunda->erro, ErrosProducao::texto(19) + QStringLiteral(": 23450000004002R1010%"));
}

TEST_F(LeitorTest, TheWeightFollowsTheModulesNumberFormat)
{
    // A copy, since moduleFormat() hands out the shared settings that the next lines change for
    // the whole process.
    const core::FormatSettings anterior = core::moduleFormat();
    core::moduleFormat().decimalSeparator = QLatin1Char('.');
    core::moduleFormat().thousandSeparator = QLatin1Char(',');
    balanca.peso(12345);
    TrabalhoDeTeste *w = inicia();
    le(kCodigo);
    const auto leitura = w->proxima();
    // Restored before the first ASSERT, which would leave the function on failure and let the
    // changed separators reach later tests.
    core::moduleFormat() = anterior;
    ASSERT_TRUE(leitura);
    EXPECT_EQ(leitura->caixa, kCodigo + QStringLiteral("12345g"));
}

TEST_F(LeitorTest, AStopEndsEachWaitAtOnce)
{
    // Waiting for a bar code.
    {
        TrabalhoDeTeste *w = inicia();
        // inicia() has already waited for the reader wait, so no further condition is needed.
        EXPECT_LT(paradaQuando(w, [] { return true; }), 500);
    }
    // Inside a weighing window of a minute.
    {
        // With a window of 60000 ms, a stop that waited for it to close would miss the 500 ms
        // limit by far. The setting also stays for the block below.
        tempoPesagem(kLinhaLeitor, 60000);
        balanca.peso(21000);
        TrabalhoDeTeste *w = inicia();
        le(kCodigo);
        EXPECT_LT(paradaQuando(w, [w] { return w->pesagemAtiva.load(); }), 500);
    }
    // In the scale's wait before a frame, a minute long.
    {
        // Changed before inicia(), so that the new worker is built with it. Now both the window
        // and the pause before a frame last a minute, and the stop has to cut through them
        // together.
        atualiza(QStringLiteral("update ZAVRA_PCP.PARAMETRO_BALANCA_ITEM set SLEEP = 60000"));
        TrabalhoDeTeste *w = inicia();
        le(kCodigo);
        EXPECT_LT(paradaQuando(w, [w] { return w->pesagemAtiva.load(); }), 500);
    }
}

// The scale stand-in on TCP, with the window opened just before midnight.
TEST_F(LeitorTest, AWindowOpenedBeforeMidnightClosesAfterItsTime)
{
    ProcessoSimulado balancaTcp;
    // Port 0 lets the system choose a free one; with the host in the prefix, the text returned is
    // just the port number.
    const QString endereco =
        balancaTcp.inicia("scale_sim",
                          {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--input"),
                           QStringLiteral("--interval"), QStringLiteral("20")},
                          QStringLiteral("scale on 127.0.0.1:"));
    ASSERT_FALSE(endereco.isEmpty());
    balancaTcp.envia("12.345\n");
    // Waiting for the echo makes sure that the simulator has taken the weight before the line
    // connects. 12.345 kg has to come out as 12345g.
    ASSERT_TRUE(balancaTcp.aguardaLinha(QStringLiteral("weight 12.345")));
    balancaTcpEm(static_cast<quint16>(endereco.toUInt()));
    tempoPesagem(kLinhaLeitor, 500);

    const core::DateTime antesDaMeiaNoite = core::DateTime::fromDate(2026, 12, 15, 23, 59, 59, 900);
    const auto base = Relogio::now();
    // The line's clock starts at 23:59:59.900 and runs at real speed: elapsed milliseconds divided
    // by the 86400000 of a day are added to the day count, so 100 ms after `base` it is midnight.
    // The lambda refers to locals of this test and is valid only as long as they are.
    aquisicao->setRelogio([&] {
        return core::DateTime(antesDaMeiaNoite.days() +
                            static_cast<double>(milissegundos(Relogio::now() - base)) / 86400000.0);
    });

    TrabalhoDeTeste *w = inicia();
    EXPECT_EQ(avisos(), QStringList());
    EXPECT_TRUE(aquisicao->ssClientBalanca()->isActive());
    const auto enviado = Relogio::now();
    le(kCodigo);
    const auto leitura = w->proxima();
    ASSERT_TRUE(leitura);
    EXPECT_EQ(leitura->caixa, kCodigo + QStringLiteral("12345g"));
    // Measured on the real clock, not the one given to the line. At least 500 ms shows that the
    // change of day did not cut the window short, and under 2000 ms that it did not keep it open.
    const qint64 duracao = milissegundos(leitura->fim - enviado);
    EXPECT_GE(duracao, 500);
    EXPECT_LT(duracao, 2000);
    // The readings went on past midnight.
    const core::DateTime ultima = w->objBalanca.UltimaLeituraBalanca();
    EXPECT_GE(ultima, core::DateTime::fromDate(2026, 12, 16));
    // On the new day the count of milliseconds starts again at 0, so a reading taken just after
    // midnight gives a small number.
    EXPECT_LT(AquisicaoCaixa::MilissegundosDoDia(ultima), 2000);
}

// The stand-in reader and scale on pseudo-terminals, through the real cycle.
TEST_F(LeitorTest, StandInReaderAndScaleThroughTheCycle)
{
    ProcessoSimulado leitorSim;
    const QString dispositivoLeitor =
        leitorSim.inicia("reader_sim", {}, QStringLiteral("reader on "));
    ProcessoSimulado balancaSim;
    const QString dispositivoBalanca =
        balancaSim.inicia("scale_sim",
                          {QStringLiteral("--pty"), QStringLiteral("--input"),
                           QStringLiteral("--interval"), QStringLiteral("20")},
                          QStringLiteral("scale on "));
    ASSERT_FALSE(dispositivoLeitor.isEmpty());
    ASSERT_FALSE(dispositivoBalanca.isEmpty());
    balancaSim.envia("21\n");
    ASSERT_TRUE(balancaSim.aguardaLinha(QStringLiteral("weight 21")));
    // The device paths are known only once the simulators run, so the rows are written now, still
    // before the worker is built.
    leitorEm(dispositivoLeitor);
    balancaSerialEm(dispositivoBalanca);

    TThreadLeitura *w = trabalhoCompleto(kLinhaLeitor);
    EXPECT_EQ(avisos(), QStringList());
    w->start();
    // The full worker has no lendo() to ask, so its waiting status serves as the sign that a code
    // will not be dropped.
    ASSERT_TRUE(processEventsUntil([&] {
        return console->statusVistos().contains(QStringLiteral("ERP Disponível - Aguardando..."));
    }));
    leitorSim.envia(kCodigo.toLatin1() + "\n");
    ASSERT_TRUE(processEventsUntil([&] { return !etapas->gravadas().isEmpty(); }));
    EXPECT_EQ(etapas->gravadas(), QStringList{kCaixa});

    // A code of 24 characters leaves an error row with the invalid box string.
    leitorSim.envia(kCodigo.chopped(1).toLatin1() + "\n");
    const QString erro = ErrosProducao::texto(19) + QStringLiteral(": ") + kCodigo.chopped(1);
    // Polled, because the worker writes the row in its own time after the code is sent. The count
    // must be exactly 1: one refused code, one row.
    EXPECT_TRUE(processEventsUntil([&] {
        return scalar(QStringLiteral("select count(*) from \"ZAVRA_PCP.PRODUCAO_AUTOMATICA\" "
                                     "where MENSAGEM_ERRO = ? and STRING_PLC = ?"),
                      {str(erro), str(kCaixaInvalida)})
                   .toInt() == 1;
    }));
    // This worker has no number of boxes after which it ends, so the test has to stop it.
    EXPECT_TRUE(encerra(w));
}

} // namespace
