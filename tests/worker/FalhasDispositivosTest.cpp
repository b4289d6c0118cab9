// Devices that go away in the middle of a shift and come back: the
// controller's link and the scale. Nothing is lost, nothing is recorded
// twice, and the line goes on by itself.

#include "AquisicaoFixture.h"

#include "peripherals/DispositivoSerial.h"
#include "platform/net/TcpClient.h"
#include "platform/net/TcpServer.h"
#include "worker/ErrosProducao.h"

#include <QFile>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>

using namespace aquisicao::test;
using namespace std::chrono_literals;

namespace {

// The demo's box of a "Torfresma" pre-label.
QString caixaTorfresma(int preEtiqueta)
{
    return QStringLiteral("000012345%1R1010%21000g").arg(preEtiqueta, 10, 10, QLatin1Char('0'));
}

const QString kOk = QStringLiteral("200: Transação OK");

// The bar code of a pre-label of the demo's reader line.
QString codigo(int preEtiqueta)
{
    return QStringLiteral("000012345%1R1010%").arg(preEtiqueta, 10, 10, QLatin1Char('0'));
}

// The messages logged while it lives.
class RegistroCapturado {
public:
    RegistroCapturado()
    {
        s_atual = this;
        m_anterior = qInstallMessageHandler(&RegistroCapturado::trata);
    }
    ~RegistroCapturado()
    {
        qInstallMessageHandler(m_anterior);
        s_atual = nullptr;
    }
    RegistroCapturado(const RegistroCapturado &) = delete;
    RegistroCapturado &operator=(const RegistroCapturado &) = delete;

    int contendo(const QString &texto) const
    {
        const QMutexLocker trava(&m_mutex);
        return static_cast<int>(std::count_if(m_linhas.begin(), m_linhas.end(),
                                              [&](const QString &l) { return l.contains(texto); }));
    }

private:
    static void trata(QtMsgType, const QMessageLogContext &, const QString &mensagem)
    {
        const QMutexLocker trava(&s_atual->m_mutex);
        s_atual->m_linhas.append(mensagem);
    }

    static inline RegistroCapturado *s_atual = nullptr;
    QtMessageHandler m_anterior = nullptr;
    mutable QMutex m_mutex;
    QStringList m_linhas;
};

class FalhasDispositivosTest : public AquisicaoFixture {
protected:
    // The worker is still running the line (it did not end on a failure).
    void linhaSegue(const QPointer<TThreadLeitura> &w)
    {
        ASSERT_FALSE(w.isNull());
        EXPECT_TRUE(w->isRunning());
        EXPECT_EQ(console->paradas.load(), 0);
        EXPECT_FALSE(console->vErroThread.load());
    }
    int linhasErro(const QString &stringPlc, const QString &mensagem)
    {
        return scalar(QStringLiteral("select count(*) from \"ZAVRA_PCP.PRODUCAO_AUTOMATICA\" "
                                     "where STRING_PLC = ? and MENSAGEM_ERRO = ?"),
                      {str(stringPlc), str(mensagem)})
            .toInt();
    }
};

// A "Torfresma" controller written by the test: it sends box strings and
// collects the replies, as 8-bit text.
class Controlador {
public:
    explicit Controlador(quint16 porta)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, porta);
        QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket,
                         [this] { m_recebido += QString::fromLatin1(m_socket.readAll()); });
    }
    bool conectado(int msecs = 5000)
    {
        return processEventsUntil(
            [this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, msecs);
    }
    void envia(const QString &caixa)
    {
        m_socket.write(caixa.toLatin1());
        m_socket.flush();
    }
    // Waits until the replies received so far hold `n` times the text.
    bool aguardaRespostas(const QString &texto, int n, int msecs = 5000)
    {
        return processEventsUntil([&] { return m_recebido.count(texto) >= n; }, msecs);
    }
    const QString &recebido() const { return m_recebido; }
    void cai() { m_socket.abort(); }

private:
    QTcpSocket m_socket;
    QString m_recebido;
};

