/*
 * Tries serial ports, printers, TCP endpoints, listening ports and tag maps, and reports each
 * result as a Probe. Names are first resolved through the local settings, then the device is
 * opened or connected to and released straight away. The TCP checks for network printers, print
 * servers and tag servers all end in probeConnect(), which leaves the advice empty because only
 * its callers know which setting or column holds the address. The order of the tests matters:
 * cheap refusals come first, and a print server is tried with the short time-out before its client
 * library is used.
 */
#include "DeviceProbe.h"

#include "DeviceMapping.h"

#include "platform/print/Spooler.h"
#include "platform/print/TextOutput.h"
#include "platform/tags/client/TagMap.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>

#include <cups/cups.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace setup {

namespace {

Probe ok(const QString &text)
{
    return {true, text, {}};
}

// An empty fix means that the caller is to supply the advice.
Probe wrong(const QString &text, const QString &fix)
{
    return {false, text, fix};
}

// Three significant digits: 1500 gives "1.5 s", 3000 gives "3 s" and 12345 gives "12.3 s".
QString seconds(int ms)
{
    return QString::number(ms / 1000.0, 'g', 3) + QStringLiteral(" s");
}

// Opens a device or file for writing without blocking and without changing
// it, and closes it again.
Probe probeWritable(const QString &path)
{
    // There is no O_CREAT or O_TRUNC, so a missing path fails instead of being created and an
    // existing file keeps its content. O_NONBLOCK keeps the open from hanging, for instance on a
    // pipe without a reader, and O_NOCTTY stops a terminal device from becoming the process's
    // controlling terminal.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return ok(path + QStringLiteral(" can be written"));
    }
    // Copied at once, because the calls that build the message may overwrite errno.
    const int error = errno;
    const QString why = QString::fromLocal8Bit(std::strerror(error));
    // Only permission errors lead to the group advice; others, such as a missing node or a device
    // that does not respond, point to power and cable.
    if (error == EACCES || error == EPERM)
        return wrong(path + QStringLiteral(" cannot be written: ") + why,
                     QStringLiteral("give the user write access (for a printer device: sudo "
                                    "adduser $USER lp, then log in again)"));
    return wrong(path + QStringLiteral(" cannot be written: ") + why,
                 QStringLiteral("switch the printer on and check its cable"));
}

// The spooler's client waits up to 30 s for a server that does not answer;
// a server on the network is tried within the probe's time-out first.
Probe probeSpoolerReachable(int timeoutMs)
{
    cupsSetServer(nullptr); // the configuration as it is now, as the spooler reads it
    const QString server = QString::fromLocal8Bit(cupsServer());
    // A leading slash means a local domain socket, which has no TCP endpoint to try. It passes
    // here, and Spooler::connect() or the later lookup shows whether the server answers.
    if (server.startsWith(QLatin1Char('/')))
        return ok(server);
    QString host = server;
    // The port is cut off only when there is exactly one colon: "HOST:631" becomes "HOST", while
    // an IPv6 address with several colons stays whole. The port to try comes from ippPort() in
    // either case.
    if (const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
        colon > 0 && server.count(QLatin1Char(':')) == 1)
        host = server.left(colon);
    Probe p = probeConnect(host, ippPort(), timeoutMs);
    // Only the result's wording changes: the caller's printer name is not at fault when the server
    // itself cannot be reached.
    if (!p.ok) {
        p.text = QStringLiteral("the print spooler (CUPS): ") + p.text;
        p.fix = QStringLiteral("start it (sudo systemctl start cups) or point CUPS_SERVER at the "
                               "print server");
    }
    return p;
}

