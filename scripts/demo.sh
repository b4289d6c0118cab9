#!/usr/bin/env bash
# The main job on the embedded plant database: installs what is missing,
# builds, creates the demo plant database when there is none, and opens the
# production console through the host.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh release

settings="${PRODUCAO_SETTINGS:-${XDG_CONFIG_HOME:-$HOME/.config}/producao/producao.ini}"
export PRODUCAO_SETTINGS="$settings"
if [ ! -f "$settings" ]; then
    # A fresh installation gets its own random role password, readable by
    # this user only; it is never printed.
    mkdir -p "$(dirname "$settings")"
    umask 077
    printf '[database]\nrole_password=%s\n' "$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')" > "$settings"
    echo "settings written to $settings"
fi
# The demo "Asuan" line's tag map lives beside the settings.
tagmap="$(dirname "$settings")/asuan-tags.ini"
[ -f "$tagmap" ] || cp config/asuan-tags.ini "$tagmap"

db="${PRODUCAO_DEMO_DB:-${XDG_DATA_HOME:-$HOME/.local/share}/producao/demo-plant.db}"
if [ ! -f "$db" ]; then
    mkdir -p "$(dirname "$db")"
    build/bin/producao init-db "$db" --demo
fi

# The demo workstation's scale parameters are kept under the name DEMO.
export ClientName="${ClientName:-DEMO}"
exec build/bin/producao console --db "$db" "$@"
