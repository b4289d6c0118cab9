#include "Statement.h"

#include "Engine.h"
#include "Error.h"
#include "SqliteValues.h"

#include <sqlite3.h>

#include <utility>

namespace db {

namespace {

FieldType declaredType(const char *decl)
{
    if (!decl)
        return FieldType::Unknown;
    const QByteArray d = QByteArray(decl).toUpper();
    if (d.contains("DATE") || d.contains("TIME"))
        return FieldType::DateTime;
    if (d.contains("INT"))
        return FieldType::Integer;
    if (d.contains("CHAR") || d.contains("CLOB") || d.contains("TEXT"))
        return FieldType::String;
    if (d.contains("BLOB") || d.contains("RAW"))
        return FieldType::Blob;
    if (d.contains("NUM") || d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB")
        || d.contains("DEC"))
        return FieldType::Float;
    return FieldType::Unknown;
}

} // namespace

Statement::Statement(Engine &engine, Translation translation)
    : m_engine(engine), m_owner(engine.weak_from_this()), m_translation(std::move(translation))
{
    for (const TranslatedStep &step : m_translation.steps) {
        sqlite3_stmt *st = nullptr;
        if (step.kind == TranslatedStep::Kind::Sql) {
            const QByteArray text = step.sql.toUtf8();
            if (const int rc = sqlite3_prepare_v3(engine.handle(), text.constData(),
                                                  static_cast<int>(text.size()),
                                                  SQLITE_PREPARE_PERSISTENT, &st, nullptr);
                rc != SQLITE_OK) {
                const QString msg = QString::fromUtf8(sqlite3_errmsg(engine.handle()));
                for (sqlite3_stmt *p : m_prepared)
                    sqlite3_finalize(p);
                m_prepared.clear();
                throw Error(msg, rc);
            }
        }
        m_prepared.append(st);
        m_bindCounts.append(st ? sqlite3_bind_parameter_count(st) : 0);
        QStringList names;
        QList<FieldType> types;
        if (st)
            describeColumns(st, names, types);
        m_columnNames.append(names);
        m_columnTypes.append(types);
    }
}

// Oracle's names and types for the result columns: those of the select list
// where it tells them, the tables' for `*` columns.
void Statement::describeColumns(sqlite3_stmt *st, QStringList &names, QList<FieldType> &types)
{
    const int columns = sqlite3_column_count(st);
    const QList<ResultColumn> &items = m_translation.columns;
    int listed = 0;
    bool star = false;
    for (const ResultColumn &item : items) {
        listed += item.star ? 0 : 1;
        star = star || item.star;
    }
    const int fromTables = columns - listed;
    const bool matches = !items.isEmpty() && fromTables >= 0 && (star || fromTables == 0);
    auto tableColumn = [&](int c) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st, c));
        names.append(m_translation.exactNames.contains(name) ? name : name.toUpper());
        types.append(declaredType(sqlite3_column_decltype(st, c)));
    };
    if (!matches) {
        for (int c = 0; c < columns; ++c)
            tableColumn(c);
        return;
    }
    int c = 0;
    bool starDone = false;
    for (const ResultColumn &item : items) {
        if (item.star) {
            // All `*` columns are the tables' alike, whichever `*` gave them.
            for (int k = 0; !starDone && k < fromTables; ++k)
                tableColumn(c++);
            starDone = true;
            continue;
        }
        FieldType type = declaredType(sqlite3_column_decltype(st, c));
        if (type == FieldType::Unknown)
            type = item.type == SqlType::Date ? FieldType::DateTime
                : item.type == SqlType::Text  ? FieldType::String
                                              : FieldType::Unknown;
        if (type == FieldType::Unknown && !item.typeOfBind.isEmpty()) {
            const qsizetype slot = m_translation.bindNames.indexOf(item.typeOfBind);
            if (slot >= 0)
                m_bindTypedColumns.append({c, static_cast<int>(slot)});
        }
        names.append(item.name);
        types.append(type);
        ++c;
    }
}

