#include "AquisicaoFixture.h"

#include "platform/core/FormatSettings.h"
#include "platform/net/TcpClient.h"
#include "platform/net/TcpServer.h"
#include "worker/ErrosProducao.h"

#include <QTcpSocket>

using namespace aquisicao::test;
using namespace std::chrono_literals;

namespace {

// The demo's sample message: pre-label PL01001, product 12345, 10 pieces,
// 21 kg.
const QString kMensagem = QStringLiteral("01PL01001 012345010 21.00");
const QString kCaixa = QStringLiteral("0000123450000001001R1010%21000g");

// An "Aplipack" line whose controller is the stand-in.
class AplipackTest : public AquisicaoFixture {
protected:
    void SetUp() override
    {
        AquisicaoFixture::SetUp();
        const QString porta =
            controlador.inicia("aplipack_sim", {QStringLiteral("--port"), QStringLiteral("0")},
                               QStringLiteral("listening on 127.0.0.1:"));
        ASSERT_FALSE(porta.isEmpty());
        portaAutomacao(kLinhaAplipack, porta.toInt());
    }

    TrabalhoDeTeste *inicia(int caixas = 1)
    {
        TrabalhoDeTeste *w = trabalho(kLinhaAplipack);
        w->caixas = caixas;
        w->start();
        EXPECT_TRUE(processEventsUntil([w] { return w->lendo(); }));
        return w;
    }
    void envia(const QString &mensagem) { controlador.envia(mensagem.toLatin1() + "\n"); }

