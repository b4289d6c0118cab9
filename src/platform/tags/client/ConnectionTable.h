#pragma once

#include "Connection.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace tags {

// The library's open connections by handle. Handles count up from 1 and are
// never reused while the library stays loaded, so a stale handle finds
// nothing instead of someone else's connection.
//
// Thread-safety: every method may be called from any thread.
class ConnectionTable {
public:
    static ConnectionTable &instance();

    std::int32_t add(std::shared_ptr<Connection> connection);
    // Null for an unknown handle.
    std::shared_ptr<Connection> find(std::int32_t handle) const;
    std::shared_ptr<Connection> take(std::int32_t handle);

private:
    mutable std::mutex m_mutex;
    std::int32_t m_next = 1;
    std::unordered_map<std::int32_t, std::shared_ptr<Connection>> m_connections;
};

} // namespace tags
