/*
 * Drives a scale over TCP, passing the operations to a network client and emitting what arrives as
 * soon as the client announces it. Setting it up as a scale only starts the connection, so the
 * result is false even when the start succeeds, and the caller has to look at the state later.
 * Setting it up as a reader closes the connection and is refused with a warning.
 */
#include "DispositivoTcp.h"

#include "platform/net/TcpClient.h"
#include "platform/ui/OperatorDialogs.h"

#include <QDebug>
#include <QThread>

namespace {

// The set-up has always paused between closing a socket and opening it.
constexpr unsigned long kPausaReabertura = 250;

// The TCP port a parameter row holds. The rows keep it in 16 signed bits, so
// ports above 32767 come back negative; their bits are the port number.
quint16 portaTcp(qint16 valor)
{
    // The cast keeps the 16 bits and drops the sign: a stored -25536 becomes port 40000, while
    // 4001 stays 4001.
    return static_cast<quint16>(valor);
}

} // namespace

DispositivoTcp::DispositivoTcp(QObject *parent)
    : Dispositivo(parent), m_cliente(new net::TcpClient(this))
{
    // The client is a child of this object, so it is destroyed along with it and the captured
    // pointer stays usable for as long as the connection exists.
    connect(m_cliente, &net::TcpClient::readyRead, this,
            [this] { emit dataReceived(m_cliente->readAll()); });
}

QString DispositivoTcp::nome() const
{
    return m_cliente->host() + QLatin1Char(':') + QString::number(m_cliente->port());
}

bool DispositivoTcp::open()
{
    return m_cliente->open();
}

void DispositivoTcp::close()
{
    m_cliente->close();
}

bool DispositivoTcp::isOpen() const
{
    return m_cliente->isActive();
}

qint64 DispositivoTcp::write(const QByteArray &data)
{
    return m_cliente->send(data);
}

QString DispositivoTcp::errorString() const
{
    return m_cliente->errorString();
}

bool DispositivoTcp::ConectaComoBalanca(const TParametrizacaoPeriferico &registro)
{
    Desconecta();
    const quint16 portaIp = portaTcp(registro.balancaIpPorta);
    // Unlike Desconecta, this closes the client whether or not it is active, and an exception from
    // it reaches the caller.
    m_cliente->close();
    // Blocks the calling thread for 250 ms, and no events are handled there meanwhile.
    QThread::msleep(kPausaReabertura);
    m_cliente->setHost(registro.balancaIP);
    m_cliente->setPort(portaIp);
    // False here means the attempt could not even start; a connection that fails later does not
    // produce this warning.
    if (!m_cliente->open()) {
        ui::deviceWarning(QStringLiteral("Não foi possível abrir a porta de comunicação \"") +
                          registro.balancaIP + QLatin1Char(':') + QString::number(portaIp) +
                          QLatin1Char('\r') + m_cliente->errorString());
    }
    return false;
}

bool DispositivoTcp::ConectaComoLeitor(const TParametrizacaoPeriferico &, serial::PacketSplitter *)
{
    Desconecta();
    ui::deviceWarning(
        QStringLiteral("Dispositivo desconhecido.\rEntre em contato com o suporte técnico!"));
    return false;
}

void DispositivoTcp::Desconecta()
{
    try {
        if (m_cliente->isActive())
            m_cliente->close();
    } catch (const std::exception &e) {
        qWarning() << "closing a device failed:" << e.what();
    }
}
