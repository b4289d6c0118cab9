#pragma once

#include <QString>

#include <memory>

namespace db {
class Engine;
}

// Opening and creating the plant database: the embedded engine with the
// ERP's server routines installed, its schema and the demo plant.
namespace plantdb {

// Opens an engine on a plant database file (or ":memory:") and installs the
// server routines. Every engine on a plant database is opened this way: the
// schema's triggers and views use the routines' package state. vfs names a
// registered SQLite VFS to open the file through (empty: the default).
std::shared_ptr<db::Engine> open(const QString &path,
                                 const QString &sessionName = QStringLiteral("Default"),
                                 const QString &user = QStringLiteral("ZAVRA"),
                                 const QString &vfs = QString());
// The same for reading only: nothing is created or written, so it serves to
// look at a file before trusting it, and to query a write-protected plant.
std::shared_ptr<db::Engine> openReadOnly(const QString &path);

// Creates the schema, the reference rows, the role ZAVRA_USER (with the
// installation's role password) and, when asked, the demo plant, all in one
// transaction. Fails on a database that already holds a plant, and on an
// empty password.
void create(db::Engine &engine, const QString &rolePassword, bool withDemo);

// Whether the engine's database holds a plant database of this version.
bool isPlantDatabase(db::Engine &engine);

// Brings a plant database of an older schema version to this one in one
// durable transaction (all steps or none) and returns the version found.
// The caller makes the backup first.
int upgrade(db::Engine &engine);

} // namespace plantdb
