#pragma once

#include "support/MorreComOTeste.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

// The stand-in "Asuan" controller (asuan_sim) as a child process on a
// loopback port: by default a free one, with the demo tag map. Every wait is
// bounded; the process is killed with the object.
class AsuanSim {
public:
    static QString defaultMap()
    {
        return QStringLiteral(PRODUCAO_SOURCE_DIR "/config/asuan-tags.ini");
    }

    AsuanSim()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        morreComOTeste(m_process);
    }
    ~AsuanSim() { stop(); }
    AsuanSim(const AsuanSim &) = delete;
    AsuanSim &operator=(const AsuanSim &) = delete;

    // Starts it and waits until it listens. Without --box or --boxes among the
    // arguments it takes box strings from send().
    bool start(const QStringList &arguments = {}, const QString &map = defaultMap(),
               quint16 port = 0)
    {
        stop();
        m_lines.clear();
        m_partial.clear();
        m_process.start(QStringLiteral(ASUAN_SIM_PATH),
                        QStringList{QStringLiteral("--port"), QString::number(port),
                                    QStringLiteral("--map"), map} +
                            arguments);
        if (!m_process.waitForStarted(5000))
            return false;
        const QString prefix = QStringLiteral("listening on 127.0.0.1:");
        if (!waitFor([&](const QString &line) { return line.startsWith(prefix); }))
            return false;
        for (const QString &line : m_lines) {
            if (line.startsWith(prefix))
                m_port = static_cast<quint16>(line.mid(prefix.size()).toUInt());
        }
        return m_port != 0;
    }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    quint16 port() const { return m_port; }
    QString serverName() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    void send(const QByteArray &input)
    {
        m_process.write(input);
        m_process.waitForBytesWritten(5000);
    }

    // Waits at most msecs for the output line `line` (seen now or earlier).
    bool waitForLine(const QString &line, int msecs = 5000)
    {
        return waitFor([&](const QString &l) { return l == line; }, msecs);
    }

    const QStringList &lines() const { return m_lines; }

private:
    template <typename Match> bool waitFor(Match match, int msecs = 5000)
    {
        const QDeadlineTimer deadline(msecs);
        while (true) {
            for (const QString &l : m_lines) {
                if (match(l))
                    return true;
            }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            if (m_process.waitForReadyRead(
                    static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
                m_partial += m_process.readAllStandardOutput();
                qsizetype newline;
                while ((newline = m_partial.indexOf('\n')) >= 0) {
                    m_lines.append(QString::fromUtf8(m_partial.left(newline)));
                    m_partial.remove(0, newline + 1);
                }
            }
        }
    }

    QProcess m_process;
    quint16 m_port = 0;
    QStringList m_lines;
    QByteArray m_partial;
};