// Handles the two names that stand for a rule instead of a printer. Any name other than TSPRN is
// treated as GENERIC, so the caller has to filter first.
Probe probeSpooler(const QString &name, int timeoutMs)
{
    // Has to precede connect(), which would otherwise sit through the client library's own long
    // wait on a silent server.
    if (Probe reachable = probeSpoolerReachable(timeoutMs); !reachable.ok)
        return reachable;
    print::Spooler spooler;
    if (!spooler.connect())
        return wrong(QStringLiteral("the print spooler (CUPS) cannot be reached"),
                     QStringLiteral("start it (sudo systemctl start cups) or point CUPS_SERVER "
                                    "at the print server"));
    if (name == QLatin1String("TSPRN")) {
        const QString printer = spooler.defaultPrinter();
        if (printer.isEmpty())
            return wrong(QStringLiteral("CUPS has no default printer"),
                         QStringLiteral("choose one: lpadmin -d NAME"));
        return ok(QStringLiteral("default CUPS printer ") + printer);
    }
    // The first match in the order the spooler lists them wins, in any case: "generic_text" and
    // "Generic_Text" both qualify.
    for (const QString &printer : spooler.printers())
        if (printer.contains(QLatin1String("generic"), Qt::CaseInsensitive))
            return ok(QStringLiteral("CUPS printer ") + printer);
    return wrong(QStringLiteral("no CUPS printer has \"Generic\" in its name"),
                 QStringLiteral("install one (lpadmin -p Generic_Text ...) or store another "
                                "printer name"));
}

} // namespace

Probe probeConnect(const QString &host, int port, int timeoutMs)
{
    if (host.isEmpty())
        return wrong(QStringLiteral("no address"), {});
    // Checked before the cast to quint16, where 65536 would wrap to 0. A caller without a stored
    // port can pass 0 and gets "no port (0)" with no network traffic.
    if (port < 1 || port > 65535)
        return wrong(QStringLiteral("no port (%1)").arg(port), {});
    const QString where = host + QLatin1Char(':') + QString::number(port);
    QTcpSocket socket;
    socket.connectToHost(host, static_cast<quint16>(port));
    if (socket.waitForConnected(timeoutMs)) {
        // Drops the connection immediately; there is no pending data to wait for, as nothing was
        // written.
        socket.abort();
        return ok(where + QStringLiteral(" accepts connections"));
    }
    // The common failures get plain wording, because they call for different action: a refusal
    // means that the host answered, a time-out that nothing did. With a time-out of 3000 ms the
    // latter ends in "within 3 s".
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return wrong(QStringLiteral("nothing listens on ") + where + QStringLiteral(" (refused)"),
                     {});
    case QAbstractSocket::SocketTimeoutError:
        return wrong(QStringLiteral("no answer from ") + where + QStringLiteral(" within ") +
                         seconds(timeoutMs),
                     {});
    case QAbstractSocket::HostNotFoundError:
        return wrong(QStringLiteral("unknown host ") + host, {});
    default:
        break;
    }
    return wrong(where + QStringLiteral(": ") + socket.errorString(), {});
}

Probe probeListen(const QString &address, int port)
{
    if (port < 1 || port > 65535)
        return wrong(QStringLiteral("no port (%1)").arg(port), {});
    // QHostAddress parses literal addresses only. A host name is not resolved but gives a null
    // address, which is refused below.
    const QHostAddress listenOn =
        address.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(address);
    if (listenOn.isNull())
        return wrong(QStringLiteral("listen address %1 is no IP address").arg(address), {});
    const QString where = (address.isEmpty() ? QStringLiteral("*") : address) + QLatin1Char(':') +
                          QString::number(port);
    QTcpServer server;
    if (server.listen(listenOn, static_cast<quint16>(port))) {
        // Frees the port again so that the line's worker can bind it.
        server.close();
        return ok(QStringLiteral("this station can listen on ") + where);
    }
    // The line check recognises this case by the text starting with "port", so a new wording here
    // must keep that beginning or change both.
    if (server.serverError() == QAbstractSocket::AddressInUseError)
        return wrong(QStringLiteral("port %1 is taken on this station").arg(port), {});
    return wrong(QStringLiteral("cannot listen on ") + where + QStringLiteral(": ") +
                     server.errorString(),
                 {});
}

