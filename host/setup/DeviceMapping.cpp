/*
 * Works out where a stored serial or printer name leads on this machine and words the reason for
 * it, without opening anything. The printer lookup is a chain of tests in which the first match
 * wins, so its order is part of the result; a serial name found there is handed to the serial
 * lookup. Texts built here are also read by the printer probe, which tests how the origin begins.
 */
#include "DeviceMapping.h"

#include "platform/print/TextOutput.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace setup {

namespace {

// "\\.\COM12" becomes "COM12", while a name without that prefix is only trimmed.
QString withoutDevicePrefix(const QString &name)
{
    const QString trimmed = name.trimmed();
    static const QString prefix = QStringLiteral("\\\\.\\");
    return trimmed.startsWith(prefix) ? trimmed.mid(prefix.size()) : trimmed;
}

// Expects a key already normalised by PrinterTable::key(). LPT1 to LPT9 match, LPT10 does not.
bool isParallelPort(const QString &key)
{
    static const QRegularExpression lpt(QStringLiteral("^LPT[1-9]$"));
    return lpt.match(key).hasMatch();
}

bool isUnc(const QString &name)
{
    return name.startsWith(QLatin1String("\\\\")) || name.startsWith(QLatin1String("//"));
}

// The [printers] entry for a key, as written in the file.
std::optional<std::pair<QString, QString>> printerEntry(const QString &key,
                                                        const LocalSettings &local)
{
    // Both sides are compared in normalised form, so key must come from PrinterTable::key() too.
    // The first matching entry wins, and its own spelling is returned for display.
    for (auto it = local.printerEntries.cbegin(); it != local.printerEntries.cend(); ++it)
        if (print::PrinterTable::key(it.key()) == key)
            return std::make_pair(it.key(), it.value().trimmed());
    return std::nullopt;
}

} // namespace

QString Mapping::summary() const
{
    if (target.isEmpty())
        return origin;
    return origin.isEmpty() ? target : target + QStringLiteral(" (") + origin + QLatin1Char(')');
}

Mapping serialMapping(const QString &name, const LocalSettings &local)
{
    const QString bare = withoutDevicePrefix(name);
    if (bare.isEmpty())
        return {};
    Mapping m;
    m.target = local.serial.resolve(bare);
    // The override is tested before the built-in table, so a port present in both is credited to
    // the setting that takes effect. Overrides are looked up in upper case: "com5" finds COM5.
    if (local.serial.overrides().contains(bare.toUpper()))
        m.origin = QStringLiteral("[serial] ") + bare.toUpper();
    else if (!serial::DeviceTable::defaultDevice(bare).isEmpty())
        m.origin = QStringLiteral("built-in table; [serial] %1= changes it").arg(bare.toUpper());
    else
        m.origin = QStringLiteral("device path");
    return m;
}

Mapping printerMapping(const QString &name, const LocalSettings &local)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return {};
    // This name must match exactly, whereas GENERIC below is taken in any case.
    if (trimmed == QLatin1String("TSPRN"))
        return {QString(), QStringLiteral("the default CUPS printer, printing text"), true};
    if (trimmed.toUpper() == QLatin1String("GENERIC"))
        return {QString(), QStringLiteral("the first CUPS printer whose name has \"Generic\""),
                true};
    QString host;
    quint16 port = 0;
    if (print::TextOutput::isSocketAddress(trimmed, &host, &port))
        return {host + QLatin1Char(':') + QString::number(port), QStringLiteral("network printer"),
                false};
    const QString key = print::PrinterTable::key(trimmed);
    // Serial names are caught before the [printers] lookup, so a COMn name is explained by
    // [serial] even if [printers] has an entry for it.
    if (!serial::DeviceTable::defaultDevice(key).isEmpty()) {
        Mapping m = serialMapping(key, local);
        m.origin = QStringLiteral("serial port, ") + m.origin;
        return m;
    }
    if (const auto entry = printerEntry(key, local)) {
        QString target = entry->second;
        const bool socket = print::TextOutput::isSocketAddress(target, &host, &port);
        if (socket)
            target = host + QLatin1Char(':') + QString::number(port);
        // The spooler is needed only when the entry's value is neither a network address nor an
        // existing path, since it may then be a CUPS destination.
        return {target, QStringLiteral("[printers] ") + entry->first,
                !socket && !QFileInfo::exists(target)};
    }
    // Comes before the existence test because a name starting with "//" is also a valid local path
    // on Linux and could otherwise pass for a device.
    if (isParallelPort(key) || isUnc(trimmed))
        return {QString(), QStringLiteral("not mapped: needs [printers] %1=").arg(key), false};
    if (QFileInfo::exists(trimmed))
        return {trimmed, QStringLiteral("device"), false};
    return {trimmed, QStringLiteral("CUPS destination"), true};
}

QString printerKeyNeeded(const QString &name, const LocalSettings &local)
{
    const QString trimmed = name.trimmed();
    const QString key = print::PrinterTable::key(trimmed);
    // The same condition that makes printerMapping() answer "not mapped"; the two have to change
    // together.
    if ((isParallelPort(key) || isUnc(trimmed)) && !printerEntry(key, local))
        return key;
    return {};
}

} // namespace setup
