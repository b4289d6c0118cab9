#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tags {

// How an item's value sits in the controller's holding registers. 32-bit
// values take two registers, high word first; text takes one register per
// two characters, the first character in the high byte, unused bytes zero.
enum class ItemType { Int16, UInt16, Int32, UInt32, Float32, Text };

// One entry of a tag map: the name the worker registers and where its value
// lives on the controller.
struct TagItem {
    std::string name;
    std::uint16_t address = 0; // protocol address, from 0
    ItemType type = ItemType::Int16;
    int length = 1; // characters for text; 1 otherwise

    int registerCount() const;

    static const char *typeName(ItemType type);
    // Case-insensitive; false for an unknown name.
    static bool parseType(std::string_view text, ItemType &type);
};

} // namespace tags
