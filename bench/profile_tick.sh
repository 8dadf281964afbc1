#!/usr/bin/env bash
# Where a running game's ticks go: perf samples of the GUI thread and of the X
# server while the game plays with a shot every 2 s, as bench/real_loop.sh plays
# it (on the benchmarks' desktop, bench/desktop_bench.sh), and the symbols with the
# most samples of each.
#
# usage: bench/profile_tick.sh [--program MORVANE] [BUILD_DIR]
# settings (environment), with their defaults:
#   SECONDS_EACH=30   how long perf samples
#   FREQUENCY=20000   samples a second of CPU time (the ticks take little of it)
#   TOP=30            symbols printed for each
#   DESK_CPUS=        the desktop and the game pinned to these CPUs (empty: not pinned)
#   KEEP=             a folder to keep perf's data files in
HERE=$(cd "$(dirname "$0")" && pwd)
SOURCE=$HERE/..
PROGRAM=
if [ "${1:-}" = --program ]; then
    PROGRAM=$(realpath "$2")
    shift 2
fi
BUILD=$(cd "${1:-$HERE/../build}" && pwd)
PROGRAM=${PROGRAM:-$BUILD/morvane}
. "$SOURCE/testbed/desktop.sh"
. "$HERE/desktop_bench.sh"

SECONDS_EACH=${SECONDS_EACH:-30}
FREQUENCY=${FREQUENCY:-20000}
TOP=${TOP:-30}
DESK_CPUS=${DESK_CPUS:-}
command -v perf >/dev/null || fail "perf is missing (linux-perf)"
need_built bench/first_frame bench/clicker

start_bench_desktop
launch game --expect "$WORK/title.rgb" --area "$PLAY_AREA" -- "$PROGRAM"
sleep 2
press_start
sleep 0.5
# Each perf samples for as long as its sleep runs.
perf record -q -F "$FREQUENCY" --call-graph dwarf,32768 -t "$APP" -o "$WORK/gui.data" -- sleep "$SECONDS_EACH" 2>>"$LOG" &
GUI_PERF=$!
perf record -q -F "$FREQUENCY" --call-graph dwarf,32768 -p "$XSERVER" -o "$WORK/x.data" -- sleep "$SECONDS_EACH" 2>>"$LOG" &
X_PERF=$!
PIDS+=("$GUI_PERF" "$X_PERF")
fire_every_2s "$SECONDS_EACH"
wait "$GUI_PERF" || fail "perf on the GUI thread failed: $(tail -n 5 "$LOG")"
wait "$X_PERF" || fail "perf on the X server failed: $(tail -n 5 "$LOG")"
forget_pids "$GUI_PERF" "$X_PERF"
stop_app

for part in gui x; do
    echo "== $part: the symbols with the most samples (self), then with their callees (children)"
    perf report -i "$WORK/$part.data" --no-children --sort symbol --stdio -g none 2>/dev/null |
        grep -v '^#' | grep -v '^$' | sed -n "1,${TOP}p"
    echo "-- with callees"
    perf report -i "$WORK/$part.data" --children --sort symbol --stdio -g none 2>/dev/null |
        grep -v '^#' | grep -v '^$' | sed -n "1,${TOP}p"
done
if [ -n "${KEEP:-}" ]; then
    mkdir -p "$KEEP"
    cp "$WORK/gui.data" "$WORK/x.data" "$KEEP/"
fi
exit 0
