// Which devices the set-up check tries for each kind of line, how it finds
// the workstation, and how each verdict reads.

#include "setup/LineCheck.h"
#include "setup/ControllerLink.h"

#include "PseudoTerminal.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

using setup::DeviceReport;
using setup::LineSetup;
using setup::StationSetup;

// Asks the system for any free port by binding to port 0, then gives it back: `s` closes when the
// function returns. Nothing holds the number afterwards, so the callers use it at once, either as
// a port where a connection is refused or as one that is free to listen on.
quint16 closedPort()
{
    QTcpServer s;
    EXPECT_TRUE(s.listen(QHostAddress::LocalHost, 0));
    return s.serverPort();
}

// A station where every device is present: a listening socket each for controller and scale, a
// pseudo-terminal for the reader, and a plain file for the printer. A test spoils one part of
// `m_station` or `m_local` and then calls `check`, so a failing verdict comes from that change
// alone.
class LineCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // No test takes a connection from this server. A listening socket is enough for a connect
        // to succeed, and also enough to make its port taken for a line that wants to listen.
        ASSERT_TRUE(m_controller.listen(QHostAddress::LocalHost, 0));
        ASSERT_TRUE(m_scale.listen(QHostAddress::LocalHost, 0));
        ASSERT_TRUE(m_reader.isValid());
        m_local.settingsPath = m_dir.filePath(QStringLiteral("producao.ini"));
        m_local.timeoutMs = 2000;
        m_local.listenAddress = QStringLiteral("127.0.0.1");
        m_printer = m_dir.filePath(QStringLiteral("zebra"));
        // The printer entry points at this file, so it has to exist; it stays empty.
        QFile f(m_printer);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        m_local.setPrinterEntries({{QStringLiteral("ZEBRA"), m_printer}});
        // The station below names its devices `COM1` and `ZEBRA`. These two maps turn the names
        // into paths of this run, so the names must agree in both places.
        m_local.serial.setOverrides({{QStringLiteral("COM1"), m_reader.path()}});

        m_station.company = 1;
        m_station.name = QStringLiteral("BALANCA-4");
        m_station.readerPort = QStringLiteral("COM1");
        m_station.printer1 = QStringLiteral("ZEBRA");
        setup::ScaleSetup scale;
        scale.id = 7;
        // The scale is looked for among the default items, so this flag decides whether there is
        // one to try at all.
        scale.isDefault = true;
        scale.communication = QStringLiteral("I");
        scale.ip = QStringLiteral("127.0.0.1");
        scale.ipPort = m_scale.serverPort();
        m_station.scales = {scale};
    }

    LineSetup line(const QString &supplier, int port) const
    {
        LineSetup l;
        l.id = 4;
        l.company = 1;
        l.supplier = supplier;
        l.host = QStringLiteral("127.0.0.1");
        l.port = port;
        return l;
    }

    // Reads `m_station` and `m_local` at the time of the call, so a test changes them first and
    // checks afterwards.
    QList<DeviceReport> check(const LineSetup &l) const
    {
        return setup::checkLine(l, m_station.name, {m_station}, m_local);
    }

    // Keeps the order of the reports, so comparing with a list also pins the order in which
    // devices are reported.
    static QStringList devices(const QList<DeviceReport> &reports)
    {
        QStringList names;
        for (const DeviceReport &r : reports)
            names.append(r.device);
        return names;
    }

    // The result refers into `reports`. With a temporary list it may be used within the same
    // expression; to keep it longer, copy it, as the controller test does.
    static const DeviceReport &find(const QList<DeviceReport> &reports, const QString &device)
    {
        for (const DeviceReport &r : reports)
            if (r.device == device)
                return r;
        ADD_FAILURE() << "no report for " << device.toStdString();
        // Static, so that the reference outlives the call and the test can go on after the
        // recorded failure.
        static const DeviceReport none;
        return none;
    }

    QTemporaryDir m_dir;
    QTcpServer m_controller;
    QTcpServer m_scale;
    PseudoTerminal m_reader;
    QString m_printer;
    setup::LocalSettings m_local;
    StationSetup m_station;
};

