#!/usr/bin/env bash
# Figures of the real game on a desktop of its own: Xvfb on a display it picks itself
# (-displayfd), openbox, and a PulseAudio null sink in a private runtime directory
# (testbed/desktop.sh), so it runs beside other displays on a shared machine.
# Everything started here is stopped by its pid. Each figure is set against a
# baseline measured in the same run, in interleaved rounds:
#   - start-up: launch to the settled first frame, seen as X Damage events and
#     pixels (first_frame --settle), Morvane (its title picture shown, nothing drawn
#     or resized after it) against bare_window showing a 524 x 254 picture
#   - CPU of the program, the X server and the sound server (schedstat, nanoseconds
#     on a CPU, all threads) and their context switches, over IDLE_SECONDS idle for
#     the idle baseline (bare_window: a bare Qt window, no sound), the OpenAL window
#     (baseline_window: the same with an OpenAL device on OpenAL's defaults),
#     Morvane's title screen and Morvane with OpenAL's defaults (ALSOFT_CONF=/dev/null),
#     and over GAME_SECONDS of a game with a shot every 2 s
#   - the tick period: gaps between frames of the play area reaching the screen
#     (tick_period), in that game and in the same game with load on other cores
#   - peak memory, and the sound output's latency against OpenAL's defaults
#     (bench/latency, LATENCY_SAMPLES shots each)
# Nothing here fails on a time; figures are printed as ratios and distributions.
#
# usage: bench/run_desktop_benchmarks.sh [BUILD_DIR]
# settings (environment), with their defaults:
#   ROUNDS=3 LAUNCHES=10 IDLE_SECONDS=60 GAME_SECONDS=60 LATENCY_SAMPLES=100 SETTLE_MS=1000
#   DESK_CPUS=0,1   the desktop and every program run pinned to these CPUs (empty: not pinned)
#   LOAD_CPUS=2,3   the load: stress-ng, one busy CPU worker pinned to each of these
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-$HERE/../build}" && pwd)
SOURCE=$HERE/..
. "$SOURCE/testbed/desktop.sh"

ROUNDS=${ROUNDS:-3}
LAUNCHES=${LAUNCHES:-10}
IDLE_SECONDS=${IDLE_SECONDS:-60}
SETTLE_MS=${SETTLE_MS:-1000}
GAME_SECONDS=${GAME_SECONDS:-60}
DESK_CPUS=${DESK_CPUS-0,1}
LOAD_CPUS=${LOAD_CPUS:-2,3}

# Morvane's window: the play area within the client area, "x,y,width,height". The
# buttons are clicked by click_start and click_fire (testbed/desktop.sh).
PLAY_AREA=$PLAY_X,$PLAY_Y,$PLAY_W,$PLAY_H

for tool in morvane bench/first_frame bench/tick_period bench/baseline_window bench/bare_window \
    bench/latency; do
    [ -x "$BUILD/$tool" ] || fail "$BUILD/$tool is not built (./test builds it)"
done
command -v stress-ng >/dev/null || fail "stress-ng is missing (./test installs it)"

# Everything started from here on inherits the CPUs.
[ -n "$DESK_CPUS" ] && taskset -pc "$DESK_CPUS" $$ >/dev/null

start_desktop
XSERVER=$XVFB_PID
start_pulse
SOUNDSERVER=$PULSE_PID
crop_rgb "$SOURCE/assets/pictures/title.png" "${PLAY_W}x$PLAY_H+0+0" >"$WORK/title.rgb"
SAMPLES=$WORK/samples
LOG=$WORK/programs.log
: >"$SAMPLES"
machine() { echo "machine $(head -n1 /proc/stat) $(cut -d' ' -f1 /proc/loadavg)" >>"$SAMPLES"; }
machine
note "display $DISPLAY, desktop on CPUs ${DESK_CPUS:-any}, load on CPUs $LOAD_CPUS"

. "$HERE/launch.sh"

# Launches through launch (bench/launch.sh); with COUNT_START=1 the start-up times
# are recorded.
COUNT_START=0
launch_counted() {
    launch "$@"
    [ "$COUNT_START" = 1 ] && echo "start $1 $(field painted_ms "$LINE") $(field mapped_ms "$LINE")" \
        "$(field first_draw_ms "$LINE") $(field settled_ms "$LINE") $(field drawings_after "$LINE")" \
        "$(field resizes_after "$LINE")" >>"$SAMPLES"
    return 0
}
launch_morvane() { launch_counted morvane --expect "$WORK/title.rgb" --area "$PLAY_AREA" $SETTLE -- "$@"; }
launch_baseline() { launch_counted baseline $SETTLE -- "$BUILD/bench/bare_window"; }
launch_openal_window() { launch_counted openal_window -- "$BUILD/bench/baseline_window"; }
# The start-up baseline: the bare window showing the title picture.
launch_picture() {
    launch_counted baseline --expect "$WORK/title.rgb" --area 0,0,524,254 $SETTLE \
        -- "$BUILD/bench/bare_window" --picture "$SOURCE/assets/pictures/title.png"
}
SETTLE=

