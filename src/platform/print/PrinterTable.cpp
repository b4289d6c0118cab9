#include "PrinterTable.h"

#include "Spooler.h"
#include "TextOutput.h"

#include "platform/config/Settings.h"
#include "platform/serial/DeviceTable.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace print {

namespace {

bool isUnc(const QString &name)
{
    return name.startsWith(QLatin1String("\\\\")) || name.startsWith(QLatin1String("//"));
}

// LPT1 to LPT9, also written "LPT1:" or in the device namespace ("\\.\LPT1").
bool isParallelPort(const QString &k)
{
    static const QRegularExpression lpt(QStringLiteral("^LPT[1-9]$"));
    return lpt.match(k).hasMatch();
}

// An ordinary file or a disk: storage, which a label would overwrite.
bool isStorage(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
}

} // namespace

PrinterTable PrinterTable::fromSettings()
{
    const config::Settings &settings = config::settings();
    PrinterTable table;
    table.setEntries(settings.group(QStringLiteral("printers")));
    bool ok = false;
    const int seconds =
        settings.value(QStringLiteral("printing/timeout_seconds")).trimmed().toInt(&ok);
    if (ok && seconds > 0)
        table.setTimeoutSeconds(seconds);
    return table;
}

void PrinterTable::setEntries(const QHash<QString, QString> &entries)
{
    m_entries.clear();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        m_entries.insert(key(it.key()), it.value().trimmed());
}

QString PrinterTable::key(const QString &name)
{
    QString k = name.trimmed();
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (k.startsWith(QLatin1String("//./"))) {
        k.remove(0, 4); // the device namespace: \\.\LPT1 is LPT1
    } else if (k.startsWith(QLatin1String("//"))) {
        while (k.startsWith(QLatin1Char('/')))
            k.remove(0, 1);
    }
    if (k.endsWith(QLatin1Char(':')))
        k.chop(1); // LPT1: is LPT1
    return k.toUpper();
}

PrinterTable::Destination PrinterTable::target(const QString &value)
{
    if (value.isEmpty())
        return {};
    if (TextOutput::isSocketAddress(value))
        return {Destination::Kind::Socket, value};
    if (QFileInfo::exists(value))
        return {Destination::Kind::Path, value, true};
    Spooler spooler;
    if (spooler.hasPrinter(value))
        return {Destination::Kind::Queue, value};
    return {};
}

bool PrinterTable::namesFile(const QString &path) const
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    for (const QString &value : m_entries) {
        if (!TextOutput::isSocketAddress(value) &&
            QFileInfo(value).canonicalFilePath() == canonical)
            return true;
    }
    return false;
}

PrinterTable::Destination PrinterTable::path(const QString &path) const
{
    if (!isStorage(path))
        return {Destination::Kind::Path, path};
    if (namesFile(path))
        return {Destination::Kind::Path, path, true};
    return {};
}

PrinterTable::Destination PrinterTable::resolve(const QString &name) const
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (TextOutput::isSocketAddress(trimmed))
        return {Destination::Kind::Socket, trimmed};
    const QString k = key(trimmed);
    if (!serial::DeviceTable::defaultDevice(k).isEmpty()) {
        const QString device = serial::deviceTable().resolve(k);
        if (QFileInfo::exists(device))
            return path(device);
        return {};
    }
    if (const auto it = m_entries.constFind(k); it != m_entries.cend())
        return target(it.value());
    if (isParallelPort(k) || isUnc(trimmed))
        return {};
    if (QFileInfo::exists(trimmed))
        return path(trimmed);
    Spooler spooler;
    if (spooler.hasPrinter(trimmed))
        return {Destination::Kind::Queue, trimmed};
    return {};
}

} // namespace print
