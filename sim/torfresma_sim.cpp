// A "Torfresma" conveyor controller for trying a line without one: a TCP
// client that connects to the line's server on loopback, sends box strings
// and prints the reply the line gives to each.
//
//   torfresma_sim [--port N] [--box STRING]... [--boxes FILE] [--repeat]
//                 [--reply-timeout MS] [--connect-timeout MS]
//
// A box string has the line's layout: product code (positions 1 to 9),
// pre-label id (10 to 19), temperature letter, line type, a free character,
// pieces (23 and 24), a separator and the weight in grams followed by "g",
// for example "000000011000002001R1001%12340g". The line answers
// "200: Transação OK" or "400: " and the error, without a terminator.
//
// The next box is sent once the reply to the previous one has arrived (the
// line has been quiet for a moment after it) or --reply-timeout has passed.
// Boxes come from --box and --boxes or, with neither, from standard input as
// they are typed; the program ends after the reply to the last one (unless
// --repeat). The first output line is "connected to 127.0.0.1:<port>"; then
// "sent <n>: <box>", "reply <n>: <text>" for each reply (two replies to one
// box are printed apart) or "no reply <n>".

#include "InputLines.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <functional>

namespace {

// A reply is complete when the line has sent nothing more for this long.
constexpr int kQuietMs = 100;
constexpr int kRetryMs = 200;

// Replies carry no terminator; each starts with its status.
QStringList splitReplies(const QString &text)
{
    static const QRegularExpression start(QStringLiteral("(?=[24]00: )"));
    QStringList out;
    for (const QString &part : text.split(start, Qt::SkipEmptyParts))
        out.append(part);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Stand-in \"Torfresma\" conveyor controller (TCP client on loopback)"));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("The line's TCP port (default 9102)."),
                                  QStringLiteral("port"), QStringLiteral("9102"));
    const QCommandLineOption box(QStringLiteral("box"),
                                 QStringLiteral("A box string to send (repeatable)."),
                                 QStringLiteral("string"));
    const QCommandLineOption boxes(QStringLiteral("boxes"),
                                   QStringLiteral("File of box strings, one per line."),
                                   QStringLiteral("file"));
    const QCommandLineOption repeat(QStringLiteral("repeat"),
                                    QStringLiteral("Start the list again after the last box."));
    const QCommandLineOption replyTimeout(
        QStringLiteral("reply-timeout"),
        QStringLiteral("Milliseconds to wait for a reply (default 5000)."), QStringLiteral("ms"),
        QStringLiteral("5000"));
    const QCommandLineOption connectTimeout(
        QStringLiteral("connect-timeout"),
        QStringLiteral("Milliseconds to keep trying to connect (default 10000)."),
        QStringLiteral("ms"), QStringLiteral("10000"));
    parser.addOptions({port, box, boxes, repeat, replyTimeout, connectTimeout});
    parser.process(app);

    QStringList list = parser.values(box);
    if (parser.isSet(boxes) && !readListFile(parser.value(boxes), list))
        return 2;
    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    bool replyOk = false;
    const int replyMs = parser.value(replyTimeout).toInt(&replyOk);
    bool connectOk = false;
    const int connectMs = parser.value(connectTimeout).toInt(&connectOk);
    if (!portOk || portNumber == 0 || portNumber > 65535 || !replyOk || replyMs < 0 || !connectOk ||
        connectMs < 0) {
        std::fprintf(stderr, "--port takes 1 to 65535, the timeouts a number of ms\n");
        return 2;
    }
    const bool fromInput = list.isEmpty();

    QTcpSocket socket;
    std::deque<QString> waiting(list.begin(), list.end());
    bool inputEnded = !fromInput;
    bool awaitingReply = false;
    int sent = 0;
    QString reply;
    QTimer quiet;
    quiet.setSingleShot(true);
    QTimer timeout;
    timeout.setSingleShot(true);
    const QDeadlineTimer connectDeadline(connectMs);

    std::function<void()> sendNext = [&] {
        if (awaitingReply || socket.state() != QAbstractSocket::ConnectedState)
            return;
        if (waiting.empty() && !fromInput && parser.isSet(repeat) && !list.isEmpty()) {
            waiting.assign(list.begin(), list.end());
        }
        if (waiting.empty()) {
            if (inputEnded)
                app.quit();
            return;
        }
        const QString b = waiting.front();
        waiting.pop_front();
        socket.write(b.toLatin1());
        awaitingReply = true;
        reply.clear();
        std::printf("sent %d: %s\n", ++sent, qPrintable(b));
        std::fflush(stdout);
        timeout.start(replyMs);
    };
    auto printReply = [&] {
        timeout.stop();
        quiet.stop();
        if (reply.isEmpty()) {
            std::printf("no reply %d\n", sent);
        } else {
            for (const QString &r : splitReplies(reply))
                std::printf("reply %d: %s\n", sent, r.toUtf8().constData());
        }
        std::fflush(stdout);
        reply.clear();
        awaitingReply = false;
    };
    auto finishReply = [&] {
        printReply();
        sendNext();
    };
    QObject::connect(&quiet, &QTimer::timeout, &socket, finishReply);
    QObject::connect(&timeout, &QTimer::timeout, &socket, finishReply);
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] {
        // The line's replies are 8-bit text.
        reply += QString::fromLatin1(socket.readAll());
        if (awaitingReply)
            quiet.start(kQuietMs);
        else
            reply.clear();
    });

    auto tryConnect = [&] { socket.connectToHost(QHostAddress::LocalHost, portNumber); };
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [&] {
        std::printf("connected to 127.0.0.1:%u\n", portNumber);
        std::fflush(stdout);
        sendNext();
    });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &socket, [&] {
        if (socket.state() == QAbstractSocket::ConnectedState)
            return;
        if (sent == 0 && !connectDeadline.hasExpired()) {
            socket.abort();
            QTimer::singleShot(kRetryMs, &socket, tryConnect);
            return;
        }
        std::fprintf(stderr, "connection to 127.0.0.1:%u: %s\n", portNumber,
                     qPrintable(socket.errorString()));
        app.exit(1);
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [&] {
        if (awaitingReply) {
            reply += QString::fromLatin1(socket.readAll());
            printReply();
        }
        std::printf("disconnected\n");
        std::fflush(stdout);
        app.exit(waiting.empty() && inputEnded ? 0 : 1);
    });

    std::unique_ptr<InputLines> input;
    if (fromInput) {
        input = std::make_unique<InputLines>(
            [&](const QString &line) {
                if (line.trimmed().isEmpty())
                    return;
                waiting.push_back(line);
                sendNext();
            },
            [&] {
                inputEnded = true;
                sendNext();
            });
    }
    tryConnect();
    const int rc = app.exec();
    // The handlers refer to this function's locals.
    QObject::disconnect(&socket, nullptr, nullptr, nullptr);
    return rc;
}
