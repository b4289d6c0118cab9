// The host program as a user runs it: one process per command.

#include "HostFixture.h"

#include "platform/db/Engine.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the host program's commands as separate processes and checks their exit codes, both output
// streams and the files they leave. run() and runUnprivileged() go through start(), which points
// PRODUCAO_SETTINGS at m_settings, and then through the fixture's executa(), which waits for the
// end and collects the output. Commands of one test share nothing but files, so a test that needs
// a plant runs init-db first, and session state is checked inside a single sql command. The
// console test starts its process itself, because it must signal the program while it runs.
class HostTest : public HostFixture {
protected:
    // Hides the fixture's run(): the environment is the caller's base plus the settings path, so
    // ClientName is not set to DEMO here.
    Saida run(const QStringList &args, const QProcessEnvironment &base = QProcessEnvironment::systemEnvironment())
    {
        return start(QStringLiteral(PRODUCAO_HOST_PATH), args, base);
    }

    // Runs the host as a user without write access to the test's files.
    // Root writes anything, so root runs it as the unprivileged "nobody".
    Saida runUnprivileged(const QStringList &args)
    {
        // An ordinary user is already stopped by the file modes, so no change of user is needed.
        if (::geteuid() != 0)
            return run(args);
        // Supplementary groups are cleared too; left in place, root's groups could still grant
        // access that the new user should not have.
        return start(QStringLiteral("setpriv"),
                     QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                 QStringLiteral("--clear-groups"), QStringLiteral(PRODUCAO_HOST_PATH)}
                         + args,
                     QProcessEnvironment::systemEnvironment());
    }

    Saida start(const QString &program, const QStringList &args, const QProcessEnvironment &base)
    {
        QProcessEnvironment env = base;
        // Read at each call, so a test that reassigns m_settings moves its later commands to the
        // new file. Inserted last, it also wins over a PRODUCAO_SETTINGS already in the base.
        env.insert(QStringLiteral("PRODUCAO_SETTINGS"), m_settings);
        return executa(program, args, env);
    }

    static QProcessEnvironment withoutDisplay()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // With a platform such as offscreen inherited from the caller, Qt would need no display
        // and the missing-display case would not arise.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return env;
    }

    // The file's bytes, or nothing when it does not exist.
    static std::optional<QByteArray> contents(const QString &path)
    {
        QFile f(path);
        // Kept apart from an empty file, which gives an empty array: comparing before and after
        // then also notices a file that was created or removed.
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return f.readAll();
    }
};

TEST_F(HostTest, InitDbThenSqlCarriesSessionStateAcrossStatements)
{
    ASSERT_EQ(run({QStringLiteral("init-db"), m_dbFile, QStringLiteral("--demo")}).codigo, 0);
    // A second init on the same file is refused rather than overwriting data.
    EXPECT_NE(run({QStringLiteral("init-db"), m_dbFile}).codigo, 0);

    // Both statements go to one process, so the 12 set by the first is what the second reads back.
    const Saida r = run({QStringLiteral("sql"), QStringLiteral("--db"), m_dbFile,
                       QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(12); END;"),
                       QStringLiteral("select ZAVRA.PKG_ZAVRA.Get_Empresa EMPRESA, NULL VAZIO, 'a' X from dual")});
    EXPECT_EQ(r.codigo, 0) << r.err.toStdString();
    // The block prints nothing. The query prints a header and its row, separated by tabs, with a
    // null shown as the word NULL.
    EXPECT_EQ(r.out, QStringLiteral("EMPRESA\tVAZIO\tX\n12\tNULL\ta\n"));
}

TEST_F(HostTest, FailingStatementStopsWithItsError)
{
    ASSERT_EQ(run({QStringLiteral("init-db"), m_dbFile}).codigo, 0);
    const Saida r = run({QStringLiteral("sql"), QStringLiteral("--db"), m_dbFile,
                       QStringLiteral("select 1 A from dual"),
                       QStringLiteral("select * from ZAVRA_PCP.NAO_EXISTE"),
                       QStringLiteral("select 2 B from dual")});
    EXPECT_NE(r.codigo, 0);
    // The first result stays printed, and the absence of B shows that the third statement was not
    // run.
    EXPECT_EQ(r.out, QStringLiteral("A\n1\n"));
    EXPECT_TRUE(r.err.contains(QLatin1String("NAO_EXISTE"), Qt::CaseInsensitive)) << r.err.toStdString();
}

