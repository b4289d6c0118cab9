#pragma once

#include <mutex>

namespace db {

class Engine;

// A transaction on an engine that belongs to the thread that began it. The
// engine's lock is held from the beginning to the commit or rollback, so a
// statement of another thread waits and then runs on its own, outside the
// transaction: it neither joins it nor is undone with it.
//
// Destroyed without commit(), it rolls back. A transaction begun while the
// same thread already has one open becomes a savepoint of the outer one and
// takes its durability from it.
//
// Not copyable or movable; use it on the thread that created it.
class Transaction {
public:
    enum class Kind {
        // commit() returns once the change is synced to disk (the
        // write-ahead log in WAL mode), whatever the connection's
        // synchronous setting is otherwise. The write lock is taken at the
        // beginning, so another connection cannot make the commit fail
        // half-way through the work.
        Durable,
        // Written at commit but not synced: it reaches the disk with the next
        // durable commit or checkpoint. A power cut may lose it whole, never
        // half of it. For bookkeeping that must not cost a sync of its own.
        Unsynced,
        // For work on the session's own temporary tables (scratch lists):
        // atomic and exclusive on the connection, but no write lock on the
        // database and nothing to sync.
        Scratch,
    };

    explicit Transaction(Engine &engine, Kind kind = Kind::Durable);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void rollback();
    bool active() const { return !m_finished; }

private:
    void restoreSynchronous();

    Engine &m_engine;
    std::unique_lock<std::recursive_mutex> m_lock;
    int m_savepoint = 0; // depth of the savepoint; 0 for the outermost transaction
    int m_previousLevel = -1; // synchronous level to restore; -1 when unchanged
    bool m_finished = false;
};

} // namespace db
