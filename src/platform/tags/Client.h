#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tags {

// The operations of a tag client, as the line worker uses them: connect to a
// controller's tag server, register items in a group, read and write them,
// and take it all down again. Library puts the loaded tag client library
// behind it; a test hands in a fake.
//
// Handles are the library's: positive, kFailed (-1) on failure.
//
// Thread-safety: an implementation must accept calls from several threads
// (reads come from the worker's thread, writes from the user-interface
// thread).
class Client {
public:
    static constexpr int kFailed = -1;

    // The outcome of one read. `fileTime` is a Windows file time (100 ns since
    // 1601-01-01 UTC); `quality` the server's quality code (0xC0 = good).
    struct Reading {
        bool ok = false;
        core::Variant value;
        std::uint64_t fileTime = 0;
        int quality = 0;
    };

    virtual ~Client() = default;

    // Texts go to the library as 8-bit text, one character per byte.
    virtual int connect(const QString &machineName, const QString &serverName, bool buffering) = 0;
    virtual int addGroup(int connection, const QString &groupName, int updateRate,
                         float deadBand) = 0;
    virtual int itemCount(int connection) = 0;
    // The name of item `index` (from 0); nothing on failure.
    virtual std::optional<QString> itemName(int connection, int index) = 0;
    virtual int addItem(int connection, int group, const QString &itemName) = 0;
    // Integers read as 32-bit (or 64-bit when wider) integers, reals as
    // doubles, texts as 8-bit texts; null on failure.
    virtual Reading readItem(int connection, int group, int item) = 0;
    virtual core::DateTime fileTimeToDate(std::uint64_t fileTime) = 0;
    // False on failure. A null value is refused.
    virtual bool writeItem(int connection, int group, int item, const core::Variant &value) = 0;
    virtual bool removeItem(int connection, int group, int item) = 0;
    virtual bool removeGroup(int connection, int group) = 0;
    virtual bool disconnect(int connection) = 0;
};

} // namespace tags
