// How a line's messages read: in the journal with its priorities, on a
// terminal or file with the time and level, and what --quiet leaves out.

#include "HostFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

// Runs the host as a separate process with its standard error sent to a file, and reads back how
// each message was written. The same demo runs once with JOURNAL_STREAM naming that file and once
// without, which switches between priority prefixes and a time with a level. Box events go to
// standard output and must stay the same in either form and under --quiet.
class LoggingTest : public HostFixture {
protected:
    QProcessEnvironment ambiente() const override
    {
        QProcessEnvironment env = ambienteDemo();
        // A test run that is itself started as a service can inherit this variable; only the
        // helper below may set it.
        env.remove(QStringLiteral("JOURNAL_STREAM"));
        return env;
    }

    // Runs the host with stderr in a file; as the journal's stream when
    // `journal` (JOURNAL_STREAM names the file's device and inode).
    Saida comErroEmArquivo(const QStringList &args, bool journal)
    {
        // A new number for each run, so one run's messages are not read as another's.
        const QString arquivo = m_dir.filePath(QStringLiteral("stderr-%1.txt").arg(++m_vez));
        // The file must exist before `stat`, since its device and inode go into the environment
        // before the host starts.
        QFile(arquivo).open(QIODevice::WriteOnly);
        QProcessEnvironment env = ambiente();
        if (journal) {
            struct stat st {};
            EXPECT_EQ(::stat(QFile::encodeName(arquivo).constData(), &st), 0);
            env.insert(QStringLiteral("JOURNAL_STREAM"),
                       QStringLiteral("%1:%2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino)));
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.setStandardErrorFile(arquivo, QIODevice::Append);
        p.start(QStringLiteral(PRODUCAO_HOST_PATH), args);
        // The file is read after the process has ended, when all its messages are in it.
        EXPECT_TRUE(p.waitForFinished(120000));
        QFile f(arquivo);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(f.readAll())};
    }

    // Keeps the order of the text, so the last entry is the last message written. The line ends
    // are gone, which allows exact comparison.
    static QStringList linhasCom(const QString &texto, const QString &pedaco)
    {
        QStringList out;
        for (const QString &l : texto.split(QLatin1Char('\n')))
            if (l.contains(pedaco))
                out.append(l);
        return out;
    }

    int m_vez = 0;
};

TEST_F(LoggingTest, TheJournalGetsPrioritiesATerminalTheTime)
{
    const QStringList demo{QStringLiteral("demo"), QStringLiteral("--headless"), QStringLiteral("--boxes"),
                           QStringLiteral("2")};
    const Saida diario = comErroEmArquivo(demo, true);
    ASSERT_EQ(diario.codigo, 0) << diario.err.toStdString();
    const QStringList status = linhasCom(diario.err, QStringLiteral("producao.line.status"));
    ASSERT_FALSE(status.isEmpty()) << diario.err.toStdString();
    // Priority 6 is syslog's "info", the level the terminal form spells out below.
    for (const QString &l : status)
        EXPECT_TRUE(l.startsWith(QStringLiteral("<6>line 2 producao.line.status: "))) << l.toStdString();
    EXPECT_EQ(status.last(), QStringLiteral("<6>line 2 producao.line.status: Parado"));
    // The events stay on standard output, as they were.
    EXPECT_EQ(diario.out.count(QStringLiteral("\tGerado Lote Entrada\n")), 2) << diario.out.toStdString();

    const Saida terminal = comErroEmArquivo(demo, false);
    ASSERT_EQ(terminal.codigo, 0) << terminal.err.toStdString();
    const QStringList comHora = linhasCom(terminal.err, QStringLiteral("producao.line.status"));
    ASSERT_FALSE(comHora.isEmpty());
    static const QRegularExpression hora(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} info line 2 producao\\.line\\.status: "));
    for (const QString &l : comHora)
        EXPECT_TRUE(hora.match(l).hasMatch()) << l.toStdString();
    EXPECT_FALSE(terminal.err.contains(QStringLiteral("<6>")));

    // A command's failure is an error in the journal.
    const Saida falha = comErroEmArquivo(
        {QStringLiteral("run-line"), QStringLiteral("--db"), m_dir.filePath(QStringLiteral("nada.db")),
         QStringLiteral("--line"), QStringLiteral("2")},
        true);
    // The database was never created, so the command fails at run time with 1, not with the 2 of a
    // usage error.
    EXPECT_EQ(falha.codigo, 1);
    EXPECT_TRUE(falha.err.startsWith(QStringLiteral("<3>producao: "))) << falha.err.toStdString();
    EXPECT_TRUE(falha.err.contains(QStringLiteral("no such database"))) << falha.err.toStdString();
}

TEST_F(LoggingTest, QuietLeavesWarningsAndErrorsOnly)
{
    const Saida quieto = comErroEmArquivo({QStringLiteral("--quiet"), QStringLiteral("demo"),
                                           QStringLiteral("--headless"), QStringLiteral("--boxes"),
                                           QStringLiteral("2")},
                                          false);
    ASSERT_EQ(quieto.codigo, 0) << quieto.err.toStdString();
    // The status messages are of level info, so none is left, while the events on standard output
    // still come.
    EXPECT_FALSE(quieto.err.contains(QStringLiteral("producao.line."))) << quieto.err.toStdString();
    EXPECT_EQ(quieto.out.count(QStringLiteral("\tGerado Lote Entrada\n")), 2) << quieto.out.toStdString();

    // The contradiction is a usage error, reported before the backup's own arguments matter.
    const Saida ambos = run({QStringLiteral("--quiet"), QStringLiteral("--verbose"), QStringLiteral("backup")});
    EXPECT_EQ(ambos.codigo, 2);
    EXPECT_TRUE(ambos.err.contains(QStringLiteral("--verbose and --quiet exclude each other")))
        << ambos.err.toStdString();
}

} // namespace
