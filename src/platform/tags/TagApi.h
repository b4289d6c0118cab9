#pragma once

// The C interface of the tag client library (libproducao_tags.so): the
// operations the line worker uses to reach a conveyor controller's automation
// tags. The worker loads the library by path and resolves these entry points
// by name through the *Fn types (tags::Library); the declarations at the end
// are for the library itself and for tests that link it.
//
// Handles are positive; -1 means failure. No call throws, none crashes on a
// null pointer or a stale handle: each returns its failure result instead.
//
// Thread-safety: every call may be made from any thread. Calls on one
// connection are served one at a time, so a write from one thread waits for
// a read in progress on another (at most the map's timeout).

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// What a TagValue holds.
enum {
    TAG_VALUE_EMPTY = 0,
    TAG_VALUE_INTEGER = 1,
    TAG_VALUE_REAL = 2,
    TAG_VALUE_TEXT = 3,
};

// Room for a text value, terminator included. Text items are at most
// TAG_TEXT_MAX characters long.
#define TAG_TEXT_SIZE 256
#define TAG_TEXT_MAX 240

// The value of one item: a type and the field that type selects. Text is
// 8-bit and zero-terminated.
typedef struct TagValue {
    int32_t type;
    int32_t reserved;
    int64_t integer;
    double real;
    char text[TAG_TEXT_SIZE];
} TagValue;

// Quality codes a read reports (the usual automation-server values).
enum {
    TAG_QUALITY_BAD = 0x00,
    TAG_QUALITY_COMM_FAILURE = 0x18,
    TAG_QUALITY_GOOD = 0xC0,
};

// machineName: the tag map file, or empty/null for the default map.
// serverName: the controller as "host", "host:port" or "[v6 address]:port"
// (port 502 when omitted). enableBuffering is accepted and ignored.
// Returns a connection handle, or -1 when the map cannot be loaded or the
// controller refuses the connection.
typedef int32_t (*ConnectOPCFn)(const char *machineName, const char *serverName,
                                int32_t enableBuffering);
// Returns a group handle, or -1. Update rate and dead band may be null; they
// are accepted and left as they are.
typedef int32_t (*AddOPCGroupFn)(int32_t connection, const char *groupName, int32_t *updateRate,
                                 float *deadBand);
// Number of items of the connection's tag map, or -1.
typedef int32_t (*NumberOfOPCItemsFn)(int32_t connection);
// Copies the name of item `index` (from 0, in the map's order) into buffer,
// zero-terminated and cut to bufferSize - 1 bytes. Returns the name's full
// length (a result >= bufferSize means it was cut), or -1.
typedef int32_t (*GetOPCItemNameFn)(int32_t connection, int32_t index, char *buffer,
                                    int32_t bufferSize);
// Returns an item handle, or -1 when the map has no such item.
typedef int32_t (*AddOPCItemFn)(int32_t connection, int32_t group, const char *itemName);
// Reads the item from the controller. Fills value, the read's time as a
// Windows file time (100 ns since 1601-01-01 UTC) and the quality; on
// failure the value is empty and the quality not good. Returns 0 or -1.
typedef int32_t (*ReadOPCItemFn)(int32_t connection, int32_t group, int32_t item, TagValue *value,
                                 uint64_t *fileTime, int32_t *quality);
// Days since 1899-12-30 (the fraction being the time of day). Returns 0, or
// -1 on a null pointer.
typedef int32_t (*ConvertFileTimeToVBDateFn)(const uint64_t *fileTime, double *date);
// Writes the value, converted to the item's type (a text "1" to a numeric
// item writes 1). `reserved` is ignored. Returns 0 or -1.
typedef int32_t (*WriteOPCItemFn)(int32_t connection, int32_t group, int32_t item,
                                  const TagValue *value, int32_t reserved);
typedef int32_t (*RemoveOPCItemFn)(int32_t connection, int32_t group, int32_t item);
// Removes the group and its items.
typedef int32_t (*RemoveOPCGroupFn)(int32_t connection, int32_t group);
// Closes the connection; its handle and its groups' handles become invalid.
typedef int32_t (*DisconnectOPCFn)(int32_t connection);
// Not one of the operations the worker needs: the text of the calling
// thread's last failure, for diagnostics. Same result as GetOPCItemName.
typedef int32_t (*GetOPCLastErrorFn)(char *buffer, int32_t bufferSize);

#define TAG_API __attribute__((visibility("default")))

TAG_API int32_t ConnectOPC(const char *machineName, const char *serverName,
                           int32_t enableBuffering);
TAG_API int32_t AddOPCGroup(int32_t connection, const char *groupName, int32_t *updateRate,
                            float *deadBand);
TAG_API int32_t NumberOfOPCItems(int32_t connection);
TAG_API int32_t GetOPCItemName(int32_t connection, int32_t index, char *buffer, int32_t bufferSize);
TAG_API int32_t AddOPCItem(int32_t connection, int32_t group, const char *itemName);
TAG_API int32_t ReadOPCItem(int32_t connection, int32_t group, int32_t item, TagValue *value,
                            uint64_t *fileTime, int32_t *quality);
TAG_API int32_t ConvertFileTimeToVBDate(const uint64_t *fileTime, double *date);
TAG_API int32_t WriteOPCItem(int32_t connection, int32_t group, int32_t item, const TagValue *value,
                             int32_t reserved);
TAG_API int32_t RemoveOPCItem(int32_t connection, int32_t group, int32_t item);
TAG_API int32_t RemoveOPCGroup(int32_t connection, int32_t group);
TAG_API int32_t DisconnectOPC(int32_t connection);
TAG_API int32_t GetOPCLastError(char *buffer, int32_t bufferSize);

#ifdef __cplusplus
}
#endif
