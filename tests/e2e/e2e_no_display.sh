#!/usr/bin/env bash
# With no display at all, the program prints one clear line and exits with 1,
# without aborting or dumping core.
# usage: e2e_no_display.sh BUILD_DIR
BUILD=$1
. "$(dirname "$0")/../../testbed/desktop.sh"

check() {
    local what=$1; shift
    local code=0
    env "$@" "$BUILD/morvane" >"$WORK/out" 2>"$WORK/err" || code=$?
    note "$what: exit $code, stderr: $(cat "$WORK/err")"
    [ "$code" = 1 ] || fail "$what: exit code $code, not 1"
    [ "$(wc -l <"$WORK/err")" = 1 ] || fail "$what: stderr is not one line"
    grep -qi display "$WORK/err" || fail "$what: the line does not speak of the display"
    [ ! -s "$WORK/out" ] || fail "$what: wrote to standard output"
}
check "no DISPLAY" -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM
check "unreachable DISPLAY" -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:4242
echo "PASS"
