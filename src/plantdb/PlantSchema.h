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
    static constexpr int kVersion = 2;

    // Creates every object and the reference rows a fresh plant needs (the
    // configuration row, the error-message translations). The caller runs it
    // inside a transaction.
    static void create(db::Engine &engine);

    // Brings a plant database of an older version to this one, step by step,
    // and returns the version it found. The caller runs it inside a
    // transaction; a version newer than this one is refused.
    static int upgrade(db::Engine &engine);
    // The version kept in the database (0 for a database without one).
    static int storedVersion(db::Engine &engine);

    // The connection's own copies of the scratch lists handed to server-side
    // statements (temporary tables that shadow the stored ones): a list one
    // session writes is seen by no other, and filling it costs no write to
    // the database. Made on every read-write connection to a plant database.
    static void createSessionTables(db::Engine &engine);

    // Stored names ("SCHEMA.NAME") of the tables, the views and the sequences.
    static QStringList tableNames();
    static QStringList viewNames();
    static QStringList sequenceNames();
};

} // namespace plantdb
