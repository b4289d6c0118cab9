#include "LocalSettings.h"

#include "platform/config/Settings.h"
#include "platform/tags/client/TagMap.h"

namespace setup {

LocalSettings LocalSettings::fromSettings()
{
    const config::Settings &settings = config::settings();
    LocalSettings local;
    local.settingsPath = settings.path();
    local.serial.setOverrides(settings.group(QStringLiteral("serial")));
    local.printers = print::PrinterTable::fromSettings();
    local.printerEntries = settings.group(QStringLiteral("printers"));
    local.listenAddress = settings.value(QStringLiteral("controllers/listen_address")).trimmed();
    local.tagMapPath = QString::fromStdString(tags::TagMap::defaultPath());
    return local;
}

void LocalSettings::setPrinterEntries(const QHash<QString, QString> &entries)
{
    printerEntries = entries;
    printers.setEntries(entries);
}

} // namespace setup
