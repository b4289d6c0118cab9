#pragma once

#include <QByteArray>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A network label printer for tests: listens on a free loopback port and keeps
// everything each connection sent as one job. Stops with the object.
class LoopbackReceiver {
public:
    LoopbackReceiver()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(m_listen, 8);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        if (::pipe(m_wake) != 0)
            m_wake[0] = m_wake[1] = -1;
        m_thread = std::thread([this] { run(); });
    }
    ~LoopbackReceiver()
    {
        const char c = 'x';
        [[maybe_unused]] const auto n = ::write(m_wake[1], &c, 1);
        m_thread.join();
        ::close(m_listen);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
    LoopbackReceiver(const LoopbackReceiver &) = delete;
    LoopbackReceiver &operator=(const LoopbackReceiver &) = delete;

    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("socket://127.0.0.1:%1").arg(m_port); }

    // Waits until at least count jobs have arrived (bounded).
    bool waitForJobs(int count, int milliseconds = 20000)
    {
        std::unique_lock lock(m_mutex);
        return m_cond.wait_for(lock, std::chrono::milliseconds(milliseconds),
                               [&] { return m_jobs.size() >= count; });
    }
    QList<QByteArray> jobs()
    {
        std::lock_guard lock(m_mutex);
        return m_jobs;
    }

private:
    void run()
    {
        for (;;) {
            pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
                return;
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0)
                continue;
            QByteArray data;
            char buf[65536];
            for (;;) {
                pollfd cf[2] = {{client, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
                if (::poll(cf, 2, -1) < 0 || (cf[1].revents & POLLIN)) {
                    ::close(client);
                    return;
                }
                const ssize_t n = ::read(client, buf, sizeof buf);
                if (n <= 0)
                    break;
                data.append(buf, static_cast<qsizetype>(n));
            }
            ::close(client);
            {
                std::lock_guard lock(m_mutex);
                m_jobs.append(data);
            }
            m_cond.notify_all();
        }
    }

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    quint16 m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    QList<QByteArray> m_jobs;
};
