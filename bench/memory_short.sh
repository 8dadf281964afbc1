#!/usr/bin/env bash
# How the game ends when memory is short: it is launched again and again under an
# address-space limit (ulimit -v) on a display and a PulseAudio of its own, and
# each launch is followed to its end (launch_short_of_memory in
# testbed/desktop.sh: a main window that comes up is played and closed) and
# sorted by how it ended. Sound ends: box+1, line+1 (memory named, exit 1, through
# the box or one line), late+1 (the same once the main window was up), played (the
# main window played and closed with 0). Faults: glued, box-other, dead-box, hang,
# frozen, no-close, crash, abort, other.
# The box's own text cannot be read from outside; what it names is the line the
# game writes on standard error as it opens the box, which carries the same words.
# usage: bench/memory_short.sh [PROGRAM] [LAUNCHES] [LIMIT_MB...]
#        (defaults: build/morvane, 20, 130 150 200 300 400 500 550 600 650 700)
# MORVANE_MEMORY_LOG=FILE keeps each launch's outcome and its lines, and the
# stacks of a launch that had to be killed.
PROGRAM=$(realpath "${1:-build/morvane}")
LAUNCHES=${2:-20}
shift $(($# < 2 ? $# : 2))
LIMITS=("$@")
[ ${#LIMITS[@]} -gt 0 ] || LIMITS=(130 150 200 300 400 500 550 600 650 700)
. "$(dirname "$0")/../testbed/desktop.sh"
set +e

start_desktop
start_pulse
OUTCOMES=(box+1 line+1 late+1 played glued box-other dead-box hang frozen no-close crash abort other)
declare -A total=()

row() {
    printf '%-8s' "$1"
    shift
    printf ' %9s' "$@"
    echo
}

row "limit MB" "${OUTCOMES[@]}"
for limit in "${LIMITS[@]}"; do
    declare -A count=()
    for ((n = 0; n < LAUNCHES; n++)); do
        launch_short_of_memory "$PROGRAM" "$limit"
        count[$SHORT_OUTCOME]=$((${count[$SHORT_OUTCOME]:-0} + 1))
        total[$SHORT_OUTCOME]=$((${total[$SHORT_OUTCOME]:-0} + 1))
        if [ -n "${MORVANE_MEMORY_LOG:-}" ]; then
            echo "$limit $SHORT_OUTCOME $SHORT_CODE $(grep -av 'memfd\|^mmap() failed' "$SHORT_ERR" |
                head -c 600 | tr '\n' '|')" >>"$MORVANE_MEMORY_LOG"
            [ -s "$WORK/short.stacks" ] && sed 's/^/    /' "$WORK/short.stacks" >>"$MORVANE_MEMORY_LOG"
        fi
    done
    cells=()
    for outcome in "${OUTCOMES[@]}"; do cells+=("${count[$outcome]:-0}"); done
    row "$limit" "${cells[@]}"
    unset count
done
cells=()
for outcome in "${OUTCOMES[@]}"; do cells+=("${total[$outcome]:-0}"); done
row all "${cells[@]}"