# The seconds on the clock, then nanoseconds on a CPU and context switches (over all
# threads) of the program, the X server and the sound server.
snapshot() {
    local pid out=$EPOCHREALTIME
    for pid in "$APP" "$XSERVER" "$SOUNDSERVER"; do
        out+=" $(cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{s += $1} END{print s + 0}')"
        out+=" $(cat /proc/"$pid"/task/*/status 2>/dev/null |
            awk '/^(nonv|v)oluntary_ctxt_switches/{s += $2} END{print s + 0}')"
    done
    echo "$out"
}

peak_memory() { echo "mem $1 $(awk '/VmHWM/{print $2}' "/proc/$APP/status")" >>"$SAMPLES"; }

# idle SCENARIO ROUND LAUNCH...: the program idle for IDLE_SECONDS.
idle() {
    local scenario=$1 round=$2 before
    shift 2
    "$@"
    sleep 2 # past start-up
    before=$(snapshot)
    sleep "$IDLE_SECONDS"
    echo "cpu $scenario $round $before $(snapshot)" >>"$SAMPLES"
    [ "$scenario" = baseline ] && peak_memory baseline
    stop_app
}

# game SCENARIO ROUND: Morvane started, "Iniciar" clicked, then "DISPARAR" every 2 s
# for GAME_SECONDS while tick_period times the frames.
game() {
    local scenario=$1 round=$2 before t0 i left watcher
    launch_morvane "$BUILD/morvane"
    "$BUILD/bench/tick_period" --window "$APP_WIN" --area "$PLAY_AREA" --seconds "$GAME_SECONDS" \
        --label "  $scenario, round $round" --gaps "$WORK/gaps-$scenario-$round" &
    watcher=$!
    PIDS+=("$watcher")
    sleep 0.5 # watching before the first frame
    click_start
    sleep 0.5
    before=$(snapshot)
    t0=$EPOCHREALTIME
    for ((i = 1; i <= GAME_SECONDS / 2; i++)); do
        click_fire
        left=$(calc "$t0 + 2 * $i - $EPOCHREALTIME")
        [ "$(calc "$left > 0")" = 1 ] && sleep "$left"
    done
    echo "cpu $scenario $round $before $(snapshot)" >>"$SAMPLES"
    [ "$scenario" = game ] && peak_memory morvane
    wait "$watcher" || note "tick_period failed in $scenario, round $round"
    forget_pids "$watcher"
    stop_app
}

# Busy workers on LOAD_CPUS while a command runs.
with_load() {
    local workers load
    workers=$(taskset -c "$LOAD_CPUS" nproc)
    taskset -c "$LOAD_CPUS" stress-ng --cpu "$workers" --quiet &
    load=$!
    PIDS+=("$load")
    sleep 1
    "$@"
    kill "$load"
    wait "$load" 2>/dev/null || true
    forget_pids "$load"
}

note "start-up: $LAUNCHES launches each, interleaved, settled after ${SETTLE_MS} ms quiet"
SETTLE="--settle $SETTLE_MS"
launch_morvane "$BUILD/morvane" && stop_app # warm caches, not counted
launch_picture && stop_app
COUNT_START=1
for ((i = 1; i <= LAUNCHES; i++)); do
    if ((i % 2)); then
        launch_morvane "$BUILD/morvane" && stop_app
        launch_picture && stop_app
    else
        launch_picture && stop_app
        launch_morvane "$BUILD/morvane" && stop_app
    fi
done
COUNT_START=0
SETTLE=

for ((round = 1; round <= ROUNDS; round++)); do
    note "round $round of $ROUNDS: idle ${IDLE_SECONDS} s x4, game ${GAME_SECONDS} s x2"
    idle baseline "$round" launch_baseline
    idle openal_window "$round" launch_openal_window
    idle title "$round" launch_morvane "$BUILD/morvane"
    idle title_defaults "$round" launch_morvane env ALSOFT_CONF=/dev/null "$BUILD/morvane"
    game game "$round"
    with_load game game_loaded "$round"
done

machine
echo
python3 "$HERE/desktop_report.py" "$SAMPLES" "$WORK"
echo
"$BUILD/bench/latency" morvane_sink.monitor --samples "${LATENCY_SAMPLES:-100}"
