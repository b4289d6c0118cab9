// A scale for trying a line without one: sends frames of STX, "S" when the
// weight is stable ("M" while it settles), six digits of weight in grams and
// CR (the demo station's generic protocol), over TCP to every connected
// client or into a pseudo-terminal whose device path it prints (use that
// path, or a COMn mapped to it, as the scale port).
//
//   scale_sim --tcp 9105                 serve on 127.0.0.1:9105
//   scale_sim --pty --weights 12.5,8.25  boxes of 12.5 kg and 8.25 kg in turn
//   scale_sim --pty --weights-file F     the boxes' weights from a file
//   scale_sim --tcp 0 --input            the weight typed on standard input
//
// With --input each line sets the weight on the platform until the next line
// (kg; a leading "~" sends it as still settling), so it can change in the
// middle of a weighing; it prints "weight <kg>" for each. Over TCP it prints
// "connected" and "disconnected" as clients come and go. The other modes
// put each box on the platform for a few unsteady frames, hold it stable,
// then empty the platform.

#include "InputLines.h"

#include "platform/net/TcpServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

// One box after another: a few unsteady readings, then the weight held
// stable, then the empty platform.
class Weighing {
public:
    Weighing(QList<double> weights, int settle, int hold)
        : m_weights(std::move(weights)), m_settle(settle), m_hold(hold)
    {
    }

    // From now on the platform holds this weight, as it is.
    void holdWeight(double kg, bool stable)
    {
        m_fixed = true;
        m_fixedKg = kg;
        m_fixedStable = stable;
    }

    QByteArray nextFrame()
    {
        if (m_fixed)
            return frame(m_fixedKg, m_fixedStable);
        const int cycle = m_settle + m_hold + 5;
        const int step = m_step % cycle;
        const double box = m_weights.at((m_step / cycle) % m_weights.size());
        ++m_step;
        double kg = 0.0;
        bool stable = true;
        if (step < m_settle) {
            kg = box * (0.8 + 0.2 * step / m_settle);
            stable = false;
        } else if (step < m_settle + m_hold) {
            kg = box;
        }
        return frame(kg, stable);
    }

private:
    static QByteArray frame(double kg, bool stable)
    {
        const int grams = qBound(0, qRound(kg * 1000.0), 999999);
        return QByteArray("\x02") + (stable ? "S" : "M") +
               QByteArray::number(grams).rightJustified(6, '0') + "\r";
    }

    QList<double> m_weights;
    int m_settle;
    int m_hold;
    int m_step = 0;
    bool m_fixed = false;
    double m_fixedKg = 0.0;
    bool m_fixedStable = true;
};

// A weight in kg as typed; false when it is none.
bool readWeight(const QString &text, double &kg)
{
    bool ok = false;
    kg = text.trimmed().toDouble(&ok);
    return ok && kg >= 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated scale"));
    parser.addHelpOption();
    const QCommandLineOption tcp(QStringLiteral("tcp"),
                                 QStringLiteral("Serve frames on this TCP port."),
                                 QStringLiteral("port"));
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                    QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption pty(QStringLiteral("pty"),
                                 QStringLiteral("Write frames into a new pseudo-terminal."));
    const QCommandLineOption weights(
        QStringLiteral("weights"),
        QStringLiteral("Box weights in kg, comma-separated (default 12.345)."),
        QStringLiteral("list"), QStringLiteral("12.345"));
    const QCommandLineOption interval(QStringLiteral("interval"),
                                      QStringLiteral("Milliseconds between frames (default 100)."),
                                      QStringLiteral("ms"), QStringLiteral("100"));
    const QCommandLineOption weightsFile(QStringLiteral("weights-file"),
                                         QStringLiteral("Box weights in kg, one per line."),
                                         QStringLiteral("file"));
    const QCommandLineOption input(
        QStringLiteral("input"),
        QStringLiteral("Take the weight from standard input, one line per change "
                       "(kg; a leading ~ sends it as unsteady)."));
    parser.addOptions({tcp, listen, pty, weights, weightsFile, interval, input});
    parser.process(app);

    QStringList given = parser.value(weights).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parser.isSet(weightsFile)) {
        given.clear();
        if (!readListFile(parser.value(weightsFile), given))
            return 2;
    }
    QList<double> boxes;
    for (const QString &w : given) {
        double kg = 0;
        if (readWeight(w, kg))
            boxes.append(kg);
    }
    if (boxes.isEmpty() || (!parser.isSet(tcp) && !parser.isSet(pty))) {
        std::fprintf(stderr, "give --tcp PORT or --pty, and --weights as numbers\n");
        return 2;
    }
    Weighing weighing(boxes, 5, 30);
    std::unique_ptr<InputLines> typed;
    if (parser.isSet(input)) {
        weighing.holdWeight(0.0, true);
        typed = std::make_unique<InputLines>(
            [&weighing](const QString &line) {
                const bool settling = line.trimmed().startsWith(QLatin1Char('~'));
                double kg = 0;
                if (!readWeight(settling ? line.trimmed().mid(1) : line, kg)) {
                    if (!line.trimmed().isEmpty())
                        std::fprintf(stderr, "not a weight: %s\n", qPrintable(line));
                    return;
                }
                weighing.holdWeight(kg, !settling);
                std::printf("weight %s\n", qPrintable(QString::number(kg)));
                std::fflush(stdout);
            },
            [] {});
    }

    net::TcpServer server;
    if (parser.isSet(tcp)) {
        server.setAddress(QHostAddress(parser.value(listen)));
        server.setPort(static_cast<quint16>(parser.value(tcp).toUInt()));
        if (!server.open()) {
            std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
            return 1;
        }
        std::printf("scale on %s:%u\n", qPrintable(parser.value(listen)), server.serverPort());
        QObject::connect(&server, &net::TcpServer::clientConnected, &server, [](QTcpSocket *) {
            std::printf("connected\n");
            std::fflush(stdout);
        });
        QObject::connect(&server, &net::TcpServer::clientDisconnected, &server, [](QTcpSocket *) {
            std::printf("disconnected\n");
            std::fflush(stdout);
        });
    }

    int master = -1;
    int slave = -1;
    if (parser.isSet(pty)) {
        char name[128] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            std::perror("openpty");
            return 1;
        }
        // Raw and non-blocking: no echo, and no stall while nobody reads.
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        std::printf("scale on %s\n", name);
    }
    std::fflush(stdout);

    // Whatever the line sends back is read and dropped.
    std::unique_ptr<QSocketNotifier> drain;
    if (master >= 0) {
        drain = std::make_unique<QSocketNotifier>(master, QSocketNotifier::Read);
        QObject::connect(drain.get(), &QSocketNotifier::activated, drain.get(), [master] {
            char buf[256];
            [[maybe_unused]] const ssize_t n = ::read(master, buf, sizeof buf);
        });
    }

    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        const QByteArray frame = weighing.nextFrame();
        if (server.isActive())
            server.sendToAll(frame);
        if (master >= 0) [[maybe_unused]]
            const ssize_t n = ::write(master, frame.constData(), static_cast<size_t>(frame.size()));
    });
    timer.start(qMax(1, parser.value(interval).toInt()));
    const int rc = app.exec();
    if (master >= 0)
        ::close(master);
    if (slave >= 0)
        ::close(slave);
    return rc;
}
