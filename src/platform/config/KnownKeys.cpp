#include "KnownKeys.h"

namespace config {

const QStringList &knownKeys()
{
    static const QStringList keys{
        QStringLiteral("database/role_password"),
        QStringLiteral("format/decimal_separator"),
        QStringLiteral("format/thousand_separator"),
        QStringLiteral("format/short_date_format"),
        QStringLiteral("alarm/sound_file"),
        QStringLiteral("serial/*"),
        QStringLiteral("printers/*"),
        QStringLiteral("printing/timeout_seconds"),
        QStringLiteral("controllers/listen_address"),
        QStringLiteral("controllers/allowed_peers"),
        QStringLiteral("controllers/max_connections"),
        QStringLiteral("console/probe_host"),
        QStringLiteral("console/probe_port"),
    };
    return keys;
}

bool isKnownKey(const QString &key)
{
    const qsizetype slash = key.indexOf(QLatin1Char('/'));
    if (slash <= 0 || slash == key.size() - 1)
        return false;
    const QString anyInGroup = key.left(slash + 1) + QLatin1Char('*');
    for (const QString &known : knownKeys())
        if (known.compare(key, Qt::CaseInsensitive) == 0 ||
            known.compare(anyInGroup, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace config
