#pragma once

#include "LocalSettings.h"

#include <QString>

// Where a device name stored in the plant database points on this machine,
// and which setting (or built-in rule) says so, for an integrator to read.
namespace setup {

struct Mapping {
    QString target;          // the device path, address or destination; empty when none
    QString origin;          // "[serial] COM5", "built-in table", ...
    bool spooler = false;    // only the print spooler can say whether it is a printer
    QString summary() const; // "target (origin)", or the origin alone
};

// A serial port name (COMn or a device path) through the [serial] table.
Mapping serialMapping(const QString &name, const LocalSettings &local);

// A printer name through the [printers] table, as label printing resolves it
// (without asking the spooler: a name nothing else claims is taken for a
// CUPS destination).
Mapping printerMapping(const QString &name, const LocalSettings &local);

// The [printers] key a printer name is looked up under, when only the table
// can make it a printer (LPTn, UNC names); empty otherwise.
QString printerKeyNeeded(const QString &name, const LocalSettings &local);

} // namespace setup
