#include "ModuleLoader.h"

#include "platform/core/InstallLayout.h"

#include <QFile>

#include <dlfcn.h>

#include <stdexcept>

ModuleLoader::ModuleLoader(const QString &path)
{
    m_handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        throw std::runtime_error(std::string("cannot load module: ") + dlerror());
    auto symbol = [this](const char *name) {
        void *p = dlsym(m_handle, name);
        if (!p) {
            dlclose(m_handle);
            m_handle = nullptr;
            throw std::runtime_error(std::string("module has no entry point ") + name);
        }
        return p;
    };
    DBSync = reinterpret_cast<DBSyncFn>(symbol("DBSync"));
    Ex_F_ProducaoAutomatizada = reinterpret_cast<ExFn>(symbol("Ex_F_ProducaoAutomatizada"));
    LibExit = reinterpret_cast<LibExitFn>(symbol("LibExit"));
}

ModuleLoader::~ModuleLoader()
{
    if (m_handle)
        dlclose(m_handle);
}

QString ModuleLoader::defaultPath()
{
    return core::InstallLayout::libraryFolder() + QStringLiteral("/libproducao_module.so");
}
