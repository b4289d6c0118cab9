// A network label printer that stands in for a real one in the demo and in
// end-to-end tests: it accepts raw ZPL on a loopback TCP port (as printers do
// on 9100) and stores each job, that is everything one connection sent, as a
// file of its own.
//
//   zpl_printer_sim [--port N] [--dir FOLDER] [--jobs N]
//
// --port 0 picks a free port. The first line on standard output is
// "listening on 127.0.0.1:<port>"; each stored job then prints
// "job <n>: <file> (<bytes> bytes)". With --jobs the program ends after that
// many jobs.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

namespace {

class ZplPrinter : public QObject {
public:
    ZplPrinter(QString folder, int maxJobs) : m_folder(std::move(folder)), m_maxJobs(maxJobs)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    bool listen(quint16 port)
    {
        if (!QDir().mkpath(m_folder))
            return false;
        return m_server.listen(QHostAddress::LocalHost, port);
    }
    quint16 port() const { return m_server.serverPort(); }
    QString error() const { return m_server.errorString(); }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            m_received.insert(socket, QByteArray());
            connect(socket, &QTcpSocket::readyRead, this,
                    [this, socket] { m_received[socket] += socket->readAll(); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] { store(socket); });
        }
    }

    void store(QTcpSocket *socket)
    {
        QByteArray data = m_received.take(socket) + socket->readAll();
        socket->deleteLater();
        ++m_jobs;
        const QString name = QDir(m_folder).filePath(
            QStringLiteral("job-%1.zpl").arg(m_jobs, 4, 10, QLatin1Char('0')));
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
            std::fprintf(stderr, "cannot store %s\n", qPrintable(name));
        } else {
            std::printf("job %d: %s (%lld bytes)\n", m_jobs, qPrintable(name),
                        static_cast<long long>(data.size()));
            std::fflush(stdout);
        }
        if (m_maxJobs > 0 && m_jobs >= m_maxJobs)
            QCoreApplication::quit();
    }

    QTcpServer m_server;
    QString m_folder;
    int m_maxJobs;
    int m_jobs = 0;
    QHash<QTcpSocket *, QByteArray> m_received;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Label printer stand-in: stores raw ZPL jobs"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("TCP port (0 = any)."),
                                        QStringLiteral("port"), QStringLiteral("9100"));
    const QCommandLineOption dirOption(QStringLiteral("dir"),
                                       QStringLiteral("Folder for the jobs."),
                                       QStringLiteral("folder"), QStringLiteral("zpl-jobs"));
    const QCommandLineOption jobsOption(QStringLiteral("jobs"),
                                        QStringLiteral("End after this many jobs (0 = never)."),
                                        QStringLiteral("count"), QStringLiteral("0"));
    parser.addOptions({portOption, dirOption, jobsOption});
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "invalid port\n");
        return 2;
    }
    ZplPrinter printer(parser.value(dirOption), parser.value(jobsOption).toInt());
    if (!printer.listen(static_cast<quint16>(port))) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(printer.error()));
        return 1;
    }
    std::printf("listening on 127.0.0.1:%u\n", printer.port());
    std::fflush(stdout);
    return app.exec();
}