Probe probeSerial(const QString &name, const QString &column, const LocalSettings &local)
{
    if (name.trimmed().isEmpty())
        return wrong(QStringLiteral("no port stored in ") + column,
                     QStringLiteral("store its port there (COMn or a device path)"));
    const Mapping mapping = serialMapping(name, local);
    const QString path = mapping.target;
    const QString named = name.trimmed().toUpper();
    // Decides the advice for a missing device. A name known to the built-in table or [serial] can
    // be remapped in the settings; a plain device path has no entry there, so the advice names the
    // plant column instead.
    const bool mapped = !serial::DeviceTable::defaultDevice(named).isEmpty() ||
                        local.serial.overrides().contains(named);
    // Tested before opening, so that an unplugged adapter is reported as missing and not as a
    // failed open.
    if (!QFileInfo::exists(path))
        return wrong(path + QStringLiteral(" missing"),
                     mapped ? QStringLiteral("plug it in or map %1 in [serial] of %2")
                                  .arg(named, local.settingsPath)
                            : QStringLiteral("plug it in, or store its port in %1").arg(column));
    QSerialPort port;
    port.setPortName(path);
    if (port.open(QIODevice::ReadWrite)) {
        port.close();
        // The stored name is put in front only when it differs from the path: "com5" mapped to
        // /dev/ttyUSB0 gives "COM5: /dev/ttyUSB0 opens", while a stored /dev/ttyUSB0 is shown
        // once.
        return ok((path == name.trimmed() ? QString() : named + QStringLiteral(": ")) + path +
                  QStringLiteral(" opens"));
    }
    const QString why = port.errorString();
    if (port.error() == QSerialPort::PermissionError)
        return wrong(path + QStringLiteral(" cannot be opened: ") + why,
                     QStringLiteral("let the user open it: sudo adduser $USER dialout, then log "
                                    "in again"));
    return wrong(path + QStringLiteral(" cannot be opened: ") + why,
                 QStringLiteral("close the program that holds it (a line running on this "
                                "station?), and check that it is a serial port"));
}

Probe probePrinter(const QString &name, const QString &column, const LocalSettings &local)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return wrong(QStringLiteral("no printer stored in ") + column,
                     QStringLiteral("store the label printer there: socket://HOST:9100, a "
                                    "device, or a name mapped in [printers] of ") +
                         local.settingsPath);
    // These names are settled before the printer table is asked, with the same case rules as
    // printerMapping().
    if (trimmed == QLatin1String("TSPRN") || trimmed.toUpper() == QLatin1String("GENERIC"))
        return probeSpooler(trimmed, local.timeoutMs);

    // A name only the spooler can know is looked up there.
    const Mapping mapping = printerMapping(trimmed, local);
    // A print server that stays silent is reported after the time-out, and as a spooler problem.
    // Without this step the lookup below could wait far longer and the printer name would be
    // blamed.
    if (mapping.spooler) {
        if (Probe reachable = probeSpoolerReachable(local.timeoutMs); !reachable.ok)
            return reachable;
    }

    // The table's answer decides what is tried; the mapping above only serves the spooler test and
    // the explanations further down.
    const print::PrinterTable::Destination d = local.printers.resolve(trimmed);
    switch (d.kind) {
    case print::PrinterTable::Destination::Kind::Socket: {
        QString host;
        quint16 port = 0;
        print::TextOutput::isSocketAddress(d.target, &host, &port);
        Probe p = probeConnect(host, port, local.timeoutMs);
        // If the resolved target equals the stored name, the address stands in the plant column
        // itself; otherwise it came from a [printers] entry. The advice names whichever of the two
        // has to be edited.
        if (!p.ok)
            p.fix = QStringLiteral("switch the printer on and check its address (%1)")
                        .arg(trimmed == d.target
                                 ? column
                                 : QStringLiteral("[printers] of ") + local.settingsPath);
        return p;
    }
    case print::PrinterTable::Destination::Kind::Path:
        // Opening for writing is the whole test: no byte reaches the printer, so paper or label
        // faults do not show.
        return probeWritable(d.target);
    case print::PrinterTable::Destination::Kind::Queue:
        return ok(QStringLiteral("CUPS destination ") + d.target + QStringLiteral(" is known"));
    case print::PrinterTable::Destination::Kind::None:
        break;
    }

    // Nothing prints there: say why, in the order label printing looks.
    const QString key = print::PrinterTable::key(trimmed);
    // A serial name is explained by the serial probe, whose advice speaks of [serial] and the
    // column instead of [printers].
    if (!serial::DeviceTable::defaultDevice(key).isEmpty())
        return probeSerial(key, column, local);
    // printerMapping() starts the origin with "[printers]" only when it found an entry, so this
    // prefix means that an entry exists but leads nowhere.
    if (mapping.origin.startsWith(QLatin1String("[printers]")))
        return wrong(QStringLiteral("%1 maps to %2, which is no device, network printer or CUPS "
                                    "destination")
                         .arg(key, mapping.target),
                     QStringLiteral("correct %1 in %2").arg(mapping.origin, local.settingsPath));
    // Non-empty only for LPTn and UNC names without an entry, which nothing but the table can turn
    // into a printer.
    const QString needed = printerKeyNeeded(trimmed, local);
    if (!needed.isEmpty())
        return wrong(trimmed + QStringLiteral(" is not mapped"),
                     QStringLiteral("add [printers] %1=/dev/usb/lp0 (or socket://HOST:9100, or a "
                                    "CUPS destination) to %2")
                         .arg(needed, local.settingsPath));
    // isFile() is true for regular files and links to them, but not for device nodes such as
    // /dev/usb/lp0.
    if (QFileInfo(trimmed).isFile())
        return wrong(trimmed + QStringLiteral(" is an ordinary file, which labels never overwrite "
                                              "unless the settings name it"),
                     QStringLiteral("name it in [printers] of ") + local.settingsPath);
    return wrong(QStringLiteral("no device, network printer or CUPS destination is named ") +
                     trimmed,
                 QStringLiteral("map %1 in [printers] of %2, or store socket://HOST:9100 in %3")
                     .arg(key, local.settingsPath, column));
}

