// Each device probe of the set-up check against a device that is there and
// one that is not, on loopback and in the test's own folder.

#include "setup/DeviceProbe.h"
#include "setup/DeviceMapping.h"

#include "PseudoTerminal.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

using setup::LocalSettings;
using setup::Probe;

constexpr int kTimeoutMs = 2000;

// A loopback port nothing listens on: taken by the system, then let go.
quint16 closedPort()
{
    QTcpServer s;
    EXPECT_TRUE(s.listen(QHostAddress::LocalHost, 0));
    return s.serverPort();
}

class DeviceProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        m_local.settingsPath = m_dir.filePath(QStringLiteral("producao.ini"));
        m_local.timeoutMs = kTimeoutMs;
    }

    QString writeFile(const QString &name, const QByteArray &data)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }

    QTemporaryDir m_dir;
    QTcpServer m_server; // a device that answers
    LocalSettings m_local;
};

TEST_F(DeviceProbeTest, ConnectReachesAListenerAndNamesAClosedPort)
{
    const Probe there =
        setup::probeConnect(QStringLiteral("127.0.0.1"), m_server.serverPort(), kTimeoutMs);
    EXPECT_TRUE(there.ok) << there.text.toStdString();
    EXPECT_TRUE(there.text.contains(QStringLiteral("accepts connections")));

    const quint16 port = closedPort();
    const Probe closed = setup::probeConnect(QStringLiteral("127.0.0.1"), port, kTimeoutMs);
    EXPECT_FALSE(closed.ok);
    EXPECT_EQ(closed.text, QStringLiteral("nothing listens on 127.0.0.1:%1 (refused)").arg(port));

    EXPECT_FALSE(setup::probeConnect(QString(), m_server.serverPort(), kTimeoutMs).ok);
    EXPECT_FALSE(setup::probeConnect(QStringLiteral("127.0.0.1"), 0, kTimeoutMs).ok);
}

TEST_F(DeviceProbeTest, ListenFindsAFreePortAndATakenOne)
{
    const quint16 free = closedPort();
    const Probe ok = setup::probeListen(QStringLiteral("127.0.0.1"), free);
    EXPECT_TRUE(ok.ok) << ok.text.toStdString();
    // The probe lets the port go again: the line can take it.
    QTcpServer line;
    EXPECT_TRUE(line.listen(QHostAddress::LocalHost, free));

    const Probe taken = setup::probeListen(QStringLiteral("127.0.0.1"), m_server.serverPort());
    EXPECT_FALSE(taken.ok);
    EXPECT_EQ(taken.text,
              QStringLiteral("port %1 is taken on this station").arg(m_server.serverPort()));

    const Probe badAddress = setup::probeListen(QStringLiteral("not-an-address"), free);
    EXPECT_FALSE(badAddress.ok);
    EXPECT_TRUE(badAddress.text.contains(QStringLiteral("not-an-address")));
}

