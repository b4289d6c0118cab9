#pragma once

#include <QString>
#include <QStringList>

namespace config {

// Every key a settings file may hold, as "group/key". A group whose keys are
// names the installation chooses ([serial] port names, [printers] printer
// names) is listed as "group/*". A new setting joins this list, or the
// settings check calls it unknown.
const QStringList &knownKeys();

// The key ("group/key", any case) is one of the known keys.
bool isKnownKey(const QString &key);

} // namespace config
