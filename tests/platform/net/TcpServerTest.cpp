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
