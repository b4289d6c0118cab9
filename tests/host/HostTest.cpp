// The host program as a user runs it: one process per command.

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = dir.filePath(QStringLiteral("producao.ini"));
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[database]\nrole_password=segredo-de-teste\n");
        f.close();
        dbFile = dir.filePath(QStringLiteral("planta.db"));
    }

    Outcome run(const QStringList &args, const QProcessEnvironment &base = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        QProcessEnvironment env = base;
        env.insert(QStringLiteral("PRODUCAO_SETTINGS"), settings);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PRODUCAO_HOST_PATH), args);
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    QTemporaryDir dir;
    QString settings;
    QString dbFile;
};

TEST_F(HostTest, InitDbThenSqlCarriesSessionStateAcrossStatements)
{
    ASSERT_EQ(run({QStringLiteral("init-db"), dbFile, QStringLiteral("--demo")}).code, 0);
    // A second init on the same file is refused rather than overwriting data.
    EXPECT_NE(run({QStringLiteral("init-db"), dbFile}).code, 0);

    const Outcome r = run({QStringLiteral("sql"), QStringLiteral("--db"), dbFile,
                       QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(12); END;"),
                       QStringLiteral("select ZAVRA.PKG_ZAVRA.Get_Empresa EMPRESA, NULL VAZIO, 'a' X from dual")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("EMPRESA\tVAZIO\tX\n12\tNULL\ta\n"));
}

TEST_F(HostTest, FailingStatementStopsWithItsError)
{
    ASSERT_EQ(run({QStringLiteral("init-db"), dbFile}).code, 0);
    const Outcome r = run({QStringLiteral("sql"), QStringLiteral("--db"), dbFile,
                       QStringLiteral("select 1 A from dual"),
                       QStringLiteral("select * from ZAVRA_PCP.NAO_EXISTE"),
                       QStringLiteral("select 2 B from dual")});
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(r.out, QStringLiteral("A\n1\n"));
    EXPECT_TRUE(r.err.contains(QLatin1String("NAO_EXISTE"), Qt::CaseInsensitive)) << r.err.toStdString();
}

TEST_F(HostTest, InitDbNeedsTheRolePasswordAndNeverPrintsIt)
{
    QFile f(settings);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.close();
    const Outcome r = run({QStringLiteral("init-db"), dbFile});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QLatin1String("role_password")));
    EXPECT_FALSE(QFile::exists(dbFile) && QFile(dbFile).size() > 0);
}

TEST_F(HostTest, EveryCommandHasHelpAndTheConsoleExplainsAMissingDisplay)
{
    for (const char *cmd : {"init-db", "sql", "console"}) {
        SCOPED_TRACE(cmd);
        const Outcome r = run({QString::fromLatin1(cmd), QStringLiteral("--help")});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QLatin1String("Usage:"))) << r.out.toStdString();
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const Outcome r = run({QStringLiteral("console"), QStringLiteral("--db"), dbFile}, env);
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QLatin1String("xvfb-run"))) << r.err.toStdString();
}

} // namespace