TEST_F(HostTest, InitDbNeedsTheRolePasswordAndNeverPrintsIt)
{
    QFile f(m_settings);
    // The settings file exists but is empty, which must be refused. A missing file is another
    // case, where init-db creates one with a password.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.close();
    const Saida r = run({QStringLiteral("init-db"), m_dbFile});
    EXPECT_NE(r.codigo, 0);
    EXPECT_TRUE(r.err.contains(QLatin1String("role_password")));
    // An empty file left behind is accepted; one with content would mean the database was begun
    // without a password.
    EXPECT_FALSE(QFile::exists(m_dbFile) && QFile(m_dbFile).size() > 0);
}

TEST_F(HostTest, HelpAndUsageErrorsNeedNoDisplayAndNameTheCommand)
{
    for (const char *cmd : {"init-db", "sql", "console", "run-line"}) {
        SCOPED_TRACE(cmd);
        const Saida r = run({QString::fromLatin1(cmd), QStringLiteral("--help")}, withoutDisplay());
        EXPECT_EQ(r.codigo, 0) << r.err.toStdString();
        // The trailing space makes the whole command name match, not just its beginning.
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: producao ") + QLatin1String(cmd) + QLatin1Char(' ')))
            << r.out.toStdString();
        EXPECT_EQ(r.err, QString());
    }

    struct Row {
        QStringList args;
        QString usage; // the usage line that must come on standard error
    };
    const QString top = QStringLiteral("Usage: producao COMMAND");
    const QString initDb = QStringLiteral("Usage: producao init-db ");
    const QString sql = QStringLiteral("Usage: producao sql ");
    const QString console = QStringLiteral("Usage: producao console ");
    const QString runLine = QStringLiteral("Usage: producao run-line ");
    const QList<Row> rows{
        {{}, top},
        {{QStringLiteral("frobnicate")}, top},
        {{QStringLiteral("init-db")}, initDb},
        {{QStringLiteral("init-db"), m_dbFile, m_dbFile + QStringLiteral("2")}, initDb},
        {{QStringLiteral("init-db"), QStringLiteral("--bogus"), m_dbFile}, initDb},
        {{QStringLiteral("sql"), QStringLiteral("select 1 A from dual")}, sql},
        {{QStringLiteral("sql"), QStringLiteral("--db"), m_dbFile}, sql},
        {{QStringLiteral("sql"), QStringLiteral("--db")}, sql},
        {{QStringLiteral("console")}, console},
        {{QStringLiteral("console"), QStringLiteral("--db"), m_dbFile, QStringLiteral("--bogus")}, console},
        {{QStringLiteral("console"), QStringLiteral("--db"), m_dbFile, QStringLiteral("extra")}, console},
        {{QStringLiteral("run-line"), QStringLiteral("--line"), QStringLiteral("2")}, runLine},
        {{QStringLiteral("run-line"), QStringLiteral("--db"), m_dbFile, QStringLiteral("--line"),
          QStringLiteral("2"), QStringLiteral("--bogus")},
         runLine},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.args.join(QLatin1Char(' ')).toStdString());
        const Saida r = run(row.args, withoutDisplay());
        // Usage errors have their own exit code, 2, and keep standard output empty so that a
        // script reading it gets no stray text.
        EXPECT_EQ(r.codigo, 2);
        EXPECT_EQ(r.out, QString());
        EXPECT_TRUE(r.err.contains(row.usage)) << r.err.toStdString();
    }
    // Several rows name this path, even a well-formed one beside a wrong option; none may have
    // created it before the arguments were rejected.
    EXPECT_FALSE(QFile::exists(m_dbFile));

    // Well-formed, but nothing to show the console on.
    const Saida r = run({QStringLiteral("console"), QStringLiteral("--db"), m_dbFile}, withoutDisplay());
    // The database does not exist either, yet the message must be the one about the display, with
    // xvfb-run as the way out.
    EXPECT_NE(r.codigo, 0);
    EXPECT_TRUE(r.err.contains(QLatin1String("xvfb-run"))) << r.err.toStdString();
}

