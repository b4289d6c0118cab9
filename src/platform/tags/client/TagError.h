#pragma once

#include <stdexcept>
#include <string>

namespace tags {

// A failed tag operation. `communication` tells a lost or refused link from
// a caller's mistake (unknown item, stale handle, value that does not fit).
class TagError : public std::runtime_error {
public:
    TagError(const std::string &message, bool communication = false)
        : std::runtime_error(message), m_communication(communication)
    {
    }

    bool communication() const { return m_communication; }

private:
    bool m_communication;
};

} // namespace tags
