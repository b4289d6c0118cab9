#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in the normal
# build and under the address and undefined-behaviour sanitizers; then the
# statement layer's tests under the thread sanitizer (its options and
# suppressions are the tests' environment, see tests/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
for config in release sanitize tsan; do
    scripts/build.sh "$config"
done
export QT_QPA_PLATFORM=offscreen
status=0
ctest --test-dir build --output-on-failure -j 2 || status=1
ctest --test-dir build-sanitize --output-on-failure -j 2 || status=1
ctest --test-dir build-tsan --output-on-failure -j 2 || status=1
exit $status
