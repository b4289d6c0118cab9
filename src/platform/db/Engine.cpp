#include "Engine.h"

#include "Error.h"
#include "OracleAdapter.h"
#include "SqlFunctions.h"
#include "SqliteValues.h"
#include "SqlText.h"
#include "Statement.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QUrl>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

namespace db {

namespace {

QString lastError(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// A read-only URI for the file. Without a write-ahead log beside it the file
// holds the whole database and is read as immutable: SQLite then creates no
// shared-memory file next to it, which a WAL database would otherwise need
// even to be read (and could not get in a folder the user may not write).
// With a log present the ordinary read-only mode reads the log too.
QByteArray readOnlyUri(const QString &path)
{
    QByteArray uri = "file:" + QUrl::toPercentEncoding(path, "/") + "?mode=ro";
    if (!QFileInfo::exists(path + QStringLiteral("-wal")))
        uri += "&immutable=1";
    return uri;
}

// A database file SQLite is about to create starts readable by its owner
// only: it holds the plant's data, and SQLite gives its log and
// shared-memory files the same mode. A file that exists keeps its own.
void createPrivately(const QString &path)
{
    if (path.isEmpty() || path == QLatin1String(":memory:") || path.startsWith(QLatin1String("file:")))
        return;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    // Any failure (it exists, its folder does not) is SQLite's to report.
    if (fd >= 0)
        ::close(fd);
}

} // namespace

std::shared_ptr<Engine> Engine::open(const Options &options)
{
    std::shared_ptr<Engine> engine(new Engine(options));
    return engine;
}

Engine::Engine(Options options) : m_options(std::move(options)), m_user(m_options.user)
{
    const bool readOnly = m_options.readOnly && !m_options.path.isEmpty()
        && m_options.path != QLatin1String(":memory:");
    const QByteArray path = readOnly ? readOnlyUri(m_options.path) : m_options.path.toUtf8();
    // Every call runs under m_mutex, so SQLite's own per-call locking would
    // only add cost.
    const int flags = readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX
                               : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const QByteArray vfs = m_options.vfs.toUtf8();
    if (!readOnly)
        createPrivately(m_options.path);
    const int rc = sqlite3_open_v2(path.constData(), &m_db, flags,
                                   vfs.isEmpty() ? nullptr : vfs.constData());
    if (rc != SQLITE_OK) {
        const QString msg = m_db ? lastError(m_db) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw Error(QStringLiteral("Cannot open database %1: %2").arg(m_options.path, msg), rc);
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 5000);
    // A double-quoted name is always an identifier, as in Oracle: never a
    // string when no column has that name.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, static_cast<int *>(nullptr));
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, static_cast<int *>(nullptr));
    try {
        if (!readOnly && m_options.path != QLatin1String(":memory:") && !m_options.path.isEmpty())
            execNative(QStringLiteral("PRAGMA journal_mode=WAL"));
        execNative(QStringLiteral(
            "PRAGMA foreign_keys=ON;"
            "PRAGMA case_sensitive_like=ON;"
            "CREATE TEMP TABLE DUAL(DUMMY TEXT);"
            "INSERT INTO temp.DUAL VALUES ('X');"));
        if (!readOnly)
            execNative(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS ORACLE_SEQUENCE("
                " NAME TEXT PRIMARY KEY COLLATE NOCASE, LAST_NUMBER INTEGER NOT NULL,"
                " INCREMENT_BY INTEGER NOT NULL DEFAULT 1);"
                "CREATE TABLE IF NOT EXISTS ORACLE_ROLE("
                " NAME TEXT PRIMARY KEY COLLATE NOCASE, SALT BLOB NOT NULL, DIGEST BLOB NOT NULL);"));
        installFunctions();
        const auto level = queryNative(QStringLiteral("PRAGMA synchronous"));
        if (!level.isEmpty())
            m_synchronous = level.first().first().toInt();
    } catch (...) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw;
    }
    m_clock = [] { return core::DateTime::now(); };
}

Engine::~Engine()
{
    std::lock_guard lock(m_mutex);
    m_cache.clear();
    m_byKey.clear();
    finalizeCached();
    if (m_db)
        sqlite3_close_v2(m_db);
}

QString Engine::user() const
{
    std::lock_guard lock(m_mutex);
    return m_user;
}

