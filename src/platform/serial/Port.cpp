#include "Port.h"

#include "DeviceTable.h"

#include <QSerialPort>
#include <QThread>

namespace serial {

namespace {

QSerialPort::Parity toQt(Parity p)
{
    switch (p) {
    case Parity::None:
        break;
    case Parity::Even:
        return QSerialPort::EvenParity;
    case Parity::Odd:
        return QSerialPort::OddParity;
    case Parity::Mark:
        return QSerialPort::MarkParity;
    case Parity::Space:
        return QSerialPort::SpaceParity;
    }
    return QSerialPort::NoParity;
}

QSerialPort::FlowControl toQt(FlowControl f)
{
    switch (f) {
    case FlowControl::None:
        break;
    case FlowControl::Hardware:
        return QSerialPort::HardwareControl;
    case FlowControl::Software:
        return QSerialPort::SoftwareControl;
    }
    return QSerialPort::NoFlowControl;
}

QSerialPort::StopBits toQt(StopBits s)
{
    switch (s) {
    case StopBits::One:
        return QSerialPort::OneStop;
    case StopBits::OneAndHalf:
#ifdef Q_OS_WIN
        return QSerialPort::OneAndHalfStop;
#else
        // Not available on this system; two stop bits read the same.
        return QSerialPort::TwoStop;
#endif
    case StopBits::Two:
        break;
    }
    return QSerialPort::TwoStop;
}

} // namespace

Port::Port(QObject *parent) : Device(parent), m_port(std::make_unique<QSerialPort>())
{
    connect(m_port.get(), &QSerialPort::readyRead, this, &Port::onReadyRead);
    // A device that went away (unplugged, its pseudo-terminal closed) fails
    // every read, and an idle one reads an end of file again and again: it is
    // closed once, after the failing read has returned, and said so.
    connect(m_port.get(), &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) {
                if ((e != QSerialPort::ResourceError && e != QSerialPort::ReadError) ||
                    !m_port->isOpen() || m_failing)
                    return;
                m_failing = true;
                m_error = e == QSerialPort::ResourceError
                              ? m_port->errorString()
                              : QStringLiteral("The device can no longer be read");
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_failing = false;
                        if (!m_port->isOpen())
                            return;
                        close();
                        emit failed(m_error);
                    },
                    Qt::QueuedConnection);
            });
}

Port::~Port()
{
    close();
}

QString Port::devicePath() const
{
    return deviceTable().resolve(m_settings.portName);
}

void Port::setSettings(const PortSettings &settings)
{
    m_settings = settings;
    if (isOpen())
        applyLineSettings();
}

bool Port::applyLineSettings()
{
    bool ok = m_port->setBaudRate(m_settings.baudRate);
    ok = m_port->setDataBits(static_cast<QSerialPort::DataBits>(m_settings.dataBits)) && ok;
    ok = m_port->setStopBits(toQt(m_settings.stopBits)) && ok;
    ok = m_port->setParity(toQt(m_settings.parity)) && ok;
    ok = m_port->setFlowControl(toQt(m_settings.flowControl)) && ok;
    if (!ok)
        m_error = m_port->errorString();
    return ok;
}

bool Port::open()
{
    if (isOpen())
        return true;
    m_error.clear();
    const QString path = devicePath();
    if (path.isEmpty()) {
        m_error = QStringLiteral("No serial port name");
        return false;
    }
    m_port->setPortName(path);
    applyLineSettings();
    m_error.clear();
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_error = m_port->errorString();
        return false;
    }
    return true;
}

void Port::close()
{
    if (m_port->isOpen())
        m_port->close();
}

bool Port::isOpen() const
{
    return m_port->isOpen();
}

void Port::clear()
{
    if (m_port->isOpen())
        m_port->clear(QSerialPort::AllDirections);
}

qint64 Port::write(const QByteArray &data)
{
    if (!m_port->isOpen())
        return -1;
    const qint64 n = m_port->write(data);
    m_port->flush();
    return n;
}

QByteArray Port::read(qint64 maxSize, int waitMs)
{
    if (!m_port->isOpen() || maxSize <= 0)
        return {};
    m_readingDirectly = true;
    if (waitMs > 0)
        QThread::msleep(static_cast<unsigned long>(waitMs));
    // Pull in what the device has without waiting any longer.
    if (m_port->bytesAvailable() == 0)
        m_port->waitForReadyRead(0);
    const QByteArray data = m_port->read(maxSize);
    m_readingDirectly = false;
    return data;
}

void Port::onReadyRead()
{
    if (m_readingDirectly)
        return;
    const QByteArray data = m_port->readAll();
    if (!data.isEmpty())
        emit dataReceived(data);
}

bool Port::exists(const QString &name)
{
    const QString path = deviceTable().resolve(name);
    if (path.isEmpty())
        return false;
    QSerialPort probe;
    probe.setPortName(path);
    if (!probe.open(QIODevice::ReadWrite))
        return false;
    probe.close();
    return true;
}

} // namespace serial
