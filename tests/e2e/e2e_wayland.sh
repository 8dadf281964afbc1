#!/usr/bin/env bash
# The game native on Wayland: weston's headless backend with QT_QPA_PLATFORM=wayland
# and no X server at all. The window's title is "Morvane" and its app id the
# launcher entry's, the title picture is on the screen pixel for pixel, and a game
# is started and a shot fired through the controls' AT-SPI actions (weston's
# headless backend has no keyboard or pointer), as the counts the play area
# describes show.
# usage: e2e_wayland.sh BUILD_DIR SOURCE_DIR
BUILD=$1 SOURCE=$2
. "$(dirname "$0")/../support/desktop.sh"
ATSPI="$SUPPORT_DIR/atspi.py"

# The title picture, from the replay tool.
printf 'frame %s\n' "$WORK/title.png" | "$BUILD/morvane-replay" >/dev/null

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
        got=$("$ATSPI" show "Área de jogo")
        grep -qF "description='$want'" <<<"$got" && return 0
        sleep 0.1
    done
    fail "the play area says $got, not $want"
}
"$ATSPI" show Iniciar
"$ATSPI" press Iniciar
describes "Munições 015, tanques 00, destruídos 00"
"$ATSPI" show DISPARAR | grep -q "role='push button'" || fail "no DISPARAR button"
"$ATSPI" press DISPARAR
describes "Munições 014, tanques 00, destruídos 00"
note "Iniciar and DISPARAR pressed: $("$ATSPI" show "Área de jogo")"
# weston's headless backend has no seat, so it never activates a window: the game's
# first activation, which makes the back buffer, does not come, and the play area
# keeps the title picture and no tank comes (as for a window started without
# activation).
wayland_screenshot "$WORK/s.png"
[ -n "${MORVANE_SHOTS:-}" ] && cp "$WORK/s.png" "$MORVANE_SHOTS/wayland-fired.png"
cmp -s <(crop_rgb "$WORK/s.png" "524x254+$AX+$AY") <(crop_rgb "$WORK/title.png" 524x254+0+0) ||
    fail "the play area changed in a window that was never activated"

kill -TERM "$GAME"
wait "$GAME" 2>/dev/null || true
echo "PASS"
