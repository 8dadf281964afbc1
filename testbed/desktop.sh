# A private desktop for end-to-end tests: Xvfb with openbox, and optionally a
# sound server with a null sink. Everything started here is stopped by its
# own pid when the test exits. Sourced by the end-to-end tests, the install checks,
# tests/app/on_xvfb.sh and the desktop benchmarks.

set -euo pipefail

TESTBED_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The tests' own helpers (tankx.py, atspi.py, startup_watch.py).
SUPPORT_DIR=$(cd "$TESTBED_DIR/../tests/support" && pwd)
FIND="$TESTBED_DIR/findsound.py" # finds a game sound in a recording
WORK=$(mktemp -d /tmp/morvane-e2e.XXXXXX)
PIDS=()
# Every process this test starts, and every one those start (a daemon that forks
# away included: speech-dispatcher from Orca, services the session bus starts),
# carries this in its environment, so that the clean-up finds them all.
export MORVANE_TEST_WORK="$WORK"
# The game's own texts in English whatever the machine's locale; a test that
# wants them in Portuguese starts the game with LANG set.
export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES LANGUAGE

# In the sanitizer build (scripts/sanitize.sh) any report from a program this test
# starts fails the test, even one from a process whose exit code the test never
# sees: AddressSanitizer and LeakSanitizer write theirs into a folder of the test's
# own; UndefinedBehaviorSanitizer writes only to standard error, which the tests
# keep in files under $WORK.
SANITIZER_LOGS=
if [ -n "${MORVANE_SANITIZER_LOGS:-}" ]; then
    SANITIZER_LOGS="$WORK/sanitizer"
    mkdir "$SANITIZER_LOGS"
    for var in ASAN_OPTIONS LSAN_OPTIONS; do
        export "$var=${!var:+${!var}:}log_path=$SANITIZER_LOGS/report"
    done
fi

