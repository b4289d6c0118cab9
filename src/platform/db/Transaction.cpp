#include "Transaction.h"

#include "Engine.h"
#include "Error.h"

#include <sqlite3.h>

namespace db {

namespace {

// SQLite's synchronous levels: at FULL every commit is synced (in WAL mode
// the log is synced at each commit); at NORMAL only checkpoints are.
constexpr int kSynchronousNormal = 1;
constexpr int kSynchronousFull = 2;

} // namespace

Transaction::Transaction(Engine &engine, Kind kind) : m_engine(engine), m_lock(engine.mutex())
{
    if (sqlite3_get_autocommit(m_engine.handle()) == 0) {
        // The thread holding the lock is already inside a transaction.
        m_savepoint = m_engine.beginSavepoint();
        return;
    }
    // The level can only change outside a transaction.
    const int level = m_engine.synchronousLevel();
    int wanted = level;
    if (kind == Kind::Durable && level < kSynchronousFull)
        wanted = kSynchronousFull;
    else if (kind == Kind::Unsynced && level > kSynchronousNormal)
        wanted = kSynchronousNormal;
    if (wanted != level) {
        m_engine.setSynchronousLevel(wanted);
        m_previousLevel = level;
    }
    try {
        m_engine.run(kind == Kind::Scratch ? Engine::Control::Begin
                                           : Engine::Control::BeginImmediate);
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
    if (m_savepoint > 0) {
        m_engine.releaseSavepoint(m_savepoint);
        m_finished = true;
        return;
    }
    m_engine.run(Engine::Control::Commit);
    m_finished = true;
    restoreSynchronous();
}

void Transaction::rollback()
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_savepoint > 0) {
        m_engine.rollbackSavepoint(m_savepoint);
        return;
    }
    // A failed statement may already have ended the transaction.
    if (sqlite3_get_autocommit(m_engine.handle()) == 0)
        m_engine.run(Engine::Control::Rollback);
    restoreSynchronous();
}

void Transaction::restoreSynchronous()
{
    if (m_previousLevel < 0)
        return;
    const int level = m_previousLevel;
    m_previousLevel = -1;
    m_engine.setSynchronousLevel(level);
}

} // namespace db
