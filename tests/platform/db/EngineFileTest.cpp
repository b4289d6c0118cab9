/*
 * Checks the permissions of the files a database engine creates and what a backup does to its
 * target. A new database, its write-ahead log and a backup must come out as mode 600, while an
 * existing file keeps its mode. A backup that fails must leave the target as it was.
 */
#include "platform/db/Engine.h"
#include "platform/db/Error.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Returns only the nine permission bits; without the mask the file type bits would spoil the
// comparison with 0600.
mode_t modo(const QString &arquivo)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(arquivo).constData(), &st), 0) << arquivo.toStdString();
    return st.st_mode & 0777;
}

TEST(EngineFileTest, NewFilesAreTheOwnersOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath(QStringLiteral("planta.db"));
    auto engine = db::Engine::open({arquivo});
    // In WAL mode SQLite writes the insert to a -wal file beside the database, which exists while
    // the engine is open.
    engine->execNative(QStringLiteral("PRAGMA journal_mode = WAL"));
    engine->execNative(QStringLiteral("CREATE TABLE T(ID INTEGER)"));
    engine->execNative(QStringLiteral("INSERT INTO T VALUES (1)"));
    EXPECT_EQ(modo(arquivo), 0600u);
    EXPECT_EQ(modo(arquivo + QStringLiteral("-wal")), 0600u);

    const QString copia = dir.filePath(QStringLiteral("copia.db"));
    engine->backupTo(copia);
    EXPECT_EQ(modo(copia), 0600u);
    // Opening the copy and counting its row shows that the backup holds data, not just the right
    // mode.
    auto lida = db::Engine::open({copia});
    EXPECT_EQ(lida->queryNative(QStringLiteral("SELECT COUNT(*) FROM T")).first().first().toInt(), 1);

    // A file that exists keeps the mode its owner gave it.
    const QString existente = dir.filePath(QStringLiteral("existente.db"));
    QFile f(existente);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // 0640 differs from the 0600 given to new files, so a mode reset on opening would show.
    ASSERT_EQ(::chmod(QFile::encodeName(existente).constData(), 0640), 0);
    db::Engine::open({existente})->execNative(QStringLiteral("CREATE TABLE T(ID INTEGER)"));
    EXPECT_EQ(modo(existente), 0640u);

    // A backup never overwrites a file, nor removes it.
    EXPECT_THROW(engine->backupTo(existente), db::Error);
    EXPECT_TRUE(QFile::exists(existente));
    // One it cannot create leaves nothing behind.
    const QString semPasta = dir.filePath(QStringLiteral("nada/copia.db"));
    EXPECT_THROW(engine->backupTo(semPasta), db::Error);
    EXPECT_FALSE(QFile::exists(semPasta));
}

} // namespace
