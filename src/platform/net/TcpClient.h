#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

namespace net {

// A non-blocking TCP client: set host and port, open, and the connection
// completes while the event loop runs. It is active from open() until it is
// closed or the connection fails or ends. Received bytes wait in the socket
// until read, at most maxBuffered() of them: beyond that the client stops
// reading and TCP holds the peer back, so a peer that sends without pause
// cannot make memory grow without bound. readyRead tells that more arrived.
//
// Thread-safety: belongs to the thread that created it (the user-interface
// thread); its signals are emitted there.
class TcpClient : public QObject {
    Q_OBJECT
public:
    explicit TcpClient(QObject *parent = nullptr);
    ~TcpClient() override;

    static constexpr qint64 maxBuffered() { return 64 * 1024; }

    const QString &host() const { return m_host; }
    void setHost(const QString &host) { m_host = host; }
    quint16 port() const { return m_port; }
    void setPort(quint16 port) { m_port = port; }

    // Starts connecting to host:port; the result arrives later. False at once
    // (with errorString) when host or port is missing.
    bool open();
    void close();
    // Connecting or connected.
    bool isActive() const;
    bool isConnected() const;
    // Runs the event loop until the connection is made or has failed, at
    // most msecs milliseconds; returns isConnected().
    bool waitForConnected(int msecs);

    qint64 send(const QByteArray &data);
    QByteArray readAll();
    // Bytes received and not read yet.
    qint64 bytesAvailable() const;
    // Everything received so far as text, one character per byte.
    QString receiveText();
    QString errorString() const;

signals:
    void connected();
    void disconnected();
    void readyRead();
    void errorOccurred(QAbstractSocket::SocketError error, const QString &text);

private:
    QString m_host;
    quint16 m_port = 0;
    QTcpSocket *m_socket;
    QString m_error;
};

} // namespace net
