#include "TextOutput.h"

#include "PrintError.h"
#include "PrinterTable.h"
#include "Spooler.h"

#include <QFile>
#include <QTcpSocket>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <utility>

namespace print {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

TextOutput::TextOutput(Kind kind, QString name, QString jobTitle)
    : m_kind(kind), m_name(std::move(name)), m_jobTitle(std::move(jobTitle))
{
}

TextOutput::TextOutput(TextOutput &&other) noexcept
    : m_kind(other.m_kind), m_name(std::move(other.m_name)),
      m_jobTitle(std::move(other.m_jobTitle)), m_timeoutMs(other.m_timeoutMs),
      m_open(std::exchange(other.m_open, false)), m_fd(std::exchange(other.m_fd, -1)),
      m_stalled(other.m_stalled), m_socket(std::move(other.m_socket)),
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
    m_open = std::exchange(other.m_open, false);
    m_fd = std::exchange(other.m_fd, -1);
    m_stalled = other.m_stalled;
    m_socket = std::move(other.m_socket);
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
    return out;
}

TextOutput TextOutput::device(const QString &name)
{
    return TextOutput(isSocketAddress(name) ? Kind::Socket : Kind::File, name);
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

void TextOutput::open()
{
    switch (m_kind) {
    case Kind::Unknown:
        throw Error(Error::Stage::Open,
                    QStringLiteral("there is no printer named %1 on this machine").arg(m_name));
    case Kind::File: {
        if (m_name.isEmpty())
            throw Error(Error::Stage::Open, QStringLiteral("no device name"));
        // Never created, and never waited for: a device that is not ready
        // fails here, one that is slow fails by the time-out while writing.
        const int fd = ::open(QFile::encodeName(m_name).constData(),
                              O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            throw Error(Error::Stage::Open,
                        QStringLiteral("cannot open %1: %2").arg(m_name, systemError(errno)));
        m_fd = fd;
        m_stalled = false;
        break;
    }
    case Kind::Socket: {
        QString host;
        quint16 port = 0;
        if (!isSocketAddress(m_name, &host, &port))
            throw Error(Error::Stage::Open,
                        QStringLiteral("invalid printer address %1").arg(m_name));
        m_socket = std::make_unique<QTcpSocket>();
        m_socket->connectToHost(host, port);
        if (!m_socket->waitForConnected(m_timeoutMs)) {
            const QString why = m_socket->errorString();
            m_socket.reset();
            throw Error(Error::Stage::Open,
                        QStringLiteral("cannot connect to %1: %2").arg(m_name, why));
        }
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
            // Wait for the device to take more, as long as it keeps doing so.
            pollfd ready{m_fd, POLLOUT, 0};
            const int r = ::poll(&ready, 1, m_timeoutMs);
            if (r < 0 && errno == EINTR)
                continue;
            if (r == 0) {
                m_stalled = true;
                throw Error(Error::Stage::Write, QStringLiteral("%1 took no data for %2 s")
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
        if (m_socket->write(data) != data.size())
            throw Error(Error::Stage::Write, m_socket->errorString());
        while (m_socket->bytesToWrite() > 0) {
            if (!m_socket->waitForBytesWritten(m_timeoutMs))
                throw Error(Error::Stage::Write, m_socket->errorString());
        }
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
        m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->waitForDisconnected(m_timeoutMs);
        const bool failed = m_socket->state() != QAbstractSocket::UnconnectedState;
        m_socket.reset();
        if (failed)
            throw Error(Error::Stage::Close,
                        QStringLiteral("printer %1 did not close").arg(m_name));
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
