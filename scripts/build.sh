#!/usr/bin/env bash
# Configures and builds one configuration: "release" (build/), "sanitize"
# (build-sanitize/, address and undefined-behaviour sanitizers) or "tsan"
# (build-tsan/, the thread sanitizer; of the tests only the programs it runs).
set -euo pipefail
cd "$(dirname "$0")/.."

config="${1:-release}"
case "$config" in
    release)  dir=build;          flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    sanitize) dir=build-sanitize; flags=(-DCMAKE_BUILD_TYPE=Debug -DPRODUCAO_SANITIZE=ON -DPRODUCAO_BENCH=OFF) ;;
    # -O1: the instrumented tests run several times faster than at -O0.
    tsan)     dir=build-tsan;     flags=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1"
                                         "-DCMAKE_C_FLAGS_DEBUG=-g -O1" -DPRODUCAO_TSAN=ON -DPRODUCAO_BENCH=OFF) ;;
    *) echo "usage: $0 [release|sanitize|tsan]" >&2; exit 2 ;;
esac
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja "${flags[@]}" -DPRODUCAO_WERROR="$werror"
fi
cmake --build "$dir" -j "$(nproc)"
