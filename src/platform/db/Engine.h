#pragma once

#include "BindValues.h"
#include "platform/core/DateTime.h"
#include "OracleAdapter.h"
#include "platform/core/Variant.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class SqlText;
class Statement;
struct ResultSet;

// One session on the embedded plant database: a SQLite connection that speaks
// the Oracle dialect of the module through OracleAdapter, with the session
// state an Oracle session keeps (package variables, enabled roles, user).
//
// Thread-safety: every public member may be called from any thread. Calls are
// serialised on one recursive mutex; a statement runs to completion (all its
// rows read) under it, so threads never see each other's half-done work.
class Engine : public std::enable_shared_from_this<Engine> {
public:
    // A server routine: a procedure or function of a package, called from SQL.
    using RoutineFn = std::function<core::Variant(Engine &, const QList<core::Variant> &)>;

    struct Options {
        QString path;                                // file, or ":memory:"
        QString sessionName = QStringLiteral("Default");
        QString user = QStringLiteral("ZAVRA");      // database user of the session
        // Opens an existing file for reading only: nothing is created or
        // written, and a file the user may not write can still be queried.
        bool readOnly = false;
        // A SQLite VFS registered by that name (a test's fault-injecting
        // one); empty for the default.
        QString vfs = {};
    };

    static std::shared_ptr<Engine> open(const Options &options);
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    const QString &sessionName() const { return m_options.sessionName; }
    const QString &path() const { return m_options.path; }
    QString user() const;
    void setUser(const QString &user);

    // The server's clock (SYSDATE). Replaced by tests.
    void setClock(std::function<core::DateTime()> clock);
    core::DateTime sysdate() const;
    // SYSDATE as SQL reads it: one instant for the whole of a statement.
    core::DateTime statementSysdate();

    // Server routines and package variables, by dotted upper-case name such as
    // "ZAVRA.PKG_ZAVRA.GET_EMPRESA".
    void registerRoutine(const QString &name, int minArgs, int maxArgs, RoutineFn fn);
    bool isRoutine(const QString &name) const;
    void declarePackageVariable(const QString &name, const core::Variant &initial);
    bool isPackageVariable(const QString &name) const;
    core::Variant packageVariable(const QString &name) const;
    void setPackageVariable(const QString &name, const core::Variant &value);

    // Per-session values of server packages (the current company, for example).
    core::Variant sessionValue(const QString &key) const;
    void setSessionValue(const QString &key, const core::Variant &value);

    // Sequences of the database.
    void createSequence(const QString &name, qint64 start = 1, qint64 increment = 1);
    qint64 nextValue(const QString &name);
    // CURRVAL: the value this session last took; error before the first NEXTVAL.
    qint64 currentValue(const QString &name) const;

    // Roles: the password is kept only as a salted PBKDF2 digest.
    void createRole(const QString &role, const QString &password);
    void setRole(const QString &role, const QString &password);
    bool isRoleEnabled(const QString &role) const;

    // Native SQLite access for the plant database's own set-up and routines.
    void execNative(const QString &sql);
    QList<QList<core::Variant>> queryNative(const QString &sql, const QList<core::Variant> &args = {});

    // A native statement the program runs again and again (a server
    // routine's SQL, a sequence step): prepared once per connection and found
    // again by the address of its text, so a run neither parses nor hashes
    // it. Made only from a string literal, whose address never changes.
    struct NativeSql {
        template <std::size_t N>
        consteval NativeSql(const char (&literal)[N]) : text(literal)
        {
        }
        const char *text;
    };
    QList<QList<core::Variant>> queryNative(const NativeSql &sql,
                                            const QList<core::Variant> &args = {});

    // The statements that begin and end transactions, prepared once.
    enum class Control {
        Begin,          // deferred: no lock until the first read or write
        BeginImmediate, // takes the write lock now
        Commit,
        Rollback,
    };
    void run(Control control);
    // SQLite's synchronous level of the connection (0 off, 1 normal, 2 full,
    // 3 extra). Set only through setSynchronousLevel(), outside a transaction.
    int synchronousLevel() const;
    void setSynchronousLevel(int level);

    // Savepoints nest by depth; each depth's statements are prepared once.
    // beginSavepoint() returns the depth to release or roll back.
    int beginSavepoint();
    void releaseSavepoint(int depth);
    // Undoes the savepoint's work and ends it.
    void rollbackSavepoint(int depth);

    // Runs fn inside one transaction (a savepoint), rolled back when it throws.
    void transaction(const std::function<void()> &fn);

    // Copies the database as it stands at one moment into a new file (SQLite's
    // online backup, so writers elsewhere may go on). An existing file is
    // refused.
    void backupTo(const QString &file);

    // A translated statement for the given Oracle text, prepared once and
    // cached by text.
    std::shared_ptr<Statement> prepare(const QString &oracleSql);
    // The same for a text of the program's own, found again by its key.
    std::shared_ptr<Statement> prepare(const SqlText &text);

    // Declared column types of a table or view, by upper-case column name.
    QHash<QString, SqlType> columnTypes(const QString &storedTable);

    // The value bound to a name in the statement running now (null when no
    // statement runs or it has no such bind).
    core::Variant currentBind(const QString &name) const;

    std::recursive_mutex &mutex() const { return m_mutex; }
    sqlite3 *handle() const { return m_db; }

private:
    explicit Engine(Options options);
    void installFunctions();
    void installCatalog();
    sqlite3_stmt *cached(const NativeSql &sql);
    void step(sqlite3_stmt *st);
    struct SavepointStatements {
        sqlite3_stmt *begin = nullptr;
        sqlite3_stmt *release = nullptr;
        sqlite3_stmt *rollbackTo = nullptr;
    };
    const SavepointStatements &savepoint(int depth);
    void finalizeCached();

    Options m_options;
    sqlite3 *m_db = nullptr;
    mutable std::recursive_mutex m_mutex;
    std::function<core::DateTime()> m_clock;
    QString m_user;
    struct Routine {
        int minArgs;
        int maxArgs;
        RoutineFn fn;
    };
    QHash<QString, std::shared_ptr<Routine>> m_routines;
    QHash<QString, core::Variant> m_packageVariables;
    QHash<QString, core::Variant> m_session;
    QHash<QString, qint64> m_currval;
    QStringList m_enabledRoles;
    QHash<QString, std::shared_ptr<Statement>> m_cache;
    std::vector<std::shared_ptr<Statement>> m_byKey; // by SqlText::key()
    QHash<const char *, sqlite3_stmt *> m_native;
    QList<SavepointStatements> m_savepoints; // by depth - 1
    int m_savepointDepth = 0;
    int m_synchronous = 2;
    // Statements running now (a routine may run one inside another), the
    // instant their SYSDATE reads and the binds of the innermost.
    int m_running = 0;
    bool m_haveStatementSysdate = false;
    core::DateTime m_statementSysdate;
    const QStringList *m_runningBindNames = nullptr;
    const BindValues *m_runningValues = nullptr;

    friend class Statement;
};

} // namespace db
