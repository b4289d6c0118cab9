#include "SqliteValues.h"

#include "Error.h"

#include <sqlite3.h>

namespace db {

void bindValue(sqlite3_stmt *st, int index, const Variant &v)
{
    int rc = SQLITE_OK;
    switch (v.type()) {
    case VarType::Null:
        rc = sqlite3_bind_null(st, index);
        break;
    case VarType::Blob: {
        const QByteArray b = v.toBlob();
        rc = sqlite3_bind_blob64(st, index, b.constData(), static_cast<sqlite3_uint64>(b.size()),
                                 SQLITE_TRANSIENT);
        break;
    }
    case VarType::String:
    case VarType::UString:
    case VarType::OleStr: {
        const QByteArray u = v.toString().toUtf8();
        // Oracle has no empty text: '' is NULL.
        if (u.isEmpty())
            rc = sqlite3_bind_null(st, index);
        else
            rc = sqlite3_bind_text64(st, index, u.constData(), static_cast<sqlite3_uint64>(u.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    case VarType::Boolean:
        rc = sqlite3_bind_int(st, index, v.toBool() ? 1 : 0);
        break;
    case VarType::Byte:
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Int64:
        rc = sqlite3_bind_int64(st, index, v.toInt64());
        break;
    default:
        rc = sqlite3_bind_double(st, index, v.toDouble());
        break;
    }
    if (rc != SQLITE_OK)
        throw Error(QStringLiteral("Cannot bind value: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
}

Variant columnValue(sqlite3_stmt *st, int col, FieldType type)
{
    const int storage = sqlite3_column_type(st, col);
    switch (storage) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        if (type == FieldType::DateTime)
            return Variant::fromDateTime(DateTime(sqlite3_column_double(st, col)));
        if (type == FieldType::Float || storage == SQLITE_FLOAT)
            return Variant::fromDouble(sqlite3_column_double(st, col));
        const qint64 v = sqlite3_column_int64(st, col);
        return Variant::fromInt(v, v >= INT32_MIN && v <= INT32_MAX ? VarType::Integer : VarType::Int64);
    }
    case SQLITE_TEXT:
        if (sqlite3_column_bytes(st, col) == 0)
            return {}; // Oracle has no empty text
        return Variant::fromString(QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_column_text(st, col)), sqlite3_column_bytes(st, col)));
    default:
        return Variant::fromBlob(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, col)),
                                            sqlite3_column_bytes(st, col)));
    }
}

} // namespace db
