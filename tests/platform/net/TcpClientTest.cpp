#include "platform/net/TcpClient.h"

#include "platform/net/TcpServer.h"
#include "platform/serial/PtyPair.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

using net::TcpClient;
using net::TcpServer;

namespace {

class TcpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        servidor.setAddress(QHostAddress::LocalHost);
        ASSERT_TRUE(servidor.open()) << servidor.errorString().toStdString();
        cliente.setHost(QStringLiteral("127.0.0.1"));
        cliente.setPort(servidor.serverPort());
    }

    TcpServer servidor;
    TcpClient cliente;
};

TEST_F(TcpClientTest, ConectaTrocaTextoEFecha)
{
    ASSERT_TRUE(cliente.open());
    EXPECT_TRUE(cliente.isActive());
    ASSERT_TRUE(cliente.waitForConnected(5000)) << cliente.errorString().toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return servidor.connections().size() == 1; }));

    QByteArray noServidor;
    QObject::connect(&servidor, &TcpServer::clientRead, &servidor,
                     [&](QTcpSocket *s) { noServidor += s->readAll(); });
    EXPECT_EQ(cliente.send("001 12,5 kg"), 11);
    EXPECT_TRUE(processEventsUntil([&] { return noServidor == "001 12,5 kg"; }));

    bool chegou = false;
    QObject::connect(&cliente, &TcpClient::readyRead, &cliente, [&] { chegou = true; });
    EXPECT_EQ(servidor.sendToAll("200: Transa\xe7\xe3o OK"), 1);
    ASSERT_TRUE(processEventsUntil([&] { return chegou; }));
    EXPECT_EQ(cliente.receiveText(), QStringLiteral("200: Transação OK"));

    bool saiu = false;
    QObject::connect(&servidor, &TcpServer::clientDisconnected, &servidor, [&] { saiu = true; });
    cliente.close();
    EXPECT_FALSE(cliente.isActive());
    EXPECT_TRUE(processEventsUntil([&] { return saiu; }));
    EXPECT_TRUE(servidor.connections().isEmpty());
}

TEST_F(TcpClientTest, ConexaoRecusadaDeixaInativo)
{
    const quint16 porta = servidor.serverPort();
    servidor.close();
    EXPECT_FALSE(servidor.isActive());
    cliente.setPort(porta);
    QString erro;
    QObject::connect(&cliente, &TcpClient::errorOccurred, &cliente,
                     [&](QAbstractSocket::SocketError, const QString &t) { erro = t; });
    ASSERT_TRUE(cliente.open());
    EXPECT_FALSE(cliente.waitForConnected(5000));
    EXPECT_FALSE(cliente.isActive());
    EXPECT_FALSE(erro.isEmpty());
}

TEST_F(TcpClientTest, SemHostOuPortaNaoAbre)
{
    cliente.setHost(QString());
    EXPECT_FALSE(cliente.open());
    EXPECT_FALSE(cliente.errorString().isEmpty());
    EXPECT_FALSE(cliente.isActive());
    cliente.setHost(QStringLiteral("127.0.0.1"));
    cliente.setPort(0);
    EXPECT_FALSE(cliente.open());
    EXPECT_FALSE(cliente.isActive());
}

TEST_F(TcpClientTest, UmParQueNaoParaDeEnviarNaoFazCrescerOBuffer)
{
    ASSERT_TRUE(cliente.open());
    ASSERT_TRUE(cliente.waitForConnected(5000));
    ASSERT_TRUE(processEventsUntil([&] { return servidor.connections().size() == 1; }));
    QTcpSocket *par = servidor.connections().first();
    par->write(QByteArray(4 * 1024 * 1024, 'x'));
    ASSERT_TRUE(
        processEventsUntil([&] { return cliente.bytesAvailable() >= TcpClient::maxBuffered(); }));
    processEventsUntil([] { return false; }, 200);
    EXPECT_EQ(cliente.bytesAvailable(), TcpClient::maxBuffered());
    // Reading makes room: everything arrives in the end.
    qint64 recebidos = cliente.readAll().size();
    QObject::connect(&cliente, &TcpClient::readyRead, &cliente,
                     [&] { recebidos += cliente.readAll().size(); });
    EXPECT_TRUE(processEventsUntil([&] { return recebidos == 4 * 1024 * 1024; }, 10000));
}

} // namespace
