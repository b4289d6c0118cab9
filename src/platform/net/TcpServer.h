#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

class QTcpServer;
class QTcpSocket;

namespace net {

// A TCP server that a conveyor's controller connects to: set the port (and,
// when it should not listen everywhere, the address), open, and every
// accepted connection's data is announced through clientRead. Each
// connection buffers at most maxBuffered() unread bytes; beyond that it stops
// reading and TCP holds the peer back. Closing drops the connections.
//
// Connections send without delay (a reply leaves at once, not with the next
// write) and are kept alive, so a peer that vanished without closing (a
// power-cycled controller) is noticed within about keepAliveSeconds(). Only
// the allowed peers are accepted when a list is set; others are closed at
// once. At the connection limit the oldest connection is closed to make
// room: a dead one must not keep a controller that comes back out.
//
// Thread-safety: belongs to the thread that created it (the user-interface
// thread); its signals are emitted there.
class TcpServer : public QObject {
    Q_OBJECT
public:
    explicit TcpServer(QObject *parent = nullptr);
    ~TcpServer() override;

    static constexpr qint64 maxBuffered() { return 64 * 1024; }

    quint16 port() const { return m_port; }
    void setPort(quint16 port) { m_port = port; }
    const QHostAddress &address() const { return m_address; }
    void setAddress(const QHostAddress &address) { m_address = address; }

    // Peers that may connect: addresses or subnets ("10.0.0.0/24"); empty
    // lets anyone in. Returns the entries that are neither.
    QStringList setAllowedPeers(const QStringList &peers);
    // The most connections at once; 0 for no limit.
    void setMaxConnections(int n) { m_maxConnections = n; }
    int maxConnections() const { return m_maxConnections; }
    // Idle time before the first keep-alive probe plus the probes that must
    // all go unanswered before a connection counts as dead.
    static constexpr int keepAliveSeconds() { return kKeepAliveIdle + kKeepAliveInterval * kKeepAliveProbes; }

    // Starts listening; false (with errorString) when the port is taken.
    bool open();
    void close();
    bool isActive() const;
    // The port actually listened on (useful with port 0).
    quint16 serverPort() const;
    QString errorString() const;

    QList<QTcpSocket *> connections() const;
    // Sends to every connected client; the number of clients reached.
    int sendToAll(const QByteArray &data);

signals:
    void clientConnected(QTcpSocket *socket);
    void clientRead(QTcpSocket *socket);
    void clientDisconnected(QTcpSocket *socket);
    void clientError(QTcpSocket *socket, const QString &text);

private:
    static constexpr int kKeepAliveIdle = 30;
    static constexpr int kKeepAliveInterval = 10;
    static constexpr int kKeepAliveProbes = 3;

    void onNewConnection();
    bool allowed(const QHostAddress &peer) const;
    // Closes a connection at once and announces it as gone.
    void drop(QTcpSocket *socket);

    quint16 m_port = 0;
    QHostAddress m_address = QHostAddress::Any;
    QTcpServer *m_server;
    QList<QPointer<QTcpSocket>> m_connections;
    QList<std::pair<QHostAddress, int>> m_allowed;
    int m_maxConnections = 0;
    // Refused peers already logged, so that one that keeps trying is
    // logged once.
    QSet<QString> m_refusedLogged;
};

} // namespace net
