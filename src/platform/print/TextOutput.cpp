#include "TextOutput.h"

#include "PrintError.h"
#include "Spooler.h"

#include <QFile>
#include <QTcpSocket>
#include <QUrl>

namespace print {

namespace {

constexpr int kConnectTimeoutMs = 10000;
constexpr int kWriteTimeoutMs = 30000;

} // namespace

TextOutput::TextOutput(Kind kind, QString name) : m_kind(kind), m_name(std::move(name)) {}

TextOutput::TextOutput(TextOutput &&) noexcept = default;
TextOutput &TextOutput::operator=(TextOutput &&) noexcept = default;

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

TextOutput TextOutput::device(const QString &name)
{
    return TextOutput(isSocketAddress(name) ? Kind::Socket : Kind::File, name);
}

TextOutput TextOutput::defaultPrinterText(const QString &jobTitle)
{
    return TextOutput(Kind::PrinterText, jobTitle);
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
    case Kind::File: {
        m_file = std::make_unique<QFile>(m_name);
        if (m_name.isEmpty() ||
            !m_file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            const QString why = m_file->errorString();
            m_file.reset();
            throw Error(Error::Stage::Open, QStringLiteral("cannot open %1: %2").arg(m_name, why));
        }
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
        if (!m_socket->waitForConnected(kConnectTimeoutMs)) {
            const QString why = m_socket->errorString();
            m_socket.reset();
            throw Error(Error::Stage::Open,
                        QStringLiteral("cannot connect to %1: %2").arg(m_name, why));
        }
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

void TextOutput::write(const QByteArray &data)
{
    if (!m_open)
        throw Error(Error::Stage::Write, QStringLiteral("output is not open"));
    switch (m_kind) {
    case Kind::File:
        if (m_file->write(data) != data.size())
            throw Error(Error::Stage::Write, m_file->errorString());
        break;
    case Kind::Socket:
        if (m_socket->write(data) != data.size())
            throw Error(Error::Stage::Write, m_socket->errorString());
        while (m_socket->bytesToWrite() > 0) {
            if (!m_socket->waitForBytesWritten(kWriteTimeoutMs))
                throw Error(Error::Stage::Write, m_socket->errorString());
        }
        break;
    case Kind::PrinterText:
        // The driver renders the job as a whole when it is closed.
        m_pending.append(data);
        break;
    }
}

void TextOutput::close()
{
    if (!m_open)
        return;
    m_open = false;
    switch (m_kind) {
    case Kind::File: {
        m_file->close();
        const bool failed = m_file->error() != QFileDevice::NoError;
        const QString why = m_file->errorString();
        m_file.reset();
        if (failed)
            throw Error(Error::Stage::Close, why);
        break;
    }
    case Kind::Socket: {
        m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->waitForDisconnected(kWriteTimeoutMs);
        const bool failed = m_socket->state() != QAbstractSocket::UnconnectedState;
        m_socket.reset();
        if (failed)
            throw Error(Error::Stage::Close,
                        QStringLiteral("printer %1 did not close").arg(m_name));
        break;
    }
    case Kind::PrinterText: {
        const QByteArray data = std::exchange(m_pending, {});
        Spooler spooler;
        const int job = spooler.createJob(m_printer, m_name);
        bool ok = job > 0 && spooler.startDocument(m_printer, job, m_name, Spooler::kTextFormat) &&
                  spooler.write(data);
        ok = ok && spooler.finishDocument(m_printer);
        if (!ok) {
            spooler.cancelJob(m_printer, job);
            throw Error(Error::Stage::Close, QStringLiteral("printing on %1 failed: %2")
                                                 .arg(m_printer, spooler.lastErrorText()));
        }
        break;
    }
    }
}

} // namespace print
