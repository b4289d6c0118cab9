#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

// How the tests wait. A test waits for something it can see, with a bound:
// processEventsUntil. Time passes with nothing to wait for (deixaPassar) only
// where the test shows that something does NOT happen, or gives a thread the
// time to get where nothing outside it can see.

// Runs the event loop until done() holds or msecs pass; the result of done().
inline bool processEventsUntil(const std::function<bool()> &done, int msecs = 5000)
{
    if (done())
        return true;
    const QDeadlineTimer deadline(msecs);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    check.start(5);
    loop.exec();
    return done();
}

// Runs the event loop for the whole time given.
inline void deixaPassar(std::chrono::milliseconds tempo)
{
    QEventLoop loop;
    QTimer::singleShot(tempo, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until the process has printed a line that starts with
// `prefixo`, at most msecs milliseconds; that line, empty when none came.
// What it read of the output is gone from the process.
inline QString aguardaLinhaDoProcesso(QProcess &processo, const QString &prefixo,
                                      int msecs = 10000)
{
    QString linha;
    processEventsUntil(
        [&] {
            while (processo.canReadLine()) {
                const QString l = QString::fromUtf8(processo.readLine()).trimmed();
                if (l.startsWith(prefixo)) {
                    linha = l;
                    return true;
                }
            }
            return processo.state() == QProcess::NotRunning;
        },
        msecs);
    return linha;
}
