#include "TcpServer.h"

#include "SocketOptions.h"

#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>

namespace net {

namespace {

Q_LOGGING_CATEGORY(lcServer, "producao.net.server")

// IPv4 peers of a dual-stack listener arrive as ::ffff:a.b.c.d.
QHostAddress unmapped(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : address;
}

} // namespace

TcpServer::TcpServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TcpServer::onNewConnection);
}

TcpServer::~TcpServer()
{
    close();
}

bool TcpServer::open()
{
    if (m_server->isListening())
        return true;
    return m_server->listen(m_address, m_port);
}

void TcpServer::close()
{
    m_server->close();
    const auto sockets = m_connections;
    m_connections.clear();
    for (const QPointer<QTcpSocket> &s : sockets) {
        if (s) {
            s->abort();
            s->deleteLater();
        }
    }
}

bool TcpServer::isActive() const
{
    return m_server->isListening();
}

quint16 TcpServer::serverPort() const
{
    return m_server->serverPort();
}

QString TcpServer::errorString() const
{
    return m_server->errorString();
}

QList<QTcpSocket *> TcpServer::connections() const
{
    QList<QTcpSocket *> out;
    for (const QPointer<QTcpSocket> &s : m_connections)
        if (s && s->state() == QAbstractSocket::ConnectedState)
            out.append(s.data());
    return out;
}

int TcpServer::sendToAll(const QByteArray &data)
{
    int n = 0;
    for (QTcpSocket *s : connections())
        if (s->write(data) >= 0)
            ++n;
    return n;
}

QStringList TcpServer::setAllowedPeers(const QStringList &peers)
{
    QStringList invalid;
    m_allowed.clear();
    for (const QString &entry : peers) {
        const QString text = entry.trimmed();
        if (text.isEmpty())
            continue;
        if (text.contains(QLatin1Char('/'))) {
            const auto subnet = QHostAddress::parseSubnet(text);
            if (subnet.first.isNull())
                invalid.append(text);
            else
                m_allowed.append({unmapped(subnet.first), subnet.second});
            continue;
        }
        const QHostAddress address(text);
        if (address.isNull())
            invalid.append(text);
        else
            m_allowed.append({unmapped(address), -1});
    }
    return invalid;
}

bool TcpServer::allowed(const QHostAddress &peer) const
{
    if (m_allowed.isEmpty())
        return true;
    const QHostAddress address = unmapped(peer);
    for (const auto &[net, prefix] : m_allowed) {
        if (prefix < 0 ? address == net : address.isInSubnet(net, prefix))
            return true;
    }
    return false;
}

void TcpServer::drop(QTcpSocket *socket)
{
    m_connections.removeAll(socket);
    socket->disconnect(this);
    emit clientDisconnected(socket);
    socket->abort();
    socket->deleteLater();
}

void TcpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        const QString peer = unmapped(socket->peerAddress()).toString();
        if (!allowed(socket->peerAddress())) {
            if (!m_refusedLogged.contains(peer)) {
                m_refusedLogged.insert(peer);
                qCWarning(lcServer).noquote()
                    << "connection from" << peer << "to port" << serverPort()
                    << "refused: not among the allowed peers (logged once per peer)";
            }
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_connections.removeIf([](const QPointer<QTcpSocket> &s) { return s.isNull(); });
        while (m_maxConnections > 0 && m_connections.size() >= m_maxConnections) {
            QTcpSocket *oldest = m_connections.first().data();
            qCWarning(lcServer).noquote()
                << "at the limit of" << m_maxConnections << "connections on port" << serverPort()
                << ": the oldest, from" << unmapped(oldest->peerAddress()).toString()
                << ", is closed for" << peer;
            drop(oldest);
        }
        socket->setReadBufferSize(maxBuffered());
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        setKeepAlive(*socket, kKeepAliveIdle, kKeepAliveInterval, kKeepAliveProbes);
        m_connections.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { emit clientRead(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this,
                [this, socket](QAbstractSocket::SocketError) {
                    emit clientError(socket, socket->errorString());
                });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_connections.removeAll(socket);
            emit clientDisconnected(socket);
            socket->deleteLater();
        });
        emit clientConnected(socket);
    }
}

} // namespace net
