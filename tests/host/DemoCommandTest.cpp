// "producao demo" as a user runs it: the headless line with its summary, the
// console started for the user, and the stand-ins gone afterwards. The
// stand-ins pick free ports (PRODUCAO_DEMO_BASE_PORT=0), so runs in parallel
// never meet.

#include "HostFixture.h"

#include "plantdb/PlantDatabase.h"
#include "platform/db/Engine.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <csignal>

namespace {

class DemoCommandTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        m_dbFile = m_dir.filePath(QStringLiteral("demo/planta.db"));
    }

    QProcessEnvironment ambiente() const override
    {
        return ambienteDemo();
    }

    Saida run(const QStringList &args, const QProcessEnvironment &env)
    {
        return executa(QStringLiteral(PRODUCAO_HOST_PATH),
                       QStringList{QStringLiteral("demo")} + args, env, 180000);
    }
    Saida run(const QStringList &args) { return run(args, ambiente()); }

    // The stand-ins the demo named on standard error, by their pids.
    static QList<qint64> pids(const QString &err)
    {
        QList<qint64> out;
        static const QRegularExpression pid(QStringLiteral("\\(pid (\\d+)\\)"));
        for (auto it = pid.globalMatch(err); it.hasNext();)
            out.append(it.next().captured(1).toLongLong());
        return out;
    }

    // A pid that names no process, or one that has ended and waits to be
    // reaped, is no stand-in left running.
    static bool rodando(qint64 pid)
    {
        if (::kill(static_cast<pid_t>(pid), 0) != 0)
            return errno != ESRCH;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray s = stat.readAll();
        const qsizetype fim = s.lastIndexOf(')');
        return fim < 0 || s.mid(fim + 2, 1) != "Z";
    }

    int contar(const QString &sql)
    {
        auto engine = plantdb::openReadOnly(m_dbFile);
        const auto rows = engine->queryNative(sql);
        return rows.isEmpty() ? -1 : static_cast<int>(rows.first().first().toDouble());
    }
};

TEST_F(DemoCommandTest, HelpNeedsNoDisplayAndNamesEveryOption)
{
    QProcessEnvironment env = ambiente();
    for (const char *v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(v));
    const Saida r = run({QStringLiteral("--help")}, env);
    EXPECT_EQ(r.codigo, 0) << r.err.toStdString();
    for (const char *opcao : {"--db", "--line", "--headless", "--boxes", "--base-port", "--start", "--grab"})
        EXPECT_TRUE(r.out.contains(QLatin1String(opcao))) << opcao;
    EXPECT_FALSE(QFile::exists(m_dbFile));
}

