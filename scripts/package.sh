#!/usr/bin/env bash
# Builds the Debian package: the release build (build/), installing under
# /usr, made into build/producao_<version>_<arch>.deb by CPack (with its
# library dependencies found by dpkg-shlibdeps). Install it with
#   sudo apt install ./build/producao_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh release
# A package installs under /usr (libraries in lib/<multiarch>/producao); the
# build tree runs from where it is whatever its prefix.
if ! grep -qx 'CMAKE_INSTALL_PREFIX:PATH=/usr' build/CMakeCache.txt; then
    cmake -S . -B build -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
    cmake --build build -j "$(nproc)"
fi
rm -f build/producao_*.deb
(cd build && cpack -G DEB)
deb=$(ls build/producao_*.deb)
dpkg-deb -f "$deb" Package Version Architecture Depends
echo "package: $deb"
