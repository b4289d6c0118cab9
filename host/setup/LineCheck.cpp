/*
 * Checks the devices one line needs at one workstation and returns a report for each, with advice
 * that names the database column or setting to correct. checkLine() derives the link from the
 * supplier, tests a controller reached over the line's own port, then finds the station's row and
 * tests what that kind of line uses there, ending with the label printer. A failed device does not
 * stop the rest; only a missing station row does, because the remaining names are stored in it.
 */
#include "LineCheck.h"

#include "ControllerLink.h"
#include "DeviceProbe.h"

namespace setup {

namespace {

DeviceReport report(const QString &device, const Probe &probe)
{
    return {device, probe.ok, probe.text, probe.fix};
}

DeviceReport controller(const LineSetup &line, const ControllerLink &link,
                        const LocalSettings &local)
{
    const QString row = QStringLiteral("line %1").arg(line.idText());
    // Comes first because both branches below dereference the port.
    if (!link.port)
        return {QStringLiteral("controller"), false,
                QStringLiteral("no port stored in PORT_AUTOMATIZACAO"),
                QStringLiteral("store the controller's port in PORT_AUTOMATIZACAO of ") + row};
    // checkLine() calls this for connecting and listening links only, so whatever passes this
    // block is a listening one.
    if (link.kind == ControllerLink::Kind::Connects) {
        if (line.host.isEmpty())
            return {QStringLiteral("controller"), false,
                    QStringLiteral("no address stored in HOST_AUTOMATIZACAO"),
                    QStringLiteral("store the controller's address in HOST_AUTOMATIZACAO of ") +
                        row};
        DeviceReport r = report(QStringLiteral("controller"),
                                probeConnect(line.host, *link.port, local.timeoutMs));
        // probeConnect() leaves the advice empty; here the columns that hold the address are
        // known.
        if (!r.ok)
            r.fix = QStringLiteral("switch the controller on and check HOST_AUTOMATIZACAO and "
                                   "PORT_AUTOMATIZACAO of ") +
                    row;
        return r;
    }
    DeviceReport r = report(QStringLiteral("controller"), probeListen(link.host, *link.port));
    if (r.ok)
        r.text += QStringLiteral("; the controller connects here");
    else if (r.text.startsWith(QLatin1String("port")))
        r.fix = QStringLiteral("stop the program that holds it (a line or demo running on this "
                               "station?) or change PORT_AUTOMATIZACAO of %1 and the controller")
                    .arg(row);
    else
        r.fix = QStringLiteral("correct [controllers] listen_address in ") + local.settingsPath;
    return r;
}

void tagDevices(const StationSetup &station, const LocalSettings &local,
                QList<DeviceReport> &reports)
{
    const QString row = QStringLiteral("station ") + station.name;
    // A missing server does not end the check: the tag map is a local file and is still tested
    // below.
    if (station.tagServer.isEmpty()) {
        reports.append(
            {QStringLiteral("tag server"), false,
             QStringLiteral("no tag server stored in PLC_TAG_SERVER"),
             QStringLiteral("store the controller's host:port there (") + row + QLatin1Char(')')});
    } else {
        DeviceReport r = report(QStringLiteral("tag server"),
                                probeTagServer(station.tagServer, local.timeoutMs));
        // Advice already given by the probe is kept.
        if (!r.ok && r.fix.isEmpty())
            r.fix = QStringLiteral("switch the controller on and check PLC_TAG_SERVER of ") + row;
        reports.append(r);
    }
    // The line needs 34 items: the write tag, the identifier and 32 elements of the read tag. With
    // a read tag "X" these run from X[0] to X[31], both included.
    QStringList items{station.tagWrite, station.tagIdentifier};
    for (int i = 0; i <= 31; ++i)
        items.append(station.tagRead + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'));
    reports.append(report(QStringLiteral("tag map"), probeTagMap(items, local)));
}

void readerAndScale(const StationSetup &station, const LocalSettings &local,
                    QList<DeviceReport> &reports)
{
    const QString row = QStringLiteral("station ") + station.name;
    // The report is added without returning, so reader and scale problems appear in the same run.
    if (station.withoutSerialPort)
        reports.append(
            {QStringLiteral("workstation"), false,
             QStringLiteral("TERMINAL_SEM_PORTA_SERIAL is set: the line refuses to start"),
             QStringLiteral("set it to 0 for ") + row});
    reports.append(report(QStringLiteral("reader"),
                          probeSerial(station.readerPort, QStringLiteral("PORTA_LEITOR"), local)));

    const auto scale = station.defaultScale();
    if (!scale) {
        reports.append(
            {QStringLiteral("scale"), false,
             QStringLiteral("no default scale (PADRAO = 1) in "
                            "ZAVRA_PCP.PARAMETRO_BALANCA_ITEM"),
             QStringLiteral("add one for ") + row + QStringLiteral(" or set PADRAO = 1 on one")});
        // Leaves only this function; checkLine() still goes on to the printer.
        return;
    }
    const QString item = QStringLiteral("scale item ") + numberText(scale->id);
    // The code is compared exactly: "S" is serial and "I" is TCP, while a lower-case "s" or an
    // empty value ends in the last branch.
    if (scale->communication == QLatin1String("S")) {
        reports.append(report(QStringLiteral("scale"),
                              probeSerial(scale->port, QStringLiteral("PORTA of ") + item, local)));
    } else if (scale->communication == QLatin1String("I")) {
        // A missing port is passed as 0, which probeConnect() refuses before it touches the
        // network.
        DeviceReport r =
            report(QStringLiteral("scale"),
                   probeConnect(scale->ip, scale->ipPort.value_or(0), local.timeoutMs));
        if (!r.ok)
            r.fix = QStringLiteral("switch the scale on and check IP and IP_PORTA of ") + item;
        reports.append(r);
    } else {
        reports.append(
            {QStringLiteral("scale"), false,
             QStringLiteral("COMUNICACAO is \"%1\": the line opens no scale")
                 .arg(scale->communication),
             QStringLiteral("set COMUNICACAO of %1 to S (serial) or I (TCP)").arg(item)});
    }
}

} // namespace

// A success shows its text in brackets; a failure shows the text and, only if there is advice, a
// dash and the advice.
QString DeviceReport::line() const
{
    if (ok)
        return device + QStringLiteral(": ok (") + text + QLatin1Char(')');
    QString s = device + QStringLiteral(": ") + text;
    if (!fix.isEmpty())
        s += QStringLiteral(" \u2014 ") + fix;
    return s;
}

QList<DeviceReport> checkLine(const LineSetup &line, const QString &stationName,
                              const QList<StationSetup> &stations, const LocalSettings &local)
{
    QList<DeviceReport> reports;
    const ControllerLink link = controllerLink(line, local.listenAddress);
    // Needs only the line's data, so it runs before the station lookup and is reported even for an
    // unknown station. A tag controller is left out here because its address is in the station's
    // row.
    if (link.kind == ControllerLink::Kind::Connects || link.kind == ControllerLink::Kind::Listens)
        reports.append(controller(line, link, local));

    // The company is part of the lookup, and the names offered when it fails are those of the same
    // company.
    const auto station = findStation(stations, line.company, stationName);
    if (!station) {
        const QStringList known = stationNames(stations, line.company);
        reports.append(
            {QStringLiteral("workstation"), false,
             QStringLiteral("%1 has no row in ZAVRA_PCP.PARAMETRO_BALANCA for company %2")
                 .arg(stationName, numberText(line.company)),
             QStringLiteral("add one (ESTACAO = %1), or check as one of: %2 (--station NAME, or "
                            "ClientName)")
                 .arg(stationName, known.isEmpty() ? QStringLiteral("none")
                                                   : known.join(QStringLiteral(", ")))});
        return reports;
    }
    // Connecting and listening lines have no further branch here, as their controller is already
    // reported.
    if (link.kind == ControllerLink::Kind::Tags)
        tagDevices(*station, local, reports);
    else if (link.kind == ControllerLink::Kind::ReaderAndScale)
        readerAndScale(*station, local, reports);
    // Every kind of line prints labels, so the printer is checked whatever the link.
    reports.append(
        report(QStringLiteral("printer"),
               probePrinter(station->printer1, QStringLiteral("PORTA_IMPRESSORA_1"), local)));
    return reports;
}

bool allOk(const QList<DeviceReport> &reports)
{
    for (const DeviceReport &r : reports)
        if (!r.ok)
            return false;
    // An empty list counts as failure, since nothing was checked. checkLine() itself returns at
    // least one report.
    return !reports.isEmpty();
}

} // namespace setup
