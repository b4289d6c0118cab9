#include "platform/net/TcpServer.h"

#include "platform/net/TcpClient.h"
#include "platform/serial/PtyPair.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

using net::TcpClient;
using net::TcpServer;

namespace {

class TcpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        servidor.setAddress(QHostAddress::LocalHost);
        ASSERT_TRUE(servidor.open()) << servidor.errorString().toStdString();
        EXPECT_NE(servidor.serverPort(), 0);
        cliente.setHost(QStringLiteral("127.0.0.1"));
        cliente.setPort(servidor.serverPort());
    }

    TcpServer servidor;
    TcpClient cliente;
};

TEST_F(TcpServerTest, FecharOServidorDerrubaOCliente)
{
    ASSERT_TRUE(cliente.open());
    ASSERT_TRUE(cliente.waitForConnected(5000));
    ASSERT_TRUE(processEventsUntil([&] { return servidor.connections().size() == 1; }));
    servidor.close();
    EXPECT_TRUE(processEventsUntil([&] { return !cliente.isActive(); }));
}

TEST_F(TcpServerTest, PortaOcupadaNaoAbreOutroServidor)
{
    TcpServer outro;
    outro.setAddress(QHostAddress::LocalHost);
    outro.setPort(servidor.serverPort());
    EXPECT_FALSE(outro.open());
    EXPECT_FALSE(outro.errorString().isEmpty());
    EXPECT_FALSE(outro.isActive());
}

TEST_F(TcpServerTest, CadaClienteRecebeOEnvio)
{
    TcpClient outro;
    outro.setHost(QStringLiteral("127.0.0.1"));
    outro.setPort(servidor.serverPort());
    ASSERT_TRUE(cliente.open());
    ASSERT_TRUE(outro.open());
    ASSERT_TRUE(processEventsUntil([&] { return servidor.connections().size() == 2; }));
    EXPECT_EQ(servidor.sendToAll("400: ERROR_0002"), 2);
    QByteArray a;
    QByteArray b;
    EXPECT_TRUE(processEventsUntil([&] {
        a += cliente.readAll();
        b += outro.readAll();
        return a.size() == 15 && b.size() == 15;
    }));
    EXPECT_EQ(a, QByteArray("400: ERROR_0002"));
    EXPECT_EQ(b, a);
}

TEST_F(TcpServerTest, UmClienteQueNaoParaDeEnviarNaoFazCrescerOBuffer)
{
    QTcpSocket par;
    par.connectToHost(QHostAddress::LocalHost, servidor.serverPort());
    ASSERT_TRUE(processEventsUntil([&] { return servidor.connections().size() == 1; }));
    ASSERT_TRUE(processEventsUntil([&] { return par.state() == QAbstractSocket::ConnectedState; }));
    QTcpSocket *conexao = servidor.connections().first();
    par.write(QByteArray(4 * 1024 * 1024, 'x'));
    ASSERT_TRUE(
        processEventsUntil([&] { return conexao->bytesAvailable() >= TcpServer::maxBuffered(); }));
    processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(conexao->bytesAvailable(), TcpServer::maxBuffered());
}

} // namespace

namespace {

// A client socket of the test's own, connected once the server has it.
std::unique_ptr<QTcpSocket> conecta(TcpServer &servidor)
{
    auto s = std::make_unique<QTcpSocket>();
    s->connectToHost(QHostAddress::LocalHost, servidor.serverPort());
    EXPECT_TRUE(processEventsUntil([&] { return s->state() == QAbstractSocket::ConnectedState; }));
    return s;
}

TEST_F(TcpServerTest, ConnectionsSendWithoutDelayAndAreKeptAlive)
{
    auto s = conecta(servidor);
    ASSERT_TRUE(processEventsUntil([&] { return servidor.connections().size() == 1; }));
    QTcpSocket *aceita = servidor.connections().first();
    EXPECT_EQ(aceita->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
    EXPECT_EQ(aceita->socketOption(QAbstractSocket::KeepAliveOption).toInt(), 1);
    EXPECT_LE(TcpServer::keepAliveSeconds(), 120);
}

TEST_F(TcpServerTest, OnlyTheAllowedPeersStayConnected)
{
    const struct {
        const char *nome;
        QStringList permitidos;
        bool aceito;
    } casos[] = {
        {"anyone when no list is set", {}, true},
        {"the loopback address itself", {QStringLiteral("127.0.0.1")}, true},
        {"a subnet holding it", {QStringLiteral("10.0.0.0/8"), QStringLiteral("127.0.0.0/8")}, true},
        {"another address only", {QStringLiteral("10.1.2.3")}, false},
        {"another subnet only", {QStringLiteral("192.168.0.0/16")}, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_TRUE(servidor.setAllowedPeers(c.permitidos).isEmpty());
        bool fechada = false;
        auto s = std::make_unique<QTcpSocket>();
        QObject::connect(s.get(), &QTcpSocket::disconnected, [&] { fechada = true; });
        s->connectToHost(QHostAddress::LocalHost, servidor.serverPort());
        if (c.aceito) {
            EXPECT_TRUE(processEventsUntil([&] { return servidor.connections().size() == 1; }));
            EXPECT_FALSE(fechada);
        } else {
            // Closed at once by the server, never announced.
            EXPECT_TRUE(processEventsUntil([&] { return fechada; }));
            EXPECT_TRUE(servidor.connections().isEmpty());
        }
        s->abort();
        EXPECT_TRUE(processEventsUntil([&] { return servidor.connections().isEmpty(); }));
    }
    EXPECT_EQ(servidor.setAllowedPeers({QStringLiteral("not-an-address"),
                                        QStringLiteral("10.0.0.0/99"),
                                        QStringLiteral("10.0.0.1")}),
              (QStringList{QStringLiteral("not-an-address"), QStringLiteral("10.0.0.0/99")}));
}

TEST_F(TcpServerTest, AtTheLimitTheOldestConnectionMakesRoom)
{
    servidor.setMaxConnections(2);
    QList<QTcpSocket *> fechadas;
    // Gone before the list: the server outlives this test's body.
    QObject contexto;
    QObject::connect(&servidor, &TcpServer::clientDisconnected, &contexto,
                     [&](QTcpSocket *s) { fechadas.append(s); });
    auto primeira = conecta(servidor);
    ASSERT_TRUE(processEventsUntil([&] { return servidor.connections().size() == 1; }));
    QTcpSocket *aceitaPrimeira = servidor.connections().first();
    auto segunda = conecta(servidor);
    ASSERT_TRUE(processEventsUntil([&] { return servidor.connections().size() == 2; }));
    // At the limit: both stay.
    processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(primeira->state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(fechadas.isEmpty());

    // One past it: the oldest goes, the newest is served.
    auto terceira = conecta(servidor);
    EXPECT_TRUE(processEventsUntil(
        [&] { return primeira->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(fechadas, QList<QTcpSocket *>{aceitaPrimeira});
    EXPECT_EQ(servidor.connections().size(), 2);
    EXPECT_EQ(segunda->state(), QAbstractSocket::ConnectedState);
    terceira->write("x");
    terceira->flush();
    QTcpSocket *aceitaTerceira = nullptr;
    EXPECT_TRUE(processEventsUntil([&] {
        for (QTcpSocket *s : servidor.connections())
            if (s->bytesAvailable() > 0)
                aceitaTerceira = s;
        return aceitaTerceira != nullptr;
    }));
}

} // namespace
