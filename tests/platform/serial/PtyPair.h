#pragma once

#include "support/Esperas.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

// A pseudo-terminal pair standing in for a serial device: the code under test
// opens slavePath(); the test plays the device on the master side. The test
// keeps its own descriptor of the slave open, so the pair lives as long as
// this object whatever the code under test opens and closes.
class PtyPair {
public:
    PtyPair()
    {
        char name[128] = {};
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            return;
        m_path = QString::fromLocal8Bit(name);
        termios t{};
        ::tcgetattr(m_slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_slave, TCSANOW, &t);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPair()
    {
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
    }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ok() const { return m_master >= 0 && !m_path.isEmpty(); }
    const QString &slavePath() const { return m_path; }
    int slaveFd() const { return m_slave; }

    // Bytes the device sends.
    bool send(const QByteArray &data) const
    {
        return ::write(m_master, data.constData(), static_cast<size_t>(data.size())) == data.size();
    }

    // What the code under test wrote, waiting up to msecs for the first byte.
    QByteArray receive(int msecs) const
    {
        QByteArray out;
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, msecs) <= 0)
            return out;
        char buf[1024];
        for (;;) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, n);
        }
        return out;
    }

    // The line settings the slave side carries now.
    termios settings() const
    {
        termios t{};
        ::tcgetattr(m_slave, &t);
        return t;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};
