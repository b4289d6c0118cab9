#pragma once

#include <QString>

namespace config {

// A folder for files that other users of the machine must neither read nor
// replace (remembered port settings, label job files). It is the given
// shared folder (usually under the system's temporary folder) when that is
// private: a real folder, not a link, owned by this user and writable by no
// one else; a missing one is created so. Otherwise a folder of the same name
// under the user's cache folder is used instead, and the log says why (once
// per folder). The result ends in a separator.
//
// Thread-safety: may be called from any thread.
QString privateFolder(const QString &sharedFolder);

// Why a folder is not private; empty when it is (or does not exist).
QString whyNotPrivate(const QString &folder);

} // namespace config
