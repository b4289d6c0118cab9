#pragma once

#include <QHash>
#include <QString>

namespace print {

// Where a printer name kept in the plant database sends its jobs on this
// machine. The names of the original installation map through the settings
// file:
//
//   [printers]  LPT1=/dev/usb/lp0
//               LPT2=socket://10.0.0.9:9100
//               server/zebra=Zebra_Expedicao      (the UNC name \\server\zebra)
//
// A value is a device or file path, a network printer (socket://host:port)
// or a CUPS destination. Keys compare without regard to case; a UNC name is
// written with forward slashes and without the leading ones, since the
// settings file cannot hold backslashes in its keys. COMn names are not
// looked up here: they go through the serial device table, as the scales'
// ports do ([serial], serial::DeviceTable).
//
// A name not in the table must be a network printer, an existing device
// (nothing new is ever created) or a CUPS destination. The names come from
// the plant database, so an ordinary file (or a disk) is a printer only
// where the table names it, as the target of an entry: by that entry's name
// or by the file's own path. LPT1 to LPT9 and UNC names work only through the
// table. Anything else is no printer: opening it fails, rather than writing
// a file somewhere.
//
// [printing] timeout_seconds bounds how long one job may take to reach a
// device, file or network printer, from connecting to closing (30 seconds
// when not set).
//
// Thread-safety: an instance is a value; build one where it is used.
class PrinterTable {
public:
    struct Destination {
        enum class Kind { None, Path, Socket, Queue };
        Kind kind = Kind::None;
        QString target;           // the path, the address or the CUPS destination
        bool fileAllowed = false; // the table names it: it may be an ordinary file
    };

    static constexpr int kDefaultTimeoutSeconds = 30;

    // The table of the settings the module loaded (config::settings()).
    static PrinterTable fromSettings();

    // Name (any case) -> target; replaces the previous entries.
    void setEntries(const QHash<QString, QString> &entries);
    void setTimeoutSeconds(int seconds) { m_timeoutSeconds = seconds; }
    int timeoutMs() const { return m_timeoutSeconds * 1000; }

    Destination resolve(const QString &name) const;

    // The form a name takes as a key of the table.
    static QString key(const QString &name);

private:
    static Destination target(const QString &value);
    // An existing path outside the table: a device, or a file the table names.
    Destination path(const QString &path) const;
    bool namesFile(const QString &path) const;

    QHash<QString, QString> m_entries; // key() -> target
    int m_timeoutSeconds = kDefaultTimeoutSeconds;
};

} // namespace print