TEST_F(HostTest, InitDbOnAFreshMachineWritesPrivateSettingsWithARandomPassword)
{
    const auto passwordIn = [](const QString &file) {
        return QSettings(file, QSettings::IniFormat).value(QStringLiteral("database/role_password")).toString();
    };
    // Neither folder of this path exists yet, so init-db has to create them along with the file.
    m_settings = m_dir.filePath(QStringLiteral("nova/config/producao.ini"));
    const Saida r = run({QStringLiteral("init-db"), m_dbFile});
    ASSERT_EQ(r.codigo, 0) << r.err.toStdString();
    ASSERT_TRUE(QFile::exists(m_settings));
    EXPECT_TRUE((r.out + r.err).contains(m_settings)) << r.err.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(m_settings).constData(), &st), 0);
    // Exactly read and write for the owner: 0600 leaves group and others nothing, since the file
    // holds the password.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const QString password = passwordIn(m_settings);
    EXPECT_GE(password.size(), 20);
    // Both streams are searched, because the path of the settings is announced on one of them and
    // the password must not come with it.
    EXPECT_FALSE((r.out + r.err).contains(password));

    // The new database's role takes that password, and no other.
    const auto setRole = [&](const QString &pw) {
        // Each attempt is a process of its own, so a role taken by an earlier one cannot make a
        // later one succeed.
        return run({QStringLiteral("sql"), QStringLiteral("--db"), m_dbFile,
                    QStringLiteral("SET ROLE ZAVRA_USER IDENTIFIED BY \"%1\"").arg(pw)})
            .codigo;
    };
    EXPECT_EQ(setRole(password), 0);
    EXPECT_NE(setRole(QStringLiteral("ERRADA")), 0);

    // Later databases keep the installation's settings as they are.
    const auto before = contents(m_settings);
    ASSERT_EQ(run({QStringLiteral("init-db"), m_dir.filePath(QStringLiteral("outra.db"))}).codigo, 0);
    // Compares bytes, so even a rewrite that kept the password but changed the layout would fail.
    EXPECT_EQ(contents(m_settings), before);

    // Another fresh machine gets a password of its own.
    m_settings = m_dir.filePath(QStringLiteral("outra-maquina.ini"));
    ASSERT_EQ(run({QStringLiteral("init-db"), m_dir.filePath(QStringLiteral("terceira.db"))}).codigo, 0);
    // Rules out a fixed built-in password, which the length check alone would accept.
    EXPECT_NE(passwordIn(m_settings), password);
}

TEST_F(HostTest, SqlRefusesFilesThatAreNotPlantDatabasesAndLeavesThemUntouched)
{
    const QString empty = m_dir.filePath(QStringLiteral("vazio.db"));
    // Opening for writing is enough to create the file with no bytes; the temporary closes it at
    // once.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString text = m_dir.filePath(QStringLiteral("texto.db"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("relatorio de turno\n");
    }
    const QString foreign = m_dir.filePath(QStringLiteral("outro-sistema.db"));
    {
        // A real database, but with a table of some other system: being readable by the engine
        // must not be enough to be accepted.
        db::Engine::Options options;
        options.path = foreign;
        db::Engine::open(options)->execNative(QStringLiteral("CREATE TABLE CLIENTE(ID INTEGER)"));
    }
    const QString missing = m_dir.filePath(QStringLiteral("nao-existe.db"));

    for (const QString &file : {empty, text, foreign, missing}) {
        SCOPED_TRACE(file.toStdString());
        const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
        // For the missing file this is nullopt, and it must still be so afterwards: sql may not
        // create the database it was asked to open.
        const auto bytes = contents(file);
        const Saida r = run({QStringLiteral("sql"), QStringLiteral("--db"), file,
                               QStringLiteral("select 1 A from dual")});
        EXPECT_EQ(r.codigo, 1);
        EXPECT_EQ(r.out, QString());
        EXPECT_TRUE(r.err.contains(file)) << r.err.toStdString();
        EXPECT_EQ(contents(file), bytes);
        // Not even a journal or write-ahead log beside it.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), before);
    }
}

