#pragma once

#include <QString>

#include <mutex>

namespace db {

class Engine;

// A transaction on an engine that belongs to the thread that began it. The
// engine's lock is held from the beginning to the commit or rollback, so a
// statement of another thread waits and then runs on its own, outside the
// transaction: it neither joins it nor is undone with it.
//
// Destroyed without commit(), it rolls back. A transaction begun while the
// same thread already has one open becomes a savepoint of the outer one.
// commit() of the outermost transaction is durable: it returns once the
// change is synced to disk (the write-ahead log in WAL mode), whatever the
// connection's synchronous setting is otherwise.
//
// Not copyable or movable; use it on the thread that created it.
class Transaction {
public:
    explicit Transaction(Engine &engine);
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
    QString m_savepoint; // empty for the outermost transaction
    int m_previousSynchronous = -1;
    bool m_finished = false;
};

} // namespace db
