#!/usr/bin/env bash
# The installed game started as a desktop starts it: the command of its launcher
# entry's Exec line, found on the PATH, under Xvfb with openbox and a sound server.
# Its window's class is the entry's StartupWMClass (so task bars match the two and
# show the theme icon), it carries an icon of its own (_NET_WM_ICON), the launch
# feedback a desktop starts for the entry's StartupNotify=true ends once the
# window is mapped, and closing it ends the program with exit code 0.
# usage: launcher_e2e.sh BUILD_DIR SOURCE_DIR
BUILD=$1 SOURCE=$2
. "$SOURCE/testbed/desktop.sh"
. "$SOURCE/tests/install/check_tree.sh"

PREFIX=$WORK/prefix
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log"; fail "cmake --install failed"; }
ENTRY=$PREFIX/share/applications/org.morvane.Morvane.desktop
EXEC=$(desktop_exec "$ENTRY")
CLASS=$(desktop_key "$ENTRY" StartupWMClass)
note "Exec=$EXEC StartupWMClass=$CLASS"
[ -n "$EXEC" ] && [ -n "$CLASS" ] || fail "the launcher entry lacks Exec or StartupWMClass"

start_desktop
start_pulse
[ "$(desktop_key "$ENTRY" StartupNotify)" = true ] || fail "the launcher entry lacks StartupNotify=true"
# As a launcher does: the feedback is announced with an id handed to the program
# in DESKTOP_STARTUP_ID, which the program ends with "remove:".
STARTUP_ID="morvane-launch-$$_TIME0"
"$SUPPORT_DIR/startup_watch.py" 30 >"$WORK/startup.log" 2>&1 &
PIDS+=($!)
# (grep's status 2, no file yet, would end wait_for's wait.)
logged() { grep -qs "$1" "$WORK/startup.log" || return 1; }
wait_for 10 logged '^ready' || { cat "$WORK/startup.log" >&2; fail "startup_watch.py did not start"; }
# A desktop session has the program's folder on its PATH, as Debian's has /usr/games.
read -r -a COMMAND <<<"$EXEC"
(cd "$HOME" && exec env PATH="$PREFIX/bin:/usr/bin:/bin" DESKTOP_STARTUP_ID="$STARTUP_ID" "${COMMAND[@]}") >"$WORK/game.out" 2>&1 &
GAME=$!
PIDS+=($GAME)
WIN=$(wait_window Morvane) || fail "no window titled Morvane: $(cat "$WORK/game.out")"
[ "$(readlink "/proc/$GAME/exe")" = "$PREFIX/bin/morvane" ] ||
    fail "the window is not the installed program's"

# WM_CLASS(STRING) = "instance", "class"
WM_CLASS=$(xprop -id "$WIN" WM_CLASS)
note "$WM_CLASS"
[[ $WM_CLASS =~ ^WM_CLASS\(STRING\)\ =\ \"([^\"]*)\",\ \"([^\"]*)\"$ ]] ||
    fail "no WM_CLASS on the window"
WINDOW_CLASS=${BASH_REMATCH[2]}
[ "$WINDOW_CLASS" = "$CLASS" ] ||
    fail "window class \"$WINDOW_CLASS\" is not the launcher entry's StartupWMClass \"$CLASS\""

# _NET_WM_ICON holds the width and the height of the first picture, then its
# pixels, then any further sizes.
ICON=$(xprop -id "$WIN" -notype -f _NET_WM_ICON 32c '=$0 $1\n' _NET_WM_ICON)
note "$ICON"
[[ $ICON =~ ^_NET_WM_ICON=([0-9]+)\ ([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -gt 0 ] &&
    [ "${BASH_REMATCH[2]}" -gt 0 ] || fail "the window has no _NET_WM_ICON"

wait_for 20 logged ' remove:' || fail "the launch feedback was never ended (no remove: in 20 s)"
note "launch feedback: $(grep -v '^ready' "$WORK/startup.log" | tr '\n' ';')"
REMOVED=$(awk -v id="remove: ID=$STARTUP_ID" 'substr($0, index($0, " ") + 1) == id {print $1}' \
    "$WORK/startup.log")
[ -n "$REMOVED" ] || fail "the launch feedback was never ended (no remove: ID=$STARTUP_ID)"
# The feedback ends as the window shows: Qt ends it when it asks for the window's
# map, and the window manager maps the window's frame at once.
MAPPED=$(awk -v t="$REMOVED" '$2 == "map" && ($1 - t) * ($1 - t) < 0.25 {print $1; exit}' \
    "$WORK/startup.log")
[ -n "$MAPPED" ] || fail "no window was mapped within 0.5 s of the launch feedback's end"

close_game
echo "PASS"
