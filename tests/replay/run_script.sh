#!/usr/bin/env bash
# Runs a replay script and compares what the tool prints with the recorded outcome.
# usage: run_script.sh REPLAY_TOOL SCRIPT EXPECTED
set -euo pipefail
out=$(mktemp)
trap 'rm -f "$out"' EXIT
QT_QPA_PLATFORM=offscreen "$1" <"$2" >"$out"
diff -u "$3" "$out"