TEST_F(FalhasDispositivosTest, TheTorfresmaControllerReconnectsMidShift)
{
    portaAutomacao(kLinhaTorfresma, 0);
    QPointer<TThreadLeitura> w = trabalhoCompleto(kLinhaTorfresma);
    w->start();
    const quint16 porta = aquisicao->ssServerAutomatizacao()->serverPort();
    auto contaClientes = [&] { return aquisicao->ssServerAutomatizacao()->connections().size(); };
    // Times the worker waited for a box: once as it starts, then after each box.
    auto aguardando = [&] {
        return console->statusVistos().count(QStringLiteral("ERP Disponível - Aguardando..."));
    };

    // Two boxes, answered; then the controller drops its connection.
    {
        Controlador c(porta);
        ASSERT_TRUE(c.conectado());
        c.envia(caixaTorfresma(2001));
        ASSERT_TRUE(c.aguardaRespostas(kOk, 1)) << c.recebido().toStdString();
        c.envia(caixaTorfresma(2002));
        ASSERT_TRUE(c.aguardaRespostas(kOk, 2)) << c.recebido().toStdString();
        c.cai();
    }
    ASSERT_TRUE(processEventsUntil([&] { return contaClientes() == 0; }));

    // A box sent just before the link breaks: recorded, its reply is lost.
    {
        Controlador c(porta);
        ASSERT_TRUE(c.conectado());
        c.envia(caixaTorfresma(2003));
        processEventsUntil([&] { return etapas->gravadas().size() == 3; });
        c.cai();
    }
    ASSERT_TRUE(processEventsUntil([&] { return etapas->gravadas().size() == 3; }));
    ASSERT_TRUE(processEventsUntil([&] { return contaClientes() == 0; }));
    // The worker has handed the box's reply over and waits for the next box.
    ASSERT_TRUE(processEventsUntil([&] { return aguardando() >= 4; }));

    // The controller comes back, sends again the box it got no reply for,
    // then goes on with new boxes: each is answered, none recorded twice.
    Controlador c(porta);
    ASSERT_TRUE(c.conectado());
    c.envia(caixaTorfresma(2003));
    ASSERT_TRUE(c.aguardaRespostas(kOk, 1)) << c.recebido().toStdString();
    c.envia(caixaTorfresma(2004));
    ASSERT_TRUE(c.aguardaRespostas(kOk, 2)) << c.recebido().toStdString();
    c.envia(caixaTorfresma(9999));
    const QString recusa = QStringLiteral("400: ") + ErrosProducao::texto(4);
    ASSERT_TRUE(c.aguardaRespostas(recusa, 1)) << c.recebido().toStdString();
    c.envia(caixaTorfresma(2005));
    ASSERT_TRUE(c.aguardaRespostas(kOk, 3)) << c.recebido().toStdString();
    // Every box handled, the worker waits for the next; then nothing more
    // comes: one reply per box sent on this connection, no more.
    ASSERT_TRUE(processEventsUntil([&] { return aguardando() >= 7; }));
    deixaPassar(200ms);
    EXPECT_EQ(c.recebido(), kOk + kOk + recusa + kOk);

    EXPECT_EQ(etapas->gravadas(),
              (QStringList{caixaTorfresma(2001), caixaTorfresma(2002), caixaTorfresma(2003),
                           caixaTorfresma(2004), caixaTorfresma(2005)}));
    EXPECT_EQ(linhasErro(caixaTorfresma(9999), ErrosProducao::texto(4)), 1);
    linhaSegue(w);
}

// An "Aplipack" controller, written by the test: the line connects to it.
class ServidorAplipack {
public:
    bool escuta(quint16 porta = 0)
    {
        QObject::connect(&m_servidor, &QTcpServer::newConnection, &m_servidor, [this] {
            while (QTcpSocket *s = m_servidor.nextPendingConnection())
                m_conexoes.append(s);
        });
        return m_servidor.listen(QHostAddress::LocalHost, porta);
    }
    quint16 porta() const { return m_servidor.serverPort(); }
    bool aguardaConexao(int msecs = 5000)
    {
        return processEventsUntil([this] { return !m_conexoes.isEmpty(); }, msecs);
    }
    void envia(const QByteArray &mensagem)
    {
        m_conexoes.last()->write(mensagem + "\r\n");
        m_conexoes.last()->flush();
    }
    // The controller goes away: no more listening, its connection closed.
    void some()
    {
        m_servidor.close();
        for (QTcpSocket *s : std::as_const(m_conexoes))
            s->abort();
    }

private:
    QTcpServer m_servidor;
    QList<QTcpSocket *> m_conexoes; // children of the server
};

