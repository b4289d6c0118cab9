#include "platform/serial/Port.h"

#include "platform/serial/PacketSplitter.h"
#include "platform/serial/PtyPair.h"

#include <gtest/gtest.h>

#include <memory>

using serial::Port;
using serial::PortSettings;

namespace {

PortSettings configuracao(const QString &nome)
{
    PortSettings s;
    s.portName = nome;
    return s;
}

TEST(Port, ConfiguracaoChegaAoDispositivo)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    Port porta;
    PortSettings s = configuracao(pty.slavePath());
    s.baudRate = 19200;
    s.dataBits = serial::DataBits::Seven;
    s.stopBits = serial::StopBits::Two;
    s.parity = serial::Parity::Even;
    s.flowControl = serial::FlowControl::Hardware;
    porta.setSettings(s);
    ASSERT_TRUE(porta.open()) << porta.errorString().toStdString();

    // A pseudo-terminal always reads back as eight bits without parity
    // enabled; the rate, stop bits, kind of parity and flow control stay.
    termios t = pty.settings();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & PARODD);
    EXPECT_FALSE(t.c_cflag & CMSPAR);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_EQ(porta.settings().dataBits, serial::DataBits::Seven);

    // Changed while open: applied at once.
    s.parity = serial::Parity::Odd;
    s.flowControl = serial::FlowControl::Software;
    s.dataBits = serial::DataBits::Eight;
    s.stopBits = serial::StopBits::One;
    porta.setSettings(s);
    t = pty.settings();
    EXPECT_FALSE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & PARODD);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_TRUE(t.c_iflag & IXON);

    s.parity = serial::Parity::Mark;
    porta.setSettings(s);
    t = pty.settings();
    EXPECT_TRUE(t.c_cflag & CMSPAR);
    EXPECT_TRUE(t.c_cflag & PARODD);

    s.parity = serial::Parity::Space;
    s.flowControl = serial::FlowControl::None;
    s.baudRate = 2400;
    porta.setSettings(s);
    t = pty.settings();
    EXPECT_TRUE(t.c_cflag & CMSPAR);
    EXPECT_FALSE(t.c_cflag & PARODD);
    EXPECT_FALSE(t.c_iflag & IXON);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));
}

TEST(Port, UmEMeioBitDeParadaViraDoisNoLinux)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    Port porta;
    PortSettings s = configuracao(pty.slavePath());
    s.stopBits = serial::StopBits::OneAndHalf;
    porta.setSettings(s);
    ASSERT_TRUE(porta.open()) << porta.errorString().toStdString();
    const termios t = pty.settings();
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_EQ(porta.settings().stopBits, serial::StopBits::OneAndHalf);
}

TEST(Port, RecebeEEscreve)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    Port porta;
    porta.setPortName(pty.slavePath().toUpper());
    ASSERT_TRUE(porta.open()) << porta.errorString().toStdString();
    EXPECT_EQ(porta.devicePath(), pty.slavePath());

    QByteArray recebido;
    QObject::connect(&porta, &serial::Device::dataReceived, &porta,
                     [&](const QByteArray &d) { recebido += d; });
    ASSERT_TRUE(pty.send("peso 12"));
    EXPECT_TRUE(processEventsUntil([&] { return recebido == "peso 12"; }));

    EXPECT_EQ(porta.write("ok\r\n"), 4);
    EXPECT_EQ(pty.receive(2000), QByteArray("ok\r\n"));
}

TEST(Port, PacotesPartidosPorInicioEFim)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    Port porta;
    porta.setPortName(pty.slavePath());
    serial::PacketSplitter divisor;
    divisor.attach(&porta);
    divisor.setStartString(QStringLiteral("\x02"));
    divisor.setStopString(QStringLiteral("\r"));
    QStringList pacotes;
    QObject::connect(&divisor, &serial::PacketSplitter::packet, &divisor,
                     [&](const QString &p) { pacotes.append(p); });
    ASSERT_TRUE(porta.open());

    ASSERT_TRUE(pty.send("ruido\x02"
                         "0012"));
    ASSERT_TRUE(processEventsUntil([&] { return !divisor.pending().isEmpty(); }));
    ASSERT_TRUE(pty.send("345\r\x02"
                         "0000"));
    ASSERT_TRUE(pty.send("99\r"));
    EXPECT_TRUE(processEventsUntil([&] { return pacotes.size() == 2; }));
    EXPECT_EQ(pacotes, (QStringList{QStringLiteral("0012345"), QStringLiteral("000099")}));
}

TEST(Port, LeituraDiretaNaoPassaPeloSinal)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    Port porta;
    porta.setPortName(pty.slavePath());
    ASSERT_TRUE(porta.open());
    int sinais = 0;
    QObject::connect(&porta, &serial::Device::dataReceived, &porta, [&] { ++sinais; });
    ASSERT_TRUE(pty.send("ABCDEF"));
    QByteArray lido;
    for (int i = 0; i < 500 && lido.size() < 6; ++i)
        lido += porta.read(4, 2);
    EXPECT_EQ(lido, QByteArray("ABCDEF"));
    EXPECT_EQ(sinais, 0);
}

TEST(Port, DispositivoInexistenteNaoAbre)
{
    Port porta;
    porta.setPortName(QStringLiteral("/dev/nao-existe-ttyX"));
    EXPECT_FALSE(porta.open());
    EXPECT_FALSE(porta.errorString().isEmpty());
    EXPECT_FALSE(Port::exists(QStringLiteral("/dev/nao-existe-ttyX")));
    EXPECT_FALSE(Port::exists(QString()));
    Port semNome;
    EXPECT_FALSE(semNome.open());
}

TEST(Port, ExisteSoQuandoLivre)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    EXPECT_TRUE(Port::exists(pty.slavePath()));
    Port porta;
    porta.setPortName(pty.slavePath());
    ASSERT_TRUE(porta.open());
    EXPECT_FALSE(Port::exists(pty.slavePath()));
    porta.close();
    EXPECT_TRUE(Port::exists(pty.slavePath()));
}

// A device that goes away, idle or while sending: the port closes and says
// so once (an idle one would otherwise read an end of file without pause).
TEST(Port, DispositivoQueSomeFechaAPortaEAvisaUmaVez)
{
    for (const bool enviando : {false, true}) {
        SCOPED_TRACE(enviando);
        auto pty = std::make_unique<PtyPair>();
        ASSERT_TRUE(pty->ok());
        Port porta;
        porta.setPortName(pty->slavePath());
        ASSERT_TRUE(porta.open());
        int falhas = 0;
        QObject::connect(&porta, &serial::Device::failed, &porta,
                         [&](const QString &) { ++falhas; });
        if (enviando) {
            ASSERT_TRUE(pty->send("peso 12"));
            processEventsUntil([] { return false; }, 50);
        }
        pty.reset();
        EXPECT_TRUE(processEventsUntil([&] { return falhas > 0; }));
        processEventsUntil([] { return false; }, 200);
        EXPECT_EQ(falhas, 1);
        EXPECT_FALSE(porta.isOpen());
        EXPECT_FALSE(porta.errorString().isEmpty());
    }
}

} // namespace
