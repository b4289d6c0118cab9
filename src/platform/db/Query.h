#pragma once

#include "Error.h"
#include "Statement.h"
#include "platform/core/ValueError.h"
#include "platform/core/Variant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace db {

class Query;
class SqlText;

// A named parameter of a query. A name that appears several times in the
// statement is one parameter with one value.
class Param {
public:
    explicit Param(const QString &name) : m_name(name) {}
    const QString &name() const { return m_name; }

    void setValue(const core::Variant &value) { m_value = value; }
    void setAsString(const QString &v) { m_value = core::Variant::fromString(v, core::VarType::String); }
    void setAsFloat(double v) { m_value = core::Variant::fromDouble(v); }
    void setAsInteger(qint64 v) { m_value = core::Variant::fromInt(v); }
    void setAsDateTime(core::DateTime v) { m_value = core::Variant::fromDateTime(v); }
    void setAsBlob(const QByteArray &v) { m_value = core::Variant::fromBlob(v); }
    void clear() { m_value = core::Variant(); }

    const core::Variant &value() const { return m_value; }
    bool isNull() const { return m_value.isNull(); }

private:
    QString m_name;
    core::Variant m_value;
};

// One column of the current row of an open query.
class Field {
public:
    Field(const QString &name, FieldType type, const core::Variant &value)
        : m_name(name), m_type(type), m_value(value)
    {
    }
    const QString &fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    const core::Variant &value() const { return m_value; }
    bool isNull() const { return m_value.isNull(); }
    QString asString() const { return m_value.toString(); }
    double asFloat() const { return m_value.isNull() ? 0.0 : read(&core::Variant::toDouble); }
    int asInteger() const { return m_value.isNull() ? 0 : read(&core::Variant::toInt); }
    qint64 asLargeInt() const { return m_value.isNull() ? 0 : read(&core::Variant::toInt64); }
    core::DateTime asDateTime() const
    {
        return m_value.isNull() ? core::DateTime() : read(&core::Variant::toDateTime);
    }
    bool asBoolean() const { return read(&core::Variant::toBool); }
    QByteArray asBytes() const { return m_value.isNull() ? QByteArray() : m_value.toBlob(); }

private:
    // A stored value that does not read as the type asked for fails the
    // read like any other failure of the database: a db::Error.
    template <typename T> T read(T (core::Variant::*convert)() const) const
    {
        try {
            return (m_value.*convert)();
        } catch (const core::ValueError &e) {
            throw Error(e.message());
        }
    }

    QString m_name;
    FieldType m_type;
    core::Variant m_value;
};

// A statement on a named database, with the life of a data set: SQL text as
// lines, named parameters, open (rows) or execute, a cursor over the rows.
// The rows are read in full when the query opens, so a query may be used from
// any one thread at a time while others use the same connection.
class Query {
public:
    explicit Query(const QString &databaseName = QStringLiteral("Data_Base"));
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    const QString &databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &name);

    // The statement text, one entry per line. Changing it closes the query.
    const QStringList &sql() const { return m_sql; }
    void setSql(const QStringList &lines);
    void setSql(const QString &text) { setSql(QStringList{text}); }
    // A kept text of the program's own: neither parsed nor hashed again.
    void setSql(const SqlText &text);
    void addSql(const QString &line);
    void clearSql();
    QString sqlText() const { return m_sql.join(QLatin1Char('\n')); }

    QList<Param> &params() { return m_params; }
    Param &paramByName(const QString &name); // throws when the statement has no such name
    Param *findParam(const QString &name);

    // Whether the statement returns rows (prepares it when needed).
    bool returnsRows();
    void open();    // runs a statement that returns rows
    void execSql(); // runs any statement; rows, if any, are discarded
    void close();
    bool active() const { return m_active; }
    int rowsAffected() const { return m_result.rowsAffected; }

    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return m_result.rowCount == 0; }
    int recordCount() const { return m_result.rowCount; }
    int recNo() const { return m_row + 1; }
    // Moves to a row (0-based); false when out of range.
    bool moveTo(int row);

    int fieldCount() const { return static_cast<int>(m_result.columnNames.size()); }
    const QStringList &fieldNames() const { return m_result.columnNames; }
    Field fieldByName(const QString &name) const; // throws when absent
    Field field(int index) const;
    bool hasField(const QString &name) const { return columnIndex(name) >= 0; }

private:
    void run(bool wantRows);
    void detach();
    class Database &database();
    void prepareStatement();
    void setParams(const QStringList &names);
    void reparseParams();
    int columnIndex(const QString &name, bool *exact = nullptr) const;

    QString m_databaseName;
    QStringList m_sql;
    const SqlText *m_sqlText = nullptr; // when m_sql is that kept text
    QList<Param> m_params;
    std::shared_ptr<Statement> m_statement;
    class Engine *m_statementEngine = nullptr;
    QList<int> m_bindToParam; // per bind name of the statement: index in m_params or -1
    QList<const core::Variant *> m_bindValues; // per bind name: the value it takes
    class Database *m_database = nullptr; // found for m_databaseGeneration
    quint64 m_databaseGeneration = 0;
    class Database *m_attachedTo = nullptr;
    ResultSet m_result;
    struct LookupMemo {
        const void *key = nullptr;
        qsizetype size = 0;
        const QString *names = nullptr; // the column list it was found in
        int index = -1;
        bool exact = false; // the literal is the column's name, case and all
    };
    static constexpr int kLookupMemo = 8;
    mutable std::array<LookupMemo, kLookupMemo> m_lookupMemo{};
    mutable int m_nextMemo = 0;
    struct ParamMemo {
        const void *key = nullptr;
        qsizetype size = 0;
        int index = -1;
        const QChar *paramName = nullptr; // still the parameter found
    };
    static constexpr int kParamMemo = 4;
    std::array<ParamMemo, kParamMemo> m_paramMemo{};
    int m_nextParamMemo = 0;
    int m_row = 0;
    bool m_active = false;
    bool m_eof = true;
    bool m_bof = true;
};

} // namespace db
