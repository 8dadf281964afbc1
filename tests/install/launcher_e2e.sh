#!/usr/bin/env bash
# The installed game started as a desktop starts it: the command of its launcher
# entry's Exec line, found on the PATH, under Xvfb with openbox and a sound server.
# Its window's class is the entry's StartupWMClass (so task bars match the two and
# show the theme icon), it carries an icon of its own (_NET_WM_ICON), and closing
# it ends the program with exit code 0.
# usage: launcher_e2e.sh BUILD_DIR SOURCE_DIR
BUILD=$1 SOURCE=$2
. "$SOURCE/tests/support/desktop.sh"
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
# A desktop session has the program's folder on its PATH, as Debian's has /usr/games.
read -r -a COMMAND <<<"$EXEC"
(cd "$HOME" && exec env PATH="$PREFIX/bin:/usr/bin:/bin" "${COMMAND[@]}") >"$WORK/game.out" 2>&1 &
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

close_game
echo "PASS"
