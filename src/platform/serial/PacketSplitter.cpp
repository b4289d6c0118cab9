#include "PacketSplitter.h"

#include "Device.h"

#include <algorithm>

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
    m_head = 0;
    m_scanned = 0;
    m_inPacket = false;
}

QString PacketSplitter::pending() const
{
    return m_buffer.mid(m_head);
}

void PacketSplitter::dropFront(qsizetype n)
{
    m_head += n;
    m_scanned = std::max(m_scanned, m_head);
    // Move the text down only once the dropped part outweighs what is kept,
    // so that every character is moved a bounded number of times.
    if (m_head >= 4096 && m_head * 2 >= m_buffer.size()) {
        m_buffer.remove(0, m_head);
        m_scanned -= m_head;
        m_head = 0;
    }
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

    // Each search starts where the previous one gave up (less the length of a
    // mark that may have been cut in two), so text is scanned once however
    // long a packet stays open.
    for (;;) {
        if (!m_inPacket) {
            if (m_start.isEmpty()) {
                m_inPacket = true;
            } else {
                const qsizetype from = std::max(m_head, m_scanned - (m_start.size() - 1));
                const qsizetype s = m_buffer.indexOf(m_start, from);
                if (s < 0) {
                    // Keep only what could still be the beginning of a start string.
                    const qsizetype keep = m_start.size() - 1;
                    if (m_buffer.size() - m_head > keep)
                        dropFront(m_buffer.size() - m_head - keep);
                    m_scanned = m_buffer.size();
                    return;
                }
                dropFront(s + m_start.size() - m_head);
                m_scanned = m_head;
                m_inPacket = true;
            }
        }
        // Inside a packet: it ends at the stop string, or without one at the
        // next start string.
        const QString &end = m_stop.isEmpty() ? m_start : m_stop;
        const qsizetype from = std::max(m_head, m_scanned - (end.size() - 1));
        const qsizetype e = m_buffer.indexOf(end, from);
        if (e < 0) {
            m_scanned = m_buffer.size();
            break;
        }
        const QString body = m_buffer.mid(m_head, e - m_head);
        dropFront(e + (m_stop.isEmpty() ? 0 : m_stop.size()) - m_head);
        m_scanned = m_head;
        m_inPacket = false;
        // A receiver may reset or feed the splitter; the loop goes on from
        // whatever state that leaves.
        emit packet(body);
    }
    if (m_buffer.size() - m_head > maxPending())
        dropFront(m_buffer.size() - m_head - maxPending());
}

} // namespace serial