TEST_F(FalhasDispositivosTest, TheLineFindsTheAplipackControllerAgain)
{
    const QString primeira = QStringLiteral("0000123450000001001R1010%21000g");
    const QString segunda = QStringLiteral("0000123450000001002R1010%22500g");
    auto antes = std::make_unique<ServidorAplipack>();
    ASSERT_TRUE(antes->escuta());
    const quint16 porta = antes->porta();
    portaAutomacao(kLinhaAplipack, porta);
    QPointer<TThreadLeitura> w = trabalhoCompleto(kLinhaAplipack);
    EXPECT_EQ(avisos(), QStringList());
    w->start();
    ASSERT_TRUE(antes->aguardaConexao());
    antes->envia("01PL01001 012345010 21.00");
    ASSERT_TRUE(processEventsUntil([&] { return etapas->gravadas().size() == 1; }));

    // Away for a few retries: the link says so once, not at every retry.
    RegistroCapturado registro;
    int recusas = 0;
    QObject contexto;
    net::TcpClient *enlace = aquisicao->ssClientAutomatizacao();
    QObject::connect(enlace, &net::TcpClient::errorOccurred, &contexto,
                     [&recusas](QAbstractSocket::SocketError erro, const QString &) {
                         recusas += erro == QAbstractSocket::ConnectionRefusedError;
                     });
    antes->some();
    antes.reset();
    ASSERT_TRUE(processEventsUntil(
        [&] { return recusas >= 3; },
        static_cast<int>(AquisicaoCaixa::kIntervaloReconexao.count()) * 3 + 5000))
        << "the line did not try the controller three times";
    EXPECT_EQ(registro.contendo(QStringLiteral("Aplipack link: \"Connection refused\"")), 1);
    ServidorAplipack depois;
    ASSERT_TRUE(depois.escuta(porta));
    ASSERT_TRUE(depois.aguardaConexao(
        static_cast<int>(AquisicaoCaixa::kIntervaloReconexao.count()) * 3 + 2000))
        << "the line did not connect again";
    depois.envia("01PL01002 012345010 22.50");
    ASSERT_TRUE(processEventsUntil([&] { return etapas->gravadas().size() == 2; }));
    EXPECT_EQ(etapas->gravadas(), (QStringList{primeira, segunda}));
    linhaSegue(w);
}

// A scale that streams the demo station's frames to whoever is connected.
class BalancaTcp {
public:
    BalancaTcp()
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            while (QTcpSocket *s = m_servidor.nextPendingConnection())
                m_conexoes.append(s);
            for (QTcpSocket *s : std::as_const(m_conexoes))
                if (s->state() == QAbstractSocket::ConnectedState)
                    s->write(m_quadro);
        });
        m_timer.start(20);
    }
    bool escuta(quint16 porta = 0) { return m_servidor.listen(QHostAddress::LocalHost, porta); }
    quint16 porta() const { return m_servidor.serverPort(); }
    void peso(int gramas)
    {
        m_quadro = QByteArray("\x02S") + QByteArray::number(gramas).rightJustified(6, '0') + "\r";
    }
    bool conectada() const
    {
        for (QTcpSocket *s : m_conexoes)
            if (s->state() == QAbstractSocket::ConnectedState)
                return true;
        return false;
    }
    bool temConexaoPendente() const { return m_servidor.hasPendingConnections(); }

private:
    QTcpServer m_servidor;
    QList<QTcpSocket *> m_conexoes;
    QByteArray m_quadro;
    QTimer m_timer;
};

// What a scale test does with its scale: takes it away, brings it back.
struct Tomada {
    std::function<void(int gramas)> liga;
    std::function<void()> desliga;
    std::function<bool()> ligada; // the line has the scale again
    std::function<bool()> solta;  // the line saw the scale go
};

