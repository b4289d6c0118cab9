#pragma once

#include "BindValues.h"
#include "OracleAdapter.h"
#include "platform/core/Variant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace db {

class Engine;

enum class FieldType { Unknown, Integer, Float, DateTime, String, Blob };

// Rows of one run, stored row after row in one list.
struct ResultSet {
    QStringList columnNames;
    QList<FieldType> columnTypes;
    std::vector<core::Variant> cells;
    int rowCount = 0;
    int rowsAffected = 0;

    int columnCount() const { return static_cast<int>(columnNames.size()); }
    const core::Variant &at(int row, int column) const { return cells[row * columnCount() + column]; }
    void clear()
    {
        // The column lists are shared with the statement: let go of them
        // (clear() on a shared list would allocate a fresh one).
        columnNames = QStringList();
        columnTypes = QList<FieldType>();
        clearRows();
    }
    // Rows only: a statement run again keeps the column lists it shares.
    void clearRows()
    {
        cells.clear(); // keeps the capacity for the next run
        rowCount = 0;
        rowsAffected = 0;
    }
};

// An Oracle statement translated and prepared on one engine. Shared by every
// query that uses the same text; runs only under the engine's mutex.
class Statement {
public:
    Statement(Engine &engine, Translation translation);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    const QStringList &bindNames() const { return m_translation.bindNames; }
    bool returnsRows() const { return m_translation.isQuery; }

    // Runs with one value per bind name (same order as bindNames()).
    void run(BindValues values, ResultSet &out);

private:
    void runStep(qsizetype index, BindValues values, ResultSet *out);
    void describeColumns(sqlite3_stmt *st, QStringList &names, QList<FieldType> &types);

    Engine &m_engine;
    std::weak_ptr<Engine> m_owner;
    Translation m_translation;
    QList<sqlite3_stmt *> m_prepared;
    QList<int> m_bindCounts; // bind slots of each prepared step
    // Result columns of each step, read once at preparation.
    QList<QStringList> m_columnNames;
    QList<QList<FieldType>> m_columnTypes;
    // Columns that are a bind: (column, bind slot).
    QList<std::pair<int, int>> m_bindTypedColumns;
};

} // namespace db