Probe probeTagMap(const QStringList &items, const LocalSettings &local)
{
    const QString path = local.tagMapPath;
    if (!QFileInfo::exists(path))
        return wrong(path + QStringLiteral(" missing"),
                     QStringLiteral("copy config/asuan-tags.ini there and adapt it to the "
                                    "controller, or set $PRODUCAO_TAG_MAP"));
    // load() reports an unreadable or malformed map by throwing; the exception's text becomes the
    // probe's text.
    try {
        const tags::TagMap map = tags::TagMap::load(path.toStdString());
        QStringList missing;
        // Collects every absent item instead of stopping at the first, so one run shows all that
        // must be added. A name passed twice is listed and counted twice.
        for (const QString &item : items)
            if (!map.find(item.toStdString()))
                missing.append(item);
        if (!missing.isEmpty())
            return wrong(path + QStringLiteral(" lacks ") + missing.join(QStringLiteral(", ")),
                         QStringLiteral("add them under [items] (or correct the PLC_TAG_ "
                                        "columns of the station)"));
        return ok(
            path +
            QStringLiteral(" offers the %1 items the line reads and writes").arg(items.size()));
    } catch (const std::exception &e) {
        return wrong(QString::fromUtf8(e.what()), QStringLiteral("correct the tag map"));
    }
}

// Splits the name into host and port before connecting: "PLC1" is tried on 502 and "PLC1:1502" on
// 1502.
Probe probeTagServer(const QString &server, int timeoutMs)
{
    const QString name = server.trimmed();
    QString host = name;
    QString port = QStringLiteral("502");
    if (name.startsWith(QLatin1Char('['))) {
        const qsizetype close = name.indexOf(QLatin1Char(']'));
        // After the closing bracket only the end or a colon may follow, so "[v6]" and "[v6]:1502"
        // pass while "[v6]1502" is refused.
        if (close < 0 || (close + 1 < name.size() && name.at(close + 1) != QLatin1Char(':')))
            return wrong(
                QStringLiteral("tag server %1: write an IPv6 address as [address]:port").arg(name),
                {});
        host = name.mid(1, close - 1);
        if (close + 1 < name.size())
            port = name.mid(close + 2);
    } else if (name.count(QLatin1Char(':')) == 1) {
        // One colon separates host and port. With several and no brackets the whole name is taken
        // as an IPv6 address, and the port stays 502.
        const qsizetype colon = name.indexOf(QLatin1Char(':'));
        host = name.left(colon);
        port = name.mid(colon + 1);
    }
    bool numeric = false;
    // Empty or non-numeric text fails the conversion, so "HOST:" is refused and does not fall back
    // to 502.
    const int number = port.toInt(&numeric);
    if (!numeric || number < 1 || number > 65535)
        return wrong(QStringLiteral("tag server %1: the port must be 1 to 65535").arg(name), {});
    return probeConnect(host, number, timeoutMs);
}

} // namespace setup
