#pragma once

#include "PrintError.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

namespace print {

// One job's connection to a label printer on its raw port ("socket://",
// port 9100 by convention). Every step runs against the job's deadline, so
// a whole job takes at most that long, however the printer behaves.
//
// A job counts as taken only when the printer's end saw all of it: every
// byte and our end of data acknowledged by the printer, and no reset or
// socket error by the time the printer closed its end or kLingerMs passed.
// A printer that keeps its end open has printed once kLingerMs pass with
// everything acknowledged; one that resets has not, whenever the reset came
// while we were still there to see it. A job that failed leaves with a
// reset, so that a printer that comes back does not print the rest of a
// label the line has already given up on.
//
// Steps throw print::Error: connect() at the Open stage, send() at Write,
// finish() at Close.
//
// Thread-safety: an instance belongs to one thread.
class NetworkPrinter {
public:
    // How long the printer's end gets to answer our end of data.
    static constexpr int kLingerMs = 1000;

    NetworkPrinter() = default;
    ~NetworkPrinter(); // a connection not finished is reset
    NetworkPrinter(const NetworkPrinter &) = delete;
    NetworkPrinter &operator=(const NetworkPrinter &) = delete;

    void connect(const QString &host, quint16 port, QDeadlineTimer deadline);
    void send(const QByteArray &data, QDeadlineTimer deadline);
    // Ends the job: half-closes and waits for the printer's verdict. After a
    // failed step there is nothing left to end.
    void finish(QDeadlineTimer deadline);
    // Drops the connection with a reset.
    void abort();

    bool isConnected() const { return m_fd >= 0; }

private:
    // Resets the connection and throws.
    [[noreturn]] void fail(Error::Stage stage, const QString &why);
    int pendingError() const;
    int unacknowledged() const;

    QString m_address;
    int m_fd = -1;
};

} // namespace print
