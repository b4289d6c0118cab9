#!/usr/bin/env bash
# systemd's own check of the line's unit (as the instance for line 2), when
# the machine has systemd-analyze; exits 77 (skipped) otherwise. The unit
# runs this build's program, since the one it names may not be installed.
#
#   unit-verify.sh UNIT_FILE PROGRAM
set -euo pipefail

command -v systemd-analyze >/dev/null || { echo "no systemd-analyze: skipped"; exit 77; }
unit=$1
program=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/producao-unit.XXXXXX")
trap 'rm -rf "$work"' EXIT

grep -q '^ExecStart=/[^ ]*producao run-line --db ${PRODUCAO_DB} --line %i$' "$unit" ||
    { echo "FAIL: the unit does not run run-line for its instance" >&2; exit 1; }
sed "s|^ExecStart=[^ ]*|ExecStart=$program|" "$unit" >"$work/producao-line@2.service"
# Unknown keys and bad values are only warnings to systemd: any word about
# the unit fails the check too.
status=0
systemd-analyze verify --man=no "$work/producao-line@2.service" >"$work/out" 2>&1 || status=$?
if [ "$status" -ne 0 ] || grep -q 'producao-line@' "$work/out"; then
    cat "$work/out" >&2
    echo "FAIL: systemd-analyze verify ($status)" >&2
    exit 1
fi
echo "unit verified"
