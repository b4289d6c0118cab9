#include "TcpClient.h"

#include "SocketOptions.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

namespace net {

namespace {

// A scale or controller that vanished without closing is noticed in about
// a minute, and the link is opened again.
constexpr int kKeepAliveIdle = 30;
constexpr int kKeepAliveInterval = 10;
constexpr int kKeepAliveProbes = 3;

} // namespace

TcpClient::TcpClient(QObject *parent) : QObject(parent), m_socket(new QTcpSocket(this))
{
    m_socket->setReadBufferSize(maxBuffered());
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        // What the line writes (a scale's request, a controller's
        // acknowledgement) leaves at once instead of waiting for more.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        setKeepAlive(*m_socket, kKeepAliveIdle, kKeepAliveInterval, kKeepAliveProbes);
        emit connected();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, &TcpClient::disconnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &TcpClient::readyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        emit errorOccurred(e, m_socket->errorString());
    });
}

TcpClient::~TcpClient()
{
    m_socket->abort();
}

bool TcpClient::open()
{
    if (isActive())
        return true;
    m_error.clear();
    if (m_host.trimmed().isEmpty())
        m_error = QStringLiteral("No host name");
    else if (m_port == 0)
        m_error = QStringLiteral("No port number");
    if (!m_error.isEmpty())
        return false;
    m_socket->connectToHost(m_host.trimmed(), m_port);
    return true;
}

void TcpClient::close()
{
    m_error.clear();
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        return;
    m_socket->abort();
}

bool TcpClient::isActive() const
{
    switch (m_socket->state()) {
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
    case QAbstractSocket::ConnectedState:
        return true;
    default:
        return false;
    }
}

bool TcpClient::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

bool TcpClient::waitForConnected(int msecs)
{
    if (isConnected() || !isActive())
        return isConnected();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(m_socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    connect(m_socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    connect(m_socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    timer.start(msecs);
    loop.exec();
    return isConnected();
}

qint64 TcpClient::send(const QByteArray &data)
{
    if (!isConnected())
        return -1;
    return m_socket->write(data);
}

QByteArray TcpClient::readAll()
{
    return m_socket->readAll();
}

qint64 TcpClient::bytesAvailable() const
{
    return m_socket->bytesAvailable();
}

QString TcpClient::receiveText()
{
    return QString::fromLatin1(m_socket->readAll());
}

QString TcpClient::errorString() const
{
    return m_error.isEmpty() ? m_socket->errorString() : m_error;
}

} // namespace net