sanitizer_reports() {
    local file
    for file in "$SANITIZER_LOGS"/report.*; do [ -e "$file" ] && echo "$file"; done
    for file in "$WORK"/*; do
        [ -f "$file" ] && grep -aqF ': runtime error: ' "$file" && echo "$file"
    done
    return 0
}

# Stops everything the test started and ends the test with STATUS, by default the
# status it is exiting with. A script with an EXIT trap of its own hands that
# status on: trap 'status=$?; ...; cleanup "$status"' EXIT.
cleanup() {
    local code=${1:-$?} pid report
    # A stopped process (a hung sound server) acts on SIGTERM once it is continued.
    for pid in "${PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        kill -CONT "$pid" 2>/dev/null || true
    done
    for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    stop_leftovers
    if [ -n "$SANITIZER_LOGS" ]; then
        for report in $(sanitizer_reports); do
            echo "FAIL: sanitizer report in $report:" >&2
            grep -a . "$report" >&2
            code=1
        done
    fi
    rm -rf "$WORK"
    exit "$code"
}
trap cleanup EXIT

# The processes, other than this shell, that carry this test's MORVANE_TEST_WORK.
# Read with builtins only, so that the search starts no process it would find.
test_processes() {
    local dir pid entry
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        [ "$pid" = $$ ] || [ "$pid" = "$BASHPID" ] && continue
        local -a environment=()
        mapfile -d '' environment 2>/dev/null <"$dir/environ" || continue
        for entry in "${environment[@]}"; do
            [ "$entry" = "MORVANE_TEST_WORK=$WORK" ] && { echo "$pid"; break; }
        done
    done
    return 0
}

# Ends what is left of this test's processes, by their pids: SIGTERM, 5 s, SIGKILL.
stop_leftovers() {
    local pids pid i
    pids=$(test_processes)
    [ -n "$pids" ] || return 0
    for pid in $pids; do
        echo "-- left running: $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | head -c 100)"
        kill "$pid" 2>/dev/null || true
        kill -CONT "$pid" 2>/dev/null || true
    done
    for ((i = 0; i < 50; i++)); do
        pids=$(test_processes)
        [ -n "$pids" ] || return 0
        sleep 0.1
    done
    for pid in $pids; do kill -KILL "$pid" 2>/dev/null || true; done
    return 0
}

fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "-- $*"; }

# Activates a window and then sends it KEYS, if any. xdotool's --sync can wait for
# ever when the window manager misses the request on a loaded machine, so each try
# is bounded and a missed one is asked again.
activate_window() {
    local win=$1 try
    shift
    for try in 1 2 3; do
        timeout 10 xdotool windowactivate --sync "$win" ${1:+key "$@"} && return 0
    done
    return 1
}

# Waits for PID, signalled by us to end, and fails unless it ended as asked: 0 (it
# ended itself on the signal) or 128 + SIGTERM. WHAT names it in the failure.
ended_on_term() {
    local status=0
    wait "$1" 2>/dev/null || status=$?
    case $status in 0 | 143) ;; *) fail "$2 ended with status $status after SIGTERM" ;; esac
}

# Drops processes that have ended from PIDS, so that the clean-up never signals a
# pid that has since gone to another process.
forget_pids() {
    local pid gone kept=()
    for pid in "${PIDS[@]}"; do
        for gone in "$@"; do [ "$pid" = "$gone" ] && continue 2; done
        kept+=("$pid")
    done
    PIDS=("${kept[@]}")
}

# Starts Xvfb on a free display (its pid in XVFB_PID), with a screen of SIZE
# (default 1024x768x24) and any more of Xvfb's options after it (a second
# screen: -screen 1 SIZE), and openbox on it.
# usage: start_desktop [SIZE [XVFB_OPTION...]]
start_desktop() {
    local size=${1:-1024x768x24}
    local more=("${@:2}")
    # Every desktop session has its bus. Without one, Qt's accessibility bridge has
    # libdbus launch a bus: it forks, and in the sanitizer build a child forked
    # while another thread holds the allocator's lock waits for it for ever.
    start_session_bus
    exec 3>"$WORK/display"
    Xvfb -displayfd 3 -screen 0 "$size" "${more[@]}" -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    PIDS+=($XVFB_PID)
    # Xvfb names its display once it takes connections. With
    # four desktops starting at once on two busy processors, one took over 20 s.
    wait_for 60 display_named || {
        cat "$WORK/xvfb.log" >&2
        fail "Xvfb named no display in 60 s"
    }
    exec 3>&-
    export DISPLAY=":$(head -n1 "$WORK/display")"
    # openbox is up once it owns the window manager selection. On a loaded machine
    # it has been seen to stall at start; a second one is given a chance.
    # Its debug log says what it did with each request (shown when a close fails).
    local try wm
    for try in 1 2; do
        openbox --sm-disable --debug >"$WORK/openbox.log" 2>&1 &
        wm=$!
        PIDS+=($wm)
        if wait_for 30 window_manager_up "$wm"; then
            settle_keyboard
            return 0
        fi
        kill "$wm" 2>/dev/null || true
        wait "$wm" 2>/dev/null || true
        forget_pids "$wm"
    done
    cat "$WORK/openbox.log" >&2
    fail "openbox did not start"
}

# The first key that xdotool sends (through XTEST) after openbox starts tells every
# client that the keyboard changed, and openbox then lets go of its key bindings and
# takes them again: Alt+F4 pressed meanwhile reached the game instead of openbox,
# and the window stayed open (seen 1 close in 4 with openbox's debug log on, and
# under load without). So a key goes first, one openbox binds to nothing, and a
# request after it that openbox logs, which it reads only once it has taken its
# bindings again. openbox names itself on the root window a little before it listens
# there, so both can come too early and be lost (seen 3 starts in 616 on two busy
# CPUs, openbox idle and never answering): they are sent again until it answers.
settle_keyboard() {
    local try
    for try in $(seq 15); do
        xdotool key shift || fail "xdotool could not send a key"
        xdotool set_desktop 0 || fail "xdotool could not reach the window manager"
        wait_for 2 grep -q '_NET_CURRENT_DESKTOP' "$WORK/openbox.log" && return 0
    done
    tail -n 20 "$WORK/openbox.log" >&2
    fail "openbox did not answer after the first key"
}

window_manager_up() {
    kill -0 "$1" 2>/dev/null || return 2
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

display_named() {
    kill -0 "$XVFB_PID" 2>/dev/null || return 2
    [ -s "$WORK/display" ]
}

# Starts weston and exports WAYLAND_DISPLAY, with no X display for what follows
# (the X display, if any, stays in X_DISPLAY). BACKEND is headless (default: no
# display hardware and no input devices, so no seat, drawn by pixman into a SIZE
# output, default 1024x768) or x11 (weston's output is a window on the X display
# that start_desktop made, and that display's keyboard and pointer are its seat).
# --debug lets weston-screenshooter take screenshots.
start_weston() {
    local size=${1:-1024x768} backend=${2:-headless}
    export XDG_RUNTIME_DIR="$WORK/runtime"
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    X_DISPLAY=${DISPLAY:-}
    export WAYLAND_DISPLAY=morvane-test
    weston --backend="$backend-backend.so" --socket="$WAYLAND_DISPLAY" --use-pixman --debug \
        --width="${size%x*}" --height="${size#*x}" --idle-time=0 >"$WORK/weston.log" 2>&1 &
    PIDS+=($!)
    unset DISPLAY
    local i
    for i in $(seq 200); do
        weston-info >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    cat "$WORK/weston.log" >&2
    fail "weston did not start"
}

# Waits (10 s) until PICTURE is found whole on weston's output; sets AX AY to
# where, and leaves that screenshot in $WORK/s.png (and as SHOT.png when
# MORVANE_SHOTS is set).
wait_for_wayland_picture() {
    local picture=$1 shot=$2 i
    for i in $(seq 40); do
        wayland_screenshot "$WORK/s.png"
        read -r AX AY < <(find_picture "$WORK/s.png" "$picture")
        [ "$AX" != none ] && break
        sleep 0.25
    done
    [ -z "${MORVANE_SHOTS:-}" ] || cp "$WORK/s.png" "$MORVANE_SHOTS/$shot.png"
    if [ "$AX" = none ]; then
        { grep -av '^\[' "$WORK/game.err" 2>/dev/null || true; } | tail -n 5 >&2
        fail "$(basename "$picture") is not on the screen pixel for pixel"
    fi
    note "$(basename "$picture") is at $AX,$AY"
}

# Waits (10 s) until the rows from ROW on, of SIZE (WxH), of the play area found
# at AX AY on weston's output show what PICTURE shows there (a slow build takes
# some ticks to draw); leaves the screenshot in $WORK/s.png.
expect_wayland_area() {
    local picture=$1 size=$2 row=$3 i
    for i in $(seq 40); do
        wayland_screenshot "$WORK/s.png"
        cmp -s <(crop_rgb "$WORK/s.png" "$size+$AX+$((AY + row))") \
            <(crop_rgb "$picture" "$size+0+$row") && return 0
        sleep 0.25
    done
    return 1
}

# Where PICTURE (a file) is found whole, pixel for pixel, in SCREEN (a file): "X Y"
# of its top-left corner, or "none".
find_picture() {
    /usr/bin/python3 - "$1" "$2" <<'PY'
import subprocess, sys
import numpy as np
def rgb(path):
    out = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                         capture_output=True).stdout
    # P6\nW H\n255\n then the pixels
    _, rest = out.split(b"\n", 1)
    size, rest = rest.split(b"\n", 1)
    _, data = rest.split(b"\n", 1)
    w, h = map(int, size.split())
    return np.frombuffer(data, np.uint8).reshape(h, w, 3)
screen, want = rgb(sys.argv[1]), rgb(sys.argv[2])
h, w, _ = want.shape
ys, xs = np.nonzero((screen[: -h + 1, : -w + 1] == want[0, 0]).all(axis=2))
for y, x in zip(ys, xs):
    if (screen[y:y + h, x:x + w] == want).all():
        print(x, y)
        sys.exit(0)
print("none")
PY
}

# Screenshot of weston's whole output as PNG.
wayland_screenshot() {
    rm -f "$WORK"/wayland-screenshot-*.png
    (cd "$WORK" && timeout 20 weston-screenshooter) || fail "weston-screenshooter failed"
    mv "$WORK"/wayland-screenshot-*.png "$1"
}

# Starts a D-Bus session bus of our own, once (the desktop's, and the sound
# server's where it needs one: PipeWire), on which the accessibility bus is
# started when a program first asks for it.
start_session_bus() {
    [ -n "${SESSION_BUS_PID:-}" ] && return 0
    exec 4>"$WORK/bus"
    # What the bus starts gets the test's own runtime folder: the accessibility
    # bus's launcher puts its socket there, and without one in ~/.cache/at-spi/bus,
    # where every test's launcher puts its own and one that ends removes another's.
    mkdir -p "$WORK/runtime"
    chmod 700 "$WORK/runtime"
    XDG_RUNTIME_DIR="$WORK/runtime" dbus-daemon --session --nofork --print-address=4 \
        >"$WORK/dbus.log" 2>&1 &
    SESSION_BUS_PID=$!
    PIDS+=($SESSION_BUS_PID)
    local i
    for i in $(seq 200); do [ -s "$WORK/bus" ] && break; sleep 0.05; done
    exec 4>&-
    export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$WORK/bus")
    [ -n "$DBUS_SESSION_BUS_ADDRESS" ] || fail "dbus-daemon did not start"
}

# The sound server the sound tests run on, from MORVANE_SOUND_SERVER: "pulse"
# (PulseAudio, the default), "pulse-suspend" (PulseAudio that suspends an idle sink
# after MORVANE_SUSPEND_AFTER seconds, 5 by default, as stock desktops do) or
# "pipewire" (PipeWire with WirePlumber and its PulseAudio service, on a session bus
# of its own). Each has a null sink "morvane_sink", 44.1 kHz stereo, as default.
# PULSE_PID is the process that answers PulseAudio's clients (PulseAudio, or
# pipewire-pulse); SERVER_PID the one that answers the game's output (PulseAudio, or
# pipewire itself, whose graph the game's own stream is on): the one
# hang_server_after_stream_lost hangs. stop_pulse stops the whole server.
SOUND_SERVER=${MORVANE_SOUND_SERVER:-pulse}
SUSPEND_AFTER=${MORVANE_SUSPEND_AFTER:-5}
SOUND_PIDS=() # every process of the server, for the benchmarks' counts

# Starts the sound server of our own and waits until it answers.
start_pulse() {
    export XDG_RUNTIME_DIR="$WORK/runtime"
    export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
    export HOME="$WORK/home"
    mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset PULSE_SERVER PIPEWIRE_RUNTIME_DIR PIPEWIRE_REMOTE
    case $SOUND_SERVER in
    pulse | pulse-suspend)
        PULSE_CMD=(pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit
                   --log-target=file:"$WORK/pulse.log"
                   -L "module-native-protocol-unix"
                   -L "module-cli-protocol-unix"
                   -L "module-null-sink sink_name=morvane_sink rate=44100 channels=2"
                   -L "module-always-sink")
        [ "$SOUND_SERVER" = pulse-suspend ] &&
            PULSE_CMD+=(-L "module-suspend-on-idle timeout=$SUSPEND_AFTER")
        ;;
    pipewire)
        export PIPEWIRE_RUNTIME_DIR="$XDG_RUNTIME_DIR"
        start_session_bus
        PULSE_CMD=(pipewire-pulse)
        ;;
    *) fail "MORVANE_SOUND_SERVER=$SOUND_SERVER: not pulse, pulse-suspend or pipewire" ;;
    esac
    run_pulse
}

# Starts the server's PulseAudio service with start_pulse's command line, the first
# time or again after stop_pulse, and waits until it answers; on PipeWire it then
# makes the null sink, as PulseAudio makes it at start. A service that ends before
# it answers (pipewire-pulse has, on a loaded machine, when PipeWire was slow) is
# started again, twice at most. (Bounded: a server that hangs must not hang the
# test.)
run_pulse() {
    local try
    [ "$SOUND_SERVER" = pipewire ] && run_pipewire
    for try in 1 2 3; do
        "${PULSE_CMD[@]}" >>"$WORK/pulse-service.log" 2>&1 &
        PULSE_PID=$!
        PIDS+=($PULSE_PID)
        SOUND_PIDS+=($PULSE_PID)
        wait_for 30 pulse_answers && break
        kill -0 "$PULSE_PID" 2>/dev/null && sound_server_failed "it did not answer in 30 s"
        wait "$PULSE_PID" 2>/dev/null || true
        forget_pids "$PULSE_PID"
        [ "$try" = 3 ] && sound_server_failed "${PULSE_CMD[0]} ended three times before it answered"
    done
    [ "$SOUND_SERVER" = pipewire ] || SERVER_PID=$PULSE_PID
    # For the harness's stand-in that stops with the server (harness_standins.py).
    echo "$SERVER_PID" >"$XDG_RUNTIME_DIR/morvane-server.pid"
    if [ "$SOUND_SERVER" = pipewire ] && ! wait_for 5 has_sink morvane_sink; then
        timeout 5 pactl load-module module-null-sink sink_name=morvane_sink rate=44100 \
            channels=2 >/dev/null || sound_server_failed "PipeWire made no null sink"
    fi
    timeout 5 pactl set-default-sink morvane_sink || sound_server_failed "its sink is not there"
}

# PipeWire's own daemons, which talk over the session bus; WirePlumber suspends an
# idle node after 5 s.
run_pipewire() {
    pipewire >>"$WORK/pipewire.log" 2>&1 &
    SERVER_PID=$!
    PIDS+=($SERVER_PID)
    SOUND_PIDS+=($SERVER_PID)
    wait_for 20 test -S "$XDG_RUNTIME_DIR/pipewire-0" || sound_server_failed "pipewire did not start"
    wireplumber >>"$WORK/wireplumber.log" 2>&1 &
    WIREPLUMBER_PID=$!
    PIDS+=($WIREPLUMBER_PID)
    SOUND_PIDS+=($WIREPLUMBER_PID)
}

pulse_answers() {
    kill -0 "$PULSE_PID" 2>/dev/null || return 2
    timeout 5 pactl info >/dev/null 2>&1
}

has_sink() {
    timeout 5 pactl list short sinks 2>/dev/null | grep -q "$1"
}

# Runs COMMAND every 0.1 s until it succeeds (0) or SECONDS have passed (1); a
# status of 2 from it ends the wait at once.
wait_for() {
    local seconds=$1 status
    shift
    local until=$((SECONDS + seconds))
    while :; do
        status=0
        "$@" || status=$?
        [ "$status" = 0 ] && return 0
        [ "$status" = 2 ] && return 1
        [ "$SECONDS" -ge "$until" ] && return 1
        sleep 0.1
    done
}

# Fails the test with WHY, after the sound server's own logs.
sound_server_failed() {
    local log
    for log in pulse.log pipewire.log wireplumber.log pulse-service.log; do
        [ -s "$WORK/$log" ] || continue
        echo "--- the end of $log:" >&2
        tail -n 15 "$WORK/$log" >&2
    done
    fail "the $SOUND_SERVER sound server: $1"
}

# The sound server goes away: SIGTERM, and waited for (on PipeWire the PulseAudio
# service, WirePlumber and pipewire itself, whose socket goes with it).
stop_pulse() {
    local pid pids=("$PULSE_PID")
    [ "$SOUND_SERVER" = pipewire ] && pids+=("$WIREPLUMBER_PID" "$SERVER_PID")
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        forget_pids "$pid"
    done
    [ "$SOUND_SERVER" = pipewire ] && rm -f "$XDG_RUNTIME_DIR"/pipewire-0*
    return 0
}

# Another application takes the device: the server kills the game's stream (the
# first on the server; on PipeWire its node is destroyed). Fails when there is none.
kill_game_stream() {
    local input
    input=$(timeout 5 pactl list short sink-inputs 2>/dev/null | awk 'NR == 1 {print $1}') || true
    [ -n "$input" ] || return 1
    if [ "$SOUND_SERVER" = pipewire ]; then
        local node
        node=$(timeout 5 pactl list sink-inputs | awk -F'"' '/object.id = /{print $2; exit}')
        [ -n "$node" ] || return 1
        timeout 5 pw-cli destroy "$node" >/dev/null 2>&1
    else
        timeout 5 pacmd kill-sink-input "$input" >/dev/null 2>&1
    fi
}

# The sound server hangs under the running game: its stream is killed, then the
# server is stopped (SIGSTOP), so that making the output anew waits for it. No
# pactl until it is continued (kill -CONT "$SERVER_PID"): it would hang too.
hang_server_after_stream_lost() {
    kill_game_stream || fail "the game has no stream on the server"
    sleep 0.3
    kill -STOP "$SERVER_PID"
}

# Records the null sink's monitor into FILE (mono, 44100 Hz, 16-bit WAV), with a
# short capture latency so that the file grows in step with the clock.
start_recording() {
    REC_FILE=$1
    start_parecord morvane_sink.monitor "$REC_FILE"
    RECORD_PID=$PARECORD_PID
}

# Starts parecord on SOURCE into FILE (its pid in PARECORD_PID) and waits until it
# writes.
start_parecord() {
    parecord --device="$1" --channels=1 --rate=44100 --format=s16le \
        --latency-msec=10 --file-format=wav "$2" &
    PARECORD_PID=$!
    PIDS+=($PARECORD_PID)
    local i
    for i in $(seq 100); do
        [ "$(stat -c %s "$2" 2>/dev/null || echo 0)" -gt 8000 ] && return 0
        sleep 0.05
    done
    fail "parecord records nothing from $1"
}

# SIGINT lets parecord finish the WAV header.
stop_recording() {
    kill -INT "$RECORD_PID" 2>/dev/null || true
    wait "$RECORD_PID" 2>/dev/null || true
    if [ -n "${MORVANE_SHOTS:-}" ]; then cp "$REC_FILE" "$MORVANE_SHOTS/"; fi
}

# Waits (up to SECONDS, by default 20: a loaded machine is slow to map) until a
# window named exactly NAME is mapped; prints its id. With PID, the wait ends as
# soon as that process has ended.
wait_window() {
    local name=$1 pid=${3:-} i id
    for i in $(seq $((${2:-20} * 20))); do
        id=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | head -n1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

# How many windows titled exactly NAME are shown.
windows_named() { { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; } | wc -l; }

# Fails unless the game still runs and its main window is the one window titled
# Morvane that is shown: no box opened. WHEN says when, for the message.
only_main_window() {
    local count
    count=$(windows_named Morvane)
    [ "$count" = 1 ] || fail "$count windows titled Morvane are shown $1"
    kill -0 "$GAME" 2>/dev/null || fail "the game ended $1"
}

# Checks that BOX, a window titled "Morvane", is the start-up error box and the only
# window shown: the main window never appears. Keeps a screenshot as SHOT.png when
# MORVANE_SHOTS is set.
expect_only_error_box() {
    local box=$1 shot=$2 x y w h
    sleep 0.5
    read -r x y w h < <(client_geometry "$box")
    note "box at $x,$y ${w}x$h"
    # The main window's client area is 542 x 350 or so; the box is far lower.
    [ "$h" -lt 250 ] || fail "the window that appeared is ${w}x$h, not an error box"
    local count
    count=$(windows_named Morvane)
    [ "$count" = 1 ] || fail "$count windows named Morvane are shown"
    if [ -n "${MORVANE_SHOTS:-}" ]; then screenshot "$MORVANE_SHOTS/$shot.png"; fi
}

# Client geometry of a window: "x y width height" on the screen.
client_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
        /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}

# The window manager's frame around a window: "left right top bottom".
frame_extents() {
    xprop -id "$1" _NET_FRAME_EXTENTS | sed -e 's/.*= //' -e 's/,//g'
}

# Screenshot of the whole screen as PNG.
screenshot() { import -window root "$1"; }

# Raw RGB bytes of a region of a picture file.
crop_rgb() { convert "$1" -crop "$2" +repage -depth 8 rgb:-; }

# The play area in the main window's client area: its size and offset.
PLAY_W=524 PLAY_H=254 PLAY_X=6 PLAY_Y=6
# The play area on the screen as -crop takes it, for the client area at CX CY; or
# the band of it from row TOP, HEIGHT rows high.
play_area() {
    local top=${1:-0} height=${2:-$PLAY_H}
    echo "${PLAY_W}x$height+$((CX + PLAY_X))+$((CY + PLAY_Y + top))"
}
# A digest of what the play area shows in the screenshot FILE, or on the screen now
# (read straight from the screen, four times as quick as a screenshot).
area_digest() {
    if [ $# = 1 ]; then crop_rgb "$1" "$AREA"
    else import -window root -crop "$AREA" +repage -depth 8 rgb:-; fi | md5sum | cut -d' ' -f1
}

# Clicks at screen position X Y.
# (No --sync: xdotool waits for a move that never comes when the pointer is already there.)
click_at() { xdotool mousemove "$1" "$2" sleep 0.1 click 1; }

# Arithmetic on decimals: calc "1.5 + 2".
calc() { awk "BEGIN{print ($*)}"; }
# Where the recording stands now, in seconds of sound: the time base that
# findsound.py reports in. (parecord starts late and drops its first moments, so
# the wall clock is no good for this.)
rec_time() { calc "($(stat -c %s "$REC_FILE") - 44) / 88200"; }
# Where to start looking for a sound asked for from now on. The file grows in
# parecord's 10 ms pieces and runs behind the sink: a key sent by xdotool right
# after reading rec_time was heard from 1.4 ms before it to 15 ms after.
rec_mark() { calc "$(rec_time) - 0.1"; }
# The correlation in a findsound.py line.
correlation() { sed 's/.*correlation=//' <<<"$1"; }
# Whether a findsound.py line's correlation is above (">") or below ("<") a bound:
# correlation_is "$LINE" ">" 0.7.
correlation_is() { [ "$(calc "$(correlation "$1") $2 $3")" = 1 ]; }
# The time in a findsound.py line, seconds into the recording.
found_time() { local at=${1#time=}; echo "${at%% *}"; }
# whole_from_its_start RECORDING SOUND.wav SECONDS BOUND WHAT: the sound's first
# 40 ms found above correlation BOUND, within 1 ms of SECONDS, where the whole sound
# was found. A start written where the output had already read, or dropped by it,
# is missing from it.
whole_from_its_start() {
    local head at
    head=$("$FIND" --length=0.04 "$1" "$2" "$(calc "$3 - 0.05")" "$(calc "$3 + 0.05")")
    note "$5, its first 40 ms: $head"
    correlation_is "$head" ">" "$4" || fail "$5: its start is not heard"
    at=$(found_time "$head")
    [ "$(calc "($at - $3) < 0.001 && ($3 - $at) < 0.001")" = 1 ] ||
        fail "$5: its start heard at $at, the whole sound at $3"
}

# Starts BUILD/morvane and waits for its window; sets GAME (its pid), WIN (its
# window), CX CY CW CH (its client area on the screen) and AREA (its play area).
# Returns once the window manager has activated the window and, at scale 1, the
# play area shows the title picture where the client area now is, twice in a row:
# the game places its window again when it is first activated.
launch_game() {
    "$BUILD/morvane" >"$WORK/game.out" 2>&1 &
    GAME=$!
    PIDS+=($GAME)
    if ! WIN=$(wait_window Morvane 20 "$GAME"); then
        tail -n 20 "$WORK/game.out" >&2
        kill -0 "$GAME" 2>/dev/null || fail "no window titled Morvane: the game ended"
        fail "no window titled Morvane"
    fi
    [ -n "${TITLE_DIGEST:-}" ] ||
        TITLE_DIGEST=$(crop_rgb "$TESTBED_DIR/../assets/pictures/title.png" \
            "${PLAY_W}x$PLAY_H+0+0" | md5sum | cut -d' ' -f1)
    local i last= now
    for ((i = 0; i < 200; i++)); do
        if [ "$(active_window)" = "$WIN" ]; then
            read -r CX CY CW CH < <(client_geometry "$WIN")
            AREA=$(play_area)
            now="$CX $CY $CW $CH"
            case ${QT_SCALE_FACTOR:-1} in
            1) [ "$(area_digest)" = "$TITLE_DIGEST" ] || now= ;;
            esac
            [ -n "$now" ] && [ "$now" = "$last" ] && return 0
            last=$now
        fi
        sleep 0.1
    done
    tail -n 20 "$WORK/game.out" >&2
    [ "$(active_window)" = "$WIN" ] || fail "the window manager never activated the game's window"
    fail "the play area does not show the title picture at $AREA"
}

# The window that the window manager says is active, as a decimal id.
active_window() {
    local id
    id=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | awk '$NF ~ /^0x[0-9a-f]+$/ {print $NF}')
    echo $((${id:-0}))
}

# Closes the window as a user would, Alt+F4 through the window manager, and
# expects exit code 0. A close that does not end the game says where it stopped:
# the active window and the focus before the key, and what the X server saw after
# it (close_watch.py): the keys, the window manager's WM_DELETE_WINDOW, and the
# game taking its window down.
close_game() {
    # Bounded, so that a stalled window manager or a game that does not end
    # fails with its cause rather than at the test's time-out.
    "$TESTBED_DIR/close_watch.py" "$WIN" >"$WORK/close.log" 2>&1 &
    local watch=$!
    PIDS+=($watch)
    # (grep's status 2, no file yet, would end wait_for's wait.)
    wait_for 10 sh -c 'grep -qs "^ready" "$1" || exit 1' - "$WORK/close.log" || {
        cat "$WORK/close.log" >&2
        fail "close_watch.py did not start"
    }
    activate_window "$WIN" ||
        fail "the window manager did not activate the window to close it"
    local active focus
    active=$(printf '0x%x' "$(active_window)")
    focus=$(printf '0x%x' "$(xdotool getwindowfocus 2>/dev/null || echo 0)")
    local wm_lines
    wm_lines=$(wc -l <"$WORK/openbox.log" 2>/dev/null || echo 0)
    timeout 10 xdotool key alt+F4 || fail "xdotool could not send Alt+F4"
    local i state=
    for ((i = 0; i < 200; i++)); do
        state=$(awk '{print $3}' "/proc/$GAME/stat" 2>/dev/null) || break
        [ "$state" = Z ] && break
        sleep 0.1
    done
    kill "$watch" 2>/dev/null || true
    wait "$watch" 2>/dev/null || true
    forget_pids "$watch"
    if [ -n "$state" ] && [ "$state" != Z ]; then
        tail -n 20 "$WORK/game.out" >&2
        printf -- '--- before Alt+F4: the active window %s, the focus %s; the window is 0x%x\n' \
            "$active" "$focus" "$WIN" >&2
        echo "--- what the X server saw after it:" >&2
        grep -v '^ready' "$WORK/close.log" >&2 || true
        echo "--- what openbox logged after it:" >&2
        tail -n +$((wm_lines + 1)) "$WORK/openbox.log" | grep -v '^$' | tail -n 20 >&2 || true
        show_stacks "$GAME"
        local why="the window manager did not ask the window to close"
        if grep -q 'WM_DELETE_WINDOW sent to .*(the window)' "$WORK/close.log"; then
            why="the game did not take its window down when asked to close"
            grep -q 'by its own program' "$WORK/close.log" &&
                why="the game took its window down but did not end"
        elif ! grep -q 'key press F4' "$WORK/close.log"; then
            why="the X server saw no Alt+F4"
        fi
        fail "the game had not ended 20 s after Alt+F4 (state $state): $why"
    fi
    local code=0
    wait "$GAME" || code=$?
    [ "$code" = 0 ] || fail "exit code $code after closing the window"
}

# Where each thread of process PID stands (gdb), for a test that found it stuck.
show_stacks() {
    command -v gdb >/dev/null || return 0
    echo "--- the threads of process $1:" >&2
    timeout 60 gdb -p "$1" -batch -ex "thread apply all bt 25" 2>&1 |
        grep -E '^(Thread|#)' >&2 || true
}

# The two buttons, at the middle of their places in the client area.
click_start() { click_at $((CX + 53)) $((CY + 282)); }
click_fire() { click_at $((CX + 265)) $((CY + 308)); }

# Records what a player would hear from the null sink into FILE (as start_recording
# does; rec_time then reads FILE): the sink's monitor carried by module-loopback into
# a second null sink, heard_sink, whose monitor parecord records. parecord on the
# sink's own monitor can lose the first milliseconds of a stream that starts after a
# silence: when a write reaches PulseAudio just after the stream is uncorked (or a
# fresh stream starts), the sink rewinds a second time, and a plain recording
# stream's copy of what the sink had rendered is not rewritten, while what the sink
# plays (and module-loopback, which follows each rewind) is
# (bench/sound_after_silence.sh counts both). The loopback's stream never stops,
# so heard_sink never rewinds.
start_heard_recording() {
    timeout 5 pactl load-module module-null-sink sink_name=heard_sink rate=44100 channels=2 \
        >/dev/null || fail "no second null sink to record"
    local args=(source=morvane_sink.monitor sink=heard_sink latency_msec=40)
    # Both sinks run on the same clock: no rate to adjust (PipeWire's loopback has
    # no such argument).
    [ "$SOUND_SERVER" = pipewire ] || args+=(adjust_time=0)
    timeout 5 pactl load-module module-loopback "${args[@]}" >/dev/null ||
        fail "no loopback into the second null sink"
    timeout 5 pactl set-default-sink morvane_sink || fail "the sink under test is not the default"
    HEARD_FILE=$1 REC_FILE=$1
    start_parecord heard_sink.monitor "$HEARD_FILE"
    # (RECORD_PID too, for recorded_to and wait_recorded.)
    HEARD_PID=$PARECORD_PID RECORD_PID=$PARECORD_PID
}

stop_heard_recording() {
    kill -INT "$HEARD_PID" 2>/dev/null || true
    wait "$HEARD_PID" 2>/dev/null || true
    forget_pids "$HEARD_PID"
    if [ -n "${MORVANE_SHOTS:-}" ]; then cp "$HEARD_FILE" "$MORVANE_SHOTS/"; fi
}

# Ends the game as a session's end does, SIGTERM, and expects it to end at once by
# that signal (exit status 143), not by a crash or an exit status of its own.
# Bounded, so that a game that does not end fails with that cause.
terminate_game() {
    kill -TERM "$GAME" 2>/dev/null || fail "the game had ended before SIGTERM"
    if ! wait_for 20 process_ended "$GAME"; then
        show_stacks "$GAME"
        fail "the game had not ended 20 s after SIGTERM"
    fi
    local code=0
    wait "$GAME" || code=$?
    forget_pids "$GAME"
    [ "$code" = 143 ] || fail "exit status $code after SIGTERM, not 143 (ended by the signal)"
}

# Whether process PID has ended (a zombie, or gone).
process_ended() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 0
    [ "$state" = Z ]
}

# launch_short_of_memory PROGRAM LIMIT_MB: starts PROGRAM under an address-space
# limit (ulimit -v) of LIMIT_MB and follows it to its end. Sets SHORT_OUTCOME to how
# it ended, and leaves its standard error in $WORK/short.err:
#   box+1      the error box came, and after OK the program exited with 1 and a
#              line naming memory
#   line+1     no window; exit 1 and a line naming memory
#   late+1     the main window came, then exit 1 and a line naming memory
#   played     the main window came, drew the title picture, played after
#              "Iniciar" (the play area moving) and on Alt+F4 exited with 0
#   glued      a line of ours that does not start a line of standard error, or
#              is not whole
#   box-other  a box and exit 1, with no line naming memory
#   dead-box   a box that does not close on Return within 10 s
#   hang       neither a window nor an exit within 30 s
#   frozen     the main window came but did not draw the title within 10 s, or
#              did not move within 10 s of "Iniciar"
#   no-close   the main window played but did not end within 20 s of Alt+F4
#   crash      ended by a signal other than SIGABRT (SIGSEGV...)
#   abort      ended by SIGABRT (an uncaught exception, a library's abort())
#   other      any other end (another exit code, a line that names no memory...)
# A program left running (hang, dead-box, frozen, no-close) has its threads'
# stacks written to $WORK/short.stacks, then is killed by its pid.
launch_short_of_memory() {
    local program=$1 limit=$2 i h digest seen title
    SHORT_ERR="$WORK/short.err" SHORT_WIN=
    rm -f "$WORK/short.stacks"
    (ulimit -v $((limit * 1024)) && exec "$program") >"$SHORT_ERR" 2>&1 &
    SHORT_PID=$!
    PIDS+=($SHORT_PID)
    for ((i = 0; i < 300; i++)); do
        short_running || break
        SHORT_WIN=$(xdotool search --onlyvisible --pid "$SHORT_PID" --name '^Morvane$' \
            2>/dev/null | head -n1 || true)
        [ -n "$SHORT_WIN" ] && break
        sleep 0.1
    done
    if [ -z "$SHORT_WIN" ]; then
        if short_running; then short_stuck hang; else short_ended none; fi
        return 0
    fi
    h=$(xwininfo -id "$SHORT_WIN" 2>/dev/null | awk '/Height:/{print $2}' || true)
    if [ "${h:-0}" -lt 250 ]; then
        timeout 5 xdotool windowactivate --sync "$SHORT_WIN" key Return 2>/dev/null ||
            timeout 5 xdotool key --window "$SHORT_WIN" Return 2>/dev/null || true
        for ((i = 0; i < 100; i++)); do
            short_running || break
            sleep 0.1
        done
        if short_running; then short_stuck dead-box; else short_ended box; fi
        return 0
    fi
    # The main window: it shows the title picture once placed and drawn.
    title=$(crop_rgb "$TESTBED_DIR/../assets/pictures/title.png" "${PLAY_W}x$PLAY_H+0+0" |
        md5sum | cut -d' ' -f1)
    for ((i = 0; i < 50; i++)); do
        short_running || break
        read -r CX CY CW CH < <(client_geometry "$SHORT_WIN" 2>/dev/null || true)
        AREA=$(play_area)
        digest=$(area_digest 2>/dev/null || true)
        [ "$digest" = "$title" ] && break
        sleep 0.2
    done
    if ! short_running; then short_ended window; return 0; fi
    [ "$digest" = "$title" ] || { short_stuck frozen; return 0; }
    click_start || true
    # Playing, the play area changes at every tick: two pictures after the title.
    seen=" $title "
    for ((i = 0; i < 50; i++)); do
        short_running || break
        digest=$(area_digest 2>/dev/null || true)
        case $seen in *" $digest "*) ;; *) seen+="$digest " ;; esac
        [ "$(wc -w <<<"$seen")" -ge 3 ] && break
        sleep 0.2
    done
    if ! short_running; then short_ended window; return 0; fi
    [ "$(wc -w <<<"$seen")" -ge 3 ] || { short_stuck frozen; return 0; }
    activate_window "$SHORT_WIN" alt+F4 || true
    for ((i = 0; i < 200; i++)); do
        short_running || break
        sleep 0.1
    done
    if short_running; then short_stuck no-close; else short_ended closed; fi
}

# Whether launch_short_of_memory's program still runs (a zombie has ended).
short_running() {
    local state
    state=$(awk '{print $3}' "/proc/$SHORT_PID/stat" 2>/dev/null) || return 1
    [ "$state" != Z ]
}

# Sorts launch_short_of_memory's program that has ended, by its exit code and its
# lines, after SEEN: none (no window), box, window (the main window) or closed
# (the main window played and was closed).
short_ended() {
    local code=0
    wait "$SHORT_PID" || code=$?
    forget_pids "$SHORT_PID"
    SHORT_CODE=$code
    # Ours start with "morvane: " and end with ")", each one write.
    if awk '/.morvane: / || (/^morvane: There is not enough memory/ && !/\)$/) { bad = 1 }
            END { exit !bad }' "$SHORT_ERR"; then
        SHORT_OUTCOME=glued
    elif [ "$code" = 134 ]; then SHORT_OUTCOME=abort
    elif [ "$code" -gt 128 ]; then SHORT_OUTCOME=crash
    elif [ "$code" = 0 ] && [ "$1" = closed ]; then SHORT_OUTCOME=played
    elif [ "$code" = 1 ] && grep -aqi '^morvane: .*memory' "$SHORT_ERR"; then
        case $1 in
        none) SHORT_OUTCOME=line+1 ;;
        box) SHORT_OUTCOME=box+1 ;;
        *) SHORT_OUTCOME=late+1 ;;
        esac
    elif [ "$code" = 1 ] && [ "$1" = box ]; then SHORT_OUTCOME=box-other
    else SHORT_OUTCOME=other
    fi
}

# launch_short_of_memory's program did not end: its stacks kept, then it is killed;
# OUTCOME is what that means.
short_stuck() {
    if command -v gdb >/dev/null; then
        timeout 60 gdb -p "$SHORT_PID" -batch -ex "thread apply all bt 30" 2>&1 |
            grep -E '^(Thread|#)' >"$WORK/short.stacks" || true
    fi
    kill -KILL "$SHORT_PID" 2>/dev/null || true
    wait "$SHORT_PID" 2>/dev/null || true
    forget_pids "$SHORT_PID"
    SHORT_CODE=killed SHORT_OUTCOME=$1
}

# --- What the tests wait on: conditions the screen, the server and the recording
# show, each bounded. (Under load the game's ticks merge and game time runs slower
# than the wall clock, so a fixed sleep counts neither.)

# Whether the play area shows something other than the title picture: a game has
# started and a tick has drawn its first frame. Ends a wait_for at once (2) when
# the game has ended.
title_gone() {
    kill -0 "$GAME" 2>/dev/null || return 2
    local digest
    digest=$(area_digest)
    # (The digest of nothing, a look that failed, is not a frame.)
    [ "$digest" != "$TITLE_DIGEST" ] && [ "$digest" != d41d8cd98f00b204e9800998ecf8427e ]
}

# Waits until a game started by Iniciar (or a key) shows its first frame; fails
# after SECONDS (20 by default) naming what was not seen.
wait_game_started() {
    local seconds=${1:-20}
    wait_for "$seconds" title_gone && return 0
    kill -0 "$GAME" 2>/dev/null || fail "the game ended instead of starting a game"
    fail "the play area still shows the title picture $seconds s after the game was started"
}

# Waits until at least N ticks have passed from now, counted on the screen: a
# running game draws a frame a tick and its tank moves in each, so N changes of
# the play area are N ticks at least (fewer while no tank shows: the wait is then
# longer, never shorter). Returns 1 if the play area has not changed N times in
# SECONDS (30 by default) or the game has ended.
wait_ticks() {
    local want=$1 seen=0 last now until=$((SECONDS + ${2:-30}))
    last=$(area_digest)
    while [ "$seen" -lt "$want" ]; do
        [ "$SECONDS" -lt "$until" ] || return 1
        kill -0 "$GAME" 2>/dev/null || return 1
        now=$(area_digest)
        [ "$now" = "$last" ] || seen=$((seen + 1))
        last=$now
    done
}

# Whether the recording holds sound up to SECONDS into it (rec_time's base).
recorded_to() {
    kill -0 "$RECORD_PID" 2>/dev/null || return 2
    [ "$(calc "$(rec_time) >= $1")" = 1 ]
}

# Waits until the recording has reached SECONDS, so that a stretch the finder will
# search is recorded whole (findsound.py matches a sound's first 0.3 s: a stretch
# searched up to T needs the recording up to T + 0.3). Fails after BOUND seconds
# (20 by default).
wait_recorded() {
    wait_for "${2:-20}" recorded_to "$1" ||
        fail "the recording did not reach $1 s (it stands at $(rec_time) s)"
}

# The streams playing to the sound server, one a line (pactl's short list).
sink_inputs() { timeout 5 pactl list short sink-inputs 2>/dev/null; }
# What the game's output is called on this server (play_sounds prints it): its own
# stream on PipeWire's graph, or its own PulseAudio stream.
game_output_name() { if [ "$SOUND_SERVER" = pipewire ]; then echo PipeWire; else echo "PulseAudio: "; fi; }
# Fails unless the server has the game's stream, named for it, and on PipeWire
# made on the graph itself, not through the PulseAudio service (whose streams say
# client.api "pipewire-pulse").
expect_game_stream() {
    local streams
    streams=$(timeout 5 pactl list sink-inputs) || fail "$1: pactl did not answer"
    grep -q 'application.name = "Morvane"' <<<"$streams" || fail "$1: no stream of the game's own: $streams"
    grep -q 'media.role = "game"' <<<"$streams" || fail "$1: the game's stream has no role"
    if [ "$SOUND_SERVER" = pipewire ] && grep -q 'client.api = "pipewire-pulse"' <<<"$streams"; then
        fail "$1: the game's stream goes through PipeWire's PulseAudio service: $streams"
    fi
    return 0
}
# Whether a stream plays to the server: the game's, the only client that plays in
# these tests.
stream_on_server() { [ -n "$(sink_inputs)" ]; }
# Whether the server answers and has no stream: the game's stream is gone.
stream_gone() {
    local inputs
    inputs=$(sink_inputs) || return 1
    [ -z "$inputs" ]
}

# Whether window WIN is the one the window manager says is active.
window_active() { [ "$(active_window)" = "$1" ]; }
