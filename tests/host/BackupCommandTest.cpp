// "producao backup" while the demo's line records boxes: the copy holds every
// box the line answered before the backup began, and is whole.

#include "HostFixture.h"

#include "platform/db/Engine.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>

namespace {

class BackupCommandTest : public HostFixture {
protected:
    QProcessEnvironment ambiente() const override
    {
        return ambienteDemo();
    }
};

TEST_F(BackupCommandTest, ACopyTakenWhileALineRecordsHoldsEveryAnsweredBox)
{
    QProcess demo;
    demo.setProcessEnvironment(ambiente());
    demo.start(QStringLiteral(PRODUCAO_HOST_PATH),
               {QStringLiteral("demo"), QStringLiteral("--headless"), QStringLiteral("--boxes"),
                QStringLiteral("100000")});
    ASSERT_TRUE(demo.waitForStarted(5000));
    // Each event line is a box the line has answered and recorded.
    QByteArray saida;
    const QDeadlineTimer prazo(60000);
    while (saida.count('\n') < 30 && !prazo.hasExpired() && demo.state() == QProcess::Running) {
        demo.waitForReadyRead(500);
        saida += demo.readAllStandardOutput();
    }
    const QList<QByteArray> respondidas = saida.left(saida.lastIndexOf('\n')).split('\n');
    ASSERT_GE(respondidas.size(), 30) << demo.readAllStandardError().toStdString();

    const QString copia = m_dir.filePath(QStringLiteral("copia.db"));
    const Saida r = run({QStringLiteral("backup"), m_dbFile, copia});
    EXPECT_EQ(r.codigo, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("integrity ok"))) << r.out.toStdString();
    // The line goes on after it, and stops as asked.
    const QDeadlineTimer prazoDepois(30000);
    while (saida.count('\n') <= respondidas.size() && !prazoDepois.hasExpired() &&
           demo.state() == QProcess::Running) {
        demo.waitForReadyRead(500);
        saida += demo.readAllStandardOutput();
    }
    EXPECT_GT(saida.count('\n'), respondidas.size()) << "the line stopped for the backup";
    demo.terminate();
    EXPECT_TRUE(demo.waitForFinished(30000));
    EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(copia).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto engine = db::Engine::open({copia});
    EXPECT_EQ(engine->queryNative(QStringLiteral("PRAGMA integrity_check")).first().first().toString(),
              QStringLiteral("ok"));
    for (const QByteArray &linha : respondidas) {
        // creation time, pre-label id, box string, message
        const QList<QByteArray> campos = linha.split('\t');
        ASSERT_EQ(campos.size(), 4) << linha.toStdString();
        const auto rows = engine->queryNative(
            QStringLiteral("SELECT COUNT(*) FROM \"ZAVRA_PCP.PRODUCAO_AUTOMATICA\" "
                           "WHERE STRING_PLC = ?1 AND MENSAGEM_ERRO = ?2"),
            {core::Variant::fromString(QString::fromUtf8(campos[2])),
             core::Variant::fromString(QString::fromUtf8(campos[3]))});
        EXPECT_GE(rows.first().first().toInt(), 1) << linha.toStdString();
    }
}

TEST_F(BackupCommandTest, RefusesWhatIsNoPlantOrWouldOverwrite)
{
    ASSERT_EQ(run({QStringLiteral("init-db"), m_dbFile}).codigo, 0);
    const QString existente = m_dir.filePath(QStringLiteral("existente.db"));
    QFile f(existente);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mine");
    f.close();
    const QString estranho = m_dir.filePath(QStringLiteral("estranho.txt"));
    QFile g(estranho);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("no database");
    g.close();
    const struct {
        const char *motivo;
        QStringList args;
        int codigo;
        QString erro;
    } casos[] = {
        {"an existing copy", {m_dbFile, existente}, 1, QStringLiteral("already exists")},
        {"a missing database", {m_dir.filePath(QStringLiteral("nada.db")), m_dir.filePath(QStringLiteral("c1.db"))}, 1,
         QStringLiteral("no such database")},
        {"not a plant", {estranho, m_dir.filePath(QStringLiteral("c2.db"))}, 1,
         QStringLiteral("not a plant database")},
        {"one argument", {m_dbFile}, 2, QStringLiteral("expects DB and FILE")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.motivo);
        const Saida r = run(QStringList{QStringLiteral("backup")} + c.args);
        EXPECT_EQ(r.codigo, c.codigo);
        EXPECT_TRUE(r.err.contains(c.erro)) << r.err.toStdString();
    }
    QFile lido(existente);
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(lido.readAll(), QByteArray("mine"));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("c1.db"))));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("c2.db"))));
}

} // namespace
