#pragma once

#include "TagItem.h"

#include <string>
#include <string_view>
#include <vector>

namespace tags {

// The tag map: which items a controller offers and where each lives in its
// holding registers. An INI file:
//
//   [controller]
//   unit_id = 1          ; Modbus unit identifier, 0..247 or 255 (default)
//   timeout_ms = 500     ; connect and response timeout (default 500)
//
//   [items]
//   ; name = address, type[, length]
//   ESTEIRA.IDENTIFICADOR = 99, int16
//   ESTEIRA.CODIGO = 200, text, 32
//
// Names are taken as written (case counts) and listed in the file's order.
// Addresses are protocol addresses from 0, decimal or 0x hex. Types: int16,
// uint16, int32, uint32, float32, text (length in characters, required).
// Lines starting with ';' or '#' are comments.
//
// Thread-safety: immutable once loaded.
class TagMap {
public:
    static constexpr int kDefaultUnitId = 255;
    static constexpr int kDefaultTimeoutMs = 500;

    // $PRODUCAO_TAG_MAP when set; otherwise asuan-tags.ini beside the settings
    // file ($PRODUCAO_SETTINGS, or producao/ under the user's configuration
    // folder).
    static std::string defaultPath();

    // Both throw std::runtime_error naming the file and line of a mistake.
    static TagMap load(const std::string &path);
    static TagMap parse(std::string_view text, const std::string &origin);

    const std::vector<TagItem> &items() const { return m_items; }
    const TagItem *find(std::string_view name) const;
    int unitId() const { return m_unitId; }
    int timeoutMs() const { return m_timeoutMs; }
    // One past the highest register any item uses.
    int registerSpan() const;

private:
    std::vector<TagItem> m_items;
    int m_unitId = kDefaultUnitId;
    int m_timeoutMs = kDefaultTimeoutMs;
};

} // namespace tags