void Engine::setUser(const QString &user)
{
    std::lock_guard lock(m_mutex);
    m_user = user;
}

void Engine::setClock(std::function<core::DateTime()> clock)
{
    std::lock_guard lock(m_mutex);
    m_clock = std::move(clock);
}

core::DateTime Engine::sysdate() const
{
    std::lock_guard lock(m_mutex);
    // SYSDATE has whole seconds.
    const double days = m_clock().days();
    return core::DateTime(std::round(days * 86400.0) / 86400.0);
}

core::DateTime Engine::statementSysdate()
{
    std::lock_guard lock(m_mutex);
    if (m_running == 0)
        return sysdate();
    if (!m_haveStatementSysdate) {
        m_statementSysdate = sysdate();
        m_haveStatementSysdate = true;
    }
    return m_statementSysdate;
}

core::Variant Engine::currentBind(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    if (!m_runningBindNames || !m_runningValues)
        return {};
    const qsizetype i = m_runningBindNames->indexOf(name.toUpper());
    return i >= 0 ? (*m_runningValues)[i] : core::Variant();
}

QHash<QString, SqlType> Engine::columnTypes(const QString &storedTable)
{
    QHash<QString, SqlType> types;
    const auto rows = queryNative(QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"),
                                  {core::Variant::fromString(storedTable)});
    for (const auto &row : rows) {
        const QString decl = row[1].toString().toUpper();
        SqlType t = SqlType::Unknown;
        if (decl.contains(QLatin1String("DATE")) || decl.contains(QLatin1String("TIME")))
            t = SqlType::Date;
        else if (decl.contains(QLatin1String("CHAR")) || decl.contains(QLatin1String("CLOB"))
                 || decl.contains(QLatin1String("TEXT")))
            t = SqlType::Text;
        else if (decl.contains(QLatin1String("NUM")) || decl.contains(QLatin1String("INT"))
                 || decl.contains(QLatin1String("REAL")) || decl.contains(QLatin1String("FLOA"))
                 || decl.contains(QLatin1String("DOUB")) || decl.contains(QLatin1String("DEC")))
            t = SqlType::Number;
        types.insert(row[0].toString().toUpper(), t);
    }
    return types;
}

void Engine::registerRoutine(const QString &name, int minArgs, int maxArgs, RoutineFn fn)
{
    std::lock_guard lock(m_mutex);
    const QString key = name.toUpper();
    auto routine = std::make_shared<Routine>(Routine{minArgs, maxArgs, std::move(fn)});
    m_routines.insert(key, routine);
    const QByteArray fname = OracleAdapter::routineFunctionName(key).toUtf8();
    struct Ctx {
        Engine *engine;
        QString name;
        std::shared_ptr<Routine> routine;
    };
    auto *ctx = new Ctx{this, key, routine};
    const int rc = sqlite3_create_function_v2(
        m_db, fname.constData(), -1, SQLITE_UTF8, ctx,
        [](sqlite3_context *c, int argc, sqlite3_value **argv) {
            auto *x = static_cast<Ctx *>(sqlite3_user_data(c));
            if (argc < x->routine->minArgs || argc > x->routine->maxArgs) {
                const QByteArray m = QStringLiteral("wrong number or types of arguments in call to %1")
                                         .arg(x->name).toUtf8();
                sqlite3_result_error(c, m.constData(), static_cast<int>(m.size()));
                return;
            }
            QList<core::Variant> args;
            args.reserve(argc);
            for (int i = 0; i < argc; ++i)
                args.append(sqlValueToVariant(argv[i]));
            try {
                setSqlResult(c, x->routine->fn(*x->engine, args));
            } catch (const std::exception &e) {
                setSqlError(c, e);
            }
        },
        nullptr, nullptr, [](void *p) { delete static_cast<Ctx *>(p); });
    if (rc != SQLITE_OK)
        throw Error(QStringLiteral("Cannot register routine %1: %2").arg(key, lastError(m_db)));
    m_cache.clear(); // translations depend on the catalog
    m_byKey.clear();
}

bool Engine::isRoutine(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    return m_routines.contains(name.toUpper());
}

