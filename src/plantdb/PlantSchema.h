#pragma once

#include <QString>
#include <QStringList>

namespace db {
class Engine;
}

namespace plantdb {

// The tables, views, sequences and triggers of the plant database, in the
// embedded engine's own SQL. Tables keep their Oracle names as stored names
// ("ZAVRA_PCP.LOTE_ENTRADA"), so the module's Oracle statements reach them
// unchanged; columns are typed so that values come back as the module reads
// them (NUMBER as floating point, DATE as date-time, VARCHAR2 as text).
class PlantSchema {
public:
    // Schema version kept in the database header; tells a plant database
    // from any other SQLite file.
    static constexpr int kVersion = 1;

    // Creates every object and the reference rows a fresh plant needs (the
    // configuration row, the error-message translations). The caller runs it
    // inside a transaction.
    static void create(db::Engine &engine);

    // Stored names ("SCHEMA.NAME") of the tables, the views and the sequences.
    static QStringList tableNames();
    static QStringList viewNames();
    static QStringList sequenceNames();
};

} // namespace plantdb
