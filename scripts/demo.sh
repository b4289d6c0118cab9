#!/usr/bin/env bash
# The main job on the embedded plant database: installs what is missing,
# builds, creates the demo plant database when there is none, and opens the
# production console through the host.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh release

# A fresh installation gets its settings, with its own random role password
# readable by this user only, from init-db.
export PRODUCAO_SETTINGS="${PRODUCAO_SETTINGS:-${XDG_CONFIG_HOME:-$HOME/.config}/producao/producao.ini}"
# The demo "Asuan" line's tag map lives beside the settings.
tagmap="$(dirname "$PRODUCAO_SETTINGS")/asuan-tags.ini"
mkdir -p "$(dirname "$PRODUCAO_SETTINGS")"
[ -f "$tagmap" ] || cp config/asuan-tags.ini "$tagmap"

db="${PRODUCAO_DEMO_DB:-${XDG_DATA_HOME:-$HOME/.local/share}/producao/demo-plant.db}"
if [ ! -f "$db" ]; then
    mkdir -p "$(dirname "$db")"
    build/bin/producao init-db "$db" --demo
fi

# The demo workstation's scale parameters are kept under the name DEMO.
export ClientName="${ClientName:-DEMO}"
exec build/bin/producao console --db "$db" "$@"
