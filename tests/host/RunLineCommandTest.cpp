// "producao run-line" as a user runs it: its help, its usage errors and the
// reasons a line does not start.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Saida {
    int codigo = -1;
    QString out;
    QString err;
};

class RunLineCommandTest : public ::testing::Test {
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

    Saida run(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PRODUCAO_SETTINGS"), settings);
        env.insert(QStringLiteral("ClientName"), QStringLiteral("DEMO"));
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

TEST_F(RunLineCommandTest, HelpNamesEveryOption)
{
    const Saida r = run({QStringLiteral("run-line"), QStringLiteral("--help")});
    EXPECT_EQ(r.codigo, 0);
    for (const char *opcao : {"--db", "--line", "--date", "--station", "--boxes"})
        EXPECT_TRUE(r.out.contains(QLatin1String(opcao))) << opcao;
    const Saida geral = run({QStringLiteral("--help")});
    EXPECT_TRUE(geral.out.contains(QStringLiteral("run-line"))) << geral.out.toStdString();
}

TEST_F(RunLineCommandTest, UsageErrorsExitWithTwo)
{
    ASSERT_EQ(run({QStringLiteral("init-db"), dbFile, QStringLiteral("--demo")}).codigo, 0);
    const QStringList casos[] = {
        {QStringLiteral("--line"), QStringLiteral("4")},
        {QStringLiteral("--db"), dbFile},
        {QStringLiteral("--db"), dbFile, QStringLiteral("--line"), QStringLiteral("quatro")},
        {QStringLiteral("--db"), dbFile, QStringLiteral("--line"), QStringLiteral("4"),
         QStringLiteral("--date"), QStringLiteral("2024-03-15")},
        {QStringLiteral("--db"), dbFile, QStringLiteral("--line"), QStringLiteral("4"),
         QStringLiteral("--boxes"), QStringLiteral("0")},
    };
    for (const QStringList &args : casos) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const Saida r = run(QStringList{QStringLiteral("run-line")} + args);
        EXPECT_EQ(r.codigo, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage: producao run-line")))
            << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST_F(RunLineCommandTest, ALineThatCannotStartExitsWithItsReason)
{
    ASSERT_EQ(run({QStringLiteral("init-db"), dbFile, QStringLiteral("--demo")}).codigo, 0);
    const struct {
        QStringList args;
        QString motivo;
    } casos[] = {
        {{QStringLiteral("--db"), dir.filePath(QStringLiteral("nenhum.db")),
          QStringLiteral("--line"), QStringLiteral("4")},
         QStringLiteral("no database")},
        {{QStringLiteral("--db"), dbFile, QStringLiteral("--line"), QStringLiteral("99")},
         QStringLiteral("line 99 is not an active automated line of this user")},
        // The plant's box steps are not part of the program yet.
        {{QStringLiteral("--db"), dbFile, QStringLiteral("--line"), QStringLiteral("4"),
          QStringLiteral("--date"), QStringLiteral("15/03/2024"), QStringLiteral("--station"),
          QStringLiteral("DEMO")},
         QStringLiteral("As etapas de caixa da linha não estão disponíveis.")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.motivo.toStdString());
        const Saida r = run(QStringList{QStringLiteral("run-line")} + c.args);
        EXPECT_EQ(r.codigo, 1);
        EXPECT_TRUE(r.err.contains(c.motivo)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

} // namespace