Statement::~Statement()
{
    // The connection runs without SQLite's own locking; finalise under the
    // engine's lock unless the engine is already going away.
    if (auto engine = m_owner.lock()) {
        std::lock_guard lock(engine->mutex());
        for (sqlite3_stmt *st : m_prepared)
            sqlite3_finalize(st);
        return;
    }
    for (sqlite3_stmt *st : m_prepared)
        sqlite3_finalize(st);
}

void Statement::run(BindValues values, ResultSet &out)
{
    std::lock_guard lock(m_engine.mutex());
    // One SYSDATE for the whole statement; binds visible to the functions
    // that format a bind by its value's type.
    struct Running {
        Engine &e;
        const QStringList *names;
        const BindValues *values;
        Running(Engine &engine, const QStringList &n, const BindValues &v)
            : e(engine), names(e.m_runningBindNames), values(e.m_runningValues)
        {
            if (e.m_running++ == 0)
                e.m_haveStatementSysdate = false;
            e.m_runningBindNames = &n;
            e.m_runningValues = &v;
        }
        ~Running()
        {
            --e.m_running;
            e.m_runningBindNames = names;
            e.m_runningValues = values;
        }
    } running(m_engine, m_translation.bindNames, values);
    out.clearRows();
    const QList<TranslatedStep> &steps = m_translation.steps;
    if (steps.size() == 1 && !m_translation.isBlock) {
        runStep(0, values, &out);
        return;
    }
    m_engine.transaction([&] {
        for (qsizetype i = 0; i < steps.size(); ++i) {
            ResultSet ignored;
            runStep(i, values, &ignored);
            // rows of steps inside a block are not returned
            out.rowsAffected += ignored.rowsAffected;
        }
    });
}

void Statement::runStep(qsizetype index, BindValues values, ResultSet *out)
{
    const TranslatedStep &step = std::as_const(m_translation.steps)[index];
    if (step.kind == TranslatedStep::Kind::SetRole) {
        m_engine.setRole(step.role, step.rolePassword);
        return;
    }
    sqlite3_stmt *st = std::as_const(m_prepared)[index];
    // Every slot is bound again on each run, so only the cursor needs a reset.
    struct Reset {
        sqlite3_stmt *s;
        ~Reset() { sqlite3_reset(s); }
    } reset{st};
    const int count = std::as_const(m_bindCounts)[index];
    for (int i = 1; i <= count; ++i)
        bindValue(st, i, values[i - 1]);

    const QStringList &names = std::as_const(m_columnNames)[index];
    const QList<FieldType> &types = std::as_const(m_columnTypes)[index];
    const int columns = static_cast<int>(names.size());
    if (out) {
        // The lists are shared with the statement; a rerun that still shares
        // them has nothing to copy.
        if (out->columnNames.constData() != names.constData())
            out->columnNames = names;
        if (out->columnTypes.constData() != types.constData())
            out->columnTypes = types;
        // A bind selected as a column reads back as the type of its value.
        for (const auto &[column, slot] : std::as_const(m_bindTypedColumns))
            if (values[slot].type() == core::VarType::DateTime)
                out->columnTypes[column] = FieldType::DateTime;
    }
    sqlite3 *db = m_engine.handle();
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw Error(QString::fromUtf8(sqlite3_errmsg(db)), rc);
        if (!out || columns == 0)
            continue;
        // Read the types through a const pointer: they are shared with the
        // statement and must not be copied unless one changes.
        const FieldType *known = out->columnTypes.constData();
        for (int c = 0; c < columns; ++c) {
            out->cells.push_back(columnValue(st, c, known[c]));
            const core::Variant &v = out->cells.back();
            if (known[c] == FieldType::Unknown && !v.isNull()) {
                // Expression columns take the type of their first value.
                out->columnTypes[c] = v.isText() ? FieldType::String
                    : v.type() == core::VarType::Blob  ? FieldType::Blob
                    : v.type() == core::VarType::Double ? FieldType::Float
                                                  : FieldType::Integer;
                known = out->columnTypes.constData();
            }
        }
        ++out->rowCount;
    }
    if (out && !m_translation.isQuery)
        out->rowsAffected = sqlite3_changes(db);
}

} // namespace db