TEST_F(HostTest, SqlQueriesAReadOnlyPlantDatabase)
{
    // A trial run with --help shows beforehand whether setpriv works and the other user can reach
    // the program. Without it, a restricted container would fail the test for reasons unrelated to
    // the database.
    if (::geteuid() == 0 && QProcess::execute(QStringLiteral("setpriv"),
                                              {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                               QStringLiteral("--clear-groups"),
                                               QStringLiteral(PRODUCAO_HOST_PATH), QStringLiteral("--help")})
                                != 0)
        GTEST_SKIP() << "running as root and the host program cannot be run as an unprivileged user";
    ASSERT_EQ(run({QStringLiteral("init-db"), m_dbFile, QStringLiteral("--demo")}).codigo, 0);
    const QString folder = m_dir.filePath(QStringLiteral("somente-leitura"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString inFolder = folder + QStringLiteral("/planta.db");
    // Copied while the folder can still be written; its mode is tightened only further down.
    ASSERT_TRUE(QFile::copy(m_dbFile, inFolder));
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // QTemporaryDir creates its folder for the owner alone. The other user needs read and search
    // permission to reach the files inside, giving 0755 here, while the owner can still write.
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(), readOnly | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                      | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(m_dbFile, readOnly));
    ASSERT_TRUE(QFile::setPermissions(inFolder, readOnly));
    // The other user reads the installation's settings too (a warning says
    // they are readable by others).
    ASSERT_TRUE(QFile::setPermissions(m_settings, readOnly | QFileDevice::WriteOwner));
    // Mode 0555: no file can be created next to the database, so this copy must open without any
    // companion file.
    ASSERT_TRUE(QFile::setPermissions(folder, readOnly | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                   | QFileDevice::ExeOther));
    struct Restore {
        QString folder;
        // Gives the owner write access again even when an assertion leaves the test early;
        // otherwise the temporary folder could not delete the copy. It runs before the fixture's
        // m_dir is destroyed.
        ~Restore() { QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); }
    } restore{folder};

    for (const QString &file : {m_dbFile, inFolder}) {
        SCOPED_TRACE(file.toStdString());
        const auto bytes = contents(file);
        // The condition 1 = 0 gives a count of 0 whatever the demo holds, yet the table must still
        // be read. Setting the company to 3 shows that session state works without writing to the
        // file.
        Saida r = runUnprivileged({QStringLiteral("sql"), QStringLiteral("--db"), file,
                                     QStringLiteral("select count(*) N from ZAVRA_PCP.LINHA_PRODUCAO where 1 = 0"),
                                     QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(3); END;"),
                                     QStringLiteral("select ZAVRA.PKG_ZAVRA.Get_Empresa E from dual")});
        EXPECT_EQ(r.codigo, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("N\n0\nE\n3\n"));
        // Writing is refused by the file system, not half done.
        r = runUnprivileged({QStringLiteral("sql"), QStringLiteral("--db"), file,
                             QStringLiteral("DELETE ZAVRA_PCP.LINHA_PRODUCAO")});
        EXPECT_EQ(r.codigo, 1);
        EXPECT_TRUE(r.err.contains(QLatin1String("readonly"))) << r.err.toStdString();
        EXPECT_EQ(contents(file), bytes);
    }
}

} // namespace

namespace {

// The signals a process has a handler for, from /proc.
quint64 sinaisTratados(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // A process that has already ended has no such file; 0 then reads as no signal handled.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // Read in one go because files in /proc report size 0, which makes end-of-file checks
    // unreliable.
    for (const QByteArray &linha : status.readAll().split('\n'))
        if (linha.startsWith("SigCgt:"))
            return linha.mid(7).trimmed().toULongLong(nullptr, 16);
    // The mask is hexadecimal, with signal n at bit n - 1. SIGTERM is 15, so its bit is 1 << 14,
    // or 4000 in hexadecimal.
    return 0;
}

TEST_F(HostTest, SigtermClosesTheConsoleAndEndsZero)
{
    ASSERT_EQ(run({QStringLiteral("init-db"), m_dbFile, QStringLiteral("--demo")}).codigo, 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PRODUCAO_SETTINGS"), m_settings);
    // Lets the console open its windows on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess console;
    console.setProcessEnvironment(env);
    console.start(QStringLiteral(PRODUCAO_HOST_PATH),
                  {QStringLiteral("console"), QStringLiteral("--db"), m_dbFile});
    ASSERT_TRUE(console.waitForStarted(5000));
    // Once it handles SIGTERM itself, the signal stops it in order.
    const quint64 sigterm = quint64(1) << (SIGTERM - 1);
    const QDeadlineTimer prazo(30000);
    // Started only means launched: a SIGTERM sent before the handler is in place would kill the
    // process by default. The short waitForFinished() serves as the pause and also updates
    // state(), so an early exit ends the loop.
    while (!(sinaisTratados(console.processId()) & sigterm) && !prazo.hasExpired() &&
           console.state() == QProcess::Running)
        console.waitForFinished(20);
    ASSERT_TRUE(sinaisTratados(console.processId()) & sigterm)
        << console.readAllStandardError().toStdString();
    console.terminate();
    ASSERT_TRUE(console.waitForFinished(30000));
    // Death by the signal itself would be reported as CrashExit, so this tells an orderly close
    // from a kill.
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.exitCode(), 0) << console.readAllStandardError().toStdString();
}

} // namespace
