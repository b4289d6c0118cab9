#include "ConnectionTable.h"

#include "TagError.h"

#include <limits>

namespace tags {

ConnectionTable &ConnectionTable::instance()
{
    static ConnectionTable table;
    return table;
}

std::int32_t ConnectionTable::add(std::shared_ptr<Connection> connection)
{
    std::lock_guard lock(m_mutex);
    if (m_next == std::numeric_limits<std::int32_t>::max())
        throw TagError("out of connection handles");
    const std::int32_t handle = m_next++;
    m_connections.emplace(handle, std::move(connection));
    return handle;
}

std::shared_ptr<Connection> ConnectionTable::find(std::int32_t handle) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_connections.find(handle);
    return it == m_connections.end() ? nullptr : it->second;
}

std::shared_ptr<Connection> ConnectionTable::take(std::int32_t handle)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_connections.find(handle);
    if (it == m_connections.end())
        return nullptr;
    auto connection = std::move(it->second);
    m_connections.erase(it);
    return connection;
}

} // namespace tags
