#pragma once

#include "LocalSettings.h"
#include "PlantSetup.h"

#include <QList>
#include <QString>

// The plant's set-up as an integrator reads it: the lines with how the
// station reaches each line's controller, and the workstations' devices with
// what each stored name means on this machine.
namespace setup {

// One row per line; `thisStation` is the workstation this machine runs as.
QString linesListing(const QList<LineSetup> &lines, const QList<StationSetup> &stations,
                     const QString &thisStation, const LocalSettings &local);

// One row per device of each workstation.
QString stationsListing(const QList<StationSetup> &stations, const LocalSettings &local);

} // namespace setup
