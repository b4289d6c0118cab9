#include "TextOutput.h"

#include "NetworkPrinter.h"
#include "PrintError.h"
#include "PrinterTable.h"
#include "Spooler.h"

#include <QFile>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <utility>

namespace print {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

int remainingMs(const QDeadlineTimer &deadline)
{
    const qint64 left = deadline.remainingTime();
    return left < 0 ? -1 : static_cast<int>(std::min<qint64>(left, INT_MAX));
}

} // namespace

TextOutput::TextOutput(Kind kind, QString name, QString jobTitle)
    : m_kind(kind), m_name(std::move(name)), m_jobTitle(std::move(jobTitle))
{
}

TextOutput::TextOutput(TextOutput &&other) noexcept
    : m_kind(other.m_kind), m_name(std::move(other.m_name)),
      m_jobTitle(std::move(other.m_jobTitle)), m_timeoutMs(other.m_timeoutMs),
      m_deadline(other.m_deadline), m_fileAllowed(other.m_fileAllowed),
      m_open(std::exchange(other.m_open, false)), m_fd(std::exchange(other.m_fd, -1)),
      m_stalled(other.m_stalled), m_network(std::move(other.m_network)),
      m_pending(std::move(other.m_pending)), m_printer(std::move(other.m_printer))
{
}

TextOutput &TextOutput::operator=(TextOutput &&other) noexcept
{
    if (this == &other)
        return *this;
    if (m_open) {
        try {
            close();
        } catch (const Error &) {
            // Replaced before it was closed: nobody to tell.
        }
    }
    m_kind = other.m_kind;
    m_name = std::move(other.m_name);
    m_jobTitle = std::move(other.m_jobTitle);
    m_timeoutMs = other.m_timeoutMs;
    m_deadline = other.m_deadline;
    m_fileAllowed = other.m_fileAllowed;
    m_open = std::exchange(other.m_open, false);
    m_fd = std::exchange(other.m_fd, -1);
    m_stalled = other.m_stalled;
    m_network = std::move(other.m_network);
    m_pending = std::move(other.m_pending);
    m_printer = std::move(other.m_printer);
    return *this;
}

TextOutput::~TextOutput()
{
    if (!m_open)
        return;
    try {
        close();
    } catch (const Error &) {
        // Nobody to tell any more: the owner gave up on this job.
    }
}

TextOutput TextOutput::printer(const QString &name, const QString &jobTitle)
{
    const PrinterTable table = PrinterTable::fromSettings();
    const PrinterTable::Destination d = table.resolve(name);
    Kind kind = Kind::Unknown;
    switch (d.kind) {
    case PrinterTable::Destination::Kind::None:
        break;
    case PrinterTable::Destination::Kind::Path:
        kind = Kind::File;
        break;
    case PrinterTable::Destination::Kind::Socket:
        kind = Kind::Socket;
        break;
    case PrinterTable::Destination::Kind::Queue:
        kind = Kind::Queue;
        break;
    }
    TextOutput out(kind, kind == Kind::Unknown ? name : d.target, jobTitle);
    out.setTimeoutMs(table.timeoutMs());
    out.m_fileAllowed = d.fileAllowed;
    return out;
}

TextOutput TextOutput::device(const QString &name)
{
    TextOutput out(isSocketAddress(name) ? Kind::Socket : Kind::File, name);
    out.m_fileAllowed = true;
    return out;
}

TextOutput TextOutput::queue(const QString &destination, const QString &jobTitle)
{
    return TextOutput(Kind::Queue, destination, jobTitle);
}

TextOutput TextOutput::defaultPrinterText(const QString &jobTitle)
{
    return TextOutput(Kind::PrinterText, QString(), jobTitle);
}

bool TextOutput::isSocketAddress(const QString &name, QString *host, quint16 *port)
{
    if (!name.startsWith(QLatin1String("socket://"), Qt::CaseInsensitive))
        return false;
    const QUrl url(name);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const int p = url.port(9100);
    if (p <= 0 || p > 65535)
        return false;
    if (host)
        *host = url.host();
    if (port)
        *port = static_cast<quint16>(p);
    return true;
}

