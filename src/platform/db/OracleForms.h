#pragma once

#include "OracleAdapter.h"
#include "SqlToken.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace db {

// Rewrites the Oracle forms that need a statement's structure rather than
// single tokens, so that SQLite gives Oracle's result: old-style outer joins
// `(+)`, ROWNUM, result column names (upper case unless quoted), the types of
// select items, `||` (nulls skipped, numbers and dates as Oracle writes them,
// empty result null), `''` as NULL, DATE literals, EXTRACT, NULLS LAST
// ordering. Its output is still Oracle text, for OracleAdapter's token-level
// translation. What it cannot rewrite faithfully fails with db::Error naming
// the construct.
class OracleForms {
public:
    explicit OracleForms(const OracleAdapter::Catalog &catalog);

    QList<SqlToken> rewrite(const QList<SqlToken> &statement);

    // Of the last statement rewritten: its first select list (empty when it
    // has none) and the column names the rewrite spelled out.
    const QList<ResultColumn> &columns() const { return m_columns; }
    const QStringList &exactNames() const { return m_exactNames; }

private:
    class Pass;
    QHash<QString, SqlType> tableTypes(const QString &storedTable);

    const OracleAdapter::Catalog &m_catalog;
    QHash<QString, QHash<QString, SqlType>> m_tableTypes;
    QList<ResultColumn> m_columns;
    QStringList m_exactNames;
};

} // namespace db