TEST_F(DeviceProbeTest, SerialOpensAPluggedInPortAndSaysHowToFixAMissingOne)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.isValid());
    const QString missing = m_dir.filePath(QStringLiteral("ttyUSB9"));
    m_local.serial.setOverrides(
        {{QStringLiteral("COM5"), pty.path()}, {QStringLiteral("COM6"), missing}});

    struct Case {
        QString name;
        bool ok;
        QString text;
        QString fix;
    };
    const Case cases[] = {
        {pty.path(), true, pty.path() + QStringLiteral(" opens"), {}},
        {QStringLiteral("com5"),
         true,
         QStringLiteral("COM5: ") + pty.path() + QStringLiteral(" opens"),
         {}},
        {QStringLiteral("COM6"), false, missing + QStringLiteral(" missing"),
         QStringLiteral("plug it in or map COM6 in [serial] of ") + m_local.settingsPath},
        {missing, false, missing + QStringLiteral(" missing"),
         QStringLiteral("plug it in, or store its port in PORTA_LEITOR")},
        {QString(), false, QStringLiteral("no port stored in PORTA_LEITOR"),
         QStringLiteral("store its port there (COMn or a device path)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const Probe p = setup::probeSerial(c.name, QStringLiteral("PORTA_LEITOR"), m_local);
        EXPECT_EQ(p.ok, c.ok);
        EXPECT_EQ(p.text, c.text);
        EXPECT_EQ(p.fix, c.fix);
    }
}

TEST_F(DeviceProbeTest, SerialNamesTheMappingItWentThrough)
{
    m_local.serial.setOverrides({{QStringLiteral("COM5"), QStringLiteral("/dev/ttyACM0")}});
    EXPECT_EQ(setup::serialMapping(QStringLiteral("COM5"), m_local).summary(),
              QStringLiteral("/dev/ttyACM0 ([serial] COM5)"));
    EXPECT_EQ(setup::serialMapping(QStringLiteral("\\\\.\\COM12"), m_local).summary(),
              QStringLiteral("/dev/ttyUSB9 (built-in table; [serial] COM12= changes it)"));
    EXPECT_TRUE(setup::serialMapping(QString(), m_local).summary().isEmpty());
}

TEST_F(DeviceProbeTest, PrinterOnTheNetworkOrAMappedFileIsReachedWithoutPrinting)
{
    const QString labels = writeFile(QStringLiteral("labels.prn"), "before");
    m_local.setPrinterEntries(
        {{QStringLiteral("ETIQUETAS"), labels},
         {QStringLiteral("LPT2"),
          QStringLiteral("socket://127.0.0.1:%1").arg(m_server.serverPort())}});
    const quint16 closed = closedPort();

    struct Case {
        QString stored;
        bool ok;
        QString text; // what the text holds
    };
    const Case cases[] = {
        {QStringLiteral("socket://127.0.0.1:%1").arg(m_server.serverPort()), true,
         QStringLiteral("accepts connections")},
        {QStringLiteral("lpt2"), true, QStringLiteral("accepts connections")},
        {QStringLiteral("ETIQUETAS"), true, labels + QStringLiteral(" can be written")},
        {labels, true, labels + QStringLiteral(" can be written")},
        {QStringLiteral("socket://127.0.0.1:%1").arg(closed), false,
         QStringLiteral("nothing listens on 127.0.0.1:%1").arg(closed)},
        {QStringLiteral("LPT1"), false, QStringLiteral("LPT1 is not mapped")},
        {QString(), false, QStringLiteral("no printer stored in PORTA_IMPRESSORA_1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        const Probe p =
            setup::probePrinter(c.stored, QStringLiteral("PORTA_IMPRESSORA_1"), m_local);
        EXPECT_EQ(p.ok, c.ok) << p.text.toStdString();
        EXPECT_TRUE(p.text.contains(c.text)) << p.text.toStdString();
        EXPECT_EQ(p.fix.isEmpty(), c.ok) << p.fix.toStdString();
    }
    const Probe lpt1 =
        setup::probePrinter(QStringLiteral("LPT1"), QStringLiteral("PORTA_IMPRESSORA_1"), m_local);
    EXPECT_TRUE(lpt1.fix.contains(QStringLiteral("[printers] LPT1=")));
    EXPECT_TRUE(lpt1.fix.contains(m_local.settingsPath));

    QFile f(labels);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("before"));
}

TEST_F(DeviceProbeTest, PrinterRefusesAFileTheSettingsDoNotName)
{
    const QString other = writeFile(QStringLiteral("notes.txt"), "keep");
    const Probe p = setup::probePrinter(other, QStringLiteral("PORTA_IMPRESSORA_1"), m_local);
    EXPECT_FALSE(p.ok);
    EXPECT_TRUE(p.text.contains(QStringLiteral("ordinary file"))) << p.text.toStdString();
    EXPECT_EQ(p.fix, QStringLiteral("name it in [printers] of ") + m_local.settingsPath);
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep"));
}

TEST_F(DeviceProbeTest, PrinterOnlyTheSpoolerKnowsNeedsTheSpoolerToAnswer)
{
    // The spooler's own client would wait 30 s for a server that is gone.
    const QByteArray before = qgetenv("CUPS_SERVER");
    const bool had = qEnvironmentVariableIsSet("CUPS_SERVER");
    const auto restore = qScopeGuard([&] {
        if (had)
            qputenv("CUPS_SERVER", before);
        else
            qunsetenv("CUPS_SERVER");
    });
    const quint16 closed = closedPort();
    qputenv("CUPS_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(closed));
    m_local.setPrinterEntries({{QStringLiteral("LPT1"), QStringLiteral("Zebra_Expedicao")}});
    for (const QString &name :
         {QStringLiteral("Zebra_Expedicao"), QStringLiteral("LPT1"), QStringLiteral("TSPRN")}) {
        SCOPED_TRACE(name.toStdString());
        const Probe p = setup::probePrinter(name, QStringLiteral("PORTA_IMPRESSORA_1"), m_local);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.text, QStringLiteral("the print spooler (CUPS): nothing listens on "
                                         "127.0.0.1:%1 (refused)")
                              .arg(closed));
        EXPECT_TRUE(p.fix.contains(QStringLiteral("CUPS_SERVER")));
    }
}

TEST_F(DeviceProbeTest, TagMapMustOfferEveryItemTheStationNames)
{
    m_local.tagMapPath =
        writeFile(QStringLiteral("asuan-tags.ini"), "[items]\nESTEIRA.LEITURA_OK = 98, int16\n"
                                                    "ESTEIRA.DADOS[0] = 0, int16\n");
    const Probe ok = setup::probeTagMap(
        {QStringLiteral("ESTEIRA.LEITURA_OK"), QStringLiteral("ESTEIRA.DADOS[0]")}, m_local);
    EXPECT_TRUE(ok.ok) << ok.text.toStdString();

    const Probe lacking = setup::probeTagMap(
        {QStringLiteral("ESTEIRA.LEITURA_OK"), QStringLiteral("ESTEIRA.IDENTIFICADOR")}, m_local);
    EXPECT_FALSE(lacking.ok);
    EXPECT_EQ(lacking.text, m_local.tagMapPath + QStringLiteral(" lacks ESTEIRA.IDENTIFICADOR"));

    m_local.tagMapPath = m_dir.filePath(QStringLiteral("none.ini"));
    const Probe missing = setup::probeTagMap({QStringLiteral("ESTEIRA.LEITURA_OK")}, m_local);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.text, m_local.tagMapPath + QStringLiteral(" missing"));
    EXPECT_TRUE(missing.fix.contains(QStringLiteral("PRODUCAO_TAG_MAP")));
}

TEST_F(DeviceProbeTest, TagServerNamesAreReadAsTheTagLibraryReadsThem)
{
    const QString port = QString::number(m_server.serverPort());
    struct Case {
        QString server;
        bool ok;
    };
    const Case cases[] = {
        {QStringLiteral("127.0.0.1:") + port, true},
        {QStringLiteral(" 127.0.0.1:") + port + QLatin1Char(' '), true},
        {QStringLiteral("127.0.0.1:%1").arg(closedPort()), false},
        {QStringLiteral("127.0.0.1:0"), false},
        {QStringLiteral("127.0.0.1:porta"), false},
        {QStringLiteral("[::1"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.server.toStdString());
        EXPECT_EQ(setup::probeTagServer(c.server, kTimeoutMs).ok, c.ok);
    }
}

} // namespace