void Engine::declarePackageVariable(const QString &name, const core::Variant &initial)
{
    std::lock_guard lock(m_mutex);
    m_packageVariables.insert(name.toUpper(), initial);
    m_cache.clear();
    m_byKey.clear();
}

bool Engine::isPackageVariable(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    return m_packageVariables.contains(name.toUpper());
}

core::Variant Engine::packageVariable(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_packageVariables.constFind(name.toUpper());
    if (it == m_packageVariables.cend())
        throw Error(QStringLiteral("Unknown package variable %1").arg(name));
    return *it;
}

void Engine::setPackageVariable(const QString &name, const core::Variant &value)
{
    std::lock_guard lock(m_mutex);
    const QString key = name.toUpper();
    if (!m_packageVariables.contains(key))
        throw Error(QStringLiteral("Unknown package variable %1").arg(name));
    m_packageVariables.insert(key, value);
}

core::Variant Engine::sessionValue(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_session.value(key.toUpper());
}

void Engine::setSessionValue(const QString &key, const core::Variant &value)
{
    std::lock_guard lock(m_mutex);
    m_session.insert(key.toUpper(), value);
}

void Engine::createSequence(const QString &name, qint64 start, qint64 increment)
{
    queryNative(QStringLiteral("INSERT INTO ORACLE_SEQUENCE(NAME, LAST_NUMBER, INCREMENT_BY) "
                               "VALUES (?, ?, ?)"),
                {core::Variant::fromString(name.toUpper()), core::Variant::fromInt(start - increment, core::VarType::Int64),
                 core::Variant::fromInt(increment, core::VarType::Int64)});
}

qint64 Engine::nextValue(const QString &name)
{
    std::lock_guard lock(m_mutex);
    const QString key = name.trimmed().toUpper();
    const auto rows = queryNative(NativeSql("UPDATE ORACLE_SEQUENCE SET LAST_NUMBER = LAST_NUMBER + "
                                            "INCREMENT_BY WHERE NAME = ? RETURNING LAST_NUMBER"),
                                  {core::Variant::fromString(key)});
    if (rows.isEmpty())
        throw Error(QStringLiteral("sequence %1 does not exist").arg(key));
    const qint64 value = rows.first().first().toInt64();
    m_currval.insert(key, value);
    return value;
}

qint64 Engine::currentValue(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    const QString key = name.trimmed().toUpper();
    const auto it = m_currval.constFind(key);
    if (it == m_currval.cend())
        throw Error(QStringLiteral("sequence %1.CURRVAL is not yet defined in this session").arg(key));
    return *it;
}

namespace {
QByteArray roleDigest(const QString &password, const QByteArray &salt)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              100000, 32);
}
} // namespace

void Engine::createRole(const QString &role, const QString &password)
{
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    queryNative(QStringLiteral("INSERT OR REPLACE INTO ORACLE_ROLE(NAME, SALT, DIGEST) VALUES (?, ?, ?)"),
                {core::Variant::fromString(role.toUpper()), core::Variant::fromBlob(salt),
                 core::Variant::fromBlob(roleDigest(password, salt))});
}

void Engine::setRole(const QString &role, const QString &password)
{
    std::lock_guard lock(m_mutex);
    const QString key = role.toUpper();
    const auto rows = queryNative(QStringLiteral("SELECT SALT, DIGEST FROM ORACLE_ROLE WHERE NAME = ?"),
                                  {core::Variant::fromString(key)});
    if (rows.isEmpty())
        throw Error(QStringLiteral("role '%1' does not exist").arg(key));
    const QByteArray digest = roleDigest(password, rows[0][0].toBlob());
    if (digest != rows[0][1].toBlob())
        throw Error(QStringLiteral("missing or invalid password for role '%1'").arg(key));
    if (!m_enabledRoles.contains(key))
        m_enabledRoles.append(key);
}

bool Engine::isRoleEnabled(const QString &role) const
{
    std::lock_guard lock(m_mutex);
    return m_enabledRoles.contains(role.toUpper());
}

void Engine::execNative(const QString &sql)
{
    std::lock_guard lock(m_mutex);
    char *err = nullptr;
    const QByteArray text = sql.toUtf8();
    if (const int rc = sqlite3_exec(m_db, text.constData(), nullptr, nullptr, &err); rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : lastError(m_db);
        sqlite3_free(err);
        throw Error(msg, rc);
    }
}

