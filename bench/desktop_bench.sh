# The desktop benchmarks' one way of measuring, sourced after testbed/desktop.sh
# (with BUILD and SOURCE set) by run_desktop_benchmarks.sh, real_loop.sh and
# profile_tick.sh: a desktop of their own (Xvfb -displayfd, openbox, a PulseAudio
# null sink in a private runtime directory), the player's clicks through one X
# connection (bench/clicker), programs launched through first_frame, per-thread CPU
# and wake-ups from /proc, the scenarios, and the interleaved rounds. Every figure
# goes into $SAMPLES as a line that bench/desktop_report.py reads:
#   start NAME FIRST_FRAME_LINE          (pid=.. window=.. mapped_ms=.. settled_ms=.. ...)
#   loop SCENARIO ROUND SNAPSHOT SNAPSHOT (see snapshot)
#   mem SCENARIO KB                      (VmHWM at the scenario's end)
#   machine CPU_LINE_OF_/proc/stat LOAD_AVERAGE
# Settings (environment): DESK_CPUS (the desktop and every program pinned there;
# empty: not pinned), LOAD_CPUS (game_loaded's load), SETTLE_MS, and IDLE_SECONDS
# and PLAY_SECONDS, which the entry points set.

# Morvane's play area in its window, "x,y,width,height".
PLAY_AREA=$PLAY_X,$PLAY_Y,$PLAY_W,$PLAY_H
TITLE_PICTURE=$SOURCE/assets/pictures/title.png
SETTLE_MS=${SETTLE_MS:-1000}
LOAD_CPUS=${LOAD_CPUS:-2,3}
BEFORE=${BEFORE:-} # another build's game, for the before_ scenarios

need_built() {
    local tool
    for tool; do [ -x "$BUILD/$tool" ] || fail "$BUILD/$tool is not built (./test builds it)"; done
}

# Pins this shell (and so all it starts) to DESK_CPUS, starts the desktop, the sound
# server and the clicker; sets XSERVER, SOUNDSERVER, SAMPLES and LOG.
start_bench_desktop() {
    [ -n "${DESK_CPUS:-}" ] && taskset -pc "$DESK_CPUS" $$ >/dev/null
    start_desktop
    XSERVER=$XVFB_PID
    start_pulse
    SOUNDSERVER=$PULSE_PID
    mkfifo "$WORK/clicks"
    "$BUILD/bench/clicker" <"$WORK/clicks" &
    PIDS+=($!)
    exec {CLICKS}>"$WORK/clicks"
    crop_rgb "$TITLE_PICTURE" "${PLAY_W}x$PLAY_H+0+0" >"$WORK/title.rgb"
    SAMPLES=$WORK/samples
    LOG=$WORK/programs.log
    : >"$SAMPLES"
    note "display $DISPLAY, programs on CPUs ${DESK_CPUS:-any}; log in $LOG"
}

machine() { echo "machine $(head -n1 /proc/stat) $(cut -d' ' -f1 /proc/loadavg)" >>"$SAMPLES"; }

click() { echo "$1 $2" >&"$CLICKS"; }
# The game's buttons; the naive and floor windows are clicked at the same places,
# so that the X server sees the same input.
press_start() { click $((CX + 53)) $((CY + 282)); }  # "Iniciar"
press_fire() { click $((CX + 265)) $((CY + 308)); }  # "DISPARAR"
# A shot every 2 s for SECONDS, on the clock.
fire_every_2s() {
    local t0=$EPOCHREALTIME i left
    for ((i = 1; i <= $1 / 2; i++)); do
        press_fire
        left=$(calc "$t0 + 2 * $i - $EPOCHREALTIME")
        [ "$(calc "$left > 0")" = 1 ] && sleep "$left"
    done
}

field() { tr ' ' '\n' <<<"$2" | sed -n "s/^$1=//p"; }

# launch NAME [first_frame options] -- PROGRAM...: starts the program through
# first_frame and returns once its window is painted (and settled, with --settle);
# sets LINE (first_frame's line), APP (its pid), APP_WIN (its window) and CX CY CW
# CH (its client area).
launch() {
    local name=$1 fifo=$WORK/launch.fifo
    shift
    rm -f "$fifo"
    mkfifo "$fifo"
    "$BUILD/bench/first_frame" "$@" >"$fifo" 2>>"$LOG" &
    LAUNCHER=$! APP_NAME=$name
    PIDS+=("$LAUNCHER")
    LINE=
    read -r LINE <"$fifo" || true
    [ -n "$LINE" ] || { tail -n 20 "$LOG" >&2; fail "$name: no painted window"; }
    APP=$(field pid "$LINE")
    APP_WIN=$(field window "$LINE")
    PIDS+=("$APP")
    read -r CX CY CW CH < <(client_geometry "$APP_WIN")
}

stop_app() {
    kill "$APP" 2>/dev/null || true
    ended_on_term "$LAUNCHER" "$APP_NAME" # first_frame gives the program's own status once it has
    forget_pids "$APP" "$LAUNCHER"
}