class BalancaFalhaTest : public FalhasDispositivosTest {
protected:
    void SetUp() override
    {
        FalhasDispositivosTest::SetUp();
        ASSERT_TRUE(leitor.ok());
        leitorEm(leitor.slavePath());
        tempoPesagem(kLinhaLeitor, 300);
    }

    void le(int preEtiqueta) { leitor.send(codigo(preEtiqueta).toLatin1() + "\r"); }
    // Whether a frame with these grams reached the line, serial or TCP.
    bool pesoRecebido(const QString &gramas) const
    {
        return console->vRetornoComPortBalanca.texto().contains(gramas) ||
               console->vRetornossClientBalanca.texto().contains(gramas);
    }

    // Runs a shift through the outage: a box before, one during and one
    // after (and the one refused during, read again).
    void turnoComQueda(Tomada &tomada)
    {
        tomada.liga(21000);
        QPointer<TThreadLeitura> w = trabalhoCompleto(kLinhaLeitor);
        EXPECT_EQ(avisos(), QStringList());
        w->start();
        ASSERT_TRUE(processEventsUntil([&] {
            return console->statusVistos().contains(
                QStringLiteral("ERP Disponível - Aguardando..."));
        }));
        le(4001);
        ASSERT_TRUE(processEventsUntil([&] { return etapas->gravadas().size() == 1; }));

        tomada.desliga();
        ASSERT_TRUE(processEventsUntil(tomada.solta)) << "the line did not see the scale go";
        le(4002);
        const QString erro = ErrosProducao::texto(2);
        ASSERT_TRUE(processEventsUntil([&] { return linhasErro(codigo(4002), erro) == 1; }))
            << "a box weighed while the scale is away is refused";
        EXPECT_EQ(etapas->gravadas().size(), 1);

        tomada.liga(23500);
        ASSERT_TRUE(processEventsUntil(
            tomada.ligada,
            static_cast<int>(AquisicaoCaixa::kIntervaloReconexao.count()) * 3 + 2000))
            << "the line did not take the scale again";
        ASSERT_TRUE(processEventsUntil([&] { return pesoRecebido(QStringLiteral("023500")); }))
            << "no frame of the new weight reached the line";
        le(4003);
        ASSERT_TRUE(processEventsUntil([&] { return etapas->gravadas().size() == 2; }));
        le(4002);
        ASSERT_TRUE(processEventsUntil([&] { return etapas->gravadas().size() == 3; }));
        EXPECT_EQ(etapas->gravadas(), (QStringList{codigo(4001) + QStringLiteral("21000g"),
                                                   codigo(4003) + QStringLiteral("23500g"),
                                                   codigo(4002) + QStringLiteral("23500g")}));
        EXPECT_EQ(linhasErro(codigo(4002), erro), 1);
        linhaSegue(w);
    }

    PtyPair leitor;
};

// The serial scale's pseudo-terminal is closed, and a new one appears at
// the same name (a link, as a udev rule gives a USB scale).
TEST_F(BalancaFalhaTest, ASerialScaleUnpluggedAndPluggedBack)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString nome = pasta.filePath(QStringLiteral("balanca"));
    std::unique_ptr<BalancaPty> balanca;
    Tomada tomada;
    tomada.liga = [&](int gramas) {
        balanca = std::make_unique<BalancaPty>();
        balanca->peso(gramas);
        QFile::remove(nome);
        ASSERT_TRUE(QFile::link(balanca->caminho(), nome));
    };
    tomada.desliga = [&] { balanca.reset(); };
    tomada.ligada = [&] {
        auto *porta = qobject_cast<DispositivoSerial *>(aquisicao->ComPortBalanca());
        return porta && porta->isOpen();
    };
    tomada.solta = [&] {
        auto *porta = qobject_cast<DispositivoSerial *>(aquisicao->ComPortBalanca());
        return porta && !porta->isOpen();
    };
    balancaSerialEm(nome);
    turnoComQueda(tomada);
}

