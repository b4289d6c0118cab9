#pragma once

#include "LocalSettings.h"
#include "PlantSetup.h"

#include <QList>
#include <QString>

// Every device one line needs on one workstation, each tried the way the
// line's worker reaches it (DeviceProbe): the controller, the tag server and
// its map, the reader, the scale, the label printer.
namespace setup {

struct DeviceReport {
    QString device; // "controller", "scale", "printer", ...
    bool ok = false;
    QString text; // what was reached, or what is wrong
    QString fix;  // how to set it right, when it is wrong

    // "scale: ok (...)" or "scale: /dev/ttyUSB0 missing — plug it in ...".
    QString line() const;
};

// The line's devices on the workstation `station` (the row for the line's
// company, or none when the plant has none); `stationName` is the name
// looked for, `stations` every workstation, for the advice.
QList<DeviceReport> checkLine(const LineSetup &line, const QString &stationName,
                              const QList<StationSetup> &stations, const LocalSettings &local);

bool allOk(const QList<DeviceReport> &reports);

} // namespace setup