void TextOutput::openFile()
{
    if (m_name.isEmpty())
        throw Error(Error::Stage::Open, QStringLiteral("no device name"));
    // Never created, and never waited for: a device that is not ready fails
    // here, one that is slow fails by the time-out while writing. Nothing is
    // truncated before what was opened is known to be a file we may write.
    const int fd =
        ::open(QFile::encodeName(m_name).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw Error(Error::Stage::Open,
                    QStringLiteral("cannot open %1: %2").arg(m_name, systemError(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw Error(Error::Stage::Open,
                    QStringLiteral("cannot open %1: %2").arg(m_name, systemError(error)));
    }
    const bool storage = S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
    if (storage && !m_fileAllowed) {
        ::close(fd);
        throw Error(Error::Stage::Open,
                    QStringLiteral("%1 is a file, not a printer; only the printer table can "
                                   "name a file to print to")
                        .arg(m_name));
    }
    if (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        throw Error(Error::Stage::Open,
                    QStringLiteral("cannot empty %1: %2").arg(m_name, systemError(error)));
    }
    m_fd = fd;
    m_stalled = false;
}

void TextOutput::open()
{
    m_deadline = QDeadlineTimer(std::max(m_timeoutMs, 1), Qt::PreciseTimer);
    switch (m_kind) {
    case Kind::Unknown:
        throw Error(Error::Stage::Open,
                    QStringLiteral("there is no printer named %1 on this machine").arg(m_name));
    case Kind::File:
        openFile();
        break;
    case Kind::Socket: {
        QString host;
        quint16 port = 0;
        if (!isSocketAddress(m_name, &host, &port))
            throw Error(Error::Stage::Open,
                        QStringLiteral("invalid printer address %1").arg(m_name));
        auto network = std::make_unique<NetworkPrinter>();
        network->connect(host, port, m_deadline);
        m_network = std::move(network);
        break;
    }
    case Kind::Queue: {
        Spooler spooler;
        if (!spooler.hasPrinter(m_name))
            throw Error(Error::Stage::Open,
                        QStringLiteral("the spooler has no printer %1").arg(m_name));
        m_printer = m_name;
        m_pending.clear();
        break;
    }
    case Kind::PrinterText: {
        Spooler spooler;
        m_printer = spooler.defaultPrinter();
        if (m_printer.isEmpty())
            throw Error(Error::Stage::Open, QStringLiteral("there is no default printer"));
        m_pending.clear();
        break;
    }
    }
    m_open = true;
}

void TextOutput::writeFile(const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, static_cast<size_t>(left));
        if (n > 0) {
            p += n;
            left -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Wait for the device to take more, within the job's time.
            pollfd ready{m_fd, POLLOUT, 0};
            const int r = m_deadline.hasExpired() ? 0 : ::poll(&ready, 1, remainingMs(m_deadline));
            if (r < 0 && errno == EINTR)
                continue;
            if (r == 0) {
                m_stalled = true;
                throw Error(Error::Stage::Write, QStringLiteral("%1 did not take the job in %2 s")
                                                     .arg(m_name)
                                                     .arg(m_timeoutMs / 1000.0));
            }
            if (r < 0)
                throw Error(Error::Stage::Write, systemError(errno));
            continue;
        }
        throw Error(Error::Stage::Write,
                    n < 0 ? systemError(errno) : QStringLiteral("no progress"));
    }
}

void TextOutput::write(const QByteArray &data)
{
    if (!m_open)
        throw Error(Error::Stage::Write, QStringLiteral("output is not open"));
    switch (m_kind) {
    case Kind::Unknown:
        break;
    case Kind::File:
        writeFile(data);
        break;
    case Kind::Socket:
        m_network->send(data, m_deadline);
        break;
    case Kind::Queue:
    case Kind::PrinterText:
        // The spooler takes the job as a whole when it is closed.
        m_pending.append(data);
        break;
    }
}

void TextOutput::submit(const char *format)
{
    const QByteArray data = std::exchange(m_pending, {});
    Spooler spooler;
    const int job = spooler.createJob(m_printer, m_jobTitle);
    bool ok =
        job > 0 && spooler.startDocument(m_printer, job, m_jobTitle, format) && spooler.write(data);
    ok = ok && spooler.finishDocument(m_printer);
    if (!ok) {
        spooler.cancelJob(m_printer, job);
        throw Error(
            Error::Stage::Close,
            QStringLiteral("printing on %1 failed: %2").arg(m_printer, spooler.lastErrorText()));
    }
}

void TextOutput::close()
{
    if (!m_open)
        return;
    m_open = false;
    switch (m_kind) {
    case Kind::Unknown:
        break;
    case Kind::File: {
        const int fd = std::exchange(m_fd, -1);
        // A serial line that stopped taking data would keep the close
        // waiting for what is still queued: drop it.
        if (m_stalled && ::isatty(fd))
            ::tcflush(fd, TCOFLUSH);
        if (::close(fd) != 0 && errno != EINTR)
            throw Error(Error::Stage::Close, systemError(errno));
        break;
    }
    case Kind::Socket: {
        // After a failed write there is nothing left to close: the failure
        // was the job's, and it was told.
        const std::unique_ptr<NetworkPrinter> network = std::move(m_network);
        network->finish(m_deadline);
        break;
    }
    case Kind::Queue:
        submit(Spooler::kRawFormat);
        break;
    case Kind::PrinterText:
        submit(Spooler::kTextFormat);
        break;
    }
}

} // namespace print