// The scale reached over TCP stops and starts again on its address.
TEST_F(BalancaFalhaTest, ATcpScaleThatRestarts)
{
    std::unique_ptr<BalancaTcp> balanca;
    quint16 porta = 0;
    Tomada tomada;
    tomada.liga = [&](int gramas) {
        balanca = std::make_unique<BalancaTcp>();
        ASSERT_TRUE(balanca->escuta(porta));
        porta = balanca->porta();
        balancaTcpEm(porta);
        balanca->peso(gramas);
    };
    tomada.desliga = [&] { balanca.reset(); };
    tomada.ligada = [&] {
        return balanca && (balanca->conectada() || balanca->temConexaoPendente()) &&
               aquisicao->ssClientBalanca()->isConnected();
    };
    tomada.solta = [&] { return !aquisicao->ssClientBalanca()->isConnected(); };
    turnoComQueda(tomada);
}

// The scale leaves while a box is weighed: the weight it gave before is not
// the box's.
TEST_F(BalancaFalhaTest, AScaleThatLeavesDuringTheWeighingGivesNoWeight)
{
    tempoPesagem(kLinhaLeitor, 1500);
    auto balanca = std::make_unique<BalancaTcp>();
    ASSERT_TRUE(balanca->escuta());
    balancaTcpEm(balanca->porta());
    balanca->peso(21000);
    QPointer<TThreadLeitura> w = trabalhoCompleto(kLinhaLeitor);
    w->start();
    ASSERT_TRUE(processEventsUntil([&] {
        return console->statusVistos().contains(QStringLiteral("ERP Disponível - Aguardando..."));
    }));
    le(4001);
    ASSERT_TRUE(processEventsUntil([&] { return w->pesagemAtiva.load(); }));
    // A few frames of the box's weight reach the weighing before the scale
    // leaves.
    const quint64 antes = console->vRetornossClientBalanca.geracao();
    ASSERT_TRUE(processEventsUntil(
        [&] { return console->vRetornossClientBalanca.geracao() >= antes + 5; }));
    balanca.reset();
    EXPECT_TRUE(
        processEventsUntil([&] { return linhasErro(codigo(4001), ErrosProducao::texto(2)) == 1; }));
    EXPECT_EQ(etapas->gravadas(), QStringList());
    linhaSegue(w);
}

// The reader's pseudo-terminal is closed and a new one appears at the same
// name: the codes it reads afterwards are boxes again.
TEST_F(FalhasDispositivosTest, ASerialReaderUnpluggedAndPluggedBack)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString nome = pasta.filePath(QStringLiteral("leitor"));
    auto leitor = std::make_unique<PtyPair>();
    ASSERT_TRUE(QFile::link(leitor->slavePath(), nome));
    leitorEm(nome);
    BalancaPty balanca;
    balanca.peso(21000);
    balancaSerialEm(balanca.caminho());
    tempoPesagem(kLinhaLeitor, 300);
    QPointer<TThreadLeitura> w = trabalhoCompleto(kLinhaLeitor);
    EXPECT_EQ(avisos(), QStringList());
    w->start();
    ASSERT_TRUE(processEventsUntil([&] {
        return console->statusVistos().contains(QStringLiteral("ERP Disponível - Aguardando..."));
    }));
    leitor->send(codigo(4001).toLatin1() + "\r");
    ASSERT_TRUE(processEventsUntil([&] { return etapas->gravadas().size() == 1; }));

    leitor.reset();
    ASSERT_TRUE(processEventsUntil([&] { return !aquisicao->ComPortLeitor()->isOpen(); }));
    leitor = std::make_unique<PtyPair>();
    QFile::remove(nome);
    ASSERT_TRUE(QFile::link(leitor->slavePath(), nome));
    ASSERT_TRUE(processEventsUntil(
        [&] { return aquisicao->ComPortLeitor()->isOpen(); },
        static_cast<int>(AquisicaoCaixa::kIntervaloReconexao.count()) * 3 + 2000))
        << "the line did not take the reader again";
    leitor->send(codigo(4002).toLatin1() + "\r");
    ASSERT_TRUE(processEventsUntil([&] { return etapas->gravadas().size() == 2; }));
    EXPECT_EQ(etapas->gravadas(), (QStringList{codigo(4001) + QStringLiteral("21000g"),
                                               codigo(4002) + QStringLiteral("21000g")}));
    linhaSegue(w);
}

} // namespace
