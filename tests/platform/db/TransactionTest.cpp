#include "platform/db/Transaction.h"
#include "platform/db/Database.h"
#include "platform/db/Engine.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;

class TransactionFixture : public ::testing::Test {
protected:
    void SetUp() override { open(QStringLiteral(":memory:")); }

    void open(const QString &path)
    {
        database.reset();
        engine = db::Engine::open({path});
        engine->execNative(
            QStringLiteral("CREATE TABLE \"ZAVRA.T\"(ID INTEGER, ORIGEM VARCHAR2(20))"));
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->setHandle(engine.get());
    }

    // Through the statement layer, as the module writes.
    static void insert(int id, const QString &origem)
    {
        db::Query q;
        q.setSql(QStringLiteral("INSERT INTO ZAVRA.T (ID, ORIGEM) VALUES (:ID, :ORIGEM)"));
        q.paramByName(QStringLiteral("ID")).setAsInteger(id);
        q.paramByName(QStringLiteral("ORIGEM")).setAsString(origem);
        q.execSql();
    }

    QList<int> ids()
    {
        QList<int> out;
        for (const auto &row :
             engine->queryNative(QStringLiteral("SELECT ID FROM \"ZAVRA.T\" ORDER BY ID")))
            out.append(row.first().toInt());
        return out;
    }

    int synchronous()
    {
        return engine->queryNative(QStringLiteral("PRAGMA synchronous")).first().first().toInt();
    }

    std::shared_ptr<db::Engine> engine;
    std::unique_ptr<db::Database> database;
};

TEST_F(TransactionFixture, CommitKeepsAndEveryOtherEndUndoes)
{
    {
        db::Transaction t(*engine);
        insert(1, QStringLiteral("commit"));
        t.commit();
        EXPECT_FALSE(t.active());
        EXPECT_THROW(t.commit(), db::Error);
    }
    {
        db::Transaction t(*engine);
        insert(2, QStringLiteral("rollback"));
        t.rollback();
    }
    {
        db::Transaction t(*engine);
        insert(3, QStringLiteral("abandoned"));
    }
    EXPECT_THROW(
        {
            db::Transaction t(*engine);
            insert(4, QStringLiteral("failure"));
            throw db::Error(QStringLiteral("failure inside"));
        },
        db::Error);
    EXPECT_EQ(ids(), QList<int>{1});
    // The connection is back in auto-commit: a plain statement stays.
    insert(5, QStringLiteral("after"));
    EXPECT_EQ(ids(), (QList<int>{1, 5}));
}

TEST_F(TransactionFixture, ATransactionInsideAnotherIsASavepointOfIt)
{
    {
        db::Transaction outer(*engine);
        insert(1, QStringLiteral("outer"));
        {
            db::Transaction inner(*engine);
            insert(2, QStringLiteral("inner undone"));
        }
        {
            db::Transaction inner(*engine);
            insert(3, QStringLiteral("inner kept"));
            inner.commit();
        }
        // A block statement opens its own savepoint inside ours.
        db::Query block;
        block.setSql(QStringLiteral("BEGIN INSERT INTO ZAVRA.T (ID) VALUES (4); END;"));
        block.execSql();
        outer.commit();
    }
    EXPECT_EQ(ids(), (QList<int>{1, 3, 4}));
    {
        db::Transaction outer(*engine);
        db::Transaction inner(*engine);
        insert(5, QStringLiteral("inner committed, outer undone"));
        inner.commit();
    }
    EXPECT_EQ(ids(), (QList<int>{1, 3, 4}));
}

// The connection is shared: a statement of another thread waits for the
// transaction, runs on its own afterwards and survives its rollback.
TEST_F(TransactionFixture, AnotherThreadsStatementNeitherJoinsNorIsLost)
{
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        engine->execNative(QStringLiteral("DELETE FROM \"ZAVRA.T\""));
        std::atomic<bool> otherDone{false};
        std::future<void> other;
        {
            db::Transaction t(*engine);
            insert(1, QStringLiteral("box"));
            other = std::async(std::launch::async, [&] {
                insert(2, QStringLiteral("console"));
                otherDone = true;
            });
            // Long enough for the other thread to have run, had it not waited.
            EXPECT_EQ(other.wait_for(100ms), std::future_status::timeout);
            EXPECT_FALSE(otherDone);
            EXPECT_EQ(ids(), QList<int>{1});
            if (commit)
                t.commit();
        }
        ASSERT_EQ(other.wait_for(10s), std::future_status::ready);
        other.get();
        EXPECT_EQ(ids(), commit ? (QList<int>{1, 2}) : QList<int>{2});
    }
}

TEST_F(TransactionFixture, CommitIsSyncedWhateverTheConnectionsSetting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    open(dir.filePath(QStringLiteral("plant.db")));
    EXPECT_EQ(engine->queryNative(QStringLiteral("PRAGMA journal_mode")).first().first().toString(),
              QStringLiteral("wal"));
    engine->setSynchronousLevel(0);
    for (const bool commit : {true, false}) {
        db::Transaction t(*engine);
        EXPECT_EQ(synchronous(), 2);
        insert(commit ? 1 : 2, QStringLiteral("box"));
        if (commit)
            t.commit();
        else
            t.rollback();
        EXPECT_EQ(synchronous(), 0);
    }
    EXPECT_EQ(ids(), QList<int>{1});

    // A connection that syncs by itself keeps its own level.
    engine->setSynchronousLevel(3);
    {
        db::Transaction t(*engine);
        EXPECT_EQ(synchronous(), 3);
        t.commit();
    }
    EXPECT_EQ(synchronous(), 3);
}

