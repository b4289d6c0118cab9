#pragma once

#include "Statement.h"
#include "platform/core/Variant.h"

#include <sqlite3.h>

#include <exception>

// Conversions between Variants and SQLite's values, shared by the engine's
// own queries and the translated statements.
namespace db {

// Binds a value; empty text goes in as NULL, as Oracle stores it.
void bindValue(sqlite3_stmt *st, int index, const core::Variant &v);
// Text or bytes of a column value.
core::Variant textValue(sqlite3_value *value, int storage);
// Fails the SQL function being called with the exception's text. A database
// failure keeps its result code, so the statement that called the function
// fails with it (a busy database stays busy, not a generic error).
void setSqlError(sqlite3_context *context, const std::exception &e);

// Reads a column, typed by its declared or inferred field type. Inline:
// every cell of every result passes here.
inline core::Variant columnValue(sqlite3_stmt *st, int col, FieldType type)
{
    sqlite3_value *value = sqlite3_column_value(st, col);
    const int storage = sqlite3_value_type(value);
    switch (storage) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        if (type == FieldType::DateTime)
            return core::Variant::fromDateTime(core::DateTime(sqlite3_value_double(value)));
        if (type == FieldType::Float || storage == SQLITE_FLOAT)
            return core::Variant::fromDouble(sqlite3_value_double(value));
        const qint64 v = sqlite3_value_int64(value);
        return core::Variant::fromInt(v, v >= INT32_MIN && v <= INT32_MAX ? core::VarType::Integer : core::VarType::Int64);
    }
    default:
        return textValue(value, storage);
    }
}

} // namespace db
