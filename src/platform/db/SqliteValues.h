#pragma once

#include "Statement.h"
#include "Variant.h"

struct sqlite3_stmt;

// Conversions between Variants and SQLite's values, shared by the engine's
// own queries and the translated statements.
namespace db {

// Binds a value; empty text goes in as NULL, as Oracle stores it.
void bindValue(sqlite3_stmt *st, int index, const Variant &v);
// Reads a column, typed by its declared or inferred field type.
Variant columnValue(sqlite3_stmt *st, int col, FieldType type);

} // namespace db
