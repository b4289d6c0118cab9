#include "Variant.h"

#include "ValueError.h"
#include "FormatSettings.h"

#include <cmath>
#include <limits>

namespace core {

Variant Variant::fromBool(bool v)
{
    Variant r;
    r.m_type = VarType::Boolean;
    r.m_value = v;
    return r;
}

Variant Variant::fromDateTime(DateTime v)
{
    Variant r;
    r.m_type = VarType::DateTime;
    r.m_value = v.days();
    return r;
}

Variant Variant::fromString(const QString &v, VarType type)
{
    Variant r;
    r.m_type = type;
    r.m_value = v;
    return r;
}

Variant Variant::fromBlob(const QByteArray &v)
{
    Variant r;
    r.m_type = VarType::Blob;
    r.m_value = v;
    return r;
}

bool Variant::isNumeric() const
{
    return std::holds_alternative<qint64>(m_value)
        || (std::holds_alternative<double>(m_value) && m_type != VarType::DateTime);
}

bool Variant::isText() const
{
    return std::holds_alternative<QString>(m_value);
}

bool Variant::toBool() const
{
    if (auto b = std::get_if<bool>(&m_value))
        return *b;
    if (isNull())
        return false;
    if (isText()) {
        const QString t = std::get<QString>(m_value).trimmed().toLower();
        if (t == QLatin1String("true"))
            return true;
        if (t == QLatin1String("false"))
            return false;
    }
    return toDouble() != 0.0;
}

double Variant::convertToDouble() const
{
    return std::visit(
        [this](const auto &v) -> double {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0.0;
            else if constexpr (std::is_same_v<T, bool>)
                return v ? -1.0 : 0.0; // the platform's True is -1 as a number
            else if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, double>)
                return static_cast<double>(v);
            else if constexpr (std::is_same_v<T, QString>) {
                double out = 0;
                if (moduleFormat().parseFloat(v, out))
                    return out;
                DateTime dt;
                if (moduleFormat().parseDateTime(v, dt))
                    return dt.days();
                throw ValueError(QStringLiteral("'%1' is not a valid floating point value").arg(v));
            } else {
                (void)this;
                throw ValueError(QStringLiteral("Binary value cannot be converted to a number"));
            }
        },
        m_value);
}

qint64 Variant::convertToInt64() const
{
    if (isText()) {
        bool ok = false;
        const qint64 v = std::get<QString>(m_value).trimmed().toLongLong(&ok);
        if (ok)
            return v;
    }
    const double d = toDouble();
    if (std::isnan(d) || d > 9.2e18 || d < -9.2e18)
        throw ValueError(QStringLiteral("Value out of range for an integer"));
    // Delphi rounds a float converted to an integer variant (banker's rounding).
    return static_cast<qint64>(std::nearbyint(d));
}

int Variant::toInt() const
{
    const qint64 v = toInt64();
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        throw ValueError(QStringLiteral("Value out of range for an integer"));
    return static_cast<int>(v);
}

DateTime Variant::toDateTime() const
{
    if (isText()) {
        DateTime dt;
        if (moduleFormat().parseDateTime(std::get<QString>(m_value), dt))
            return dt;
        throw ValueError(QStringLiteral("'%1' is not a valid date").arg(std::get<QString>(m_value)));
    }
    return DateTime(toDouble());
}

QString Variant::toString() const
{
    return toString(moduleFormat());
}

QString Variant::toString(const FormatSettings &format) const
{
    switch (m_type) {
    case VarType::Null:
        return {};
    case VarType::Boolean:
        return std::get<bool>(m_value) ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::DateTime:
        return format.formatDateTime(DateTime(std::get<double>(m_value)));
    case VarType::Blob:
        return QString::fromLatin1(std::get<QByteArray>(m_value));
    default:
        break;
    }
    if (auto i = std::get_if<qint64>(&m_value))
        return QString::number(*i);
    if (auto d = std::get_if<double>(&m_value))
        return format.formatFloat(*d);
    return std::get<QString>(m_value);
}

QByteArray Variant::toBlob() const
{
    if (auto b = std::get_if<QByteArray>(&m_value))
        return *b;
    return toString().toUtf8();
}

bool operator==(const Variant &a, const Variant &b)
{
    return a.m_type == b.m_type && a.m_value == b.m_value;
}

} // namespace core
