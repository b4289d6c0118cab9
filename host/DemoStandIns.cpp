#include "DemoStandIns.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <stdexcept>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kStartMs = 10000;
constexpr int kStopMs = 3000;
constexpr int kRestartMs = 1000;

} // namespace

DemoStandIns::DemoStandIns(QString programFolder, QObject *parent)
    : QObject(parent), m_folder(std::move(programFolder))
{
}

DemoStandIns::~DemoStandIns()
{
    stopAll();
}

void DemoStandIns::launch(const QString &key, StandIn &s)
{
    s.process = std::make_unique<QProcess>();
    QProcess *p = s.process.get();
    p->setProgram(m_folder + QLatin1Char('/') + s.program);
    p->setArguments(s.arguments);
    // Its diagnostics go where ours go.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const pid_t parent = ::getpid();
    p->setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // This process may have died before the child asked to follow it.
        if (::getppid() != parent)
            ::_exit(1);
    });
    s.pending.clear();
    p->start();
    if (!p->waitForStarted(kStartMs))
        throw std::runtime_error(
            QStringLiteral("cannot start %1: %2").arg(s.program, p->errorString()).toStdString());
    connect(p, &QProcess::finished, this, [this, key] { ended(key); });
}

void DemoStandIns::follow(const QString &key, StandIn &s)
{
    connect(s.process.get(), &QProcess::readyReadStandardOutput, this,
            [this, key] { readOutput(key); });
    if (!s.pending.isEmpty() || s.process->bytesAvailable() > 0)
        QTimer::singleShot(0, this, [this, key] { readOutput(key); });
}

QString DemoStandIns::start(const QString &key, const QString &program,
                            const QStringList &arguments, bool restart, bool firstLine)
{
    auto s = std::make_shared<StandIn>();
    s->program = program;
    s->arguments = arguments;
    s->restart = restart;
    m_standIns.insert(key, s);
    launch(key, *s);
    QProcess *p = s->process.get();
    if (!firstLine) {
        follow(key, *s);
        return {};
    }
    // The first line says where it is: wait for it here.
    const QDeadlineTimer deadline(kStartMs);
    while (!s->pending.contains('\n') && !deadline.hasExpired() &&
           p->state() == QProcess::Running) {
        p->waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        s->pending += p->readAllStandardOutput();
    }
    const qsizetype end = s->pending.indexOf('\n');
    if (end < 0)
        throw std::runtime_error(
            QStringLiteral("%1 did not start (%2)")
                .arg(program, p->state() == QProcess::Running ? QStringLiteral("no answer")
                                                               : QStringLiteral("it ended"))
                .toStdString());
    const QString first = QString::fromUtf8(s->pending.left(end)).trimmed();
    s->pending.remove(0, end + 1);
    follow(key, *s);
    return first;
}

void DemoStandIns::write(const QString &key, const QString &line)
{
    const auto s = m_standIns.value(key);
    if (!s || !s->process || s->process->state() != QProcess::Running)
        return;
    s->process->write((line + QLatin1Char('\n')).toUtf8());
}

QList<qint64> DemoStandIns::pids() const
{
    QList<qint64> out;
    for (const auto &s : m_standIns)
        if (s->process && s->process->state() != QProcess::NotRunning)
            out.append(s->process->processId());
    return out;
}

qint64 DemoStandIns::pid(const QString &key) const
{
    const auto s = m_standIns.value(key);
    return s && s->process ? s->process->processId() : 0;
}

void DemoStandIns::readOutput(const QString &key)
{
    const auto s = m_standIns.value(key);
    if (!s || !s->process)
        return;
    s->pending += s->process->readAllStandardOutput();
    qsizetype end;
    while ((end = s->pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(s->pending.left(end)).trimmed();
        s->pending.remove(0, end + 1);
        emit lineRead(key, line);
    }
}

void DemoStandIns::ended(const QString &key)
{
    const auto s = m_standIns.value(key);
    if (!s || m_stopping)
        return;
    readOutput(key);
    if (!s->restart) {
        std::fprintf(stderr, "producao: demo: %s ended\n", qPrintable(s->program));
        return;
    }
    QTimer::singleShot(kRestartMs, this, [this, key] {
        const auto again = m_standIns.value(key);
        if (!again || m_stopping)
            return;
        // The old process object is still in its finished() signal: let
        // the event loop delete it.
        again->process.release()->deleteLater();
        try {
            launch(key, *again);
            follow(key, *again);
            emit restarted(key);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "producao: demo: %s\n", e.what());
        }
    });
}

void DemoStandIns::stopAll()
{
    m_stopping = true;
    for (const auto &s : m_standIns)
        if (s->process && s->process->state() != QProcess::NotRunning)
            s->process->terminate();
    const QDeadlineTimer deadline(kStopMs);
    for (const auto &s : m_standIns) {
        if (!s->process)
            continue;
        if (s->process->state() != QProcess::NotRunning &&
            !s->process->waitForFinished(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            s->process->kill();
            s->process->waitForFinished(kStopMs);
        }
        s->process->disconnect(this);
    }
}