    ProcessoSimulado controlador;
};

TEST_F(AplipackTest, AMessageBecomesTheBoxStringWithTheWeightInGrams)
{
    TrabalhoDeTeste *w = inicia(2);
    EXPECT_EQ(avisos(), QStringList());
    EXPECT_TRUE(controlador.aguardaLinha(QStringLiteral("connected")));
    envia(kMensagem);
    const auto primeira = w->proxima();
    ASSERT_TRUE(primeira);
    EXPECT_EQ(primeira->caixa, kCaixa);
    EXPECT_EQ(primeira->erro, QString());
    EXPECT_EQ(console->vControleValor.texto(), kMensagem);

    envia(QStringLiteral("01PL01002 012345003 12.34"));
    const auto segunda = w->proxima();
    ASSERT_TRUE(segunda);
    EXPECT_EQ(segunda->caixa, QStringLiteral("0000123450000001002R1003%12340g"));
    EXPECT_EQ(w->produto.vLinhaProducao, kLinhaAplipack);
    EXPECT_EQ(console->vRetornossClientAutomatizacao.texto(),
              QStringLiteral("01PL01002 012345003 12.34"));
}

TEST_F(AplipackTest, EachFailureGivesItsCodeAndTheMessage)
{
    // PL04001 belongs to line 4, no longer an automated line.
    atualiza(QStringLiteral("update ZAVRA_PCP.LINHA_PRODUCAO set UTILIZA_ESTEIRA_AUTOMATIZADA = 0 "
                            "where ID_LINHA_PRODUCAO = 4"));
    const struct {
        QString mensagem;
        QString caixa;
        int erro;
    } casos[] = {
        {QStringLiteral("NO LEIDO"), QStringLiteral("NO LEIDO"), 23},
        {QStringLiteral("01NO LEIDO 012345010 21.00"), QStringLiteral("01NO LEIDO 012345010 21.00"),
         23},
        {QStringLiteral("010000000 012345010 21.00"), QStringLiteral("010000000 012345010 21.00"),
         1},
        {QStringLiteral("01PL01003 012345010"), QStringLiteral("01PL01003 012345010"), 2},
        {QStringLiteral("01PL01003 012345010 ab.cd"), QStringLiteral("01PL01003 012345010 ab.cd"),
         2},
        {QStringLiteral("01PL09999 012345010 21.00"), QStringLiteral("01PL09999 012345010 21.00"),
         4},
        {QStringLiteral("01PL04001 012345010 21.00"), QStringLiteral("01PL04001 012345010 21.00"),
         14},
        {QStringLiteral("01PL01003 01234X010 21.00"), QStringLiteral("01PL01003 01234X010 21.00"),
         1},
        // A zero weight passes here; the cycle refuses it.
        {QStringLiteral("01PL01004 012345010 00.00"), QStringLiteral("0000123450000001004R1010%0g"),
         0},
    };
    TrabalhoDeTeste *w = inicia(std::size(casos));
    for (const auto &c : casos) {
        envia(c.mensagem);
        const auto leitura = w->proxima();
        ASSERT_TRUE(leitura) << qPrintable(c.mensagem);
        EXPECT_EQ(leitura->caixa, c.caixa);
        EXPECT_EQ(leitura->erro, c.erro ? ErrosProducao::texto(c.erro) : QString())
            << qPrintable(c.mensagem);
    }
}

TEST_F(AplipackTest, ARepeatedMessageIsHandledOnce)
{
    const QString outra = QStringLiteral("01PL01002 012345010 21.00");
    TrabalhoDeTeste *w = inicia(3);
    for (const QString &m : {kMensagem, kMensagem, outra, kMensagem})
        envia(m);
    QStringList caixas;
    for (int i = 0; i < 3; ++i) {
        const auto leitura = w->proxima();
        ASSERT_TRUE(leitura);
        caixas.append(leitura->caixa);
    }
    EXPECT_EQ(caixas,
              (QStringList{kCaixa, QStringLiteral("0000123450000001002R1010%21000g"), kCaixa}));
}

TEST_F(AplipackTest, TheWeightIsReadWithADotWhateverTheModulesFormat)
{
    const core::FormatSettings anterior = core::moduleFormat();
    core::moduleFormat().decimalSeparator = QLatin1Char('.');
    core::moduleFormat().thousandSeparator = QLatin1Char(',');
    TrabalhoDeTeste *w = inicia();
    envia(QStringLiteral("01PL01001 012345010 12.34"));
    const auto leitura = w->proxima();
    core::moduleFormat() = anterior;
    ASSERT_TRUE(leitura);
    EXPECT_EQ(leitura->caixa, QStringLiteral("0000123450000001001R1010%12340g"));
    EXPECT_EQ(leitura->erro, QString());
}

TEST_F(AplipackTest, AStopEndsTheWaitAtOnce)
{
    TrabalhoDeTeste *w = inicia();
    // Nothing outside the worker tells that it sleeps in its wait: it is
    // given the time to fall asleep there, so that the stop has to wake it.
    deixaPassar(100ms);
    const std::shared_ptr<RegistroLeituras> leituras = w->leituras;
    const auto pedido = Relogio::now();
    w->Terminate();
    const auto leitura = leituras->proxima();
    ASSERT_TRUE(leitura);
    EXPECT_EQ(leitura->caixa, QString());
    EXPECT_LT(milissegundos(leitura->fim - pedido), 500);
}

TEST_F(AplipackTest, AnAbsentControllerIsToldAndTheLineStarts)
{
    portaAutomacao(kLinhaAplipack, 1);
    TrabalhoDeTeste *w = trabalho(kLinhaAplipack);
    EXPECT_EQ(avisos(),
              QStringList{QStringLiteral("Porta de Comunicação parametrizada "
                                         "\"127.0.0.1:1\" não existe ou está indisponível.")});
    EXPECT_NE(w, nullptr);
    EXPECT_FALSE(aquisicao->ssClientAutomatizacao()->isActive());
}

// "TODAS" stands for every line; with "Aplipack" lines among them the
// console's line list gives the controller's address.
TEST_F(AplipackTest, AllLinesConnectToTheAplipackController)
{
    TrabalhoDeTeste *w = trabalho(0);
    EXPECT_EQ(w->configuracao.vEsteira, QStringLiteral("Aplipack"));
    EXPECT_TRUE(controlador.aguardaLinha(QStringLiteral("connected")));
    w->start();
    envia(kMensagem);
    const auto leitura = w->proxima();
    ASSERT_TRUE(leitura);
    EXPECT_EQ(leitura->caixa, kCaixa);
}

// The controller's stream as a test controller writes it, piece by piece.
class AplipackFluxoTest : public AquisicaoFixture {
protected:
    void SetUp() override
    {
        AquisicaoFixture::SetUp();
        servidor.setAddress(QHostAddress::LocalHost);
        ASSERT_TRUE(servidor.open());
        portaAutomacao(kLinhaAplipack, servidor.serverPort());
        w = trabalho(kLinhaAplipack);
        ASSERT_TRUE(processEventsUntil([this] { return !servidor.connections().isEmpty(); }));
        w->caixas = 2;
        w->start();
    }
    // Writes to the line and waits (bounded) until the bytes have left.
    void escreve(const QByteArray &dados)
    {
        QTcpSocket *s = servidor.connections().value(0);
        ASSERT_NE(s, nullptr);
        s->write(dados);
        EXPECT_TRUE(processEventsUntil([s] { return s->bytesToWrite() == 0; }));
    }
    // Waits (bounded) until the line holds text without a line end: what
    // was written reached it in a read of its own.
    bool linhaAguardaFim()
    {
        return processEventsUntil(
            [this] { return aquisicao->separadorAplipack().tamanhoPendente() > 0; });
    }
    QStringList caixas(int n, int msecs = 5000)
    {
        QStringList out;
        for (int i = 0; i < n; ++i)
            if (const auto l = w->proxima(msecs))
                out.append(l->caixa);
        return out;
    }

