#include "Query.h"

#include "Database.h"
#include "Engine.h"
#include "Error.h"
#include "OracleAdapter.h"
#include "SqlText.h"

namespace db {

Query::Query(const QString &databaseName) : m_databaseName(databaseName) {}

Query::~Query()
{
    detach();
}

void Query::detach()
{
    close();
    // Only a database still registered under our name can hold us.
    if (m_attachedTo && Database::find(m_databaseName) == m_attachedTo)
        m_attachedTo->detachDataset(this);
    m_attachedTo = nullptr;
}

void Query::setDatabaseName(const QString &name)
{
    detach();
    m_database = nullptr;
    m_databaseName = name;
    m_statement.reset();
}

void Query::setSql(const QStringList &lines)
{
    // A text made of literals, as most are, is kept and found again.
    SqlText const *kept = nullptr;
    try {
        kept = SqlText::kept(lines);
    } catch (const Error &) {
        // Text the adapter cannot read: the error shows on open, as below.
    }
    if (kept)
        return setSql(*kept);
    close();
    m_sql = lines;
    reparseParams();
}

void Query::setSql(const SqlText &text)
{
    if (m_sqlText == &text)
        return close();
    close();
    m_sql = text.lines();
    m_statement.reset();
    m_lookupMemo.fill({});
    m_paramMemo.fill({});
    setParams(text.bindNames());
    m_sqlText = &text;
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
    m_sqlText = nullptr;
    m_statement.reset();
    m_lookupMemo.fill({});
    m_paramMemo.fill({});
    QStringList names;
    try {
        names = OracleAdapter::bindNames(sqlText());
    } catch (const Error &) {
        // Incomplete text while lines are being added; the error shows on open.
        return;
    }
    setParams(names);
}

// The parameters for these bind names; one of the same name keeps its value.
void Query::setParams(const QStringList &names)
{
    QList<Param> fresh;
    for (const QString &n : names) {
        Param p(n);
        if (Param *old = findParam(n))
            p.setValue(old->value());
        fresh.append(p);
    }
    m_params = std::move(fresh);
}

namespace {
// Names are compared without case; most callers spell them as the statement
// does, so the exact comparison goes first.
bool sameName(const QString &a, const QString &b)
{
    return a == b || a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

Param *Query::findParam(const QString &name)
{
    // As for column names: a literal name keeps its address, so a small memo
    // spares the comparisons when the same call sets a parameter again.
    const void *key = name.constData();
    for (const ParamMemo &m : m_paramMemo)
        if (m.key == key && m.size == name.size() && m.index < m_params.size()
            && std::as_const(m_params)[m.index].name().constData() == m.paramName)
            return &m_params[m.index];
    for (qsizetype i = 0; i < m_params.size(); ++i) {
        if (!sameName(m_params[i].name(), name))
            continue;
        if (!name.data_ptr().isMutable()) {
            m_paramMemo[m_nextParamMemo] = {key, name.size(), static_cast<int>(i),
                                            std::as_const(m_params)[i].name().constData()};
            m_nextParamMemo = (m_nextParamMemo + 1) % kParamMemo;
        }
        return &m_params[i];
    }
    return nullptr;
}

Param &Query::paramByName(const QString &name)
{
    if (Param *p = findParam(name))
        return *p;
    throw Error(QStringLiteral("Parameter '%1' not found").arg(name));
}

Database &Query::database()
{
    // The look-up by name is kept until a database is registered or removed.
    const quint64 generation = Database::registryGeneration();
    if (!m_database || generation != m_databaseGeneration) {
        m_database = Database::find(m_databaseName);
        m_databaseGeneration = generation;
        if (m_attachedTo != m_database)
            m_attachedTo = nullptr; // the old one is gone or no longer ours
        if (!m_database)
            throw Error(QStringLiteral("Unknown database: %1").arg(m_databaseName));
    }
    return *m_database;
}

void Query::prepareStatement()
{
    static const std::atomic<quint64> &generation = Database::registryGenerationCounter();
    if (m_statement && generation.load() == m_databaseGeneration)
        return;
    Engine &engine = database().engine();
    if (m_statement && m_statementEngine == &engine)
        return;
    m_statement = m_sqlText ? engine.prepare(*m_sqlText) : engine.prepare(sqlText());
    m_statementEngine = &engine;
    m_lookupMemo.fill({});
    m_bindToParam.clear();
    for (const QString &n : m_statement->bindNames()) {
        int index = -1;
        for (int i = 0; i < m_params.size(); ++i)
            if (m_params[i].name().compare(n, Qt::CaseInsensitive) == 0)
                index = i;
        m_bindToParam.append(index);
    }
    m_bindValues.resize(m_bindToParam.size());
}

bool Query::returnsRows()
{
    prepareStatement();
    return m_statement->returnsRows();
}

void Query::open()
{
    run(true);
}

void Query::execSql()
{
    run(false);
}

void Query::run(bool wantRows)
{
    // The statement clears the previous rows itself.
    m_active = false;
    prepareStatement();
    if (wantRows && !m_statement->returnsRows())
        throw Error(QStringLiteral("Statement does not return a result set"));
    // The statement reads the parameters' values where they are.
    const QList<int> &map = m_bindToParam;
    const QList<Param> &params = m_params;
    const core::Variant **values = m_bindValues.data();
    for (qsizetype i = 0; i < map.size(); ++i)
        values[i] = map[i] >= 0 ? &params[map[i]].value() : nullptr;
    m_statement->run(BindValues(values, map.size()), m_result);
    if (wantRows) {
        m_active = true;
        if (m_attachedTo != m_database) {
            m_database->attachDataset(this);
            m_attachedTo = m_database;
        }
        first();
    }
}

void Query::close()
{
    m_active = false;
    m_result.clear();
    m_row = 0;
    m_eof = m_bof = true;
}

void Query::first()
{
    m_row = 0;
    m_bof = true;
    m_eof = m_result.rowCount == 0;
}

void Query::next()
{
    if (m_row + 1 < m_result.rowCount) {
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
    m_row = m_result.rowCount == 0 ? 0 : m_result.rowCount - 1;
    m_eof = true;
    m_bof = m_result.rowCount == 0;
}

bool Query::moveTo(int row)
{
    if (row < 0 || row >= m_result.rowCount)
        return false;
    m_row = row;
    m_eof = false;
    m_bof = row == 0;
    return true;
}

int Query::columnIndex(const QString &name, bool *exact) const
{
    // Names written as literals keep their address from call to call: a
    // small memo of those spares the comparisons on reopened statements.
    const void *key = name.constData();
    for (const LookupMemo &m : m_lookupMemo)
        if (m.key == key && m.size == name.size() && m.names == m_result.columnNames.constData()) {
            if (exact)
                *exact = m.exact;
            return m.index;
        }
    int found = -1;
    for (int i = 0; i < m_result.columnNames.size(); ++i)
        if (sameName(m_result.columnNames[i], name)) {
            found = i;
            break;
        }
    if (exact)
        *exact = false;
    // Only literals (static text, no allocation of their own) are memorised:
    // an allocated string may be freed and its address reused.
    if (found >= 0 && !name.data_ptr().isMutable()) {
        m_lookupMemo[m_nextMemo] = {key, name.size(), m_result.columnNames.constData(), found,
                                    m_result.columnNames[found] == name};
        m_nextMemo = (m_nextMemo + 1) % kLookupMemo;
    }
    return found;
}

namespace {
const core::Variant kNoValue;
} // namespace

Field Query::field(int index) const
{
    if (!m_active)
        throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (index < 0 || index >= m_result.columnCount())
        throw Error(QStringLiteral("Field index out of range"));
    return Field(std::as_const(m_result.columnNames)[index], std::as_const(m_result.columnTypes)[index],
                 m_result.rowCount == 0 ? kNoValue : m_result.at(m_row, index));
}

Field Query::fieldByName(const QString &name) const
{
    if (!m_active)
        throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
    bool exact = false;
    const int i = columnIndex(name, &exact);
    if (i < 0)
        throw Error(QStringLiteral("Field '%1' not found").arg(name));
    // A literal spelled as the column is the column's name, and copying it
    // costs no reference count.
    return Field(exact ? name : std::as_const(m_result.columnNames)[i], std::as_const(m_result.columnTypes)[i],
                 m_result.rowCount == 0 ? kNoValue : m_result.at(m_row, i));
}

} // namespace db
