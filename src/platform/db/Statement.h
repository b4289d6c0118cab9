#pragma once

#include "OracleAdapter.h"
#include "Variant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

struct sqlite3_stmt;

namespace db {

class Engine;

enum class FieldType { Unknown, Integer, Float, DateTime, String, Blob };

struct ResultSet {
    QStringList columnNames;
    QList<FieldType> columnTypes;
    QList<QList<Variant>> rows;
    int rowsAffected = 0;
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
    void run(const QList<Variant> &values, ResultSet &out);

private:
    void runStep(qsizetype index, const QList<Variant> &values, ResultSet *out);

    Engine &m_engine;
    Translation m_translation;
    QList<sqlite3_stmt *> m_prepared;
    QList<QList<int>> m_slots; // per step: bind slot -> index in bindNames
};

} // namespace db
