#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, through sudo when not
# run as root. Does nothing when they are all there already.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config dpkg-dev
    qt6-base-dev qt6-serialport-dev qt6-multimedia-dev qt6-qpa-plugins qt6-translations-l10n libgl-dev
    libsqlite3-dev libcups2-dev libmodbus-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    cups cups-client socat xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "install as root: ${missing[*]}" >&2; exit 1; }
    sudo="sudo"
fi
echo "installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
