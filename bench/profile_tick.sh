#!/usr/bin/env bash
# Where a running game's ticks go: perf samples of the GUI thread and of the X
# server while the game plays with a shot every 2 s, as bench/real_loop.sh plays
# it (its own desktop: Xvfb -displayfd, openbox, a PulseAudio null sink; clicks
# through bench/clicker), and the symbols with the most samples of each.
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

SECONDS_EACH=${SECONDS_EACH:-30}
FREQUENCY=${FREQUENCY:-20000}
TOP=${TOP:-30}
DESK_CPUS=${DESK_CPUS:-}
PLAY_AREA=6,6,524,254
command -v perf >/dev/null || fail "perf is missing (linux-perf)"
for tool in bench/first_frame bench/clicker; do
    [ -x "$BUILD/$tool" ] || fail "$BUILD/$tool is not built (./test builds it)"
done
[ -n "$DESK_CPUS" ] && taskset -pc "$DESK_CPUS" $$ >/dev/null

start_desktop
XSERVER=$XVFB_PID
start_pulse
mkfifo "$WORK/clicks"
"$BUILD/bench/clicker" <"$WORK/clicks" &
PIDS+=($!)
exec {CLICKS}>"$WORK/clicks"
click() { echo "$1 $2" >&"$CLICKS"; }
crop_rgb "$SOURCE/assets/pictures/title.png" 524x254+0+0 >"$WORK/title.rgb"
LOG=$WORK/programs.log
. "$HERE/launch.sh"

launch game --expect "$WORK/title.rgb" --area "$PLAY_AREA" -- "$PROGRAM"
sleep 2
click $((CX + 53)) $((CY + 282)) # "Iniciar"
sleep 0.5
# Each perf samples for as long as its sleep runs.
perf record -q -F "$FREQUENCY" --call-graph dwarf,32768 -t "$APP" -o "$WORK/gui.data" -- sleep "$SECONDS_EACH" 2>>"$LOG" &
GUI_PERF=$!
perf record -q -F "$FREQUENCY" --call-graph dwarf,32768 -p "$XSERVER" -o "$WORK/x.data" -- sleep "$SECONDS_EACH" 2>>"$LOG" &
X_PERF=$!
PIDS+=("$GUI_PERF" "$X_PERF")
t0=$EPOCHREALTIME
for ((i = 1; i <= SECONDS_EACH / 2; i++)); do
    click $((CX + 265)) $((CY + 308)) # "DISPARAR"
    left=$(calc "$t0 + 2 * $i - $EPOCHREALTIME")
    [ "$(calc "$left > 0")" = 1 ] && sleep "$left"
done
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
