#include "DeviceTable.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace serial {

namespace {

QString withoutDevicePrefix(const QString &name)
{
    const QString trimmed = name.trimmed();
    static const QString prefix = QStringLiteral("\\\\.\\");
    if (trimmed.startsWith(prefix))
        return trimmed.mid(prefix.size());
    return trimmed;
}

// The path with each missing component replaced by an entry of its folder
// that differs only in case; the path as given when nothing matches.
QString matchCase(const QString &path)
{
    if (QFileInfo::exists(path))
        return path;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    for (const QString &part : parts) {
        QString next = QDir(current).filePath(part);
        if (!QFileInfo::exists(next)) {
            const QStringList entries = QDir(current).entryList(
                QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
            bool found = false;
            for (const QString &entry : entries) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    next = QDir(current).filePath(entry);
                    found = true;
                    break;
                }
            }
            if (!found)
                return path;
        }
        current = next;
    }
    return current;
}

} // namespace

void DeviceTable::setOverrides(const QHash<QString, QString> &overrides)
{
    m_overrides.clear();
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        m_overrides.insert(withoutDevicePrefix(it.key()).toUpper(), it.value().trimmed());
}

QString DeviceTable::defaultDevice(const QString &name)
{
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]*)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto match = com.match(withoutDevicePrefix(name));
    if (!match.hasMatch())
        return {};
    bool ok = false;
    const int n = match.captured(1).toInt(&ok);
    if (!ok)
        return {};
    if (n <= 2)
        return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    return QStringLiteral("/dev/ttyUSB%1").arg(n - 3);
}

QString DeviceTable::resolve(const QString &name) const
{
    const QString bare = withoutDevicePrefix(name);
    if (bare.isEmpty())
        return {};
    const auto it = m_overrides.constFind(bare.toUpper());
    if (it != m_overrides.cend())
        return it.value();
    const QString builtIn = defaultDevice(bare);
    if (!builtIn.isEmpty())
        return builtIn;
    if (bare.startsWith(QLatin1Char('/')))
        return matchCase(bare);
    return matchCase(QStringLiteral("/dev/") + bare);
}

DeviceTable &deviceTable()
{
    static DeviceTable table;
    return table;
}

} // namespace serial
