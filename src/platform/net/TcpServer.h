#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace net {

// A TCP server that a conveyor's controller connects to: set the port (and,
// when it should not listen everywhere, the address), open, and every
// accepted connection's data is announced through clientRead. Each
// connection buffers at most maxBuffered() unread bytes; beyond that it stops
// reading and TCP holds the peer back. Closing drops the connections.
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
    void onNewConnection();

    quint16 m_port = 0;
    QHostAddress m_address = QHostAddress::Any;
    QTcpServer *m_server;
    QList<QPointer<QTcpSocket>> m_connections;
};

} // namespace net
