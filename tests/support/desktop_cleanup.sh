#!/usr/bin/env bash
# desktop.sh's clean-up, on scripts that source it: each ends with its own status
# (passed straight, through `fail`, or through a trap of its own), and leaves no
# process behind, one that forked away from the script included.
# usage: desktop_cleanup.sh
set -uo pipefail
TESTBED_DIR=$(cd "$(dirname "$0")/../../testbed" && pwd)
OUT=$(mktemp -d /tmp/morvane-cleanup.XXXXXX)
trap 'status=$?; rm -rf "$OUT"; exit "$status"' EXIT
failed=0

# A script that starts a process of its own, one that leaves it behind (two forks,
# a session of its own), and then ends as ENDING says.
script() {
    cat <<SCRIPT
. "$TESTBED_DIR/desktop.sh"
echo "\$WORK"
sleep 300 & PIDS+=(\$!)
setsid sh -c 'sleep 301 & exit 0' </dev/null >/dev/null 2>&1
$1
SCRIPT
}

# case EXPECTED_STATUS ENDING
check() {
    local want=$1 ending=$2 code=0 left
    script "$ending" >"$OUT/case.sh"
    bash "$OUT/case.sh" >"$OUT/case.out" 2>&1 || code=$?
    # A sleep of the script's still running carries its mark in its environment
    # (other tests may run beside this one, with marks of their own).
    local mark="MORVANE_TEST_WORK=$(head -n1 "$OUT/case.out")"
    left=$(pgrep -f '^sleep 30[01]$' | while read -r pid; do
        { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "$mark" && echo "$pid"
    done)
    if [ "$code" != "$want" ]; then
        echo "FAIL: '$ending' ended with $code, not $want:"
        cat "$OUT/case.out"
        failed=1
    fi
    if [ -n "$left" ]; then
        echo "FAIL: '$ending' left processes running: $left"
        kill $left
        failed=1
    fi
    [ "$code" = "$want" ] && [ -z "$left" ] && echo "-- '$ending': exit $code, nothing left"
}

check 0 'echo PASS'
check 1 'fail "a check failed"'
check 5 'exit 5'
check 4 'trap '"'"'status=$?; cleanup "$status"'"'"' EXIT; exit 4'
[ "$failed" = 0 ] && echo PASS
exit "$failed"
