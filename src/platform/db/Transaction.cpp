#include "Transaction.h"

#include "Engine.h"
#include "Error.h"

#include <sqlite3.h>

#include <atomic>

namespace db {

namespace {

// SQLite's synchronous level at which every commit is synced (in WAL mode
// the log is synced at each commit).
constexpr int kSynchronousFull = 2;

QString nextSavepointName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("db_transaction_%1").arg(++counter);
}

} // namespace

Transaction::Transaction(Engine &engine) : m_engine(engine), m_lock(engine.mutex())
{
    if (sqlite3_get_autocommit(m_engine.handle()) == 0) {
        // The thread holding the lock is already inside a transaction.
        m_savepoint = nextSavepointName();
        m_engine.execNative(QStringLiteral("SAVEPOINT ") + m_savepoint);
        return;
    }
    // The level can only change outside a transaction.
    const auto level = m_engine.queryNative(QStringLiteral("PRAGMA synchronous"));
    const int current = level.isEmpty() ? kSynchronousFull : level.first().first().toInt();
    if (current < kSynchronousFull) {
        m_engine.execNative(QStringLiteral("PRAGMA synchronous=FULL"));
        m_previousSynchronous = current;
    }
    try {
        // IMMEDIATE takes the write lock now: another connection to the same
        // file cannot make the commit fail half-way through the work.
        m_engine.execNative(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (...) {
        restoreSynchronous();
        throw;
    }
}

Transaction::~Transaction()
{
    if (m_finished)
        return;
    try {
        rollback();
    } catch (...) {
        // Nothing more can be done here; SQLite has rolled back whatever it
        // could not keep.
    }
}

void Transaction::commit()
{
    if (m_finished)
        throw Error(QStringLiteral("Transaction already finished"));
    if (!m_savepoint.isEmpty()) {
        m_engine.execNative(QStringLiteral("RELEASE ") + m_savepoint);
        m_finished = true;
        return;
    }
    m_engine.execNative(QStringLiteral("COMMIT"));
    m_finished = true;
    restoreSynchronous();
}

void Transaction::rollback()
{
    if (m_finished)
        return;
    m_finished = true;
    if (!m_savepoint.isEmpty()) {
        m_engine.execNative(QStringLiteral("ROLLBACK TO ") + m_savepoint +
                            QStringLiteral("; RELEASE ") + m_savepoint);
        return;
    }
    // A failed statement may already have ended the transaction.
    if (sqlite3_get_autocommit(m_engine.handle()) == 0)
        m_engine.execNative(QStringLiteral("ROLLBACK"));
    restoreSynchronous();
}

void Transaction::restoreSynchronous()
{
    if (m_previousSynchronous < 0)
        return;
    const int level = m_previousSynchronous;
    m_previousSynchronous = -1;
    m_engine.execNative(QStringLiteral("PRAGMA synchronous=%1").arg(level));
}

} // namespace db
