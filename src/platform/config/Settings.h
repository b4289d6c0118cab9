#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace config {

// The installation's settings file (INI): what differs from one plant or
// station to another and is not kept in the database. The file is
// $PRODUCAO_SETTINGS when set, otherwise producao/producao.ini under the
// user's configuration folder.
//
//   [database]  role_password   password of the ZAVRA_USER role (secret)
//   [format]    decimal_separator, thousand_separator, short_date_format
//   [alarm]     sound_file      WAV played with the operator alarm
//   [serial]    COM1=/dev/ttyS0 …  device of each Windows-style port name
//   [printers]  LPT1=/dev/usb/lp0 …  where printer names print (print::PrinterTable)
//   [printing]  timeout_seconds   how long one label may take to reach its printer
//   [controllers] listen_address, allowed_peers, max_connections   the
//               "Torfresma" controllers' server
//
// Thread-safety: loaded once at start-up; reads afterwards are safe from any
// thread.
class Settings {
public:
    static QString defaultPath();
    // Loads from a file; a missing file leaves every value at its default.
    static Settings load(const QString &path = defaultPath());
    // Writes the settings file of a fresh installation: a new random role
    // password, in a file only its owner may read. Throws std::runtime_error
    // when the file exists or cannot be written.
    static Settings createNew(const QString &path = defaultPath());

    QString value(const QString &key, const QString &fallback = {}) const;
    QHash<QString, QString> group(const QString &group) const;
    void set(const QString &key, const QString &value) { m_values.insert(key, value); }

    const QString &path() const { return m_path; }

    // Applies the number and date format to the module's formatting settings.
    void applyFormat() const;

private:
    QString m_path;
    QHash<QString, QString> m_values; // "group/key" -> value
};

// The settings the module loaded at start-up.
const Settings &settings();
void setSettings(const Settings &settings);

} // namespace config
