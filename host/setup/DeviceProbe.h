#pragma once

#include "LocalSettings.h"

#include <QString>
#include <QStringList>

// Tries one device the way the line's worker reaches it, and lets it go at
// once: nothing is sent, printed or recorded. Every attempt that waits on
// the network gives up after its time-out.
namespace setup {

struct Probe {
    bool ok = false;
    QString text; // what was reached, or what is wrong
    QString fix;  // how to set it right, when it is wrong
};

// A TCP connection to host:port.
Probe probeConnect(const QString &host, int port, int timeoutMs);
// Whether this station can listen on the port (address empty: every address).
Probe probeListen(const QString &address, int port);
// A serial port name (COMn or a device path), opened for reading and writing
// by this process alone, as the worker opens it. `column` names where the
// plant stores the name, for the advice.
Probe probeSerial(const QString &name, const QString &column, const LocalSettings &local);
// A printer name as label printing takes it: a network printer accepts a
// connection, a device or mapped file can be written, a CUPS destination is
// known to the spooler.
Probe probePrinter(const QString &name, const QString &column, const LocalSettings &local);
// The tag map at local.tagMapPath offers every item the names call for.
Probe probeTagMap(const QStringList &items, const LocalSettings &local);
// A tag server name ("host", "host:port", "[v6]:port"; Modbus port 502 when
// omitted) accepts a connection.
Probe probeTagServer(const QString &server, int timeoutMs);

} // namespace setup
