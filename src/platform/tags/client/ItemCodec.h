#pragma once

#include "TagItem.h"

#include "platform/tags/TagApi.h"

#include <cstdint>
#include <vector>

namespace tags {

// Turns an item's value into the registers that hold it on the controller
// and back, following the item's type (TagItem). Shared by the tag client
// and the stand-in controller so that both read the map the same way.
//
// Thread-safety: stateless.
class ItemCodec {
public:
    // The registers for value, converted to the item's type: a text holding
    // a number becomes that number, a number becomes its decimal text. False
    // when the value does not fit the item (out of range, text too long, not
    // a number, empty).
    static bool encode(const TagItem &item, const TagValue &value,
                       std::vector<std::uint16_t> &registers);
    // registers holds item.registerCount() values.
    static TagValue decode(const TagItem &item, const std::uint16_t *registers);

    static TagValue integer(std::int64_t value);
    static TagValue real(double value);
    // Cut to TAG_TEXT_MAX characters.
    static TagValue text(const char *value);
};

} // namespace tags
