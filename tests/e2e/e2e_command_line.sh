#!/usr/bin/env bash
# --help and --version answer on standard output and exit 0 with no display and
# no sound server; any other argument is ignored and the game starts as usual.
# usage: e2e_command_line.sh BUILD_DIR
BUILD=$1
. "$(dirname "$0")/../../testbed/desktop.sh"

# Neither a display nor a sound server can be reached from here.
NOWHERE=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PULSE_SERVER="unix:$WORK/none")
while read -r option expected; do
    code=0
    env "${NOWHERE[@]}" "$BUILD/morvane" "$option" >"$WORK/out" 2>"$WORK/err" || code=$?
    note "$option: exit $code: $(head -n1 "$WORK/out")"
    [ "$code" = 0 ] || fail "$option: exit code $code, not 0"
    grep -q -- "$expected" "$WORK/out" || fail "$option: standard output lacks '$expected'"
    [ ! -s "$WORK/err" ] || fail "$option: wrote to standard error: $(cat "$WORK/err")"
done <<'CASES'
--help Usage: morvane
--version ^morvane 1\.0$
--help --version
CASES
# The first of the two wins; what follows is not looked at.
env "${NOWHERE[@]}" "$BUILD/morvane" --version --help >"$WORK/out"
[ "$(cat "$WORK/out")" = "morvane 1.0" ] || fail "--version --help printed $(cat "$WORK/out")"

# The help lists the keys, in the language the locale asks for.
while read -r locale expected; do
    env -u LC_ALL -u LANGUAGE -u LC_MESSAGES "${NOWHERE[@]}" ${locale//,/ } "$BUILD/morvane" --help >"$WORK/out"
    note "$locale: $(head -n1 "$WORK/out")"
    grep -q -- "$expected" "$WORK/out" || fail "$locale: the help lacks '$expected'"
    grep -q -- "F2, Ctrl+N" "$WORK/out" || fail "$locale: the help does not list F2 and Ctrl+N"
done <<'CASES'
LANG=C Left, Right  move the cannon
LANG=pt_PT.UTF-8 Esquerda, Direita  movem o canhão
LANG=pt_BR.UTF-8 Uso: morvane
LANG=pt_AO.UTF-8 Utilização: morvane
LANG=pt Utilização: morvane
LANGUAGE=pt_BR:pt,LANG=pt_PT.UTF-8 Uso: morvane
LANG=C.UTF-8,LC_MESSAGES=pt_PT.UTF-8 Utilização: morvane
LANG=pt_PT.UTF-8,LC_MESSAGES=en_GB.UTF-8 Usage: morvane
LANG=de_DE.UTF-8 Usage: morvane
CASES
# A platform Qt does not have: one line that says what to do, exit code 1.
code=0
env -u DISPLAY LANG=C QT_QPA_PLATFORM=nosuch "$BUILD/morvane" >"$WORK/out" 2>"$WORK/err" || code=$?
note "QT_QPA_PLATFORM=nosuch: exit $code: $(cat "$WORK/err")"
[ "$code" = 1 ] && [ "$(wc -l <"$WORK/err")" = 1 ] && grep -q 'unset it' "$WORK/err" ||
    fail "QT_QPA_PLATFORM=nosuch: exit $code, $(cat "$WORK/err")"

# An unknown argument, and one of Qt's own options, still start the game.
start_desktop
start_pulse
for args in "--no-such-option extra" "-platform xcb"; do
    # shellcheck disable=SC2086
    "$BUILD/morvane" $args >"$WORK/game.out" 2>&1 &
    GAME=$!
    PIDS+=($GAME)
    WIN=$(wait_window Morvane) || fail "$args: no window"
    wait_for 20 window_active "$WIN" || fail "$args: the window manager never activated the window"
    read -r _ _ W H < <(client_geometry "$WIN")
    note "$args: window ${W}x$H"
    [ "$H" -gt 300 ] || fail "$args: the window shown is ${W}x$H, not the game"
    close_game # expects exit code 0
    forget_pids "$GAME"
done

# What Qt says while the game runs reaches standard error, as with any Qt program
# (here the window events Qt's logging rules ask it to report).
QT_LOGGING_RULES="qt.qpa.events.debug=true" "$BUILD/morvane" >"$WORK/game.out" 2>&1 &
GAME=$!
PIDS+=($GAME)
WIN=$(wait_window Morvane 20 "$GAME") || fail "with Qt's logging on: no window"
close_game
forget_pids "$GAME"
grep -q '^qt\.qpa\.events: Event' "$WORK/game.out" ||
    fail "what Qt reported while the game ran is not on standard error"
echo "PASS"
