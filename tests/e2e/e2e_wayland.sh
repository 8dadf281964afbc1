#!/usr/bin/env bash
# The game native on Wayland: weston's headless backend with QT_QPA_PLATFORM=wayland
# and no X server at all. The window's title is "Morvane" and its app id the
# launcher entry's, the title picture is on the screen pixel for pixel, and a game
# started and a shot fired through the controls' AT-SPI actions (weston's headless
# backend has no keyboard or pointer) change the play area: the ground, the cannon
# and "015 01 00", then "014 01 00". weston never activates the window there (it
# has no seat), and the game does not need it to. SIGTERM, as a session's end
# sends, ends it at once by that signal.
# usage: e2e_wayland.sh BUILD_DIR SOURCE_DIR
BUILD=$1 SOURCE=$2
. "$(dirname "$0")/../../testbed/desktop.sh"
ATSPI="$SUPPORT_DIR/atspi.py"

# What the play area must show, from the replay tool.
printf 'frame %s\nstart\ntick 2\nframe %s\nfire\ntick\nframe %s\n' \
    "$WORK/title.png" "$WORK/started.png" "$WORK/fired.png" | "$BUILD/morvane-replay" >/dev/null

start_weston
start_pulse
start_session_bus
QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 WAYLAND_DEBUG=client \
    "$BUILD/morvane" >"$WORK/game.out" 2>"$WORK/game.err" &
GAME=$!
PIDS+=($GAME)

# The client's own requests, as the compositor receives them.
for i in $(seq 400); do grep -q 'set_app_id' "$WORK/game.err" && break; sleep 0.05; done
kill -0 "$GAME" 2>/dev/null || fail "the game ended: $(grep -v '^\[' "$WORK/game.err" | tail -n 3)"
grep -E 'xdg_toplevel@[0-9]+\.set_(title|app_id)' "$WORK/game.err" | sed 's/^.*-> /-- /'
grep -q 'xdg_toplevel@[0-9]*\.set_title("Morvane")' "$WORK/game.err" || fail "the window's title is not Morvane"
grep -q 'xdg_toplevel@[0-9]*\.set_app_id("org.morvane.Morvane")' "$WORK/game.err" ||
    fail "the window's app id is not org.morvane.Morvane"

# Where the play area is on the screen: where the title picture is found whole.
wait_for_wayland_picture "$WORK/title.png" wayland-title
describes() {
    local want=$1 i got
    for i in $(seq 40); do
        got=$("$ATSPI" show "Play area")
        grep -qF "description='$want'" <<<"$got" && return 0
        sleep 0.1
    done
    fail "the play area says $got, not $want"
}
"$ATSPI" show Iniciar
"$ATSPI" press Iniciar
describes "Shells 015, tanks 01, destroyed 00"
expect_wayland_area "$WORK/started.png" 524x32 0 || fail "after Iniciar the head-up line is not 015 01 00"
expect_wayland_area "$WORK/started.png" 524x100 154 || fail "after Iniciar the ground or the cannon is wrong"
[ -n "${MORVANE_SHOTS:-}" ] && cp "$WORK/s.png" "$MORVANE_SHOTS/wayland-started.png"
"$ATSPI" show DISPARAR | grep -q "role='push button'" || fail "no DISPARAR button"
"$ATSPI" press DISPARAR
describes "Shells 014, tanks 01, destroyed 00"
expect_wayland_area "$WORK/fired.png" 524x32 0 || fail "after DISPARAR the head-up line is not 014 01 00"
[ -n "${MORVANE_SHOTS:-}" ] && cp "$WORK/s.png" "$MORVANE_SHOTS/wayland-fired.png"
note "Iniciar and DISPARAR pressed: $("$ATSPI" show "Play area")"

terminate_game
echo "PASS"
