#include "StatusLog.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcStatus, "producao.line.status")
Q_LOGGING_CATEGORY(lcMonitor, "producao.line.monitor")

constexpr QByteArrayView kMonitor{"monitor: "};
} // namespace

StatusLog::StatusLog()
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 StatusLog::writeData(const char *data, qint64 size)
{
    m_partial.append(data, size);
    qsizetype end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        const QByteArray line = m_partial.left(end);
        m_partial.remove(0, end + 1);
        if (line.startsWith(kMonitor))
            qCInfo(lcMonitor).noquote() << QString::fromUtf8(line.mid(kMonitor.size()));
        else
            qCInfo(lcStatus).noquote() << QString::fromUtf8(line);
    }
    return size;
}
