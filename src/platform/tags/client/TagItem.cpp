#include "TagItem.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace tags {

namespace {
constexpr std::array<std::pair<ItemType, const char *>, 6> kTypeNames{{
    {ItemType::Int16, "int16"},
    {ItemType::UInt16, "uint16"},
    {ItemType::Int32, "int32"},
    {ItemType::UInt32, "uint32"},
    {ItemType::Float32, "float32"},
    {ItemType::Text, "text"},
}};
} // namespace

int TagItem::registerCount() const
{
    switch (type) {
    case ItemType::Int16:
    case ItemType::UInt16:
        return 1;
    case ItemType::Int32:
    case ItemType::UInt32:
    case ItemType::Float32:
        return 2;
    case ItemType::Text:
        return (length + 1) / 2;
    }
    return 1;
}

const char *TagItem::typeName(ItemType type)
{
    for (const auto &[t, name] : kTypeNames) {
        if (t == type)
            return name;
    }
    return "?";
}

bool TagItem::parseType(std::string_view text, ItemType &type)
{
    for (const auto &[t, name] : kTypeNames) {
        const std::string_view n(name);
        if (n.size() == text.size() &&
            std::equal(n.begin(), n.end(), text.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            })) {
            type = t;
            return true;
        }
    }
    return false;
}

} // namespace tags