namespace {

// Binds args, reads every row and leaves the statement reset for its next run.
QList<QList<core::Variant>> runNative(sqlite3 *db, sqlite3_stmt *st, const QList<core::Variant> &args)
{
    struct Reset {
        sqlite3_stmt *s;
        ~Reset()
        {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    } reset{st};
    for (int i = 0; i < args.size(); ++i)
        bindValue(st, i + 1, args[i]);
    QList<QList<core::Variant>> rows;
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw Error(lastError(db), rc);
        QList<core::Variant> row;
        const int n = sqlite3_column_count(st);
        row.reserve(n);
        for (int c = 0; c < n; ++c)
            row.append(columnValue(st, c, FieldType::Unknown));
        rows.append(std::move(row));
    }
    return rows;
}

const Engine::NativeSql kControl[] = {
    {"BEGIN"},
    {"BEGIN IMMEDIATE"},
    {"COMMIT"},
    {"ROLLBACK"},
};

const Engine::NativeSql kSynchronous[] = {
    {"PRAGMA synchronous=OFF"},
    {"PRAGMA synchronous=NORMAL"},
    {"PRAGMA synchronous=FULL"},
    {"PRAGMA synchronous=EXTRA"},
};

} // namespace

QList<QList<core::Variant>> Engine::queryNative(const QString &sql, const QList<core::Variant> &args)
{
    std::lock_guard lock(m_mutex);
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (const int rc =
            sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &st, nullptr);
        rc != SQLITE_OK)
        throw Error(lastError(m_db), rc);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(st, sqlite3_finalize);
    return runNative(m_db, st, args);
}

