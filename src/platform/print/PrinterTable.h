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
// A name not in the table must be a network printer, an existing path (a
// device or a file; nothing new is ever created) or a CUPS destination.
// LPT1 to LPT9 and UNC names work only through the table. Anything else is
// no printer: opening it fails, rather than writing a file somewhere.
//
// [printing] timeout_seconds bounds how long a device, file or network
// printer may take to accept a job (30 seconds when not set).
//
// Thread-safety: an instance is a value; build one where it is used.
class PrinterTable {
public:
    struct Destination {
        enum class Kind { None, Path, Socket, Queue };
        Kind kind = Kind::None;
        QString target; // the path, the address or the CUPS destination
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

    QHash<QString, QString> m_entries; // key() -> target
    int m_timeoutSeconds = kDefaultTimeoutSeconds;
};

} // namespace print
