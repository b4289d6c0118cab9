// The exported operations of the tag client library. Each one turns every
// failure into its failure result: nothing may escape into the caller, which
// may not even be C++.

#include "ConnectionTable.h"
#include "TagError.h"

#include "platform/tags/TagApi.h"

#include <chrono>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

using tags::Connection;
using tags::ConnectionTable;
using tags::TagError;

thread_local std::string t_lastError;

// Windows file times count 100 ns ticks from 1601-01-01; Unix time starts
// 11644473600 s later.
constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kTicksPerDay = 86'400 * kTicksPerSecond;
constexpr std::uint64_t kUnixEpochTicks = 11'644'473'600ULL * kTicksPerSecond;
// Days from 1601-01-01 to 1899-12-30, the start of the date-time count.
constexpr std::int64_t kDateEpochDays = 109'205;

std::uint64_t fileTimeNow()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(
            since);
    return kUnixEpochTicks + static_cast<std::uint64_t>(ticks.count());
}

template <typename F> std::int32_t guarded(F &&body) noexcept
{
    try {
        t_lastError.clear();
        return body();
    } catch (const std::exception &e) {
        try {
            t_lastError = e.what();
        } catch (...) {
        }
    } catch (...) {
        t_lastError.clear();
    }
    return -1;
}

std::shared_ptr<Connection> connection(std::int32_t handle)
{
    auto c = ConnectionTable::instance().find(handle);
    if (!c)
        throw TagError("no connection " + std::to_string(handle));
    return c;
}

std::int32_t copyOut(const std::string &text, char *buffer, std::int32_t bufferSize)
{
    if (!buffer || bufferSize <= 0)
        throw TagError("no buffer for the text");
    const std::size_t room = static_cast<std::size_t>(bufferSize) - 1;
    const std::size_t n = text.size() < room ? text.size() : room;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<std::int32_t>(text.size());
}

} // namespace

extern "C" std::int32_t ConnectOPC(const char *machineName, const char *serverName,
                                   std::int32_t /*enableBuffering*/)
{
    return guarded([&] {
        if (!serverName)
            throw TagError("no server name");
        const std::string mapPath =
            machineName && *machineName ? std::string(machineName) : tags::TagMap::defaultPath();
        auto map = std::make_shared<const tags::TagMap>(tags::TagMap::load(mapPath));
        return ConnectionTable::instance().add(std::make_shared<Connection>(map, serverName));
    });
}

extern "C" std::int32_t AddOPCGroup(std::int32_t handle, const char * /*groupName*/,
                                    std::int32_t * /*updateRate*/, float * /*deadBand*/)
{
    return guarded([&] { return connection(handle)->addGroup(); });
}

extern "C" std::int32_t NumberOfOPCItems(std::int32_t handle)
{
    return guarded(
        [&] { return static_cast<std::int32_t>(connection(handle)->map().items().size()); });
}

extern "C" std::int32_t GetOPCItemName(std::int32_t handle, std::int32_t index, char *buffer,
                                       std::int32_t bufferSize)
{
    return guarded([&] {
        const auto c = connection(handle);
        const auto &items = c->map().items();
        if (index < 0 || static_cast<std::size_t>(index) >= items.size())
            throw TagError("no item number " + std::to_string(index));
        return copyOut(items[static_cast<std::size_t>(index)].name, buffer, bufferSize);
    });
}

extern "C" std::int32_t AddOPCItem(std::int32_t handle, std::int32_t group, const char *itemName)
{
    return guarded([&] {
        if (!itemName)
            throw TagError("no item name");
        return connection(handle)->addItem(group, itemName);
    });
}

extern "C" std::int32_t ReadOPCItem(std::int32_t handle, std::int32_t group, std::int32_t item,
                                    TagValue *value, std::uint64_t *fileTime, std::int32_t *quality)
{
    if (fileTime)
        *fileTime = fileTimeNow();
    if (quality)
        *quality = TAG_QUALITY_BAD;
    return guarded([&] {
        if (!value)
            throw TagError("no place for the value");
        *value = TagValue{};
        try {
            *value = connection(handle)->read(group, item);
        } catch (const TagError &e) {
            if (quality && e.communication())
                *quality = TAG_QUALITY_COMM_FAILURE;
            throw;
        }
        if (quality)
            *quality = TAG_QUALITY_GOOD;
        return 0;
    });
}

extern "C" std::int32_t ConvertFileTimeToVBDate(const std::uint64_t *fileTime, double *date)
{
    if (!fileTime || !date)
        return -1;
    const auto wholeDays = static_cast<std::int64_t>(*fileTime / kTicksPerDay) - kDateEpochDays;
    const double fraction = static_cast<double>(*fileTime % kTicksPerDay) / kTicksPerDay;
    // Before the epoch the count keeps the time of day positive: -1.25 is
    // 1899-12-29 06:00.
    *date = wholeDays < 0 ? static_cast<double>(wholeDays) - fraction
                          : static_cast<double>(wholeDays) + fraction;
    return 0;
}

extern "C" std::int32_t WriteOPCItem(std::int32_t handle, std::int32_t group, std::int32_t item,
                                     const TagValue *value, std::int32_t /*reserved*/)
{
    return guarded([&] {
        if (!value)
            throw TagError("no value to write");
        connection(handle)->write(group, item, *value);
        return 0;
    });
}

extern "C" std::int32_t RemoveOPCItem(std::int32_t handle, std::int32_t group, std::int32_t item)
{
    return guarded([&] {
        connection(handle)->removeItem(group, item);
        return 0;
    });
}

extern "C" std::int32_t RemoveOPCGroup(std::int32_t handle, std::int32_t group)
{
    return guarded([&] {
        connection(handle)->removeGroup(group);
        return 0;
    });
}

extern "C" std::int32_t DisconnectOPC(std::int32_t handle)
{
    return guarded([&] {
        const auto c = ConnectionTable::instance().take(handle);
        if (!c)
            throw TagError("no connection " + std::to_string(handle));
        c->close();
        return 0;
    });
}

extern "C" std::int32_t GetOPCLastError(char *buffer, std::int32_t bufferSize)
{
    // Reports the last failure without becoming one.
    try {
        return copyOut(t_lastError, buffer, bufferSize);
    } catch (...) {
        return -1;
    }
}

// The exports keep the signatures the loader resolves them with.
static_assert(std::is_same_v<decltype(&ConnectOPC), ConnectOPCFn>);
static_assert(std::is_same_v<decltype(&AddOPCGroup), AddOPCGroupFn>);
static_assert(std::is_same_v<decltype(&NumberOfOPCItems), NumberOfOPCItemsFn>);
static_assert(std::is_same_v<decltype(&GetOPCItemName), GetOPCItemNameFn>);
static_assert(std::is_same_v<decltype(&AddOPCItem), AddOPCItemFn>);
static_assert(std::is_same_v<decltype(&ReadOPCItem), ReadOPCItemFn>);
static_assert(std::is_same_v<decltype(&ConvertFileTimeToVBDate), ConvertFileTimeToVBDateFn>);
static_assert(std::is_same_v<decltype(&WriteOPCItem), WriteOPCItemFn>);
static_assert(std::is_same_v<decltype(&RemoveOPCItem), RemoveOPCItemFn>);
static_assert(std::is_same_v<decltype(&RemoveOPCGroup), RemoveOPCGroupFn>);
static_assert(std::is_same_v<decltype(&DisconnectOPC), DisconnectOPCFn>);
static_assert(std::is_same_v<decltype(&GetOPCLastError), GetOPCLastErrorFn>);