sqlite3_stmt *Engine::cached(const NativeSql &sql)
{
    if (const auto it = m_native.constFind(sql.text); it != m_native.cend())
        return *it;
    sqlite3_stmt *st = nullptr;
    if (const int rc = sqlite3_prepare_v3(m_db, sql.text, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        rc != SQLITE_OK)
        throw Error(lastError(m_db), rc);
    m_native.insert(sql.text, st);
    return st;
}

QList<QList<core::Variant>> Engine::queryNative(const NativeSql &sql, const QList<core::Variant> &args)
{
    std::lock_guard lock(m_mutex);
    sqlite3_stmt *st = cached(sql);
    // A routine whose SQL ends up calling the same routine again: the inner
    // run gets a statement of its own.
    if (sqlite3_stmt_busy(st))
        return queryNative(QString::fromUtf8(sql.text), args);
    return runNative(m_db, st, args);
}

void Engine::step(sqlite3_stmt *st)
{
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw Error(lastError(m_db), rc);
}

void Engine::run(Control control)
{
    std::lock_guard lock(m_mutex);
    step(cached(kControl[static_cast<int>(control)]));
}

void Engine::setSynchronousLevel(int level)
{
    std::lock_guard lock(m_mutex);
    if (level < 0 || level > 3)
        throw Error(QStringLiteral("No synchronous level %1").arg(level));
    step(cached(kSynchronous[level]));
    m_synchronous = level;
}

int Engine::synchronousLevel() const
{
    std::lock_guard lock(m_mutex);
    return m_synchronous;
}

const Engine::SavepointStatements &Engine::savepoint(int depth)
{
    while (m_savepoints.size() < depth)
        m_savepoints.append(SavepointStatements{});
    SavepointStatements &s = m_savepoints[depth - 1];
    if (!s.begin) {
        auto prepare = [this](const QString &sql) {
            sqlite3_stmt *st = nullptr;
            const QByteArray text = sql.toUtf8();
            if (const int rc = sqlite3_prepare_v3(m_db, text.constData(), -1,
                                                  SQLITE_PREPARE_PERSISTENT, &st, nullptr);
                rc != SQLITE_OK)
                throw Error(lastError(m_db), rc);
            return st;
        };
        const QString name = QStringLiteral("tx%1").arg(depth);
        SavepointStatements made;
        try {
            made.begin = prepare(QStringLiteral("SAVEPOINT ") + name);
            made.release = prepare(QStringLiteral("RELEASE ") + name);
            made.rollbackTo = prepare(QStringLiteral("ROLLBACK TO ") + name);
        } catch (...) {
            sqlite3_finalize(made.begin);
            sqlite3_finalize(made.release);
            throw;
        }
        s = made;
    }
    return s;
}

int Engine::beginSavepoint()
{
    std::lock_guard lock(m_mutex);
    const int depth = m_savepointDepth + 1;
    step(savepoint(depth).begin);
    m_savepointDepth = depth;
    return depth;
}

void Engine::releaseSavepoint(int depth)
{
    std::lock_guard lock(m_mutex);
    step(savepoint(depth).release);
    m_savepointDepth = depth - 1;
}

void Engine::rollbackSavepoint(int depth)
{
    std::lock_guard lock(m_mutex);
    m_savepointDepth = depth - 1;
    const SavepointStatements &s = savepoint(depth);
    step(s.rollbackTo);
    step(s.release);
}

void Engine::finalizeCached()
{
    for (sqlite3_stmt *st : std::as_const(m_native))
        sqlite3_finalize(st);
    m_native.clear();
    for (const SavepointStatements &s : std::as_const(m_savepoints)) {
        sqlite3_finalize(s.begin);
        sqlite3_finalize(s.release);
        sqlite3_finalize(s.rollbackTo);
    }
    m_savepoints.clear();
}

void Engine::transaction(const std::function<void()> &fn)
{
    std::lock_guard lock(m_mutex);
    const int depth = beginSavepoint();
    try {
        fn();
    } catch (...) {
        try {
            rollbackSavepoint(depth);
        } catch (...) {
        }
        throw;
    }
    releaseSavepoint(depth);
}

void Engine::backupTo(const QString &file)
{
    if (QFileInfo::exists(file))
        throw Error(QStringLiteral("%1 already exists").arg(file));
    createPrivately(file);
    sqlite3 *copy = nullptr;
    const QByteArray path = file.toUtf8();
    std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closeCopy(nullptr, sqlite3_close_v2);
    if (const int rc = sqlite3_open_v2(path.constData(), &copy,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        rc != SQLITE_OK) {
        const QString msg = copy ? lastError(copy) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(copy);
        QFile::remove(file);
        throw Error(QStringLiteral("Cannot create %1: %2").arg(file, msg), rc);
    }
    closeCopy.reset(copy);
    try {
        std::lock_guard lock(m_mutex);
        sqlite3_backup *backup = sqlite3_backup_init(copy, "main", m_db, "main");
        if (!backup)
            throw Error(QStringLiteral("Cannot back up to %1: %2").arg(file, lastError(copy)));
        // All pages in one step: one read transaction, so one consistent moment.
        const int stepped = sqlite3_backup_step(backup, -1);
        const int finished = sqlite3_backup_finish(backup);
        if (stepped != SQLITE_DONE || finished != SQLITE_OK)
            throw Error(QStringLiteral("Cannot back up to %1: %2").arg(file, lastError(copy)),
                        stepped != SQLITE_DONE ? stepped : finished);
    } catch (...) {
        // No half copy is left to be taken for a backup.
        closeCopy.reset();
        QFile::remove(file);
        throw;
    }
}

std::shared_ptr<Statement> Engine::prepare(const QString &oracleSql)
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_cache.constFind(oracleSql); it != m_cache.cend())
        return *it;
    OracleAdapter adapter({[this](const QString &n) { return m_routines.contains(n); },
                           [this](const QString &n) { return m_packageVariables.contains(n); },
                           [this](const QString &table) { return columnTypes(table); }});
    auto statement = std::make_shared<Statement>(*this, adapter.translate(oracleSql));
    // Keep the cache bounded: statements built from data (look-ups by table
    // name) would otherwise pile up.
    if (m_cache.size() > 2000)
        m_cache.clear();
    m_cache.insert(oracleSql, statement);
    return statement;
}

std::shared_ptr<Statement> Engine::prepare(const SqlText &text)
{
    std::lock_guard lock(m_mutex);
    const std::size_t key = text.key();
    if (key < m_byKey.size() && m_byKey[key])
        return m_byKey[key];
    std::shared_ptr<Statement> statement = prepare(text.text());
    if (m_byKey.size() <= key)
        m_byKey.resize(key + 1);
    m_byKey[key] = statement;
    return statement;
}

void Engine::installFunctions()
{
    installOracleFunctions(m_db, this);
}

} // namespace db
