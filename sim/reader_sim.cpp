// A bar-code reader for trying a line without one: writes codes into a new
// pseudo-terminal whose device path it prints (use that path, or a COMn
// mapped to it, as the reader's port).
//
//   reader_sim [--code CODE]... [--codes FILE] [--repeat] [--interval MS]
//              [--prefix TEXT] [--suffix TEXT]
//
// The line expects the 25 characters of a pre-label's bar code: product code
// (positions 1 to 9), pre-label id (10 to 19), temperature letter, line type,
// a free character, pieces (23 and 24) and a separator, for example
// "000000011000004001R1001%". Codes are sent exactly as given, so a code of
// another length tries the line's refusal. Each is framed by --prefix and
// --suffix (default a carriage return, the demo station's stop string);
// both take \r, \n, \t and \xHH.
//
// Codes from --code and --codes go out one every --interval milliseconds;
// without them, each line typed on standard input is sent as it comes. The
// first output line is "reader on <device>"; then "sent <n>: <code>".

#include "InputLines.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

// The text with \r, \n, \t, \\ and \xHH replaced by their characters.
QByteArray unescape(const QString &text)
{
    const QByteArray in = text.toLatin1();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in.at(i) != '\\' || i + 1 >= in.size()) {
            out.append(in.at(i));
            continue;
        }
        const char c = in.at(++i);
        if (c == 'r') {
            out.append('\r');
        } else if (c == 'n') {
            out.append('\n');
        } else if (c == 't') {
            out.append('\t');
        } else if (c == 'x' && i + 2 < in.size()) {
            bool ok = false;
            const int code = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out.append(static_cast<char>(code));
                i += 2;
            } else {
                out.append("\\x");
            }
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Stand-in bar-code reader on a pseudo-terminal"));
    parser.addHelpOption();
    const QCommandLineOption code(QStringLiteral("code"),
                                  QStringLiteral("A code to send (repeatable)."),
                                  QStringLiteral("code"));
    const QCommandLineOption codes(QStringLiteral("codes"),
                                   QStringLiteral("File of codes, one per line."),
                                   QStringLiteral("file"));
    const QCommandLineOption repeat(QStringLiteral("repeat"),
                                    QStringLiteral("Start the list again after the last code."));
    const QCommandLineOption interval(
        QStringLiteral("interval"),
        QStringLiteral("Milliseconds between two codes of the list (default 2000)."),
        QStringLiteral("ms"), QStringLiteral("2000"));
    const QCommandLineOption prefix(QStringLiteral("prefix"),
                                    QStringLiteral("Text before each code (default none)."),
                                    QStringLiteral("text"));
    const QCommandLineOption suffix(QStringLiteral("suffix"),
                                    QStringLiteral("Text after each code (default \\r)."),
                                    QStringLiteral("text"), QStringLiteral("\\r"));
    parser.addOptions({code, codes, repeat, interval, prefix, suffix});
    parser.process(app);

    QStringList list = parser.values(code);
    if (parser.isSet(codes) && !readListFile(parser.value(codes), list))
        return 2;
    bool intervalOk = false;
    const int every = parser.value(interval).toInt(&intervalOk);
    if (!intervalOk || every < 0) {
        std::fprintf(stderr, "--interval takes a number of ms\n");
        return 2;
    }
    const QByteArray before = unescape(parser.value(prefix));
    const QByteArray after = unescape(parser.value(suffix));

    int master = -1;
    int slave = -1;
    char name[128] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    // Raw: no echo and no line editing, as a serial line.
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    std::printf("reader on %s\n", name);
    std::fflush(stdout);

    // Whatever the line sends back is read and dropped.
    QSocketNotifier drain(master, QSocketNotifier::Read);
    QObject::connect(&drain, &QSocketNotifier::activated, &drain, [master] {
        char buf[256];
        [[maybe_unused]] const ssize_t n = ::read(master, buf, sizeof buf);
    });

    int sent = 0;
    auto send = [&](const QString &c) {
        const QByteArray data = before + c.toLatin1() + after;
        [[maybe_unused]] const ssize_t n =
            ::write(master, data.constData(), static_cast<size_t>(data.size()));
        std::printf("sent %d: %s\n", ++sent, qPrintable(c));
        std::fflush(stdout);
    };

    QTimer timer;
    qsizetype next = 0;
    std::unique_ptr<InputLines> input;
    if (!list.isEmpty()) {
        QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
            if (next >= list.size()) {
                if (!parser.isSet(repeat)) {
                    timer.stop();
                    return;
                }
                next = 0;
            }
            send(list.at(next++));
        });
        timer.start(qMax(1, every));
    } else {
        input = std::make_unique<InputLines>(
            [&](const QString &line) {
                if (!line.isEmpty())
                    send(line);
            },
            [] {});
    }
    const int rc = app.exec();
    ::close(master);
    ::close(slave);
    return rc;
}
