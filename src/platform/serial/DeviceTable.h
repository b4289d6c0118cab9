#pragma once

#include <QHash>
#include <QString>

namespace serial {

// Where a serial port name kept in the plant database points on this machine.
// The database may hold Linux device paths or Windows-style names:
//
//   COM1 -> /dev/ttyS0        COM2 -> /dev/ttyS1        (on-board ports)
//   COM3 -> /dev/ttyUSB0      COM4 -> /dev/ttyUSB1 …    COMn -> /dev/ttyUSB(n-3)
//
// A "\\.\" prefix is ignored (COM10 and up are often written that way) and the
// names compare without regard to case. Any name, COMn or not, can be pointed
// elsewhere by the installation's settings ([serial] COM5=/dev/ttyACM0); the
// start-up code hands that group to setOverrides().
//
// Device paths are matched without regard to case when the exact path does
// not exist, because the parameter rows upper-case the port names
// (/DEV/TTYUSB0 finds /dev/ttyUSB0). A bare name such as ttyUSB0 is looked
// for under /dev.
//
// Thread-safety: set the overrides at start-up, before devices are opened;
// resolving is safe from any thread afterwards.
class DeviceTable {
public:
    // Name (any case) -> device path; replaces the previous overrides.
    void setOverrides(const QHash<QString, QString> &overrides);
    const QHash<QString, QString> &overrides() const { return m_overrides; }

    // The device path to open for a configured name; empty for an empty name.
    QString resolve(const QString &name) const;

    // The built-in device of a Windows-style name; empty when it is not COMn.
    static QString defaultDevice(const QString &name);

private:
    QHash<QString, QString> m_overrides; // upper-case name -> path
};

// The table the module's serial ports resolve their names through.
DeviceTable &deviceTable();

} // namespace serial
