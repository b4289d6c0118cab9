#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace db {

// The type of a value as far as the statement's text tells it. SQLite keeps
// dates as numbers, so only the text can tell a date from a number.
enum class SqlType { Unknown, Number, Text, Date };

// One column of a query's result as Oracle names and types it.
struct ResultColumn {
    QString name;      // empty for a `*` item
    bool star = false; // `*` or `t.*`: the tables give the columns
    SqlType type = SqlType::Unknown;
    QString typeOfBind; // upper case; the column has the type of this bind's value
};

// One statement for the embedded engine, with the bind names its `?N` slots
// refer to.
struct TranslatedStep {
    enum class Kind { Sql, SetRole };
    Kind kind = Kind::Sql;
    QString sql;          // SQLite text; `?N` is bind name N-1 of the translation
    QString role;         // SetRole only
    QString rolePassword; // SetRole only
};

// An Oracle statement or anonymous block rewritten for the embedded engine.
// A block runs all its steps in one transaction.
struct Translation {
    bool isBlock = false;
    bool isQuery = false;  // a single SELECT that returns rows
    QStringList bindNames; // upper case, in order of first use
    // The first select list of a query, item by item.
    QList<ResultColumn> columns;
    // Column names the translation spelled out; any other name the engine
    // reports (a `*` column) is a table's and comes back upper-cased.
    QStringList exactNames;
    QList<TranslatedStep> steps;
};

// Rewrites the Oracle dialect the module speaks into SQLite. It works on
// tokens, so string literals, quoted identifiers, comments and binds pass
// through untouched. Constructs it does not know fail with db::Error naming
// them rather than running with another meaning.
class OracleAdapter {
public:
    // Tells whether a dotted name (upper case, e.g. "ZAVRA.PKG_ZAVRA.GET_EMPRESA")
    // is a server routine or a package variable of the database.
    struct Catalog {
        std::function<bool(const QString &)> isRoutine;
        std::function<bool(const QString &)> isPackageVariable;
        // Column types of a stored table or view by upper-case column name;
        // empty when unknown.
        std::function<QHash<QString, SqlType>(const QString &storedTable)> columnTypes;
    };

    explicit OracleAdapter(Catalog catalog);

    Translation translate(const QString &oracleSql) const;

    // Bind names (upper case, first use order) without translating.
    static QStringList bindNames(const QString &oracleSql);

    // The SQLite name under which a routine is registered.
    static QString routineFunctionName(const QString &dottedName);
    static bool isSchemaName(const QString &name);
    // Table name as stored in the embedded database: "SCHEMA.TABLE".
    static QString storedTableName(const QString &schema, const QString &table);

private:
    Catalog m_catalog;
};

} // namespace db
