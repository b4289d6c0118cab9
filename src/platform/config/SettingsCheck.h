#pragma once

#include <QList>
#include <QString>

namespace config {

// A mistake in the installation's settings file, worded for the person who
// edits it: what is wrong, and how to put it right.
struct SettingsProblem {
    enum class Severity {
        Warning, // the program still runs safely; it says so and goes on
        Error,   // the program refuses to run on these settings
    };
    Severity severity = Severity::Error;
    QString message;
};

// Looks at the settings file before anything reads it: a file that is a
// folder, unreadable or not INI, a key no part of the program reads, the
// example's placeholder password, a file anyone may read, or others than its
// owner change.
// A missing file is only a problem when `mustExist` (it was named on
// purpose, and nothing will create it); otherwise the defaults apply.
QList<SettingsProblem> checkSettingsFile(const QString &path, bool mustExist);

// The example settings file's role password, which no plant may keep.
inline constexpr QLatin1StringView kPlaceholderPassword{"CHANGE-ME"};

} // namespace config
