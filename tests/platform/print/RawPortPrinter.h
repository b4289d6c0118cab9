#pragma once

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A network label printer for tests that misbehaves the way real ones do, on
// a free loopback port. It serves one connection, then holds it as its
// behaviour says until the object goes.
class RawPortPrinter {
public:
    enum class Behaviour {
        ResetAtOnce,       // accepts, then resets the connection (RST)
        ReadPartThenReset, // reads partBytes, then resets
        NeverRead,         // accepts and never reads: a stalled printer
        ReadAllKeepOpen,   // reads to the client's end of data and never closes its own
        ReadAllThenClose,  // reads to the client's end of data, then closes in order
        Trickle,           // reads partBytes every 200 ms: busy, but never quite stalled
    };

    explicit RawPortPrinter(Behaviour behaviour, qsizetype partBytes = 0)
        : m_behaviour(behaviour), m_partBytes(partBytes)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(m_listen, 4);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        if (::pipe(m_wake) != 0)
            m_wake[0] = m_wake[1] = -1;
        m_thread = std::thread([this] { run(); });
    }
    ~RawPortPrinter()
    {
        const char c = 'x';
        [[maybe_unused]] const auto n = ::write(m_wake[1], &c, 1);
        m_thread.join();
        ::close(m_listen);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
    RawPortPrinter(const RawPortPrinter &) = delete;
    RawPortPrinter &operator=(const RawPortPrinter &) = delete;

    QString address() const { return QStringLiteral("socket://127.0.0.1:%1").arg(m_port); }

    // Waits (bounded) until the client's end of data arrived; what came before it.
    bool waitForEndOfData(int milliseconds = 20000)
    {
        std::unique_lock lock(m_mutex);
        return m_cond.wait_for(lock, std::chrono::milliseconds(milliseconds),
                               [&] { return m_endOfData; });
    }
    QByteArray received()
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    // Waits for the fd to be readable or for the end of the test; false at the end.
    bool wait(int fd, int milliseconds = -1)
    {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        const int r = ::poll(fds, 2, milliseconds);
        return r >= 0 && !(fds[1].revents & POLLIN);
    }
    // Reads up to limit bytes (all when limit < 0); false at the end of the test.
    bool read(int fd, qsizetype limit)
    {
        char buf[65536];
        qsizetype taken = 0;
        while (limit < 0 || taken < limit) {
            if (!wait(fd))
                return false;
            const qsizetype want =
                limit < 0 ? qsizetype(sizeof buf) : std::min<qsizetype>(sizeof buf, limit - taken);
            const ssize_t n = ::read(fd, buf, static_cast<size_t>(want));
            if (n <= 0) {
                std::lock_guard lock(m_mutex);
                m_endOfData = n == 0;
                m_cond.notify_all();
                return n == 0;
            }
            taken += n;
            std::lock_guard lock(m_mutex);
            m_received.append(buf, static_cast<qsizetype>(n));
        }
        return true;
    }
    static void reset(int fd)
    {
        const linger hard{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(fd);
    }

    void run()
    {
        if (!wait(m_listen))
            return;
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        switch (m_behaviour) {
        case Behaviour::ResetAtOnce:
            reset(client);
            return;
        case Behaviour::ReadPartThenReset:
            if (read(client, m_partBytes))
                reset(client);
            else
                ::close(client);
            return;
        case Behaviour::NeverRead:
            break;
        case Behaviour::ReadAllKeepOpen:
            read(client, -1);
            break;
        case Behaviour::ReadAllThenClose:
            read(client, -1);
            ::close(client);
            return;
        case Behaviour::Trickle:
            while (wait(m_wake[0], 200) && read(client, m_partBytes) && !m_endOfData) {
            }
            break;
        }
        wait(m_wake[0]); // holds the connection until the end of the test
        ::close(client);
    }

    Behaviour m_behaviour;
    qsizetype m_partBytes;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    quint16 m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    QByteArray m_received;
    bool m_endOfData = false;
};