TEST_F(DemoCommandTest, UsageErrorsExitWithTwoAndTouchNothing)
{
    const QStringList casos[] = {
        {QStringLiteral("--line"), QStringLiteral("5"), QStringLiteral("--headless")},
        {QStringLiteral("--line"), QStringLiteral("dois")},
        {QStringLiteral("--headless"), QStringLiteral("--boxes"), QStringLiteral("0")},
        {QStringLiteral("--boxes"), QStringLiteral("5")},
        {QStringLiteral("--start")},
        {QStringLiteral("--line"), QStringLiteral("2"), QStringLiteral("--grab"), QStringLiteral("x.png")},
        {QStringLiteral("--headless"), QStringLiteral("--base-port"), QStringLiteral("80")},
        {QStringLiteral("--headless"), QStringLiteral("extra")},
        {QStringLiteral("--no-such-option")},
    };
    for (const QStringList &args : casos) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const Saida r = run(args);
        EXPECT_EQ(r.codigo, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Usage: producao demo"))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_FALSE(QFile::exists(m_dbFile));
}

TEST_F(DemoCommandTest, WithoutADisplayItSaysHowToRunIt)
{
    QProcessEnvironment env = ambiente();
    for (const char *v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(v));
    env.insert(QStringLiteral("DISPLAY"), QString());
    const Saida r = run({}, env);
    EXPECT_EQ(r.codigo, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("xvfb-run -a"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("--headless"))) << r.err.toStdString();
}

TEST_F(DemoCommandTest, HeadlessFiftyBoxesAddUpAndLeaveNoStandInBehind)
{
    const Saida r = run({QStringLiteral("--headless"), QStringLiteral("--boxes"), QStringLiteral("50")});
    ASSERT_EQ(r.codigo, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_TRUE(QFile::exists(m_dbFile)) << "the demo plant is created when missing";

    // One event line per box, then the summary, whose counts add up.
    const int inicio = r.out.indexOf(QStringLiteral("summary: "));
    ASSERT_GE(inicio, 0) << r.out.toStdString();
    const QString eventos = r.out.left(inicio);
    const QString resumo = r.out.mid(inicio);
    EXPECT_TRUE(resumo.startsWith(QStringLiteral("summary: 50 boxes on line 2"))) << resumo.toStdString();
    const auto numero = [&resumo](const QString &padrao) {
        const auto m = QRegularExpression(padrao).match(resumo);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    const int gravadas = numero(QStringLiteral("recorded: (\\d+)"));
    const int rejeitadas = numero(QStringLiteral("rejected: (\\d+)"));
    int porCodigo = 0;
    QStringList codigos;
    for (auto it = QRegularExpression(QStringLiteral("(ERROR_\\d{4}): (\\d+)")).globalMatch(resumo);
         it.hasNext();) {
        const auto m = it.next();
        codigos.append(m.captured(1));
        porCodigo += m.captured(2).toInt();
    }
    EXPECT_EQ(gravadas + rejeitadas, 50) << resumo.toStdString();
    EXPECT_EQ(porCodigo, rejeitadas) << resumo.toStdString();
    EXPECT_GT(gravadas, 25) << resumo.toStdString();
    // The rejected boxes are rejected for what is wrong with them.
    for (const char *c : {"ERROR_0005", "ERROR_0006", "ERROR_0009", "ERROR_0012"})
        EXPECT_TRUE(codigos.contains(QLatin1String(c))) << c << resumo.toStdString();
    EXPECT_EQ(eventos.count(QStringLiteral("\tGerado Lote Entrada\n")), gravadas);
    // Standard output holds the events and the summary only.
    const QStringList linhas = eventos.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(linhas.size(), 50);
    for (const QString &l : linhas)
        EXPECT_EQ(l.count(QLatin1Char('\t')), 3) << l.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("box time .*: mean \\d+\\.\\d ms, p99 \\d+\\.\\d ms"))
                    .match(resumo)
                    .hasMatch())
        << resumo.toStdString();

    // The database holds what the summary counted.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM \"ZAVRA_PCP.PRODUCAO_AUTOMATICA\" "
                                    "WHERE MENSAGEM_ERRO = 'Gerado Lote Entrada'")),
              gravadas);

    // Each recorded box's label reached the printer stand-in's folder.
    const auto pasta = QRegularExpression(QStringLiteral("labels printed: (\\d+) \\(in (.+)\\)")).match(resumo);
    ASSERT_TRUE(pasta.hasMatch()) << resumo.toStdString();
    const QDir etiquetas(pasta.captured(2));
    const QStringList trabalhos = etiquetas.entryList({QStringLiteral("*.zpl")}, QDir::Files);
    EXPECT_EQ(trabalhos.size(), pasta.captured(1).toInt());
    QString todas;
    for (const QString &t : trabalhos) {
        QFile f(etiquetas.filePath(t));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        todas += QString::fromUtf8(f.readAll());
    }
    EXPECT_EQ(todas.count(QStringLiteral("^XA")), trabalhos.size());
    auto engine = plantdb::openReadOnly(m_dbFile);
    for (const auto &row : engine->queryNative(QStringLiteral("SELECT NUMERO_CAIXA FROM \"ZAVRA_PCP.LOTE_ENTRADA\" "
                                                              "WHERE ID_LINHA_PRODUCAO = 2")))
        EXPECT_TRUE(todas.contains(QStringLiteral("^FD") + row.first().toString() + QStringLiteral("^FS")))
            << row.first().toString().toStdString();

    // The printer and the controller were started, and are gone.
    const QList<qint64> filhos = pids(r.err);
    EXPECT_EQ(filhos.size(), 2) << r.err.toStdString();
    for (qint64 pid : filhos)
        EXPECT_FALSE(rodando(pid)) << pid;

    // A second run goes on with fresh pre-labels: nothing is rejected for
    // reusing the first run's.
    const Saida outra = run({QStringLiteral("--headless"), QStringLiteral("--boxes"), QStringLiteral("8")});
    ASSERT_EQ(outra.codigo, 0) << outra.err.toStdString();
    EXPECT_TRUE(outra.out.contains(QStringLiteral("recorded: 6\n"))) << outra.out.toStdString();
}

TEST_F(DemoCommandTest, TheConsoleStartedForTheUserRecordsBoxesUntilSigterm)
{
    QProcess demo;
    demo.setProcessEnvironment(ambiente()); // ctest runs it offscreen
    demo.start(QStringLiteral(PRODUCAO_HOST_PATH),
               {QStringLiteral("demo"), QStringLiteral("--line"), QStringLiteral("2"), QStringLiteral("--start")});
    ASSERT_TRUE(demo.waitForStarted(5000));
    QString err;
    int gravadas = 0;
    const QDeadlineTimer prazo(60000);
    while (gravadas < 2 && !prazo.hasExpired() && demo.state() == QProcess::Running) {
        demo.waitForReadyRead(500);
        err += QString::fromUtf8(demo.readAllStandardError());
        if (err.contains(QStringLiteral("the console starts line 2 itself (\"Iniciar\")")))
            gravadas = contar(QStringLiteral("SELECT COUNT(*) FROM \"ZAVRA_PCP.LOTE_ENTRADA\" "
                                             "WHERE ID_LINHA_PRODUCAO = 2"));
    }
    EXPECT_GE(gravadas, 2) << err.toStdString();
    const QList<qint64> filhos = pids(err);
    EXPECT_EQ(filhos.size(), 2) << err.toStdString();

    demo.terminate();
    ASSERT_TRUE(demo.waitForFinished(20000));
    err += QString::fromUtf8(demo.readAllStandardError());
    EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(demo.exitCode(), 0) << err.toStdString();
    for (qint64 pid : filhos)
        EXPECT_FALSE(rodando(pid)) << pid;
}

} // namespace
