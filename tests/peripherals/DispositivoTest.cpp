#include "peripherals/Dispositivo.h"

#include "peripherals/DispositivoSerial.h"
#include "peripherals/DispositivoTcp.h"
#include "platform/net/TcpClient.h"
#include "platform/net/TcpServer.h"
#include "platform/serial/Device.h"
#include "platform/serial/PtyPair.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace {

// A serial device driven by hand: what it "receives" and how it goes away.
class PortaFalsa : public serial::Device {
public:
    serial::PortSettings settings() const override { return m_settings; }
    void setSettings(const serial::PortSettings &s) override { m_settings = s; }
    bool open() override { return m_aberta = podeAbrir; }
    void close() override { m_aberta = false; }
    bool isOpen() const override { return m_aberta; }
    void clear() override { ++limpezas; }
    qint64 write(const QByteArray &data) override
    {
        escrito += data;
        return data.size();
    }
    QByteArray read(qint64, int) override { return {}; }
    QString errorString() const override { return QStringLiteral("sem acesso"); }

    void recebe(const QByteArray &dados) { emit dataReceived(dados); }
    void cai(const QString &erro)
    {
        m_aberta = false;
        emit failed(erro);
    }

    bool podeAbrir = true;
    int limpezas = 0;
    QByteArray escrito;

private:
    serial::PortSettings m_settings;
    bool m_aberta = false;
};

// What a device announced.
struct Escuta {
    explicit Escuta(Dispositivo &d)
    {
        QObject::connect(&d, &Dispositivo::dataReceived, &d,
                         [this](const QByteArray &dados) { recebido += dados; });
        QObject::connect(&d, &Dispositivo::failed, &d,
                         [this](const QString &erro) { falhas << erro; });
    }
    QByteArray recebido;
    QStringList falhas;
};

TEST(DispositivoSerialTest, TheLineSeesThePortThroughTheDevice)
{
    auto *porta = new PortaFalsa;
    DispositivoSerial dispositivo(porta);
    Dispositivo &d = dispositivo;
    Escuta escuta(d);
    EXPECT_EQ(&dispositivo.porta(), porta);
    EXPECT_EQ(porta->parent(), &dispositivo);

    porta->setPortName(QStringLiteral("COM4"));
    EXPECT_EQ(d.nome(), QStringLiteral("COM4"));
    EXPECT_FALSE(d.isOpen());
    ASSERT_TRUE(d.open());
    EXPECT_TRUE(porta->isOpen());
    EXPECT_EQ(d.write("P\r"), 2);
    EXPECT_EQ(porta->escrito, QByteArray("P\r"));
    d.clear();
    EXPECT_EQ(porta->limpezas, 1);

    porta->recebe("\x02S012");
    porta->recebe("345\r");
    EXPECT_EQ(escuta.recebido, QByteArray("\x02S012345\r"));
    porta->cai(QStringLiteral("desconectada"));
    EXPECT_EQ(escuta.falhas, QStringList{QStringLiteral("desconectada")});
    EXPECT_FALSE(d.isOpen());

    porta->podeAbrir = false;
    EXPECT_FALSE(d.open());
    EXPECT_EQ(d.errorString(), QStringLiteral("sem acesso"));
}

TEST(DispositivoSerialTest, ItsPortGoesWithIt)
{
    QPointer<PortaFalsa> porta = new PortaFalsa;
    {
        DispositivoSerial dispositivo(porta);
    }
    EXPECT_TRUE(porta.isNull());
}

// A TCP scale hands on what arrives, as it arrives, and closes as the line
// lets go of it.
TEST(DispositivoTcpTest, WhatArrivesComesOutOfTheDevice)
{
    net::TcpServer servidor;
    servidor.setAddress(QHostAddress::LocalHost);
    ASSERT_TRUE(servidor.open());
    DispositivoTcp dispositivo;
    Dispositivo &d = dispositivo;
    Escuta escuta(d);
    dispositivo.cliente().setHost(QStringLiteral("127.0.0.1"));
    dispositivo.cliente().setPort(servidor.serverPort());
    EXPECT_EQ(d.nome(), QStringLiteral("127.0.0.1:%1").arg(servidor.serverPort()));
    ASSERT_TRUE(d.open());
    EXPECT_TRUE(d.isOpen());
    ASSERT_TRUE(processEventsUntil(
        [&] { return dispositivo.cliente().isConnected() && servidor.connections().size() == 1; }));

    EXPECT_EQ(servidor.sendToAll("12.345\n"), 1);
    ASSERT_TRUE(processEventsUntil([&] { return escuta.recebido == "12.345\n"; }));
    EXPECT_EQ(servidor.sendToAll("12.350\n"), 1);
    ASSERT_TRUE(processEventsUntil([&] { return escuta.recebido == "12.345\n12.350\n"; }));
    EXPECT_EQ(d.write("P"), 1);

    d.Desconecta();
    EXPECT_FALSE(d.isOpen());
    EXPECT_TRUE(escuta.falhas.isEmpty());
}

TEST(DispositivoTcpTest, WithoutAnAddressItDoesNotOpen)
{
    DispositivoTcp dispositivo;
    EXPECT_FALSE(dispositivo.open());
    EXPECT_FALSE(dispositivo.isOpen());
    EXPECT_FALSE(dispositivo.errorString().isEmpty());
}

} // namespace
