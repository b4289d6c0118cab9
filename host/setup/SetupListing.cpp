#include "SetupListing.h"

#include "ControllerLink.h"
#include "DeviceMapping.h"
#include "TextColumns.h"

namespace setup {

namespace {

QString orDash(const QString &s)
{
    return s.trimmed().isEmpty() ? QStringLiteral("-") : s;
}

QString inConsole(const LineSetup &line)
{
    if (!line.active)
        return QStringLiteral("no: ATIVA = 0");
    if (!line.automated)
        return QStringLiteral("no: UTILIZA_ESTEIRA_AUTOMATIZADA = 0");
    return QStringLiteral("yes");
}

QString controllerText(const ControllerLink &link)
{
    if (link.kind == ControllerLink::Kind::Tags)
        return QStringLiteral("station's PLC_TAG_SERVER");
    return orDash(link.endpoint());
}

} // namespace

QString linesListing(const QList<LineSetup> &lines, const QList<StationSetup> &stations,
                     const QString &thisStation, const LocalSettings &local)
{
    TextColumns table({QStringLiteral("ID"), QStringLiteral("DESCRIPTION"),
                       QStringLiteral("SUPPLIER"), QStringLiteral("KIND"),
                       QStringLiteral("CONTROLLER"), QStringLiteral("STATION"),
                       QStringLiteral("IN CONSOLE"), QStringLiteral("WORKSTATIONS")});
    for (const LineSetup &line : lines) {
        const ControllerLink link = controllerLink(line, local.listenAddress);
        QStringList names = stationNames(stations, line.company);
        for (QString &name : names)
            if (name == thisStation)
                name += QLatin1Char('*');
        table.add({line.idText(), line.description,
                   line.supplier.isEmpty() ? QStringLiteral("-")
                                           : QLatin1Char('"') + line.supplier + QLatin1Char('"'),
                   link.kindText(), controllerText(link), link.role(), inConsole(line),
                   names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "))});
    }
    QString out = table.text();
    out += QStringLiteral("\n* this station, %1 (--station, else ClientName, else the host name): "
                          "a line runs with the devices of the workstation that starts it.\n")
               .arg(thisStation);
    if (lines.isEmpty())
        out += QStringLiteral("The plant has no lines (ZAVRA_PCP.LINHA_PRODUCAO).\n");
    return out;
}

QString stationsListing(const QList<StationSetup> &stations, const LocalSettings &local)
{
    TextColumns table({QStringLiteral("STATION"), QStringLiteral("COMPANY"),
                       QStringLiteral("DEVICE"), QStringLiteral("COLUMN"), QStringLiteral("STORED"),
                       QStringLiteral("ON THIS MACHINE")});
    for (const StationSetup &s : stations) {
        const QString company = numberText(s.company);
        auto row = [&](const QString &device, const QString &column, const QString &stored,
                       const QString &here) {
            table.add({s.name, company, device, column, orDash(stored), orDash(here)});
        };
        row(QStringLiteral("label printer"), QStringLiteral("PORTA_IMPRESSORA_1"), s.printer1,
            printerMapping(s.printer1, local).summary());
        row(QStringLiteral("printer 2"), QStringLiteral("PORTA_IMPRESSORA_2"), s.printer2,
            printerMapping(s.printer2, local).summary());
        row(QStringLiteral("reader"), QStringLiteral("PORTA_LEITOR"),
            s.readerPort.isEmpty() || s.readerKind.isEmpty()
                ? s.readerPort
                : s.readerPort + QStringLiteral(" (") + s.readerKind + QLatin1Char(')'),
            serialMapping(s.readerPort, local).summary());
        for (const ScaleSetup &scale : s.scales) {
            const QString device =
                QStringLiteral("scale %1%2")
                    .arg(numberText(scale.id),
                         scale.isDefault ? QStringLiteral(" (default)") : QString());
            if (scale.communication == QLatin1String("I")) {
                const QString address =
                    scale.ip + QLatin1Char(':') +
                    (scale.ipPort ? QString::number(*scale.ipPort) : QStringLiteral("?"));
                row(device, QStringLiteral("COMUNICACAO I: IP, IP_PORTA"), address,
                    QStringLiteral("TCP ") + address);
            } else if (scale.communication == QLatin1String("S")) {
                row(device, QStringLiteral("COMUNICACAO S: PORTA"), scale.port,
                    serialMapping(scale.port, local).summary());
            } else {
                row(device, QStringLiteral("COMUNICACAO"), scale.communication,
                    QStringLiteral("none: S (serial) or I (TCP) opens a scale"));
            }
        }
        if (s.scales.isEmpty())
            row(QStringLiteral("scale"), QStringLiteral("PARAMETRO_BALANCA_ITEM"), QString(),
                QStringLiteral("no scale items"));
        row(QStringLiteral("tag server"), QStringLiteral("PLC_TAG_SERVER"), s.tagServer,
            s.tagServer.isEmpty() ? QString() : QStringLiteral("Modbus TCP (port 502 when none)"));
        if (!s.tagRead.isEmpty() || !s.tagWrite.isEmpty() || !s.tagIdentifier.isEmpty())
            row(QStringLiteral("tags"), QStringLiteral("PLC_TAG_*"),
                QStringList{s.tagWrite, s.tagIdentifier, s.tagRead + QStringLiteral("[0..31]")}
                    .join(QStringLiteral(", ")),
                QStringLiteral("tag map ") + local.tagMapPath);
        if (s.withoutSerialPort)
            row(QStringLiteral("serial ports"), QStringLiteral("TERMINAL_SEM_PORTA_SERIAL"),
                QStringLiteral("set"), QStringLiteral("reader-and-scale lines refuse to start"));
    }
    QString out =
        stations.isEmpty()
            ? QStringLiteral("No workstation has parameters (ZAVRA_PCP.PARAMETRO_BALANCA).\n")
            : table.text();
    out += QStringLiteral("\nSettings: %1 ([serial] maps serial ports, [printers] printer names)\n")
               .arg(local.settingsPath);
    return out;
}

} // namespace setup
