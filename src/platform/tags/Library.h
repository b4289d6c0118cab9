#pragma once

#include "Client.h"

#include "platform/tags/TagApi.h"

#include <QLibrary>
#include <QString>

namespace tags {

// A tag client library loaded from a file (libproducao_tags.so or another
// library with the same entry points), its entry points resolved by name.
// Unloaded when the last Library on that file goes.
//
// Thread-safety: immutable after construction; calls go straight to the
// library, which accepts them from any thread.
class Library final : public Client {
public:
    // The library's file name, and where it is looked for by default:
    // $PRODUCAO_TAG_LIBRARY when set, otherwise the library folder of the
    // program's tree, built or installed (core::InstallLayout).
    static QString fileName();
    static QString defaultPath();

    // Loads and resolves every entry point; throws LibraryError.
    explicit Library(const QString &path);
    ~Library() override;
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    const QString &path() const { return m_path; }
    // The library's text for the calling thread's last failure; empty when it
    // keeps none.
    QString lastError() const;

    int connect(const QString &machineName, const QString &serverName, bool buffering) override;
    int addGroup(int connection, const QString &groupName, int updateRate, float deadBand) override;
    int itemCount(int connection) override;
    std::optional<QString> itemName(int connection, int index) override;
    int addItem(int connection, int group, const QString &itemName) override;
    Reading readItem(int connection, int group, int item) override;
    core::DateTime fileTimeToDate(std::uint64_t fileTime) override;
    bool writeItem(int connection, int group, int item, const core::Variant &value) override;
    bool removeItem(int connection, int group, int item) override;
    bool removeGroup(int connection, int group) override;
    bool disconnect(int connection) override;

private:
    template <typename Fn> Fn resolve(const char *name);

    QString m_path;
    QLibrary m_library;
    ConnectOPCFn m_connect = nullptr;
    AddOPCGroupFn m_addGroup = nullptr;
    NumberOfOPCItemsFn m_itemCount = nullptr;
    GetOPCItemNameFn m_itemName = nullptr;
    AddOPCItemFn m_addItem = nullptr;
    ReadOPCItemFn m_read = nullptr;
    ConvertFileTimeToVBDateFn m_toDate = nullptr;
    WriteOPCItemFn m_write = nullptr;
    RemoveOPCItemFn m_removeItem = nullptr;
    RemoveOPCGroupFn m_removeGroup = nullptr;
    DisconnectOPCFn m_disconnect = nullptr;
    GetOPCLastErrorFn m_lastError = nullptr; // optional
};

} // namespace tags
