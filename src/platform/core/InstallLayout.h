#pragma once

#include <QString>

namespace core {

// Where the program's companion files lie, found from the running program's
// own folder so that a build tree, an installed tree or a copy of either
// runs wherever it is put:
//
//                     build tree      installed tree (prefix/)
//   program           bin/            bin/
//   shared libraries  lib/            lib/<multiarch>/producao/
//   stand-ins         bin/            lib/producao/
//   data files        share/producao/ share/producao/
//
// The installed folders are those the build was configured with.
namespace InstallLayout {

// The folder of the running program (not of a library it loaded).
QString programFolder();
// The module, the tag client library and the libraries they link.
QString libraryFolder();
// The stand-in programs of the demo.
QString standInFolder();
// The example settings file and the demo's tag map.
QString dataFolder();

} // namespace InstallLayout

} // namespace core
