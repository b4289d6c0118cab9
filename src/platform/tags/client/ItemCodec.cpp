#include "ItemCodec.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace tags {

namespace {

std::string_view trimmed(const char *text)
{
    std::string_view s(text, ::strnlen(text, TAG_TEXT_SIZE));
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool textToInteger(const char *text, std::int64_t &out)
{
    std::string_view s = trimmed(text);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

bool textToReal(const char *text, double &out)
{
    std::string_view s = trimmed(text);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

// Whole numbers for the integer types: texts are parsed, reals rounded to the
// nearest (half to even, as a Variant conversion does).
bool toInteger(const TagValue &value, std::int64_t &out)
{
    switch (value.type) {
    case TAG_VALUE_INTEGER:
        out = value.integer;
        return true;
    case TAG_VALUE_REAL: {
        if (!std::isfinite(value.real) || std::fabs(value.real) > 9.0e18)
            return false;
        out = static_cast<std::int64_t>(std::nearbyint(value.real));
        return true;
    }
    case TAG_VALUE_TEXT:
        return textToInteger(value.text, out);
    default:
        return false;
    }
}

bool toReal(const TagValue &value, double &out)
{
    switch (value.type) {
    case TAG_VALUE_INTEGER:
        out = static_cast<double>(value.integer);
        return true;
    case TAG_VALUE_REAL:
        out = value.real;
        return std::isfinite(out);
    case TAG_VALUE_TEXT:
        return textToReal(value.text, out);
    default:
        return false;
    }
}

bool toText(const TagValue &value, std::string &out)
{
    char buffer[64];
    switch (value.type) {
    case TAG_VALUE_INTEGER: {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value.integer);
        out.assign(buffer, r.ptr);
        return true;
    }
    case TAG_VALUE_REAL: {
        if (!std::isfinite(value.real))
            return false;
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value.real);
        out.assign(buffer, r.ptr);
        return true;
    }
    case TAG_VALUE_TEXT:
        out.assign(value.text, ::strnlen(value.text, TAG_TEXT_SIZE));
        return true;
    default:
        return false;
    }
}

void putWord32(std::uint32_t bits, std::vector<std::uint16_t> &registers)
{
    registers = {static_cast<std::uint16_t>(bits >> 16), static_cast<std::uint16_t>(bits & 0xFFFF)};
}

std::uint32_t word32(const std::uint16_t *registers)
{
    return (static_cast<std::uint32_t>(registers[0]) << 16) | registers[1];
}

} // namespace

TagValue ItemCodec::integer(std::int64_t value)
{
    TagValue v{};
    v.type = TAG_VALUE_INTEGER;
    v.integer = value;
    return v;
}

TagValue ItemCodec::real(double value)
{
    TagValue v{};
    v.type = TAG_VALUE_REAL;
    v.real = value;
    return v;
}

TagValue ItemCodec::text(const char *value)
{
    TagValue v{};
    v.type = TAG_VALUE_TEXT;
    if (value)
        std::memcpy(v.text, value, ::strnlen(value, TAG_TEXT_MAX));
    return v;
}

bool ItemCodec::encode(const TagItem &item, const TagValue &value,
                       std::vector<std::uint16_t> &registers)
{
    std::int64_t n = 0;
    switch (item.type) {
    case ItemType::Int16:
        if (!toInteger(value, n) || n < std::numeric_limits<std::int16_t>::min() ||
            n > std::numeric_limits<std::int16_t>::max())
            return false;
        registers = {static_cast<std::uint16_t>(static_cast<std::int16_t>(n))};
        return true;
    case ItemType::UInt16:
        if (!toInteger(value, n) || n < 0 || n > std::numeric_limits<std::uint16_t>::max())
            return false;
        registers = {static_cast<std::uint16_t>(n)};
        return true;
    case ItemType::Int32:
        if (!toInteger(value, n) || n < std::numeric_limits<std::int32_t>::min() ||
            n > std::numeric_limits<std::int32_t>::max())
            return false;
        putWord32(static_cast<std::uint32_t>(static_cast<std::int32_t>(n)), registers);
        return true;
    case ItemType::UInt32:
        if (!toInteger(value, n) || n < 0 || n > std::numeric_limits<std::uint32_t>::max())
            return false;
        putWord32(static_cast<std::uint32_t>(n), registers);
        return true;
    case ItemType::Float32: {
        double d = 0;
        if (!toReal(value, d) || std::fabs(d) > std::numeric_limits<float>::max())
            return false;
        putWord32(std::bit_cast<std::uint32_t>(static_cast<float>(d)), registers);
        return true;
    }
    case ItemType::Text: {
        std::string s;
        if (!toText(value, s) || static_cast<int>(s.size()) > item.length)
            return false;
        registers.assign(static_cast<std::size_t>(item.registerCount()), 0);
        for (std::size_t i = 0; i < s.size(); ++i) {
            const auto byte = static_cast<std::uint16_t>(static_cast<unsigned char>(s[i]));
            registers[i / 2] |= (i % 2 == 0) ? static_cast<std::uint16_t>(byte << 8) : byte;
        }
        return true;
    }
    }
    return false;
}

TagValue ItemCodec::decode(const TagItem &item, const std::uint16_t *registers)
{
    switch (item.type) {
    case ItemType::Int16:
        return integer(static_cast<std::int16_t>(registers[0]));
    case ItemType::UInt16:
        return integer(registers[0]);
    case ItemType::Int32:
        return integer(static_cast<std::int32_t>(word32(registers)));
    case ItemType::UInt32:
        return integer(word32(registers));
    case ItemType::Float32:
        return real(std::bit_cast<float>(word32(registers)));
    case ItemType::Text: {
        TagValue v{};
        v.type = TAG_VALUE_TEXT;
        for (int i = 0; i < item.length; ++i) {
            const std::uint16_t word = registers[i / 2];
            const auto byte = static_cast<char>(i % 2 == 0 ? word >> 8 : word & 0xFF);
            if (byte == '\0')
                break;
            v.text[i] = byte;
        }
        return v;
    }
    }
    return TagValue{};
}

} // namespace tags
