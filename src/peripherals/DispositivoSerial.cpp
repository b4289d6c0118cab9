/*
 * Drives a reader or scale on a serial port, forwarding the plain operations to the port and
 * relaying its signals as the device's own. Both connect routines release the port, choose its
 * settings and check that it exists, then open it and clear its buffers. The settings come from
 * the station's parameters when it has them, otherwise from a saved settings file. A port that
 * does not exist is reported to the operator, while one that fails to open is only logged.
 */
#include "DispositivoSerial.h"

#include "RotinasDispositivo.h"
#include "platform/serial/PacketSplitter.h"
#include "platform/serial/Port.h"
#include "platform/ui/OperatorDialogs.h"

#include <QDebug>

DispositivoSerial::DispositivoSerial(QObject *parent) : DispositivoSerial(new serial::Port, parent)
{
}

DispositivoSerial::DispositivoSerial(serial::Device *porta, QObject *parent)
    : Dispositivo(parent), m_porta(porta)
{
    // Parenting hands the port to this object, which destroys it as a child. Qt requires both to
    // live in the same thread, and the pointer must not be null.
    m_porta->setParent(this);
    connect(m_porta, &serial::Device::dataReceived, this, &Dispositivo::dataReceived);
    connect(m_porta, &serial::Device::failed, this, &Dispositivo::failed);
}

QString DispositivoSerial::nome() const
{
    return m_porta->portName();
}

bool DispositivoSerial::open()
{
    return m_porta->open();
}

void DispositivoSerial::close()
{
    m_porta->close();
}

bool DispositivoSerial::isOpen() const
{
    return m_porta->isOpen();
}

qint64 DispositivoSerial::write(const QByteArray &data)
{
    return m_porta->write(data);
}

void DispositivoSerial::clear()
{
    m_porta->clear();
}

QString DispositivoSerial::errorString() const
{
    return m_porta->errorString();
}

bool DispositivoSerial::ConectaComoBalanca(const TParametrizacaoPeriferico &registro)
{
    const QString pasta = PastaTemporaria();
    // Comes before any change of settings, so that what gets saved is the set-up the port was
    // using until now.
    Desconecta();

    if (registro.Parametrizado)
        m_porta->setSettings(ConfiguracaoPortaBalanca(m_porta->settings(), registro));
    else
        m_porta->loadSettings(pasta + kArquivoConfiguracaoPorta);
    // Without a port in the parameters (no parameter row) nothing is opened.
    if (registro.PortaComunicacao.isEmpty())
        return false;
    if (!PortaExiste(registro.PortaComunicacao)) {
        ui::deviceWarning(PortaIndisponivel(registro.PortaComunicacao));
        return false;
    }
    if (!m_porta->open()) {
        qWarning().noquote() << "scale port" << registro.PortaComunicacao
                             << "did not open:" << m_porta->errorString();
        return false;
    }
    // Drops what was buffered around the opening, so that the first weight read is not made of old
    // bytes.
    m_porta->clear();
    return true;
}

bool DispositivoSerial::ConectaComoLeitor(const TParametrizacaoPeriferico &parametros,
                                          serial::PacketSplitter *divisor)
{
    const QString pasta = PastaTemporaria();
    Desconecta();

    // Works on a copy because, without parameters, the port name is filled in from the saved
    // settings; the existence check and the messages below then treat it like a configured one.
    TParametrizacaoPeriferico registro = parametros;
    if (!registro.Parametrizado) {
        m_porta->loadSettings(pasta + kArquivoConfiguracaoPorta);
        registro.PortaComunicacaoLeitor = m_porta->portName();
    }
    if (!PortaExiste(registro.PortaComunicacaoLeitor)) {
        ui::deviceWarning(PortaIndisponivel(registro.PortaComunicacaoLeitor));
        return false;
    }
    if (registro.Parametrizado)
        m_porta->setSettings(ConfiguracaoPortaLeitor(m_porta->settings(), registro));

    // Attached and configured before the port opens, so that the first bytes already pass through
    // the splitter. A null splitter skips this, and the data is then available only through
    // dataReceived.
    if (divisor) {
        divisor->attach(m_porta);
        divisor->setStartString(registro.StringInicioLeitor);
        divisor->setStopString(registro.StringFimLeitor);
    }
    if (!m_porta->open()) {
        qWarning().noquote() << "reader port" << registro.PortaComunicacaoLeitor
                             << "did not open:" << m_porta->errorString();
        return false;
    }
    m_porta->clear();
    return true;
}

void DispositivoSerial::DetectaPortaBalanca(const TParametrizacaoPeriferico &registro)
{
    DetectaPortaSerialBalanca(registro, *m_porta);
}

void DispositivoSerial::Desconecta()
{
    // Exceptions derived from std::exception stop here, so a failed save or close does not keep a
    // connect routine from going on to the new set-up.
    try {
        if (m_porta->isOpen()) {
            GravaConfiguracaoPorta(*m_porta, QString(), kArquivoConfiguracaoPorta);
            m_porta->clear();
            m_porta->close();
        }
    } catch (const std::exception &e) {
        qWarning() << "closing a device failed:" << e.what();
    }
}
