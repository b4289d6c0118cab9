#include "PacketSplitter.h"

#include "Device.h"

namespace serial {

PacketSplitter::PacketSplitter(QObject *parent) : QObject(parent) {}

void PacketSplitter::setStartString(const QString &s)
{
    m_start = s;
    reset();
}

void PacketSplitter::setStopString(const QString &s)
{
    m_stop = s;
    reset();
}

void PacketSplitter::reset()
{
    m_buffer.clear();
    m_inPacket = false;
}

void PacketSplitter::attach(Device *device)
{
    if (m_connection)
        disconnect(m_connection);
    m_device = device;
    reset();
    if (device)
        m_connection = connect(device, &Device::dataReceived, this, &PacketSplitter::feedBytes);
}

void PacketSplitter::feedBytes(const QByteArray &bytes)
{
    feed(QString::fromLatin1(bytes));
}

void PacketSplitter::feed(const QString &text)
{
    if (text.isEmpty())
        return;
    if (m_start.isEmpty() && m_stop.isEmpty()) {
        emit packet(text);
        return;
    }
    m_buffer += text;

    for (;;) {
        if (!m_inPacket) {
            if (m_start.isEmpty()) {
                m_inPacket = true;
            } else {
                const qsizetype s = m_buffer.indexOf(m_start);
                if (s < 0) {
                    // Keep only what could still be the beginning of a start string.
                    const qsizetype keep = m_start.size() - 1;
                    if (m_buffer.size() > keep)
                        m_buffer.remove(0, m_buffer.size() - keep);
                    return;
                }
                m_buffer.remove(0, s + m_start.size());
                m_inPacket = true;
            }
        }
        // Inside a packet: it ends at the stop string, or without one at the
        // next start string.
        const QString &end = m_stop.isEmpty() ? m_start : m_stop;
        const qsizetype e = m_buffer.indexOf(end);
        if (e < 0)
            break;
        const QString body = m_buffer.left(e);
        m_buffer.remove(0, e + (m_stop.isEmpty() ? 0 : m_stop.size()));
        m_inPacket = false;
        emit packet(body);
    }
    if (m_buffer.size() > maxPending())
        m_buffer.remove(0, m_buffer.size() - maxPending());
}

} // namespace serial
