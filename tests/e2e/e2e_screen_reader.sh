#!/usr/bin/env bash
# What Orca, the desktop's screen reader, says while the game is played from the
# keyboard: the window and its keys when it opens, then, of its own accord, the
# counts as they change and the aim as the keys move it. Orca's debug log holds
# every line it speaks ("SPEECH OUTPUT: '...'"). Over AT-SPI, the aim bar keeps its
# name and its value is the aim. The game is played three times beside one Orca:
# under an English, a Brazilian and a Portuguese locale, our texts each time as
# that language writes them (Orca's own words stay English).
# usage: e2e_screen_reader.sh BUILD_DIR SOURCE_DIR
BUILD=$1 SOURCE=$2
. "$(dirname "$0")/../../testbed/desktop.sh"
ATSPI="$SUPPORT_DIR/atspi.py"

# Orca starts speech-dispatcher on its own, which forks away from it: the
# clean-up finds it by the test's mark in its environment (stop_leftovers).
start_desktop
start_pulse
start_session_bus
# As a desktop does when its screen reader is on: every application is told.
for property in IsEnabled ScreenReaderEnabled; do
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.freedesktop.DBus.Properties.Set org.a11y.Status "$property" '<true>' \
        >/dev/null || fail "the accessibility bus did not start"
done
SPOKEN=$WORK/orca.out
mkdir -p "$WORK/orca-prefs"
# Orca, with its debug log written line by line (it buffers it otherwise, and a
# line it has spoken can wait in the buffer for as long as nothing else happens).
/usr/bin/python3 -c '
import builtins, sys
log = sys.argv[sys.argv.index("--debug-file") + 1]
plain_open = builtins.open
def line_buffered(file, mode="r", *args, **kwargs):
    if file == log:
        kwargs["buffering"] = 1
    return plain_open(file, mode, *args, **kwargs)
builtins.open = line_buffered
sys.argv[0] = "/usr/bin/orca"
script = {"__name__": "orca_script", "__file__": "/usr/bin/orca"}
exec(compile(plain_open("/usr/bin/orca").read(), "/usr/bin/orca", "exec"), script)
# Orca counts every process named orca of the user as an instance of its own: it
# refuses to start beside one, and --replace kills them all, the Orca of another
# test on its own bus among them (the harness check runs this test beside itself).
# This one has its session and accessibility bus to itself.
script["otherOrcas"] = lambda: []
sys.exit(script["main"]())
' -u "$WORK/orca-prefs" --debug-file "$SPOKEN" >"$WORK/orca.log" 2>&1 &
PIDS+=($!)

# What Orca has said since the game last started (SINCE lines of its log before).
SINCE=0
spoken_at() { grep -a -o "^[0-9:.]* - SPEECH OUTPUT: .*" "$SPOKEN" | tail -n +$((SINCE + 1)); }
spoken() {
    spoken_at 2>/dev/null | sed "s/^.* - SPEECH OUTPUT: '//; s/' *{.*//"
}
# Waits up to 10 s for Orca to have said a line that holds TEXT.
expect_said() {
    local i
    for i in $(seq 100); do
        spoken | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    { spoken || true; } | sed 's/^/   said: /' >&2
    fail "Orca never said \"$1\""
}
expect_said "Screen reader on."

# LANG, then what the game says: the keys, the aim bar's name, the counts.
while IFS='|' read -r lang keys aim counts; do
    SINCE=$(grep -a -c "SPEECH OUTPUT: " "$SPOKEN" || true)
    LANG=$lang launch_game
    expect_said "Morvane frame."
    expect_said "$keys"

    AIM=$("$ATSPI" show "$aim")
    note "$lang: the aim bar: $AIM"
    grep -q "name='$aim'.* value=245$" <<<"$AIM" || fail "$lang: the aim bar has lost its name or its value"

    xdotool key F2
    expect_said "$(printf "$counts" 015 01 00)"
    xdotool key Right
    expect_said "$aim 255"
    xdotool key space
    expect_said "$(printf "$counts" 014 01 00)"
    xdotool key End
    expect_said "$aim 500"
    spoken_at | sed "s/^/-- Orca: /"
    grep -q "value=500$" <<<"$("$ATSPI" show "$aim")" || fail "$lang: after End the aim bar's value is not 500"
    close_game
    forget_pids "$GAME"
done <<'CASES'
C.UTF-8|Keys: Left and Right move the cannon, Home and End take it to either end, Space fires, F2 or Ctrl+N starts a new game.|Aim|Shells %s, tanks %s, destroyed %s
pt_BR.UTF-8|Teclas: Esquerda e Direita movem o canhão, Home e End o levam aos extremos, Espaço dispara, F2 ou Ctrl+N começa um novo jogo.|Mira|Munições %s, tanques %s, destruídos %s
pt_PT.UTF-8|Teclas: Esquerda e Direita movem o canhão, Home e End levam-no aos extremos, Espaço dispara, F2 ou Ctrl+N começa um jogo novo.|Mira|Munições %s, tanques %s, destruídos %s
CASES
echo "PASS"
