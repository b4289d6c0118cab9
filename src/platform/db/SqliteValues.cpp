#include "SqliteValues.h"

#include "Error.h"

#include <sqlite3.h>

namespace db {

void bindValue(sqlite3_stmt *st, int index, const core::Variant &v)
{
    int rc = SQLITE_OK;
    switch (v.type()) {
    case core::VarType::Null:
        rc = sqlite3_bind_null(st, index);
        break;
    case core::VarType::Blob: {
        const QByteArray b = v.toBlob();
        rc = sqlite3_bind_blob64(st, index, b.constData(), static_cast<sqlite3_uint64>(b.size()),
                                 SQLITE_TRANSIENT);
        break;
    }
    case core::VarType::String:
    case core::VarType::UString:
    case core::VarType::OleStr: {
        const QByteArray u = v.toString().toUtf8();
        // Oracle has no empty text: '' is NULL.
        if (u.isEmpty())
            rc = sqlite3_bind_null(st, index);
        else
            rc = sqlite3_bind_text64(st, index, u.constData(), static_cast<sqlite3_uint64>(u.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    case core::VarType::Boolean:
        rc = sqlite3_bind_int(st, index, v.toBool() ? 1 : 0);
        break;
    case core::VarType::Byte:
    case core::VarType::SmallInt:
    case core::VarType::Integer:
    case core::VarType::Int64:
        rc = sqlite3_bind_int64(st, index, v.toInt64());
        break;
    default:
        rc = sqlite3_bind_double(st, index, v.toDouble());
        break;
    }
    if (rc != SQLITE_OK)
        throw Error(QStringLiteral("Cannot bind value: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
}

core::Variant textValue(sqlite3_value *value, int storage)
{
    if (storage == SQLITE_TEXT) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        const int bytes = sqlite3_value_bytes(value);
        if (bytes == 0)
            return {}; // Oracle has no empty text
        return core::Variant::fromString(QString::fromUtf8(text, bytes));
    }
    return core::Variant::fromBlob(
        QByteArray(static_cast<const char *>(sqlite3_value_blob(value)), sqlite3_value_bytes(value)));
}

void setSqlError(sqlite3_context *context, const std::exception &e)
{
    sqlite3_result_error(context, e.what(), -1);
    if (const auto *failure = dynamic_cast<const Error *>(&e); failure && failure->code() != 0)
        sqlite3_result_error_code(context, failure->code());
}

} // namespace db
