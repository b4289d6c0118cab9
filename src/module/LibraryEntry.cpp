// The plug-in's exported entry points. The host loads this library by path
// (after creating its QApplication), then calls DBSync with its open
// connection, Ex_F_ProducaoAutomatizada as often as it wants the console, and
// LibExit before unloading. Errors leave the entry points as C++ exceptions
// (db::Error or std::exception); the host shares the C++ runtime.

#include "module/Biblioteca.h"

#include <QCoreApplication>

#include <cstdint>

namespace {

// Load sequence. Widgets need the host's application object; a host that
// loads the library before creating it gets the sequence on the first call.
__attribute__((constructor)) void onLoad()
{
    if (QCoreApplication::instance())
        Biblioteca::InicializaBiblioteca();
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void DBSync(std::int32_t, void *handle, std::int32_t)
{
    Biblioteca::DBSync(handle);
}

__attribute__((visibility("default"))) void Ex_F_ProducaoAutomatizada(std::int32_t, std::uint8_t modal)
{
    Biblioteca::Ex_F_ProducaoAutomatizada(modal != 0);
}

__attribute__((visibility("default"))) void LibExit()
{
    Biblioteca::LibExit();
}

} // extern "C"
