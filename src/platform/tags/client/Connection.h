#pragma once

#include "TagMap.h"

#include "platform/tags/TagApi.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

typedef struct _modbus modbus_t;

namespace tags {

// One link to a controller over Modbus TCP, with the groups and items
// registered on it. A lost link is dropped at the failing request and opened
// again by the next one.
//
// Thread-safety: every method may be called from any thread; requests are
// served one at a time. Failures throw TagError.
class Connection {
public:
    // Parses "host", "host:port" or "[address]:port" (port 502 by default).
    static void parseServerName(const std::string &serverName, std::string &host,
                                std::string &port);

    // Connects at once; throws when the controller cannot be reached.
    Connection(std::shared_ptr<const TagMap> map, const std::string &serverName);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const TagMap &map() const { return *m_map; }

    std::int32_t addGroup();
    void removeGroup(std::int32_t group);
    std::int32_t addItem(std::int32_t group, const std::string &name);
    void removeItem(std::int32_t group, std::int32_t item);
    TagValue read(std::int32_t group, std::int32_t item);
    void write(std::int32_t group, std::int32_t item, const TagValue &value);
    // Closes the link for good; later calls fail.
    void close();

private:
    struct Registration {
        std::int32_t group;
        const TagItem *item;
    };
    struct ContextDeleter {
        void operator()(modbus_t *ctx) const;
    };

    const TagItem &registered(std::int32_t group, std::int32_t item) const;
    modbus_t *link();
    [[noreturn]] void failRequest(int error, const std::string &what);

    std::shared_ptr<const TagMap> m_map;
    std::string m_host;
    std::string m_port;
    std::mutex m_mutex;
    std::unique_ptr<modbus_t, ContextDeleter> m_ctx;
    bool m_closed = false;
    std::int32_t m_nextGroup = 1;
    std::int32_t m_nextItem = 1;
    std::set<std::int32_t> m_groups;
    std::map<std::int32_t, Registration> m_items;
};

} // namespace tags
