#!/usr/bin/env bash
# Unknown or malformed commands: one line on standard error and exit code 2.
# usage: bad_input.sh REPLAY_TOOL
set -uo pipefail
fail=0
while IFS= read -r line; do
    err=$(printf 'start\n%s\ntick\n' "$line" | QT_QPA_PLATFORM=offscreen "$1" 2>&1 >/dev/null)
    code=$?
    lines=$(printf '%s\n' "$err" | grep -c .)
    if [ "$code" != 2 ] || [ "$lines" != 1 ]; then
        echo "FAIL: \"$line\": exit $code, stderr: $err"
        fail=1
    fi
done <<'CASES'
jump
tick 0
tick -3
tick x
tick 1 2
aim
aim 501
aim -1
aim ten
fire now
start again
frame
CASES
exit $fail
