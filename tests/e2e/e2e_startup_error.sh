#!/usr/bin/env bash
# Start-up with no sound server and no sound card: an error box appears, the main
# window never does, and after OK the program ends with exit code 1. Skipped (77)
# on a machine with a sound card, which the game would open.
# usage: e2e_startup_error.sh BUILD_DIR
BUILD=$1
. "$(dirname "$0")/../../testbed/desktop.sh"

if [ -e /dev/snd ] && ls /dev/snd | grep -q pcm; then
    echo "SKIP: this machine has a sound card; the no-device start cannot be staged here."
    exit 77
fi

start_desktop
# A runtime folder with no sound server in it, and autospawn impossible.
export XDG_RUNTIME_DIR="$WORK/runtime" HOME="$WORK/home"
mkdir -p "$XDG_RUNTIME_DIR" "$HOME/.config/pulse"
chmod 700 "$XDG_RUNTIME_DIR"
echo "autospawn = no" >"$HOME/.config/pulse/client.conf"
export PULSE_SERVER="unix:$WORK/no-such-server"

"$BUILD/morvane" >"$WORK/game.out" 2>&1 &
GAME=$!
PIDS+=($GAME)
BOX=$(wait_window Morvane) || fail "no error box"
expect_only_error_box "$BOX" startup-error
kill -0 "$GAME" || fail "the program ended before OK"
# The box carries the game's icon for the window manager, as the window would.
xprop -id "$BOX" _NET_WM_ICON | grep -q "Icon (32 x 32)" || fail "the error box has no icon"

activate_window "$BOX" Return || fail "the error box could not be activated"
CODE=0
wait "$GAME" || CODE=$?
[ "$CODE" = 1 ] || fail "exit code $CODE after OK, not 1"
# One line of ours names the cause; the sound libraries' own noise is kept off.
note "stderr: $(cat "$WORK/game.out")"
[ "$(wc -l <"$WORK/game.out")" = 1 ] || fail "standard error is not one line"
grep -q "^morvane: No sound output could be opened" "$WORK/game.out" ||
    fail "the line does not name the cause"
echo "PASS"
