#!/usr/bin/env bash
# How the game ends when memory is short at start-up: it is launched again and
# again under an address-space limit (ulimit -v) on a display and a PulseAudio of
# its own, and each launch is sorted by how it ended:
#   box+1      the error box names memory, and after OK the game exits with 1
#   line+1     no box, one line on standard error naming memory, exit 1
#   box-other  a box that blames something else (the sound output), exit 1
#   dead-box   a box that does not close on Return within 10 s
#   hang       neither a window nor an exit within 30 s
#   abort      killed by a signal (SIGABRT from an uncaught std::bad_alloc...)
#   started    the main window came up: the limit was enough
#   other      any other end (another exit code, a line that names no memory...)
# The box's own text cannot be read from outside; what it names is the line the
# game writes on standard error as it opens the box, which carries the same words.
# usage: bench/memory_short.sh [PROGRAM] [LAUNCHES] [LIMIT_MB...]
#        (defaults: build/morvane, 20, 200 300 400 500 600 700)
PROGRAM=$(realpath "${1:-build/morvane}")
LAUNCHES=${2:-20}
shift $(($# < 2 ? $# : 2))
LIMITS=("$@")
[ ${#LIMITS[@]} -gt 0 ] || LIMITS=(200 300 400 500 600 700)
. "$(dirname "$0")/../tests/support/desktop.sh"
set +e

start_desktop
start_pulse
OUTCOMES=(box+1 line+1 box-other dead-box hang abort started other)

# Ends a launch that is still running, by its pid.
stop_launch() {
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}

# The game's own lines start with "morvane:"; the sound libraries add their own.
names_memory() { grep -qi '^morvane: .*memory' "$1"; }

# One launch under LIMIT_MB; prints its outcome.
launch() {
    local limit=$1 out="$WORK/launch.err" pid i win= code h
    (ulimit -v $((limit * 1024)) && exec "$PROGRAM") >"$out" 2>&1 &
    pid=$!
    for ((i = 0; i < 300; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        win=$(xdotool search --onlyvisible --pid "$pid" --name '^Morvane$' 2>/dev/null | head -n1)
        [ -n "$win" ] && break
        sleep 0.1
    done
    if [ -z "$win" ]; then
        if kill -0 "$pid" 2>/dev/null; then
            stop_launch "$pid"
            echo hang
            return
        fi
        wait "$pid"
        code=$?
        if [ "$code" -gt 128 ]; then echo abort
        elif [ "$code" = 1 ] && [ "$(grep -c '^morvane: ' "$out")" = 1 ] && names_memory "$out"; then
            echo line+1
        else echo other
        fi
        return
    fi
    sleep 0.3 # let it draw and take input
    h=$(xwininfo -id "$win" 2>/dev/null | awk '/Height:/{print $2}')
    if [ "${h:-0}" -ge 250 ]; then
        stop_launch "$pid"
        echo started
        return
    fi
    timeout 5 xdotool windowactivate --sync "$win" key Return 2>/dev/null ||
        timeout 5 xdotool key --window "$win" Return 2>/dev/null
    for ((i = 0; i < 100; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        stop_launch "$pid"
        echo dead-box
        return
    fi
    wait "$pid"
    code=$?
    if [ "$code" -gt 128 ]; then echo abort
    elif [ "$code" != 1 ]; then echo other
    elif names_memory "$out"; then echo box+1
    else echo box-other
    fi
}

printf '%-8s' "limit MB"
printf ' %9s' "${OUTCOMES[@]}"
echo
for limit in "${LIMITS[@]}"; do
    declare -A count=()
    for ((n = 0; n < LAUNCHES; n++)); do
        outcome=$(launch "$limit")
        count[$outcome]=$((${count[$outcome]:-0} + 1))
        if [ -n "${MORVANE_MEMORY_LOG:-}" ]; then
            echo "$limit $outcome $(grep -v 'memfd\|^mmap() failed' "$WORK/launch.err" | head -c 400 | tr '\n' '|')" \
                >>"$MORVANE_MEMORY_LOG"
        fi
    done
    printf '%-8s' "$limit"
    for outcome in "${OUTCOMES[@]}"; do printf ' %9s' "${count[$outcome]:-0}"; done
    echo
    unset count
done