# The scenarios' programs:
#   bare            bench/bare_window: a Qt window, no sound (the idle baseline)
#   openal_window   bench/baseline_window: the same with an OpenAL device on OpenAL's defaults
#   naive           bench/naive_window: fills and repaints all 524 x 254 pixels every
#                   60 ms through Qt's default path
#   floor           bench/floor_window: one pixel a tick straight to its window over xcb
#   title, game, game_loaded    Morvane
#   title_defaults  Morvane with OpenAL's defaults (ALSOFT_CONF=/dev/null)
#   before_title, before_game   the game of BEFORE
# launch_scenario SCENARIO [first_frame options]
launch_scenario() {
    case $1 in
    bare) launch bare "${@:2}" -- "$BUILD/bench/bare_window" ;;
    openal_window) launch openal_window "${@:2}" -- "$BUILD/bench/baseline_window" ;;
    naive) launch naive "${@:2}" -- "$BUILD/bench/naive_window" ;;
    floor) launch floor "${@:2}" -- "$BUILD/bench/floor_window" ;;
    title_defaults)
        launch "$1" --expect "$WORK/title.rgb" --area "$PLAY_AREA" "${@:2}" \
            -- env ALSOFT_CONF=/dev/null "$BUILD/morvane" ;;
    before_*) launch "$1" --expect "$WORK/title.rgb" --area "$PLAY_AREA" "${@:2}" -- "$BEFORE" ;;
    *) launch "$1" --expect "$WORK/title.rgb" --area "$PLAY_AREA" "${@:2}" -- "$BUILD/morvane" ;;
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
# The seconds on the clock, then the program's, the X server's and the sound
# server's threads.
snapshot() { echo "$EPOCHREALTIME $(threads "$APP") $(threads "$XSERVER") $(threads "$SOUNDSERVER")"; }

# Busy workers on LOAD_CPUS (stress-ng), one a CPU, in LOAD.
start_load() {
    taskset -c "$LOAD_CPUS" stress-ng --cpu "$(taskset -c "$LOAD_CPUS" nproc)" --quiet &
    LOAD=$!
    PIDS+=("$LOAD")
    sleep 1
}
stop_load() {
    kill "$LOAD"
    ended_on_term "$LOAD" stress-ng
    forget_pids "$LOAD"
}

# run_scenario SCENARIO ROUND: the program idle for IDLE_SECONDS, or clicked like
# the game (the game first started with "Iniciar") with a shot every 2 s for
# PLAY_SECONDS; a loop line and a mem line. With TICK_GAPS=1 bench/tick_period
# times the game's frames reaching the screen into $WORK/gaps-SCENARIO-ROUND.
run_scenario() {
    local scenario=$1 round=$2 before watcher=
    [ "$scenario" = game_loaded ] && start_load
    launch_scenario "$scenario"
    sleep 2 # past start-up
    case $scenario in
    game | game_loaded | before_game)
        if [ "${TICK_GAPS:-}" = 1 ]; then
            "$BUILD/bench/tick_period" --window "$APP_WIN" --area "$PLAY_AREA" \
                --seconds "$PLAY_SECONDS" --label "  $scenario, round $round" \
                --gaps "$WORK/gaps-$scenario-$round" &
            watcher=$!
            PIDS+=("$watcher")
            sleep 0.5 # watching before the first frame
        fi
        press_start
        sleep 0.5
        before=$(snapshot)
        fire_every_2s "$PLAY_SECONDS"
        ;;
    naive | floor)
        before=$(snapshot)
        fire_every_2s "$PLAY_SECONDS"
        ;;
    *)
        before=$(snapshot)
        sleep "$IDLE_SECONDS"
        ;;
    esac
    echo "loop $scenario $round $before $(snapshot)" >>"$SAMPLES"
    echo "mem $scenario $(awk '/VmHWM/{print $2}' "/proc/$APP/status")" >>"$SAMPLES"
    if [ -n "$watcher" ]; then
        wait "$watcher" || note "tick_period failed in $scenario, round $round"
        forget_pids "$watcher"
    fi
    stop_app
    [ "$scenario" = game_loaded ] && stop_load
    return 0
}

# rounds ROUNDS SCENARIO...: each scenario once a round, the order turned by one
# each round.
rounds() {
    local count=$1 round j n s order
    shift
    [ -r /proc/self/schedstat ] || fail "this kernel has no schedstat"
    n=$#
    local scenarios=("$@")
    for ((round = 1; round <= count; round++)); do
        order=()
        for ((j = 0; j < n; j++)); do order+=("${scenarios[$(((round - 1 + j) % n))]}"); done
        note "round $round of $count: ${order[*]} (idle ${IDLE_SECONDS} s, playing ${PLAY_SECONDS} s)"
        for s in "${order[@]}"; do run_scenario "$s" "$round"; done
    done
}

# startups LAUNCHES STARTER...: launch to the settled first frame (first_frame
# --settle SETTLE_MS), each starter once to warm the caches (not counted), then
# LAUNCHES times each, interleaved, the order turned each time. A starter is bare
# (bench/bare_window showing the 524 x 254 title picture: the baseline), morvane
# (its title picture) or before (BEFORE's).
startups() {
    local launches=$1 i j n s
    shift
    local starters=("$@")
    n=${#starters[@]}
    note "start-up: $launches launches each of ${starters[*]}, interleaved, settled after ${SETTLE_MS} ms quiet"
    for s in "${starters[@]}"; do start_once "$s"; done
    for ((i = 0; i < launches; i++)); do
        for ((j = 0; j < n; j++)); do start_once "${starters[$(((i + j) % n))]}" count; done
    done
}
start_once() {
    case $1 in
    bare) launch bare --expect "$WORK/title.rgb" --area 0,0,$PLAY_W,$PLAY_H --settle "$SETTLE_MS" \
        -- "$BUILD/bench/bare_window" --picture "$TITLE_PICTURE" ;;
    morvane) launch_scenario title --settle "$SETTLE_MS" ;;
    before) launch_scenario before_title --settle "$SETTLE_MS" ;;
    esac
    [ "${2:-}" = count ] && echo "start $1 $LINE" >>"$SAMPLES"
    stop_app
}