TEST_F(LineCheckTest, EachKindOfLineHasItsOwnDevices)
{
    struct Case {
        QString supplier;
        setup::ControllerLink::Kind kind;
        QStringList devices;
    };
    const Case cases[] = {
        {QStringLiteral("Aplipack"),
         setup::ControllerLink::Kind::Connects,
         {QStringLiteral("controller"), QStringLiteral("printer")}},
        {QStringLiteral("Torfresma"),
         setup::ControllerLink::Kind::Listens,
         {QStringLiteral("controller"), QStringLiteral("printer")}},
        {QStringLiteral("Asuan"),
         setup::ControllerLink::Kind::Tags,
         {QStringLiteral("tag server"), QStringLiteral("tag map"), QStringLiteral("printer")}},
        {QString(),
         setup::ControllerLink::Kind::ReaderAndScale,
         {QStringLiteral("reader"), QStringLiteral("scale"), QStringLiteral("printer")}},
        // The worker matches the supplier exactly: this is a reader-and-scale line.
        {QStringLiteral("torfresma"),
         setup::ControllerLink::Kind::ReaderAndScale,
         {QStringLiteral("reader"), QStringLiteral("scale"), QStringLiteral("printer")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.supplier.toStdString());
        // Nothing answers on this port, so some controllers are reported as down. Here only the
        // names of the devices count, not their verdicts.
        const LineSetup l = line(c.supplier, closedPort());
        EXPECT_EQ(setup::controllerLink(l, QString()).kind, c.kind);
        EXPECT_EQ(devices(check(l)), c.devices);
    }
}

TEST_F(LineCheckTest, ReaderAndScaleLineWithEveryDeviceThereIsOk)
{
    // Port 0 does no harm: this kind of line has no controller to reach.
    const QList<DeviceReport> reports = check(line(QString(), 0));
    for (const DeviceReport &r : reports)
        EXPECT_TRUE(r.ok) << r.line().toStdString();
    EXPECT_TRUE(setup::allOk(reports));
    EXPECT_EQ(find(reports, QStringLiteral("reader")).line(),
              QStringLiteral("reader: ok (COM1: %1 opens)").arg(m_reader.path()));
}

TEST_F(LineCheckTest, MissingReaderAndSilentScaleAreWrongWithTheirFix)
{
    // A name in the temporary directory that is never created, so the device is missing on any
    // machine.
    const QString missing = m_dir.filePath(QStringLiteral("ttyUSB0"));
    m_local.serial.setOverrides({{QStringLiteral("COM1"), missing}});
    const quint16 closed = closedPort();
    m_station.scales[0].ipPort = closed;

    const QList<DeviceReport> reports = check(line(QString(), 0));
    EXPECT_FALSE(setup::allOk(reports));
    EXPECT_EQ(find(reports, QStringLiteral("reader")).line(),
              QStringLiteral("reader: %1 missing \u2014 plug it in or map COM1 in [serial] of %2")
                  .arg(missing, m_local.settingsPath));
    EXPECT_EQ(find(reports, QStringLiteral("scale")).line(),
              QStringLiteral("scale: nothing listens on 127.0.0.1:%1 (refused) \u2014 switch the "
                             "scale on and check IP and IP_PORTA of scale item 7")
                  .arg(closed));
    // One device's failure leaves the verdicts of the others as they are.
    EXPECT_TRUE(find(reports, QStringLiteral("printer")).ok);
}

TEST_F(LineCheckTest, ScaleNeedsADefaultItemAndAKnownConnection)
{
    m_station.scales[0].communication = QStringLiteral("X");
    EXPECT_EQ(find(check(line(QString(), 0)), QStringLiteral("scale")).text,
              QStringLiteral("COMUNICACAO is \"X\": the line opens no scale"));
    // The changes add up: the communication is still "X", yet the missing default item is what
    // gets reported.
    m_station.scales[0].isDefault = false;
    EXPECT_TRUE(find(check(line(QString(), 0)), QStringLiteral("scale"))
                    .text.startsWith(QStringLiteral("no default scale (PADRAO = 1)")));
    m_station.withoutSerialPort = true;
    EXPECT_FALSE(find(check(line(QString(), 0)), QStringLiteral("workstation")).ok);
}

TEST_F(LineCheckTest, ControllerIsReachedOrItsPortMustBeFree)
{
    const QList<DeviceReport> connects =
        check(line(QStringLiteral("Aplipack"), m_controller.serverPort()));
    EXPECT_TRUE(setup::allOk(connects)) << connects.first().line().toStdString();

    // The station listens on the port a controller already serves: taken.
    const DeviceReport taken =
        find(check(line(QStringLiteral("Torfresma"), m_controller.serverPort())),
             QStringLiteral("controller"));
    EXPECT_FALSE(taken.ok);
    EXPECT_EQ(taken.text,
              QStringLiteral("port %1 is taken on this station").arg(m_controller.serverPort()));
    EXPECT_TRUE(taken.fix.contains(QStringLiteral("PORT_AUTOMATIZACAO of line 4")));

    // The same port gives opposite verdicts: free is right for a line that listens and wrong for
    // one that connects. The second check also needs the first to have let go of the port.
    const quint16 free = closedPort();
    const DeviceReport listens =
        find(check(line(QStringLiteral("Torfresma"), free)), QStringLiteral("controller"));
    EXPECT_TRUE(listens.ok) << listens.line().toStdString();

    const DeviceReport down =
        find(check(line(QStringLiteral("Aplipack"), free)), QStringLiteral("controller"));
    EXPECT_FALSE(down.ok);
    EXPECT_TRUE(down.fix.contains(QStringLiteral("HOST_AUTOMATIZACAO and PORT_AUTOMATIZACAO")));

    // An unset port is a case of its own with its own text, unlike the 0 that `line` stores first.
    LineSetup noPort = line(QStringLiteral("Aplipack"), 0);
    noPort.port.reset();
    EXPECT_EQ(find(check(noPort), QStringLiteral("controller")).text,
              QStringLiteral("no port stored in PORT_AUTOMATIZACAO"));
}

TEST_F(LineCheckTest, UnknownWorkstationNamesTheKnownOnes)
{
    const QList<DeviceReport> reports =
        setup::checkLine(line(QString(), 0), QStringLiteral("OUTRA"), {m_station}, m_local);
    // Without a workstation row there is no telling which devices to try, so this one report
    // stands alone.
    EXPECT_EQ(devices(reports), QStringList{QStringLiteral("workstation")});
    EXPECT_FALSE(setup::allOk(reports));
    EXPECT_TRUE(reports.first().text.contains(QStringLiteral("OUTRA has no row")));
    EXPECT_TRUE(reports.first().fix.contains(QStringLiteral("BALANCA-4")));

    // Another company's row is not this line's.
    LineSetup otherCompany = line(QString(), 0);
    // The name still matches; the company alone makes the row unfit.
    otherCompany.company = 2;
    EXPECT_EQ(devices(setup::checkLine(otherCompany, m_station.name, {m_station}, m_local)),
              QStringList{QStringLiteral("workstation")});
}

} // namespace
