#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

// A private CUPS scheduler for tests: its own configuration in a temporary
// folder, listening on a free loopback port, with raw queues whose device is
// given by the test (a loopback receiver, typically). Client calls reach it
// through CUPS_SERVER, which start() sets. Stops with the object.
class CupsServer {
public:
    struct Queue {
        QString name;
        QString deviceUri;
        bool isDefault = false;
    };

    ~CupsServer() { stop(); }

    // Empty when the scheduler runs; otherwise why it could not start.
    QString start(const QList<Queue> &queues)
    {
        const QString cupsd = QStringLiteral("/usr/sbin/cupsd");
        if (!QFile::exists(cupsd))
            return QStringLiteral("cupsd is not installed");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0))
                return QStringLiteral("no free loopback port");
            m_port = probe.serverPort();
        }
        const QDir d(m_dir.path());
        for (const char *sub : {"spool", "tmp", "cache", "state", "log"})
            d.mkpath(QLatin1String(sub));
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::ExeGroup |
                                                QFile::ReadOther | QFile::ExeOther);
        const QString root = m_dir.path();
        write(QStringLiteral("cups-files.conf"),
              QStringLiteral(
                  "ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                  "StateDir %1/state\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                  "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                  "PageLog %1/log/page_log\nUser lp\nGroup lp\nSystemGroup root\n")
                  .arg(root));
        write(QStringLiteral("cupsd.conf"),
              QStringLiteral("Listen 127.0.0.1:%1\nBrowsing No\nLogLevel warn\nWebInterface No\n"
                             "DefaultAuthType None\n<Location />\nOrder allow,deny\n"
                             "Allow from 127.0.0.1\n</Location>\n")
                  .arg(m_port));
        QString printers;
        for (const Queue &q : queues) {
            const QString tag =
                q.isDefault ? QStringLiteral("DefaultPrinter") : QStringLiteral("Printer");
            printers += QStringLiteral(
                            "<%1 %2>\nDeviceURI %3\nState Idle\nAccepting Yes\nShared No\n</%1>\n")
                            .arg(tag, q.name, q.deviceUri);
        }
        write(QStringLiteral("printers.conf"), printers);

        m_process = std::make_unique<QProcess>();
        m_process->setWorkingDirectory(root);
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"),
                                 root + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                                 root + QStringLiteral("/cups-files.conf")});
        if (!m_process->waitForStarted(5000))
            return QStringLiteral("cupsd did not start: ") + m_process->errorString();
        // The scheduler takes a moment to read its configuration and listen.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (m_process->state() != QProcess::Running)
                return QStringLiteral("cupsd ended: ") +
                       QString::fromLocal8Bit(m_process->readAll()) + log();
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            if (probe.waitForConnected(200)) {
                qputenv("CUPS_SERVER", QStringLiteral("127.0.0.1:%1").arg(m_port).toUtf8());
                qunsetenv("PRINTER");
                qunsetenv("LPDEST");
                return {};
            }
            QThread::msleep(100);
        }
        return QStringLiteral("cupsd did not listen on port %1").arg(m_port) + log();
    }

    void stop()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(10000))
                m_process->kill();
            m_process->waitForFinished(5000);
        }
        m_process.reset();
        qunsetenv("CUPS_SERVER");
    }

    QString log() const
    {
        QFile f(m_dir.path() + QStringLiteral("/log/error_log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

private:
    void write(const QString &name, const QString &text)
    {
        QFile f(QDir(m_dir.path()).filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
    }

    QTemporaryDir m_dir;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_process;
};
