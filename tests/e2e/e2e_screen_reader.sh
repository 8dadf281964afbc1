#!/usr/bin/env bash
# What a screen reader is told while the game is played from the keyboard, over
# the accessibility bus (AT-SPI) as Orca reads it: the window, which holds the
# focus, describes the keys; as the game runs, its description changes to the
# counts and to the aim as they change (Orca speaks each description change of
# the object that has the focus); the aim bar keeps its name and its value is
# the aim.
# usage: e2e_screen_reader.sh BUILD_DIR SOURCE_DIR
BUILD=$1 SOURCE=$2
. "$(dirname "$0")/../support/desktop.sh"
ATSPI="$SUPPORT_DIR/atspi.py"

start_desktop
start_pulse
start_session_bus
# As a desktop with a screen reader running says so to every application.
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null ||
    fail "the accessibility bus did not start"
launch_game

WINDOW=$("$ATSPI" show Morvane)
note "the window: $WINDOW"
grep -q "role='frame'" <<<"$WINDOW" || fail "the window is not a frame to AT-SPI"
grep -q "description='Teclas: Esquerda e Direita movem o canhão" <<<"$WINDOW" ||
    fail "the window does not describe the keys"
AIM=$("$ATSPI" show Mira)
note "the aim bar: $AIM"
grep -q "name='Mira'.* value=245$" <<<"$AIM" || fail "the aim bar has lost its name or its value"

"$ATSPI" watch 6 >"$WORK/events" 2>&1 &
WATCH=$!
PIDS+=($WATCH)
sleep 1.5 # the watcher registers with the registry
xdotool key F2
sleep 0.5
xdotool key Right
sleep 0.5
xdotool key space
sleep 0.5
xdotool key Home
wait "$WATCH" || fail "the event watcher failed: $(tail -n 3 "$WORK/events")"
grep -E "accessible-description|accessible-value" "$WORK/events" | sed -e 's/ any=.*//' -e 's/^/-- /'

# Qt 6.4's bridge sends the object itself with the change, not the new text, so
# the text is the one the watcher read back from the window as the event came.
said() {
    grep -F "object:property-change:accessible-description name='Morvane'" "$WORK/events" |
        sed -n "s/.* description='\([^']*\)' detail=.*/\1/p"
}
SAID=$(said | tr '\n' '|')
note "the window said: $SAID"
for want in "Munições 015, tanques 01, destruídos 00" "Mira 255" "Munições 014, tanques 01, destruídos 00" \
    "Mira 0"; do
    grep -qF "|$want|" <<<"|$SAID" || fail "the window never said \"$want\""
done
# Qt 6.4 sends a value change as the accessible-value property's.
grep -q "object:property-change:accessible-value name='Mira'" "$WORK/events" ||
    fail "the aim bar's value changes were not sent"
AIM=$("$ATSPI" show Mira)
grep -q "value=0$" <<<"$AIM" || fail "after Home the aim bar's value is not 0: $AIM"

close_game
echo "PASS"
