#pragma once

#include "Device.h"

#include <memory>

class QSerialPort;

namespace serial {

// A serial port over QSerialPort. The configured name goes through the
// device table (COMn or a device path); the port is opened exclusively.
//
// Linux has no one-and-a-half stop bits: the port then sends two, which a
// receiver set to one and a half reads just as well, while settings() keeps
// reporting what was configured.
//
// Thread-safety: as Device.
class Port : public Device {
    Q_OBJECT
public:
    explicit Port(QObject *parent = nullptr);
    ~Port() override;

    PortSettings settings() const override { return m_settings; }
    void setSettings(const PortSettings &settings) override;

    bool open() override;
    void close() override;
    bool isOpen() const override;
    void clear() override;
    qint64 write(const QByteArray &data) override;
    QByteArray read(qint64 maxSize, int waitMs) override;
    QString errorString() const override { return m_error; }

    // The device path the configured name stands for.
    QString devicePath() const;

    // Whether the named device can be opened for reading and writing by this
    // process alone right now; it is closed again at once.
    static bool exists(const QString &name);

private:
    bool applyLineSettings();
    void onReadyRead();

    PortSettings m_settings;
    std::unique_ptr<QSerialPort> m_port;
    QString m_error;
    bool m_readingDirectly = false;
    bool m_failing = false;
};

} // namespace serial
