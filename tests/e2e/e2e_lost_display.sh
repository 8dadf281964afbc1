#!/usr/bin/env bash
# The display goes away under a running game: one line on standard error, the
# sound output released (OpenAL reports no device left open), exit code 1.
# With LANGUAGE (pt_BR or pt_PT), the game runs under that locale and its line is
# as that country writes it.
# usage: e2e_lost_display.sh BUILD_DIR [SOURCE_DIR LANGUAGE]
BUILD=$1 ASKED=${3:-}
. "$(dirname "$0")/../../testbed/desktop.sh"
case $ASKED in
'') LOST="morvane: the connection to the display was lost" ;;
pt_BR) LOST="morvane: a conexão com a tela foi perdida" ;;
pt_PT) LOST="morvane: perdeu-se a ligação ao ecrã" ;;
*) fail "no line known for $ASKED" ;;
esac

start_desktop
start_pulse
# OpenAL's warnings on, so that a device left open at exit shows.
export ALSOFT_LOGLEVEL=2
if [ -n "$ASKED" ]; then
    LANG=$ASKED.UTF-8 launch_game
else
    launch_game
fi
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
grep -qxF "$LOST" "$WORK/game.out" || fail "the line is not '$LOST'"
echo "PASS"
