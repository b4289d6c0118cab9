#include "Logging.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QMutex>

#include <sys/stat.h>

#include <cstdio>

namespace logging {

namespace {

// Written by install() and setLine() on the main thread before and while the
// workers log; guarded with the output.
QMutex g_mutex;
QString g_line;
bool g_journal = false;

int journalPriority(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 7;
    case QtInfoMsg:
        return 6;
    case QtWarningMsg:
        return 4;
    case QtCriticalMsg:
        return 3;
    case QtFatalMsg:
        return 2;
    }
    return 6;
}

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "error";
    case QtFatalMsg:
        return "fatal";
    }
    return "info";
}

void write(const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const char *category =
        context.category && qstrcmp(context.category, "default") != 0 ? context.category : "producao";
    QMutexLocker lock(&g_mutex);
    QByteArray head;
    if (g_journal)
        head = '<' + QByteArray::number(journalPriority(type)) + '>';
    else
        head = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz ")).toUtf8() +
               levelName(type) + ' ';
    if (!g_line.isEmpty())
        head += g_line.toUtf8() + ' ';
    head += category;
    head += ": ";
    // A message of several lines stays one entry per line, each with its level.
    QByteArray out;
    for (const QString &part : message.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out += head + part.toUtf8() + '\n';
    if (out.isEmpty())
        out = head + '\n';
    write(out);
}

} // namespace

bool toJournal()
{
    // "device:inode" of the journal's stream; stderr may have been redirected
    // since systemd started the process, so it must still be that stream.
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    const qsizetype colon = stream.indexOf(':');
    if (colon <= 0)
        return false;
    struct stat st {};
    if (::fstat(fileno(stderr), &st) != 0)
        return false;
    bool okDevice = false;
    bool okInode = false;
    const qulonglong device = stream.left(colon).toULongLong(&okDevice);
    const qulonglong inode = stream.mid(colon + 1).toULongLong(&okInode);
    return okDevice && okInode && device == st.st_dev && inode == st.st_ino;
}

void install(Verbosity verbosity)
{
    {
        QMutexLocker lock(&g_mutex);
        g_journal = toJournal();
    }
    switch (verbosity) {
    case Verbosity::Quiet:
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
        break;
    case Verbosity::Normal:
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
        break;
    case Verbosity::Verbose:
        QLoggingCategory::setFilterRules(QStringLiteral("producao.*=true\nqt.*.debug=false"));
        break;
    }
    qInstallMessageHandler(handler);
}

void setLine(const QString &line)
{
    QMutexLocker lock(&g_mutex);
    g_line = line;
}

void failure(const QString &message)
{
    QMutexLocker lock(&g_mutex);
    write((g_journal ? QByteArrayLiteral("<3>") : QByteArray()) + "producao: " + message.toUtf8() +
          '\n');
}

void warning(const QString &message)
{
    QMutexLocker lock(&g_mutex);
    write((g_journal ? QByteArrayLiteral("<4>") : QByteArray()) + "producao: warning: " +
          message.toUtf8() + '\n');
}

} // namespace logging
