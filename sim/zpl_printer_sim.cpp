// A network label printer that stands in for a real one in the demo and in
// end-to-end tests: it accepts raw ZPL on a loopback TCP port (as printers do
// on 9100) and stores each job, that is everything one connection sent, as a
// file of its own.
//
//   zpl_printer_sim [--port N] [--dir FOLDER] [--jobs N] [--png]
//
// --port 0 picks a free port. The first line on standard output is
// "listening on 127.0.0.1:<port>"; each stored job then prints
// "job <n>: <file> (<bytes> bytes)". With --jobs the program ends after that
// many jobs. With --png each job is also drawn as a 203 dpi picture beside
// it (job-0001.png), printed as "picture <n>: <file>".

#include "ZplRenderer.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

class ZplPrinter : public QObject {
public:
    ZplPrinter(QString folder, int maxJobs, bool pictures)
        : m_folder(std::move(folder)), m_maxJobs(maxJobs), m_pictures(pictures)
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
            if (m_pictures)
                storePicture(data, name);
        }
        if (m_maxJobs > 0 && m_jobs >= m_maxJobs)
            QCoreApplication::quit();
    }

    void storePicture(const QByteArray &data, const QString &jobFile)
    {
        const QString name = jobFile.chopped(4) + QStringLiteral(".png");
        const QImage picture = m_renderer.renderJob(data);
        if (picture.isNull() || !picture.save(name, "PNG")) {
            std::fprintf(stderr, "cannot draw %s\n", qPrintable(name));
            return;
        }
        std::printf("picture %d: %s\n", m_jobs, qPrintable(name));
        std::fflush(stdout);
    }

    QTcpServer m_server;
    ZplRenderer m_renderer;
    QString m_folder;
    int m_maxJobs;
    bool m_pictures;
    int m_jobs = 0;
    QHash<QTcpSocket *, QByteArray> m_received;
};

} // namespace

int main(int argc, char **argv)
{
    // Drawing text needs the GUI application, and no display: the pictures
    // are drawn off screen.
    bool pictures = false;
    for (int i = 1; i < argc; ++i)
        pictures = pictures || std::strcmp(argv[i], "--png") == 0;
    std::unique_ptr<QCoreApplication> application;
    if (pictures) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication &app = *application;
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
    const QCommandLineOption pngOption(
        QStringLiteral("png"), QStringLiteral("Also draw each job as a PNG picture beside it."));
    parser.addOptions({portOption, dirOption, jobsOption, pngOption});
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "invalid port\n");
        return 2;
    }
    ZplPrinter printer(parser.value(dirOption), parser.value(jobsOption).toInt(),
                       parser.isSet(pngOption));
    if (!printer.listen(static_cast<quint16>(port))) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(printer.error()));
        return 1;
    }
    std::printf("listening on 127.0.0.1:%u\n", printer.port());
    std::fflush(stdout);
    return app.exec();
}
