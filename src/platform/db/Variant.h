#pragma once

#include "DateTime.h"

#include <QByteArray>
#include <QString>

#include <variant>

namespace db {

struct FormatSettings;

// The type a Variant holds. The integer and text widths are kept apart because
// some routines accept one width and refuse another.
enum class VarType {
    Null,
    Boolean,
    Byte,     // unsigned 8-bit
    SmallInt, // 16-bit
    Integer,  // 32-bit
    Int64,
    Single,
    Double,
    Currency,
    DateTime,
    String,  // 8-bit text
    UString, // Unicode text
    OleStr,  // wide OLE text
    Blob,
};

// A value that is null or holds one typed value. Conversions follow the
// module's formatting settings unless told otherwise; a conversion that makes
// no sense throws db::Error.
class Variant {
public:
    Variant() = default;
    static Variant null() { return {}; }
    static Variant fromBool(bool v);
    static Variant fromInt(qint64 v, VarType type = VarType::Integer);
    static Variant fromDouble(double v, VarType type = VarType::Double);
    static Variant fromDateTime(DateTime v);
    static Variant fromString(const QString &v, VarType type = VarType::UString);
    static Variant fromBlob(const QByteArray &v);

    VarType type() const { return m_type; }
    bool isNull() const { return m_type == VarType::Null; }
    bool isNumeric() const;
    bool isText() const;

    bool toBool() const;
    qint64 toInt64() const;
    int toInt() const;
    double toDouble() const;
    DateTime toDateTime() const;
    QString toString() const; // module's formatting settings
    QString toString(const FormatSettings &format) const;
    QByteArray toBlob() const;

    // Same type and value; used by tests and caches.
    friend bool operator==(const Variant &a, const Variant &b);

private:
    VarType m_type = VarType::Null;
    std::variant<std::monostate, bool, qint64, double, QString, QByteArray> m_value;
};

} // namespace db
