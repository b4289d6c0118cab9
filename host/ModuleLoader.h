#pragma once

#include <QString>

#include <cstdint>

// The production module loaded by path, with its three entry points. The
// library is unloaded when the loader goes away.
class ModuleLoader {
public:
    using DBSyncFn = void (*)(std::int32_t, void *, std::int32_t);
    using ExFn = void (*)(std::int32_t, std::uint8_t);
    using LibExitFn = void (*)();

    // Throws std::runtime_error when the library or an entry point is missing.
    explicit ModuleLoader(const QString &path);
    ~ModuleLoader();
    ModuleLoader(const ModuleLoader &) = delete;
    ModuleLoader &operator=(const ModuleLoader &) = delete;

    DBSyncFn DBSync = nullptr;
    ExFn Ex_F_ProducaoAutomatizada = nullptr;
    LibExitFn LibExit = nullptr;

    // In the library folder of the host's tree, built or installed.
    static QString defaultPath();

private:
    void *m_handle = nullptr;
};
