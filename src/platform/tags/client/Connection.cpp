#include "Connection.h"

#include "ItemCodec.h"
#include "TagError.h"

#include <modbus/modbus.h>

#include <cerrno>
#include <charconv>
#include <limits>
#include <vector>

namespace tags {

namespace {

// An error the controller answered with, as opposed to a broken link.
bool isModbusException(int error)
{
    return error >= EMBXILFUN && error <= EMBXGTAR;
}

bool validPort(const std::string &port)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    return !port.empty() && ec == std::errc() && end == port.data() + port.size() && value >= 1 &&
           value <= 65535;
}

} // namespace

void Connection::ContextDeleter::operator()(modbus_t *ctx) const
{
    modbus_close(ctx);
    modbus_free(ctx);
}

void Connection::parseServerName(const std::string &serverName, std::string &host,
                                 std::string &port)
{
    port = "502";
    if (!serverName.empty() && serverName.front() == '[') {
        const auto close = serverName.find(']');
        if (close == std::string::npos)
            throw TagError("server name " + serverName + ": unclosed [");
        host = serverName.substr(1, close - 1);
        const std::string rest = serverName.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                throw TagError("server name " + serverName + ": expected :port after ]");
            port = rest.substr(1);
        }
    } else {
        const auto colon = serverName.find(':');
        if (colon != std::string::npos && serverName.find(':', colon + 1) != std::string::npos)
            throw TagError("server name " + serverName +
                           ": write an IPv6 address as [address]:port");
        host = serverName.substr(0, colon);
        if (colon != std::string::npos)
            port = serverName.substr(colon + 1);
    }
    if (host.empty())
        throw TagError("server name \"" + serverName + "\" names no controller");
    if (!validPort(port))
        throw TagError("server name " + serverName + ": port must be 1 to 65535");
}

Connection::Connection(std::shared_ptr<const TagMap> map, const std::string &serverName)
    : m_map(std::move(map))
{
    parseServerName(serverName, m_host, m_port);
    std::lock_guard lock(m_mutex);
    link();
}

Connection::~Connection() = default;

modbus_t *Connection::link()
{
    if (m_closed)
        throw TagError("connection closed");
    if (m_ctx)
        return m_ctx.get();
    std::unique_ptr<modbus_t, ContextDeleter> ctx(
        modbus_new_tcp_pi(m_host.c_str(), m_port.c_str()));
    if (!ctx)
        throw TagError("cannot set up a link to " + m_host + ":" + m_port + ": " +
                           modbus_strerror(errno),
                       true);
    const int timeout = m_map->timeoutMs();
    modbus_set_response_timeout(ctx.get(), static_cast<std::uint32_t>(timeout / 1000),
                                static_cast<std::uint32_t>(timeout % 1000) * 1000);
    modbus_set_slave(ctx.get(), m_map->unitId());
    if (modbus_connect(ctx.get()) == -1)
        throw TagError("cannot reach the controller at " + m_host + ":" + m_port + ": " +
                           modbus_strerror(errno),
                       true);
    m_ctx = std::move(ctx);
    return m_ctx.get();
}

void Connection::failRequest(int error, const std::string &what)
{
    // After anything but the controller's own answer the stream may hold a
    // late reply; start the next request on a fresh link.
    const bool broken = !isModbusException(error);
    if (broken)
        m_ctx.reset();
    throw TagError(what + ": " + modbus_strerror(error), broken);
}

const TagItem &Connection::registered(std::int32_t group, std::int32_t item) const
{
    if (m_closed)
        throw TagError("connection closed");
    const auto it = m_items.find(item);
    if (it == m_items.end() || it->second.group != group)
        throw TagError("no item " + std::to_string(item) + " in group " + std::to_string(group));
    return *it->second.item;
}

std::int32_t Connection::addGroup()
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        throw TagError("connection closed");
    if (m_nextGroup == std::numeric_limits<std::int32_t>::max())
        throw TagError("out of group handles");
    const std::int32_t group = m_nextGroup++;
    m_groups.insert(group);
    return group;
}

void Connection::removeGroup(std::int32_t group)
{
    std::lock_guard lock(m_mutex);
    if (m_closed || m_groups.erase(group) == 0)
        throw TagError("no group " + std::to_string(group));
    std::erase_if(m_items, [group](const auto &entry) { return entry.second.group == group; });
}

std::int32_t Connection::addItem(std::int32_t group, const std::string &name)
{
    std::lock_guard lock(m_mutex);
    if (m_closed || !m_groups.contains(group))
        throw TagError("no group " + std::to_string(group));
    const TagItem *item = m_map->find(name);
    if (!item)
        throw TagError("the tag map has no item " + name);
    if (m_nextItem == std::numeric_limits<std::int32_t>::max())
        throw TagError("out of item handles");
    const std::int32_t handle = m_nextItem++;
    m_items.emplace(handle, Registration{group, item});
    return handle;
}

void Connection::removeItem(std::int32_t group, std::int32_t item)
{
    std::lock_guard lock(m_mutex);
    registered(group, item);
    m_items.erase(item);
}

TagValue Connection::read(std::int32_t group, std::int32_t item)
{
    std::lock_guard lock(m_mutex);
    const TagItem &tag = registered(group, item);
    modbus_t *ctx = link();
    std::vector<std::uint16_t> registers(static_cast<std::size_t>(tag.registerCount()));
    if (modbus_read_registers(ctx, tag.address, tag.registerCount(), registers.data()) == -1) {
        const int error = errno;
        failRequest(error, "reading " + tag.name);
    }
    return ItemCodec::decode(tag, registers.data());
}

void Connection::write(std::int32_t group, std::int32_t item, const TagValue &value)
{
    std::lock_guard lock(m_mutex);
    const TagItem &tag = registered(group, item);
    std::vector<std::uint16_t> registers;
    if (!ItemCodec::encode(tag, value, registers))
        throw TagError(std::string("the value does not fit item ") + tag.name + " (" +
                       TagItem::typeName(tag.type) + ")");
    modbus_t *ctx = link();
    const int rc =
        registers.size() == 1
            ? modbus_write_register(ctx, tag.address, registers.front())
            : modbus_write_registers(ctx, tag.address, static_cast<int>(registers.size()),
                                     registers.data());
    if (rc == -1) {
        const int error = errno;
        failRequest(error, "writing " + tag.name);
    }
}

void Connection::close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_ctx.reset();
    m_items.clear();
    m_groups.clear();
}

} // namespace tags