    net::TcpServer servidor;
    TrabalhoDeTeste *w = nullptr;
};

TEST_F(AplipackFluxoTest, AMessageSplitAcrossReadsIsOneBox)
{
    escreve(kMensagem.left(11).toLatin1());
    ASSERT_TRUE(linhaAguardaFim());
    escreve(kMensagem.mid(11).toLatin1() + "\r\n");
    EXPECT_EQ(caixas(1), QStringList{kCaixa});
    EXPECT_EQ(caixas(1, 300), QStringList());
}

TEST_F(AplipackFluxoTest, TwoMessagesInOneReadAreTwoBoxes)
{
    escreve((kMensagem + QStringLiteral("\r\n01PL01002 012345010 21.00\r\n")).toLatin1());
    EXPECT_EQ(caixas(2), (QStringList{kCaixa, QStringLiteral("0000123450000001002R1010%21000g")}));
}

TEST_F(AplipackFluxoTest, AMessageWithoutLineEndCountsOnceTheLinkIsQuiet)
{
    escreve(kMensagem.left(11).toLatin1());
    ASSERT_TRUE(linhaAguardaFim());
    escreve(kMensagem.mid(11).toLatin1());
    EXPECT_EQ(caixas(1), QStringList{kCaixa});
}

TEST_F(AplipackFluxoTest, AMegabyteWithoutLineEndIsDroppedAndTheLineGoesOn)
{
    escreve(QByteArray(1 << 20, 'x'));
    // The line read it all, dropped what went past its bound, and the quiet
    // link ended what was left.
    ASSERT_TRUE(processEventsUntil([this] {
        const SeparadorMensagens &s = aquisicao->separadorAplipack();
        return s.descartes() > 0 && !s.pendente();
    }));
    EXPECT_EQ(caixas(1, 200), QStringList());
    EXPECT_LE(console->vRetornossClientAutomatizacao.texto().size(),
              SeparadorMensagens::kMaximoPadrao);
    escreve(kMensagem.toLatin1() + "\r\n");
    EXPECT_EQ(caixas(1), QStringList{kCaixa});
}

} // namespace
