#include "Query.h"

#include "Database.h"
#include "Engine.h"
#include "Error.h"
#include "OracleAdapter.h"

namespace db {

Query::Query(const QString &databaseName) : m_databaseName(databaseName) {}

Query::~Query()
{
    close();
}

void Query::setDatabaseName(const QString &name)
{
    close();
    m_databaseName = name;
    m_statement.reset();
}

void Query::setSql(const QStringList &lines)
{
    close();
    m_sql = lines;
    reparseParams();
}

void Query::addSql(const QString &line)
{
    close();
    m_sql.append(line);
    reparseParams();
}

void Query::clearSql()
{
    close();
    m_sql.clear();
    reparseParams();
}

void Query::reparseParams()
{
    m_statement.reset();
    QStringList names;
    try {
        names = OracleAdapter::bindNames(sqlText());
    } catch (const Error &) {
        // Incomplete text while lines are being added; the error shows on open.
        return;
    }
    QList<Param> fresh;
    for (const QString &n : names) {
        Param p(n);
        if (Param *old = findParam(n))
            p.setValue(old->value());
        fresh.append(p);
    }
    m_params = std::move(fresh);
}

Param *Query::findParam(const QString &name)
{
    for (Param &p : m_params)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

Param &Query::paramByName(const QString &name)
{
    if (Param *p = findParam(name))
        return *p;
    throw Error(QStringLiteral("Parameter '%1' not found").arg(name));
}

void Query::open()
{
    run(true);
}

void Query::execSql()
{
    run(false);
}

Engine &Query::prepareStatement()
{
    Database *database = Database::find(m_databaseName);
    if (!database)
        throw Error(QStringLiteral("Unknown database: %1").arg(m_databaseName));
    Engine &engine = database->engine();
    if (!m_statement || m_statementEngine != &engine) {
        m_statement = engine.prepare(sqlText());
        m_statementEngine = &engine;
    }
    return engine;
}

bool Query::returnsRows()
{
    prepareStatement();
    return m_statement->returnsRows();
}

void Query::run(bool wantRows)
{
    close();
    prepareStatement();
    Database *database = Database::find(m_databaseName);
    if (wantRows && !m_statement->returnsRows())
        throw Error(QStringLiteral("Statement does not return a result set"));
    const QStringList &names = m_statement->bindNames();
    QList<Variant> values;
    values.reserve(names.size());
    for (const QString &n : names) {
        const Param *p = findParam(n);
        values.append(p ? p->value() : Variant());
    }
    m_statement->run(values, m_result);
    if (wantRows) {
        m_active = true;
        database->attachDataset(this);
        m_attachedTo = database;
        first();
    }
}

void Query::close()
{
    if (m_attachedTo) {
        if (Database *d = Database::find(m_databaseName); d == m_attachedTo)
            d->detachDataset(this);
        m_attachedTo = nullptr;
    }
    m_active = false;
    m_result.columnNames.clear();
    m_result.columnTypes.clear();
    m_result.rows.clear();
    m_row = 0;
    m_eof = m_bof = true;
}

void Query::first()
{
    m_row = 0;
    m_bof = true;
    m_eof = m_result.rows.isEmpty();
}

void Query::next()
{
    if (m_row + 1 < m_result.rows.size()) {
        ++m_row;
        m_bof = false;
    } else {
        m_eof = true;
    }
}

void Query::prior()
{
    if (m_row > 0) {
        --m_row;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

void Query::last()
{
    m_row = m_result.rows.isEmpty() ? 0 : static_cast<int>(m_result.rows.size()) - 1;
    m_eof = true;
    m_bof = m_result.rows.isEmpty();
}

bool Query::moveTo(int row)
{
    if (row < 0 || row >= m_result.rows.size())
        return false;
    m_row = row;
    m_eof = false;
    m_bof = row == 0;
    return true;
}

int Query::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_result.columnNames.size(); ++i)
        if (m_result.columnNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Field Query::field(int index) const
{
    if (!m_active)
        throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (index < 0 || index >= m_result.columnNames.size())
        throw Error(QStringLiteral("Field index out of range"));
    Variant v = m_result.rows.isEmpty() ? Variant() : m_result.rows[m_row][index];
    return Field(m_result.columnNames[index], m_result.columnTypes[index], std::move(v));
}

Field Query::fieldByName(const QString &name) const
{
    if (!m_active)
        throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
    const int i = columnIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("Field '%1' not found").arg(name));
    return field(i);
}

} // namespace db
