#pragma once

#include "Device.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace serial {

// Cuts received text into packets by a start and a stop string and delivers
// the text between them (without the strings themselves):
//
//   start and stop  text before a start string is dropped; a packet runs from
//                   the end of the start string to the next stop string
//   stop only       a packet is everything up to the next stop string
//   start only      a packet runs from one start string to the next
//   neither         every received chunk is a packet
//
// It works on text alone, so it can be fed by hand or attached to a device.
// Bytes become text one to one (Latin-1). Unfinished text beyond
// maxPending() characters is dropped from the front, so a device that never
// sends a stop string cannot make it grow without bound; the time spent is
// proportional to the text received, whatever the length of the packets.
//
// Thread-safety: one thread (the device's).
class PacketSplitter : public QObject {
    Q_OBJECT
public:
    explicit PacketSplitter(QObject *parent = nullptr);

    const QString &startString() const { return m_start; }
    void setStartString(const QString &s);
    const QString &stopString() const { return m_stop; }
    void setStopString(const QString &s);
    static constexpr qsizetype maxPending() { return 65536; }

    // Delivers the packets of a device from now on (nullptr detaches).
    void attach(Device *device);
    Device *device() const { return m_device; }

    void feed(const QString &text);
    void feedBytes(const QByteArray &bytes);
    // Forgets unfinished text.
    void reset();
    QString pending() const;

signals:
    void packet(const QString &text);

private:
    void dropFront(qsizetype n);

    QString m_start;
    QString m_stop;
    QString m_buffer; // unfinished text from m_head on
    qsizetype m_head = 0;
    qsizetype m_scanned = 0; // searched up to here without finding a mark
    bool m_inPacket = false;
    QPointer<Device> m_device;
    QMetaObject::Connection m_connection;
};

} // namespace serial
