#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace db {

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
    // Select-list positions whose expression is a date (SYSDATE, TO_DATE…):
    // SQLite cannot tell those from numbers by itself.
    QList<int> dateColumns;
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
