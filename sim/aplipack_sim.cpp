// An "Aplipack" conveyor controller for trying a line without one: a TCP
// server on loopback that the line connects to, sending one message per box.
//
//   aplipack_sim [--port N] [--message TEXT]... [--messages FILE] [--repeat]
//                [--interval MS] [--no-line-end]
//
// A message carries, from position 1: two free characters, the pre-label's
// alphanumeric id (3 to 9), a free character, the product code (11 to 16),
// three characters whose last two are the pieces (17 to 19), a free
// character and the weight in kilograms with "." as decimal point (21 to 25),
// for example "01PL01001 000011003 12.34". A message containing "NO LEIDO"
// tells that the pre-label was not read. Each message is sent followed by a
// carriage return and a line feed (--no-line-end sends it bare).
//
// Messages from --message and --messages go out one every --interval
// milliseconds once the line is connected; without them, each line typed on
// standard input is sent as it comes (kept until the line connects). The
// first output line is "listening on 127.0.0.1:<port>"; then "connected",
// "sent <n>: <message>" and "disconnected".

#include "InputLines.h"

#include "platform/net/TcpServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <deque>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Stand-in \"Aplipack\" conveyor controller (TCP server on loopback)"));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("TCP port (default 9101; 0 picks a free one)."),
                                  QStringLiteral("port"), QStringLiteral("9101"));
    const QCommandLineOption message(QStringLiteral("message"),
                                     QStringLiteral("A message to send (repeatable)."),
                                     QStringLiteral("text"));
    const QCommandLineOption messages(QStringLiteral("messages"),
                                      QStringLiteral("File of messages, one per line."),
                                      QStringLiteral("file"));
    const QCommandLineOption repeat(QStringLiteral("repeat"),
                                    QStringLiteral("Start the list again after the last message."));
    const QCommandLineOption interval(
        QStringLiteral("interval"),
        QStringLiteral("Milliseconds between two messages of the list (default 1000)."),
        QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption noLineEnd(QStringLiteral("no-line-end"),
                                       QStringLiteral("Send messages without CR LF."));
    parser.addOptions({port, message, messages, repeat, interval, noLineEnd});
    parser.process(app);

    QStringList list = parser.values(message);
    if (parser.isSet(messages) && !readListFile(parser.value(messages), list))
        return 2;
    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    bool intervalOk = false;
    const int every = parser.value(interval).toInt(&intervalOk);
    if (!portOk || portNumber > 65535 || !intervalOk || every < 0) {
        std::fprintf(stderr, "--port takes 0 to 65535 and --interval a number of ms\n");
        return 2;
    }

    net::TcpServer server;
    server.setAddress(QHostAddress::LocalHost);
    server.setPort(static_cast<quint16>(portNumber));
    if (!server.open()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u: %s\n", portNumber,
                     qPrintable(server.errorString()));
        return 1;
    }
    std::printf("listening on 127.0.0.1:%u\n", server.serverPort());
    std::fflush(stdout);

    const QByteArray lineEnd = parser.isSet(noLineEnd) ? QByteArray() : QByteArray("\r\n");
    int sent = 0;
    std::deque<QString> waiting;
    auto sendWaiting = [&] {
        while (!waiting.empty() && !server.connections().isEmpty()) {
            const QString m = waiting.front();
            waiting.pop_front();
            server.sendToAll(m.toLatin1() + lineEnd);
            std::printf("sent %d: %s\n", ++sent, qPrintable(m));
        }
        std::fflush(stdout);
    };

    QObject::connect(&server, &net::TcpServer::clientConnected, &server, [&](QTcpSocket *) {
        std::printf("connected\n");
        sendWaiting();
    });
    QObject::connect(&server, &net::TcpServer::clientDisconnected, &server, [](QTcpSocket *) {
        std::printf("disconnected\n");
        std::fflush(stdout);
    });
    // The line sends nothing back; whatever arrives is read and dropped.
    QObject::connect(&server, &net::TcpServer::clientRead, &server,
                     [](QTcpSocket *socket) { socket->readAll(); });

    QTimer timer;
    qsizetype next = 0;
    std::unique_ptr<InputLines> input;
    if (!list.isEmpty()) {
        QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
            if (server.connections().isEmpty())
                return;
            if (next >= list.size()) {
                if (!parser.isSet(repeat)) {
                    timer.stop();
                    return;
                }
                next = 0;
            }
            waiting.push_back(list.at(next++));
            sendWaiting();
        });
        timer.start(qMax(1, every));
    } else {
        input = std::make_unique<InputLines>(
            [&](const QString &line) {
                if (line.isEmpty())
                    return;
                waiting.push_back(line);
                sendWaiting();
            },
            [] {});
    }
    return app.exec();
}
