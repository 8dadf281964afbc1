# Launching a program through first_frame on the benchmarks' desktop, and stopping
# it. Sourced by run_desktop_benchmarks.sh and real_loop.sh after
# testbed/desktop.sh, with BUILD and LOG set.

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
    LAUNCHER=$!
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
    wait "$LAUNCHER" 2>/dev/null || true # first_frame ends once the program has
    forget_pids "$APP" "$LAUNCHER"
}
