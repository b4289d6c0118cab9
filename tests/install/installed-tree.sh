#!/usr/bin/env bash
# Installs the build into a folder of its own, moves the installed tree
# elsewhere, and runs the program from there: every file must be where the
# layout says, no search path may lead back into the build or the sources,
# and the program must find its module, libraries and stand-ins by itself.
#
#   installed-tree.sh BUILD_DIR SOURCE_DIR VERSION LIBDIR
set -euo pipefail

build=$(cd "$1" && pwd -P)
source=$(cd "$2" && pwd -P)
version=$3
libdir=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/producao-installed.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$work/installed" >"$work/install.log" ||
    { cat "$work/install.log" >&2; fail "cmake --install"; }
# Relocated: nothing may depend on the prefix it was installed to.
mv "$work/installed" "$work/root"
root=$work/root

for f in bin/producao "$libdir/producao/libproducao_module.so" "$libdir/producao/libproducao_tags.so" \
    "$libdir/producao/libproducao_platform_core.so" lib/producao/asuan_sim lib/producao/zpl_printer_sim \
    share/producao/producao.ini.example share/producao/asuan-tags.ini share/man/man1/producao.1 \
    lib/systemd/system/producao-line@.service; do
    [ -f "$root/$f" ] || fail "$f is not installed"
done
if find "$root" -name '*Test*' -o -name 'test_*' -o -name '*_bench' | grep -q .; then
    fail "tests or benchmarks installed: $(find "$root" -name '*Test*' -o -name 'test_*' -o -name '*_bench')"
fi

# Every search path of every installed program and library is relative to
# the file itself.
elves=0
while IFS= read -r -d '' f; do
    head -c 4 "$f" | grep -q 'ELF' || continue
    elves=$((elves + 1))
    paths=$(readelf -d "$f" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
    [ -n "$paths" ] || fail "${f#"$root"/} has no search path"
    IFS=: read -r -a entries <<<"$paths"
    for p in "${entries[@]}"; do
        case "$p" in
            '$ORIGIN' | '$ORIGIN/'*) ;;
            *) fail "${f#"$root"/} searches $p" ;;
        esac
    done
    if grep -qF -e "$build" -e "$source" <<<"$paths"; then
        fail "${f#"$root"/} searches the build or source tree: $paths"
    fi
done < <(find "$root" -type f -print0)
[ "$elves" -ge 10 ] || fail "only $elves programs and libraries installed"

out=$("$root/bin/producao" --version) || fail "--version ended $?"
grep -qx "producao $version" <<<"$out" || fail "--version does not name $version: $out"
grep -qx 'plant schema version [0-9][0-9]*' <<<"$out" || fail "--version names no schema: $out"
"$root/bin/producao" --help | grep -qF "$root/share/producao/producao.ini.example" ||
    fail "--help does not point at the installed example settings"

# The demo from the installed tree, with a home and settings of its own and
# nothing pointing it at the build.
mkdir "$work/home"
set +e
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u PRODUCAO_DEMO_DB -u PRODUCAO_DEMO_BASE_PORT \
    -u PRODUCAO_TAG_LIBRARY -u PRODUCAO_TAG_MAP -u ClientName \
    HOME="$work/home" PRODUCAO_SETTINGS="$work/producao.ini" \
    timeout 480 "$root/bin/producao" demo --headless --boxes 5 --base-port 0 \
    >"$work/demo.out" 2>"$work/demo.err"
status=$?
set -e
if [ "$status" -ne 0 ]; then
    cat "$work/demo.out" "$work/demo.err" >&2
    fail "the installed demo ended $status"
fi
grep -q '^summary: 5 boxes on line ' "$work/demo.out" || { cat "$work/demo.out" >&2; fail "no summary of 5 boxes"; }
[ -f "$work/home/.local/share/producao/demo-plant.db" ] || fail "the demo database is not in the test's home"
# The line unit's own command line, as systemd runs it (no systemd here):
# the line starts, SIGTERM stops it with status 0; a failure ends 1 (which
# the unit restarts) and a usage error 2 (which it does not).
unit=$root/lib/systemd/system/producao-line@.service
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[ -n "$exec_start" ] || fail "the unit has no ExecStart"
unit_args=${exec_start#* }
unit_command() { # DB LINE: the program, with the unit's words for them
    local args=${unit_args//'${PRODUCAO_DB}'/$1}
    args=${args//%i/$2}
    # shellcheck disable=SC2086 # the unit's words, split as systemd splits them
    HOME="$work/home" PRODUCAO_SETTINGS="$work/producao.ini" ClientName=DEMO \
        exec "$root/bin/producao" $args
}
db=$work/home/.local/share/producao/demo-plant.db
# Its own process, so that the signal reaches the program and not a shell.
(unit_command "$db" 4) >"$work/unit.out" 2>"$work/unit.err" &
line_pid=$!
for _ in $(seq 1 300); do
    grep -q 'Aguardando a pesagem' "$work/unit.err" && break
    kill -0 "$line_pid" 2>/dev/null || break
    sleep 0.1
done
grep -q 'Aguardando a pesagem' "$work/unit.err" || { cat "$work/unit.err" >&2; fail "the unit's line did not start"; }
kill -TERM "$line_pid"
set +e
wait "$line_pid"
status=$?
set -e
[ "$status" -eq 0 ] || { cat "$work/unit.err" >&2; fail "the unit's line ended $status on SIGTERM"; }
grep -q 'Parado' "$work/unit.err" || fail "the unit's line did not run its stop steps"
set +e
(unit_command "$work/none.db" 4) >/dev/null 2>&1
missing=$?
(unit_command "" 4) >/dev/null 2>&1
usage=$?
set -e
[ "$missing" -eq 1 ] || fail "a missing database ended $missing, not 1"
[ "$usage" -eq 2 ] || fail "a unit without its database ended $usage, not 2"

echo "installed tree: $elves programs and libraries, demo ran 5 boxes, the unit's line started and stopped"
