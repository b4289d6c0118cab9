#pragma once

#include "DateTime.h"

#include <QByteArray>
#include <QString>

#include <variant>

namespace core {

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
    static Variant fromInt(qint64 v, VarType type = VarType::Integer) { return Variant(type, v); }
    static Variant fromDouble(double v, VarType type = VarType::Double) { return Variant(type, v); }
    static Variant fromDateTime(DateTime v);
    static Variant fromString(const QString &v, VarType type = VarType::UString);
    static Variant fromBlob(const QByteArray &v);

    VarType type() const { return m_type; }
    bool isNull() const { return m_type == VarType::Null; }
    bool isNumeric() const;
    bool isText() const;

    bool toBool() const;
    // Numbers read straight; other values convert out of line.
    qint64 toInt64() const
    {
        if (const qint64 *i = std::get_if<qint64>(&m_value))
            return *i;
        return convertToInt64();
    }
    int toInt() const;
    double toDouble() const
    {
        if (const double *d = std::get_if<double>(&m_value))
            return *d;
        if (const qint64 *i = std::get_if<qint64>(&m_value))
            return static_cast<double>(*i);
        return convertToDouble();
    }
    DateTime toDateTime() const;
    QString toString() const; // module's formatting settings
    QString toString(const FormatSettings &format) const;
    QByteArray toBlob() const;

    // Same type and value; used by tests and caches.
    friend bool operator==(const Variant &a, const Variant &b);

private:
    template <typename T>
    Variant(VarType type, T value) : m_type(type), m_value(value)
    {
    }
    qint64 convertToInt64() const;
    double convertToDouble() const;

    VarType m_type = VarType::Null;
    std::variant<std::monostate, bool, qint64, double, QString, QByteArray> m_value;
};

} // namespace core
