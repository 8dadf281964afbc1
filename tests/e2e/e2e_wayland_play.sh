#!/usr/bin/env bash
# The game played natively on Wayland from the keyboard: weston's output is a
# window on Xvfb (its x11 backend), whose keyboard is weston's seat, so weston
# activates the game's window as a desktop does, and key presses reach it as
# Wayland key events (the game never sees the X display). F2 starts a game: the
# play area leaves the title for the ground, the cannon and "015 01 00"; End moves
# the cannon; Space fires: "014 01 00". SIGTERM ends it at once by that signal.
# usage: e2e_wayland_play.sh BUILD_DIR SOURCE_DIR
BUILD=$1 SOURCE=$2
. "$(dirname "$0")/../../testbed/desktop.sh"

printf 'frame %s\naim 500\nstart\ntick 2\nframe %s\nfire\ntick\nframe %s\n' \
    "$WORK/title.png" "$WORK/started.png" "$WORK/fired.png" | "$BUILD/morvane-replay" >/dev/null

start_desktop
start_pulse
start_weston 900x600 x11
# weston's window on the X display takes the keys; weston hands them to the game.
for i in $(seq 100); do
    WESTON_WINDOW=$(DISPLAY=$X_DISPLAY xwininfo -root -tree |
        awk '/"Weston Compositor/ && !found {print $1; found = 1}')
    [ -n "$WESTON_WINDOW" ] && break
    sleep 0.1
done
[ -n "$WESTON_WINDOW" ] || fail "no weston window on the X display"
# Bounded: --sync waits for as long as the window manager takes.
DISPLAY=$X_DISPLAY timeout 10 xdotool windowactivate --sync "$WESTON_WINDOW" >/dev/null 2>&1 ||
    DISPLAY=$X_DISPLAY timeout 10 xdotool windowfocus --sync "$WESTON_WINDOW" ||
    fail "weston's window on the X display does not take the focus"
# weston draws its pointer where the X pointer is in its window: at a corner of
# its output, clear of the game's window.
DISPLAY=$X_DISPLAY xdotool mousemove --window "$WESTON_WINDOW" 890 590
QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$BUILD/morvane" >"$WORK/game.out" 2>"$WORK/game.err" &
GAME=$!
PIDS+=($GAME)
xkey() { DISPLAY=$X_DISPLAY xdotool key "$@"; sleep 0.5; }

wait_for_wayland_picture "$WORK/title.png" wayland-keys-title
grep -q 'xdg_toplevel@[0-9]*\.set_app_id("org.morvane.Morvane")' "$WORK/game.err" ||
    fail "the game is not a Wayland client with the app id org.morvane.Morvane"

xkey F2 End
expect_wayland_area "$WORK/started.png" 524x32 0 || fail "after F2 the head-up line is not 015 01 00"
expect_wayland_area "$WORK/started.png" 524x100 154 || { [ -z "${MORVANE_SHOTS:-}" ] || cp "$WORK/s.png" "$MORVANE_SHOTS/wayland-keys-wrong.png"; false; } || fail "after F2 and End the ground or the cannon is wrong"
[ -n "${MORVANE_SHOTS:-}" ] && cp "$WORK/s.png" "$MORVANE_SHOTS/wayland-keys-started.png"
xkey space
expect_wayland_area "$WORK/fired.png" 524x32 0 || fail "after Space the head-up line is not 014 01 00"
[ -n "${MORVANE_SHOTS:-}" ] && cp "$WORK/s.png" "$MORVANE_SHOTS/wayland-keys-fired.png"
note "F2, End and Space played the game on Wayland"

terminate_game
echo "PASS"
