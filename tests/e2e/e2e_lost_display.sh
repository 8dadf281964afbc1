#!/usr/bin/env bash
# The display goes away under a running game: one line on standard error, the
# sound output released (OpenAL reports no device left open), exit code 1.
# usage: e2e_lost_display.sh BUILD_DIR
BUILD=$1
. "$(dirname "$0")/../../testbed/desktop.sh"

start_desktop
start_pulse
# OpenAL's warnings on, so that a device left open at exit shows.
export ALSOFT_LOGLEVEL=2
launch_game
click_start
wait_game_started
# A write to the display after it went away raises SIGPIPE before the game can
# tell it is gone: the game must live through it, to say what happened.
kill -PIPE "$GAME"
sleep 0.2 # a moment in which the game must not end
kill -0 "$GAME" 2>/dev/null || fail "a broken pipe ended the game"
kill "$XVFB_PID"
code=0
for _ in $(seq 100); do kill -0 "$GAME" 2>/dev/null || break; sleep 0.05; done
kill -0 "$GAME" 2>/dev/null && fail "the game still runs 5 s after its display went away"
wait "$GAME" || code=$?
note "exit $code, stderr: $(cat "$WORK/game.out")"
[ "$code" = 1 ] || fail "exit code $code, not 1"
grep -q "device not closed" "$WORK/game.out" && fail "the sound output was not released"
[ "$(grep -vc "^AL lib" "$WORK/game.out")" = 1 ] || { cat -A "$WORK/game.out"; fail "standard error is not one line of ours"; }
grep -q "connection to the display was lost" "$WORK/game.out" || fail "the line does not name the cause"
echo "PASS"
