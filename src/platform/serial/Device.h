#pragma once

#include "PortSettings.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace serial {

// A serial device as the module drives it: a configured name and line
// settings, open and close, buffers that can be cleared, and the bytes it
// receives. Port is the real one; tests may hand in others. A device never
// shows dialogs: failures come back as results and errorString().
//
// Thread-safety: a device belongs to the thread that created it (the
// user-interface thread); dataReceived is emitted there.
class Device : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Device() override = default;

    virtual PortSettings settings() const = 0;
    // Line settings take effect at once on an open device; a new name takes
    // effect when the device is next opened.
    virtual void setSettings(const PortSettings &settings) = 0;
    QString portName() const { return settings().portName; }
    void setPortName(const QString &name)
    {
        PortSettings s = settings();
        s.portName = name;
        setSettings(s);
    }

    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Discards what is waiting in the input and output buffers.
    virtual void clear() = 0;
    virtual qint64 write(const QByteArray &data) = 0;
    // Waits waitMs milliseconds, then takes up to maxSize bytes that have
    // arrived; while it waits nothing is delivered through dataReceived.
    virtual QByteArray read(qint64 maxSize, int waitMs) = 0;
    virtual QString errorString() const = 0;

    // Stores the basic settings into an INI file / loads them from one.
    bool storeSettings(const QString &iniFile) const { return settings().saveToIni(iniFile); }
    bool loadSettings(const QString &iniFile)
    {
        PortSettings s = settings();
        if (!s.loadFromIni(iniFile))
            return false;
        setSettings(s);
        return true;
    }

signals:
    void dataReceived(const QByteArray &data);
    // The device went away while open (unplugged, its pseudo-terminal
    // closed) and was closed: nothing more arrives until it is opened again.
    void failed(const QString &error);
};

} // namespace serial
