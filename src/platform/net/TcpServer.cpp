#include "TcpServer.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace net {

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

void TcpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setReadBufferSize(maxBuffered());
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
