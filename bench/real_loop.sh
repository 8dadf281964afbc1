#!/usr/bin/env bash
# The game as it really runs: the real window on its 60 ms timer, on a desktop of
# its own (Xvfb -displayfd, openbox, a PulseAudio null sink; testbed/desktop.sh),
# set against baselines measured in the same run, in interleaved rounds:
#   - start-up to the settled first frame (first_frame --settle): launch to the last
#     drawing into the window or change of its size, once it shows its first picture;
#     Morvane (its title picture) against bare_window showing a 524 x 254 picture
#   - per-thread CPU from /proc/PID/task/TID/schedstat (nanoseconds on a CPU) and
#     wake-ups (voluntary and involuntary context switches), of the program's GUI
#     thread and all its threads, the X server and the sound server, over LOOP_SECONDS
#     of each scenario (LOOP_SECONDS):
#       bare      bare_window: a Qt window, no sound (the idle baseline)
#       naive     naive_window: fills and repaints all 524 x 254 pixels every 60 ms
#                 through Qt's default path (shared memory), clicked like the game
#       floor     floor_window: one pixel a tick straight to its window over xcb on
#                 the same timer, clicked like the game: what any frame costs
#       title     Morvane on its title screen
#       game      Morvane, "Iniciar", then "DISPARAR" every 2 s
#     and, with --before OTHER_MORVANE, before_title and before_game: the same with
#     that program, for figures before and after a change from the same run.
# Nothing here fails on a time; bench/real_loop_report.py prints medians over the
# rounds with every round's value, and the ratios.
#
# usage: bench/real_loop.sh [--before OTHER_MORVANE] [BUILD_DIR]
# settings (environment), with their defaults:
#   ROUNDS=3 LOOP_SECONDS=60 LAUNCHES=10 SETTLE_MS=1000
#   DESK_CPUS=   the desktop and every program run pinned to these CPUs (empty: not pinned)
HERE=$(cd "$(dirname "$0")" && pwd)
SOURCE=$HERE/..
BEFORE=
if [ "${1:-}" = --before ]; then
    BEFORE=$(realpath "$2")
    shift 2
fi
BUILD=$(cd "${1:-$HERE/../build}" && pwd)
. "$SOURCE/testbed/desktop.sh"

ROUNDS=${ROUNDS:-3}
SECONDS_EACH=${LOOP_SECONDS:-60}
LAUNCHES=${LAUNCHES:-10}
SETTLE_MS=${SETTLE_MS:-1000}
DESK_CPUS=${DESK_CPUS:-}
PLAY_AREA=6,6,524,254 # in Morvane's window, as run_desktop_benchmarks.sh has it

for tool in morvane bench/first_frame bench/bare_window bench/naive_window bench/floor_window bench/clicker; do
    [ -x "$BUILD/$tool" ] || fail "$BUILD/$tool is not built (./test builds it)"
done
[ -z "$BEFORE" ] || [ -x "$BEFORE" ] || fail "$BEFORE is not a program"
[ -r /proc/self/schedstat ] || fail "this kernel has no schedstat"
[ -n "$DESK_CPUS" ] && taskset -pc "$DESK_CPUS" $$ >/dev/null

start_desktop
XSERVER=$XVFB_PID
start_pulse
SOUNDSERVER=$PULSE_PID
# The player's clicks, through one X connection for the whole run (bench/clicker).
mkfifo "$WORK/clicks"
"$BUILD/bench/clicker" <"$WORK/clicks" &
PIDS+=($!)
exec {CLICKS}>"$WORK/clicks"
click() { echo "$1 $2" >&"$CLICKS"; }
TITLE_PICTURE=$SOURCE/assets/pictures/title.png
crop_rgb "$TITLE_PICTURE" 524x254+0+0 >"$WORK/title.rgb"
SAMPLES=$WORK/samples
LOG=$WORK/programs.log
: >"$SAMPLES"
note "display $DISPLAY, programs on CPUs ${DESK_CPUS:-any}; log in $LOG"

. "$HERE/launch.sh"

