#!/usr/bin/env bash
# The demo plant in one command: installs what is missing, builds, and runs
# `producao demo`, which creates the demo plant database when there is none
# ($PRODUCAO_DEMO_DB, or ~/.local/share/producao/demo-plant.db), starts the
# stand-ins of its lines and opens the console. Arguments go to
# `producao demo` (see build/bin/producao demo --help).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh release

headless=no
for a in "$@"; do
    [ "$a" = --headless ] && headless=yes
done
if [ "$headless" = no ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] &&
    [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "demo.sh: no display. To see the console, run it under a virtual one:" >&2
    echo "  xvfb-run -a scripts/demo.sh" >&2
    echo "demo.sh: meanwhile, the Torfresma line without a screen (Ctrl-C stops it):" >&2
    exec build/bin/producao demo --headless "$@"
fi
exec build/bin/producao demo "$@"