// Bookkeeping that must not cost a sync: written at NORMAL, which syncs only
// at checkpoints, and the connection's own level is back afterwards, after a
// commit as after a rollback. Inside a durable transaction it is part of it.
TEST_F(TransactionFixture, AnUnsyncedCommitIsWrittenWithoutASyncOfItsOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    open(dir.filePath(QStringLiteral("plant.db")));
    for (const bool commit : {true, false}) {
        db::Transaction t(*engine, db::Transaction::Kind::Unsynced);
        EXPECT_EQ(synchronous(), 1);
        insert(commit ? 1 : 2, QStringLiteral("label"));
        if (commit)
            t.commit();
        EXPECT_EQ(engine->synchronousLevel(), commit ? 2 : 1);
    }
    EXPECT_EQ(synchronous(), 2);
    EXPECT_EQ(ids(), QList<int>{1});
    {
        db::Transaction caixa(*engine);
        {
            db::Transaction marca(*engine, db::Transaction::Kind::Unsynced);
            EXPECT_EQ(synchronous(), 2) << "the outer transaction's durability holds";
            insert(3, QStringLiteral("label"));
            marca.commit();
        }
        caixa.commit();
    }
    // Read by another connection: in the file's log, not only in memory.
    std::shared_ptr<db::Engine> outro = db::Engine::open({dir.filePath(QStringLiteral("plant.db"))});
    EXPECT_EQ(outro->queryNative(QStringLiteral("SELECT COUNT(*) FROM \"ZAVRA.T\"")).first().first().toInt(),
              2);
}

// A scratch list of the session: its transaction neither takes the
// database's write lock (another connection writes meanwhile) nor leaves
// anything another connection sees.
TEST_F(TransactionFixture, AScratchTransactionLeavesTheDatabaseToOtherWriters)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    open(dir.filePath(QStringLiteral("plant.db")));
    engine->execNative(QStringLiteral("CREATE TEMP TABLE LISTA(V INTEGER)"));
    std::shared_ptr<db::Engine> outro = db::Engine::open({dir.filePath(QStringLiteral("plant.db"))});
    outro->execNative(QStringLiteral("PRAGMA busy_timeout=0"));
    {
        db::Transaction lista(*engine, db::Transaction::Kind::Scratch);
        engine->execNative(QStringLiteral("INSERT INTO temp.LISTA VALUES (1), (2)"));
        EXPECT_EQ(ids(), QList<int>{});
        EXPECT_NO_THROW(outro->execNative(
            QStringLiteral("INSERT INTO \"ZAVRA.T\" (ID, ORIGEM) VALUES (7, 'outra estacao')")));
        lista.commit();
    }
    EXPECT_EQ(engine->queryNative(QStringLiteral("SELECT COUNT(*) FROM temp.LISTA")).first().first().toInt(), 2);
    EXPECT_EQ(ids(), QList<int>{7});
}

// Another writer on the same file: what cannot get the write lock within
// the busy time-out fails as a storage fault, also when the write is a
// sequence read inside a query, so a caller can tell it from a statement
// that can never run. Once the lock is given back, writes work again.
TEST_F(TransactionFixture, AnotherWritersLockIsAStorageFaultUntilItEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    open(dir.filePath(QStringLiteral("plant.db")));
    engine->createSequence(QStringLiteral("ZAVRA.SQ_T"));
    engine->execNative(QStringLiteral("PRAGMA busy_timeout=100"));
    std::shared_ptr<db::Engine> outro = db::Engine::open({dir.filePath(QStringLiteral("plant.db"))});
    outro->execNative(QStringLiteral("BEGIN EXCLUSIVE"));

    auto falha = [](const std::function<void()> &acao) -> std::optional<db::Error> {
        try {
            acao();
        } catch (const db::Error &e) {
            return e;
        }
        return std::nullopt;
    };
    const struct {
        const char *nome;
        std::function<void()> acao;
    } casos[] = {
        {"transaction", [this] { db::Transaction t(*engine); }},
        {"insert", [] { insert(1, QStringLiteral("box")); }},
        {"sequence inside a query",
         [] {
             db::Query q;
             q.setSql(QStringLiteral("SELECT ZAVRA.SQ_T.NEXTVAL FROM DUAL"));
             q.open();
         }},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const std::optional<db::Error> e = falha(caso.acao);
        ASSERT_TRUE(e.has_value());
        EXPECT_TRUE(e->storageFault()) << e->code() << " " << e->what();
        EXPECT_EQ(e->code() & 0xff, 5) << "SQLITE_BUSY";
    }
    // Reading goes on meanwhile, and a statement that cannot run is no
    // storage fault.
    EXPECT_EQ(ids(), QList<int>{});
    const std::optional<db::Error> semTabela = falha([] {
        db::Query q;
        q.setSql(QStringLiteral("SELECT * FROM ZAVRA.NENHUMA"));
        q.open();
    });
    ASSERT_TRUE(semTabela.has_value());
    EXPECT_FALSE(semTabela->storageFault());

    outro->execNative(QStringLiteral("ROLLBACK"));
    {
        db::Transaction t(*engine);
        insert(2, QStringLiteral("box"));
        t.commit();
    }
    EXPECT_EQ(ids(), QList<int>{2});
}

} // namespace
