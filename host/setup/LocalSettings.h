#pragma once

#include "platform/print/PrinterTable.h"
#include "platform/serial/DeviceTable.h"

#include <QHash>
#include <QString>

// What this machine's settings file makes of the names the plant database
// stores: the serial device table, the printer table, where the "Torfresma"
// server listens and where the tag map is. A value, so a test builds one of
// its own.
namespace setup {

struct LocalSettings {
    // Every device probe gives up after this long.
    static constexpr int kDefaultTimeoutMs = 3000;

    QString settingsPath;
    serial::DeviceTable serial;
    QHash<QString, QString> printerEntries; // [printers] as written
    print::PrinterTable printers;
    QString listenAddress; // [controllers] listen_address
    QString tagMapPath;
    int timeoutMs = kDefaultTimeoutMs;

    // From the settings the program loaded (config::settings()).
    static LocalSettings fromSettings();
    void setPrinterEntries(const QHash<QString, QString> &entries);
};

} // namespace setup
