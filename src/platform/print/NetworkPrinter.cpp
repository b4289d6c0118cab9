#include "NetworkPrinter.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace print {

namespace {

// Past the linger, what is still missing is the printer acknowledging our
// last data, which raises no event on our socket: look again this often.
constexpr int kRecheckMs = 100;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

int remainingMs(const QDeadlineTimer &deadline)
{
    const qint64 left = deadline.remainingTime();
    return left < 0 ? -1 : static_cast<int>(std::min<qint64>(left, INT_MAX));
}

struct Address {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = AF_UNSPEC;
};

std::vector<Address> addressesOf(const addrinfo *found)
{
    std::vector<Address> out;
    for (const addrinfo *a = found; a; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        Address address;
        std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        address.family = a->ai_family;
        out.push_back(address);
    }
    return out;
}

// A printer's host name is looked up on a thread of its own, so that a
// resolver that does not answer holds the job no longer than its deadline;
// the thread ends by itself when the resolver gives up.
std::vector<Address> lookUp(const QString &host, quint16 port, const QDeadlineTimer &deadline)
{
    const QByteArray name = QFile::encodeName(host);
    const QByteArray service = QByteArray::number(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    int rc = ::getaddrinfo(name.constData(), service.constData(), &hints, &found);
    if (rc == 0) {
        std::vector<Address> out = addressesOf(found);
        ::freeaddrinfo(found);
        return out;
    }
    if (rc != EAI_NONAME)
        throw Error(Error::Stage::Open, QStringLiteral("invalid printer address %1: %2")
                                            .arg(host, QString::fromLocal8Bit(::gai_strerror(rc))));

    struct Pending {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        int rc = 0;
        std::vector<Address> addresses;
    };
    const auto pending = std::make_shared<Pending>();
    std::thread([pending, name, service] {
        addrinfo byName{};
        byName.ai_family = AF_UNSPEC;
        byName.ai_socktype = SOCK_STREAM;
        byName.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
        addrinfo *resolved = nullptr;
        const int result = ::getaddrinfo(name.constData(), service.constData(), &byName, &resolved);
        std::vector<Address> addresses =
            result == 0 ? addressesOf(resolved) : std::vector<Address>();
        if (resolved)
            ::freeaddrinfo(resolved);
        const std::lock_guard lock(pending->mutex);
        pending->rc = result;
        pending->addresses = std::move(addresses);
        pending->finished = true;
        pending->done.notify_all();
    }).detach();
    std::unique_lock lock(pending->mutex);
    const auto finished = [&] { return pending->finished; };
    const int wait = remainingMs(deadline);
    if (wait < 0)
        pending->done.wait(lock, finished);
    else if (!pending->done.wait_for(lock, std::chrono::milliseconds(wait), finished))
        throw Error(
            Error::Stage::Open,
            QStringLiteral("printer %1: no answer from the name look-up in time").arg(host));
    if (pending->rc != 0)
        throw Error(Error::Stage::Open,
                    QStringLiteral("printer %1: %2")
                        .arg(host, QString::fromLocal8Bit(::gai_strerror(pending->rc))));
    return pending->addresses;
}

} // namespace

NetworkPrinter::~NetworkPrinter()
{
    abort();
}

void NetworkPrinter::abort()
{
    if (m_fd < 0)
        return;
    const linger hard{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(m_fd);
    m_fd = -1;
}

void NetworkPrinter::fail(Error::Stage stage, const QString &why)
{
    abort();
    throw Error(stage, QStringLiteral("printer %1: %2").arg(m_address, why));
}

int NetworkPrinter::pendingError() const
{
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

int NetworkPrinter::unacknowledged() const
{
    int bytes = 0;
    if (::ioctl(m_fd, SIOCOUTQ, &bytes) != 0)
        return 0; // no way to tell: the printer's end has the last word
    return bytes;
}

void NetworkPrinter::connect(const QString &host, quint16 port, QDeadlineTimer deadline)
{
    abort();
    m_address = QStringLiteral("%1:%2").arg(host).arg(port);
    QString why = QStringLiteral("no address");
    for (const Address &a : lookUp(host, port, deadline)) {
        const int fd = ::socket(a.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            why = systemError(errno);
            continue;
        }
        m_fd = fd; // from here on, every way out closes it
        // A label leaves at once rather than waiting to fill a segment.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&a.storage), a.length) == 0)
            return;
        if (errno != EINPROGRESS) {
            why = systemError(errno);
            abort();
            continue;
        }
        pollfd ready{fd, POLLOUT, 0};
        int r = 0;
        do {
            r = ::poll(&ready, 1, remainingMs(deadline));
        } while (r < 0 && errno == EINTR);
        if (r == 0)
            fail(Error::Stage::Open, QStringLiteral("no connection within the time-out"));
        const int error = r < 0 ? errno : pendingError();
        if (error == 0)
            return;
        why = systemError(error);
        abort();
    }
    throw Error(Error::Stage::Open, QStringLiteral("cannot connect to %1: %2").arg(m_address, why));
}

void NetworkPrinter::send(const QByteArray &data, QDeadlineTimer deadline)
{
    if (m_fd < 0)
        throw Error(Error::Stage::Write,
                    QStringLiteral("printer %1: not connected").arg(m_address));
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::send(m_fd, p, static_cast<size_t>(left), MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            left -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (deadline.hasExpired())
                fail(Error::Stage::Write,
                     QStringLiteral("the job did not go out within the time-out"));
            pollfd ready{m_fd, POLLOUT, 0};
            if (::poll(&ready, 1, remainingMs(deadline)) < 0 && errno != EINTR)
                fail(Error::Stage::Write, systemError(errno));
            continue;
        }
        fail(Error::Stage::Write, n < 0 ? systemError(errno) : QStringLiteral("no progress"));
    }
}

void NetworkPrinter::finish(QDeadlineTimer deadline)
{
    if (m_fd < 0)
        return;
    if (::shutdown(m_fd, SHUT_WR) != 0) {
        const int error = errno;
        const int pending = pendingError();
        fail(Error::Stage::Close, systemError(pending != 0 ? pending : error));
    }
    const qint64 left = deadline.remainingTime();
    const QDeadlineTimer linger(left < 0 ? kLingerMs : std::min<qint64>(kLingerMs, left),
                                Qt::PreciseTimer);
    bool endOfData = false;
    char discard[4096];
    for (;;) {
        // Whatever the printer sends back (some send a status) is of no use
        // here; its end of data or a reset is.
        while (!endOfData && !deadline.hasExpired()) {
            const ssize_t n = ::recv(m_fd, discard, sizeof discard, 0);
            if (n > 0 || (n < 0 && errno == EINTR))
                continue;
            if (n == 0)
                endOfData = true;
            else if (errno != EAGAIN && errno != EWOULDBLOCK)
                fail(Error::Stage::Close, systemError(errno));
            break;
        }
        if (const int error = pendingError())
            fail(Error::Stage::Close, systemError(error));
        if ((endOfData || linger.hasExpired()) && unacknowledged() == 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        if (deadline.hasExpired())
            fail(Error::Stage::Close,
                 QStringLiteral("the printer did not take the whole job within the time-out"));
        int wait = remainingMs(endOfData || linger.hasExpired() ? deadline : linger);
        if (endOfData || linger.hasExpired())
            wait = wait < 0 ? kRecheckMs : std::min(kRecheckMs, wait);
        pollfd answer{m_fd, POLLIN, 0};
        // Once the printer closed its end the socket stays readable: only the
        // clock can wake us then.
        const int r = endOfData ? ::poll(nullptr, 0, wait) : ::poll(&answer, 1, wait);
        if (r < 0 && errno != EINTR)
            fail(Error::Stage::Close, systemError(errno));
    }
}

} // namespace print
