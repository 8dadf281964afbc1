#!/usr/bin/env bash
# Start-up with a hung sound server (stopped with SIGSTOP): the game waits for the
# sound output at most 5 s, then shows the error box instead of the main window;
# after OK it ends with exit code 1, without waiting for the server either.
# usage: e2e_hung_startup.sh BUILD_DIR
BUILD=$1
. "$(dirname "$0")/../../testbed/desktop.sh"
BOUND=5 # the sound output's start-up wait, in seconds

start_desktop
start_pulse
kill -STOP "$SERVER_PID"

START=$(date +%s.%N)
"$BUILD/morvane" >"$WORK/game.out" 2>&1 &
GAME=$!
PIDS+=($GAME)
BOX=$(wait_window Morvane 15) || { tail -n 20 "$WORK/game.out" >&2; fail "no window within 15 s"; }
SHOWN=$(calc "$(date +%s.%N) - $START")
note "a window appeared after $SHOWN s"
[ "$(calc "$SHOWN < $BOUND + 3")" = 1 ] || fail "the box took $SHOWN s, the bound is $BOUND s"
[ "$(calc "$SHOWN >= $BOUND - 0.5")" = 1 ] || fail "a window after $SHOWN s, before the bound: not the wait"
expect_only_error_box "$BOX" hung-startup

activate_window "$BOX" Return || fail "the error box could not be activated"
OK=$(date +%s.%N)
for i in $(seq 100); do kill -0 "$GAME" 2>/dev/null || break; sleep 0.05; done
kill -0 "$GAME" 2>/dev/null && fail "the program still runs 5 s after OK"
note "ended $(calc "$(date +%s.%N) - $OK") s after OK"
CODE=0
wait "$GAME" || CODE=$?
[ "$CODE" = 1 ] || fail "exit code $CODE after OK, not 1"
note "stderr: $(cat "$WORK/game.out")"
grep -q "^morvane: The sound server does not answer" "$WORK/game.out" ||
    fail "the line does not name the cause"
echo "PASS"
