#include "TagMap.h"

#include "platform/tags/TagApi.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

namespace tags {

namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// A whole decimal or 0x-prefixed hexadecimal number, nothing else.
bool parseNumber(std::string_view text, long &value)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty())
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size();
}

std::string envOr(const char *name)
{
    const char *v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

class Parser {
public:
    explicit Parser(std::string origin) : m_origin(std::move(origin)) {}

    [[noreturn]] void fail(const std::string &message) const
    {
        throw std::runtime_error(m_origin + ":" + std::to_string(m_line) + ": " + message);
    }

    void setLine(int line) { m_line = line; }

private:
    std::string m_origin;
    int m_line = 0;
};

} // namespace

std::string TagMap::defaultPath()
{
    const std::string explicitPath = envOr("PRODUCAO_TAG_MAP");
    if (!explicitPath.empty())
        return explicitPath;
    std::string settings = envOr("PRODUCAO_SETTINGS");
    if (settings.empty()) {
        std::string base = envOr("XDG_CONFIG_HOME");
        if (base.empty())
            base = envOr("HOME") + "/.config";
        settings = base + "/producao/producao.ini";
    }
    const auto slash = settings.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : settings.substr(0, slash);
    return folder + "/asuan-tags.ini";
}

TagMap TagMap::load(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": cannot read the tag map");
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), path);
}

TagMap TagMap::parse(std::string_view text, const std::string &origin)
{
    Parser parser(origin);
    TagMap map;
    std::unordered_set<std::string> names;
    enum class Section { None, Controller, Items } section = Section::None;

    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    int lineNumber = 0;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        parser.setLine(++lineNumber);

        line = trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                parser.fail("unclosed section header");
            const std::string name = lower(trim(line.substr(1, line.size() - 2)));
            if (name == "controller")
                section = Section::Controller;
            else if (name == "items")
                section = Section::Items;
            else
                parser.fail("unknown section [" + name + "]");
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            parser.fail("expected name = value");
        const std::string_view key = trim(line.substr(0, equals));
        const std::string_view value = trim(line.substr(equals + 1));
        if (key.empty())
            parser.fail("empty name");

        if (section == Section::None) {
            parser.fail("entry outside [controller] and [items]");
        } else if (section == Section::Controller) {
            long number = 0;
            const std::string k = lower(key);
            if (!parseNumber(value, number))
                parser.fail(k + " must be a number");
            if (k == "unit_id") {
                // The library accepts the serial-line range and the TCP "any" id.
                if (number < 0 || (number > 247 && number != 255))
                    parser.fail("unit_id must be 0 to 247, or 255");
                map.m_unitId = static_cast<int>(number);
            } else if (k == "timeout_ms") {
                if (number < 1 || number > 60000)
                    parser.fail("timeout_ms must be 1 to 60000");
                map.m_timeoutMs = static_cast<int>(number);
            } else {
                parser.fail("unknown setting " + k);
            }
        } else {
            std::vector<std::string_view> fields;
            std::string_view rest = value;
            while (true) {
                const auto comma = rest.find(',');
                fields.push_back(trim(rest.substr(0, comma)));
                if (comma == std::string_view::npos)
                    break;
                rest.remove_prefix(comma + 1);
            }
            if (fields.size() < 2 || fields.size() > 3)
                parser.fail("expected address, type[, length]");
            TagItem item;
            item.name = std::string(key);
            long address = 0;
            if (!parseNumber(fields[0], address) || address < 0 || address > 0xFFFF)
                parser.fail("address must be 0 to 65535");
            item.address = static_cast<std::uint16_t>(address);
            if (!TagItem::parseType(fields[1], item.type))
                parser.fail("unknown type " + std::string(fields[1]));
            if (item.type == ItemType::Text) {
                long length = 0;
                if (fields.size() != 3 || !parseNumber(fields[2], length) || length < 1 ||
                    length > TAG_TEXT_MAX)
                    parser.fail("a text item needs a length of 1 to " +
                                std::to_string(TAG_TEXT_MAX) + " characters");
                item.length = static_cast<int>(length);
            } else if (fields.size() == 3) {
                parser.fail("only text items take a length");
            }
            if (item.address + item.registerCount() > 0x10000)
                parser.fail("item runs past register 65535");
            if (!names.insert(item.name).second)
                parser.fail("item " + item.name + " given twice");
            map.m_items.push_back(std::move(item));
        }
    }
    return map;
}

const TagItem *TagMap::find(std::string_view name) const
{
    for (const TagItem &item : m_items) {
        if (item.name == name)
            return &item;
    }
    return nullptr;
}

int TagMap::registerSpan() const
{
    int span = 0;
    for (const TagItem &item : m_items)
        span = std::max(span, item.address + item.registerCount());
    return span;
}

} // namespace tags