morvane_of() { case $1 in before_*) echo "$BEFORE" ;; *) echo "$BUILD/morvane" ;; esac; }
launch_scenario() {
    case $1 in
    bare) launch bare "${@:2}" -- "$BUILD/bench/bare_window" ;;
    naive) launch naive "${@:2}" -- "$BUILD/bench/naive_window" ;;
    floor) launch floor "${@:2}" -- "$BUILD/bench/floor_window" ;;
    *) launch "$1" --expect "$WORK/title.rgb" --area "$PLAY_AREA" "${@:2}" -- "$(morvane_of "$1")" ;;
    esac
}

# threads PID: "ON_CPU_NS SWITCHES" of its GUI (first) thread, then every thread as
# TID:ON_CPU_NS:SWITCHES joined by commas (threads come and go; the report pairs
# them by id).
threads() {
    local pid=$1 task ns sw main_ns=0 main_sw=0 all=
    for task in /proc/"$pid"/task/*; do
        read -r ns _ 2>/dev/null <"$task/schedstat" || continue
        sw=$(awk '/^(nonv|v)oluntary_ctxt_switches/{s += $2} END{print s + 0}' "$task/status" 2>/dev/null)
        all+="${all:+,}${task##*/}:$ns:${sw:-0}"
        if [ "${task##*/}" = "$pid" ]; then main_ns=$ns main_sw=${sw:-0}; fi
    done
    echo "$main_ns $main_sw ${all:-none}"
}
snapshot() { echo "$EPOCHREALTIME $(threads "$APP") $(threads "$XSERVER") $(threads "$SOUNDSERVER")"; }

# A click every 2 s for SECONDS_EACH at the fire button's place (the naive window
# is clicked at the same place beside it, so the X server sees the same input).
play() {
    local t0=$EPOCHREALTIME i left
    for ((i = 1; i <= SECONDS_EACH / 2; i++)); do
        click $((CX + 265)) $((CY + 308)) # "DISPARAR"
        left=$(calc "$t0 + 2 * $i - $EPOCHREALTIME")
        [ "$(calc "$left > 0")" = 1 ] && sleep "$left"
    done
}

# run SCENARIO ROUND
run() {
    local scenario=$1 round=$2 before
    launch_scenario "$scenario"
    sleep 2 # past start-up
    case $scenario in
    game | before_game)
        click $((CX + 53)) $((CY + 282)) # "Iniciar"
        sleep 0.5
        before=$(snapshot)
        play
        ;;
    naive | floor)
        before=$(snapshot)
        play
        ;;
    *)
        before=$(snapshot)
        sleep "$SECONDS_EACH"
        ;;
    esac
    echo "loop $scenario $round $before $(snapshot)" >>"$SAMPLES"
    stop_app
}

SCENARIOS=(bare naive floor title game)
[ -n "$BEFORE" ] && SCENARIOS+=(before_title before_game)
STARTERS=(bare morvane)
[ -n "$BEFORE" ] && STARTERS+=(before_title)

note "start-up: $LAUNCHES launches each of ${STARTERS[*]}, interleaved, settled after ${SETTLE_MS} ms quiet"
start_once() {
    case $1 in
    bare) launch bare --expect "$WORK/title.rgb" --area 0,0,524,254 --settle "$SETTLE_MS" \
        -- "$BUILD/bench/bare_window" --picture "$TITLE_PICTURE" ;;
    morvane) launch_scenario title --settle "$SETTLE_MS" ;;
    *) launch_scenario "$1" --settle "$SETTLE_MS" ;;
    esac
    [ "${2:-}" = count ] && echo "start $1 $LINE" >>"$SAMPLES"
    stop_app
}
for s in "${STARTERS[@]}"; do start_once "$s"; done # warm caches, not counted
for ((i = 0; i < LAUNCHES; i++)); do
    n=${#STARTERS[@]}
    for ((j = 0; j < n; j++)); do start_once "${STARTERS[$(((i + j) % n))]}" count; done
done

for ((round = 1; round <= ROUNDS; round++)); do
    n=${#SCENARIOS[@]}
    order=()
    for ((j = 0; j < n; j++)); do order+=("${SCENARIOS[$(((round - 1 + j) % n))]}"); done
    note "round $round of $ROUNDS, ${SECONDS_EACH} s each: ${order[*]}"
    for s in "${order[@]}"; do run "$s" "$round"; done
done

echo
python3 "$HERE/real_loop_report.py" "$SAMPLES"
[ -n "${KEEP_SAMPLES:-}" ] && cp "$SAMPLES" "$KEEP_SAMPLES"
exit 0
