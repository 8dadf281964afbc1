#!/usr/bin/env bash
# The real game played from the keyboard, with real key events from the X server
# (xdotool through XTEST): F2 starts a game, End and Home put the cannon at the
# aim's ends, a held Right key repeats step by step, Space fires one shell (the
# head-up line counts it and the shot is heard), Ctrl+N starts a game again. The
# window keeps the focus throughout, and the aim bar shows the aim.
# usage: e2e_keys.sh BUILD_DIR SOURCE_DIR
BUILD=$1 SOURCE=$2
. "$(dirname "$0")/../../testbed/desktop.sh"

# What the frames must show, from the replay tool on the same machine and fonts:
# the ground with the cannon at each aim, and the head-up line before and after
# one shot.
printf 'aim 500\nstart\ntick 2\nframe %s\naim 0\ntick\nframe %s\nfire\ntick\nframe %s\n' \
    "$WORK/end.png" "$WORK/home.png" "$WORK/fired.png" | "$BUILD/morvane-replay" >/dev/null
crop_rgb "$WORK/end.png" 524x32+0+0 >"$WORK/hud15.rgb"
crop_rgb "$WORK/fired.png" 524x32+0+0 >"$WORK/hud14.rgb"
crop_rgb "$WORK/end.png" 524x100+0+154 >"$WORK/ground-end.rgb"
crop_rgb "$WORK/home.png" 524x100+0+154 >"$WORK/ground-home.rgb"

start_desktop
start_pulse
start_recording "$WORK/sink.wav"
launch_game
AREA="524x254+$((CX + 6))+$((CY + 6))"
AIM_BAR="156x11+$((CX + 185))+$((CY + 270))"
shot() { screenshot "$WORK/s.png"; [ -z "${MORVANE_SHOTS:-}" ] || cp "$WORK/s.png" "$MORVANE_SHOTS/keys-$1.png"; }
area() { crop_rgb "$WORK/s.png" "$AREA"; }
hud_is() { cmp -s <(area | head -c $((524 * 32 * 3))) "$1"; }
ground_is() { cmp -s <(area | tail -c $((524 * 100 * 3))) "$1"; }
focused() { [ "$(xdotool getwindowfocus)" = "$WIN" ] || fail "the window lost the focus after $1"; }
# Some ticks after the keys are sent, the game has taken them in and drawn a frame.
taken_in() { wait_ticks 4 || fail "the play area stood still after $*"; }
key() { xdotool key --clearmodifiers "$@"; taken_in "$*"; }

key F2 End
shot end
hud_is "$WORK/hud15.rgb" || fail "F2 did not start a game (head-up line not 015 01 00)"
ground_is "$WORK/ground-end.rgb" || fail "End did not put the cannon at 500"
crop_rgb "$WORK/s.png" "$AIM_BAR" >"$WORK/bar-end.rgb"
focused F2

key Home
shot home
ground_is "$WORK/ground-home.rgb" || fail "Home did not put the cannon at 0"
crop_rgb "$WORK/s.png" "$AIM_BAR" >"$WORK/bar-home.rgb"
cmp -s "$WORK/bar-end.rgb" "$WORK/bar-home.rgb" && fail "the aim bar does not show the aim"

# Held down, Right repeats at the server's rate (after 660 ms, 25 a second in
# Xvfb): from 0, a 1.5 s hold takes the aim many steps on. Which aim the screen
# shows is found among the replay tool's frames at every step.
{
    printf 'start\ntick 2\n'
    for aim in $(seq 0 10 500); do printf 'aim %s\ntick\nframe %s\n' "$aim" "$WORK/aim$aim.png"; done
} | "$BUILD/morvane-replay" >/dev/null
aim_shown() {
    local aim
    for aim in $(seq 0 10 500); do
        ground_is <(crop_rgb "$WORK/aim$aim.png" 524x100+0+154) && { echo "$aim"; return 0; }
    done
    echo none
}
xdotool keydown Right sleep 1.5 keyup Right # the hold's length is what is checked
taken_in "a held Right"
shot held
HELD=$(aim_shown)
note "a 1.5 s Right took the aim to $HELD"
[ "$HELD" != none ] && [ "$HELD" -ge 50 ] || fail "a held Right key did not repeat (aim $HELD)"
cmp -s <(crop_rgb "$WORK/s.png" "$AIM_BAR") "$WORK/bar-home.rgb" && fail "the aim bar did not follow Right"
key Right Right Left
shot steps
STEPPED=$(aim_shown)
note "Right, Right, Left: $STEPPED"
[ "$STEPPED" = $((HELD >= 490 ? 500 : HELD + 10)) ] || fail "Right, Right, Left took the aim from $HELD to $STEPPED"

key End
T_FIRE=$(rec_mark)
key space
shot fired
hud_is "$WORK/hud14.rgb" || fail "Space did not fire one shell (head-up line not 014 01 00)"
focused Space

key ctrl+n
shot restarted
hud_is "$WORK/hud15.rgb" || fail "Ctrl+N did not start a game again"
focused Ctrl+N

close_game
wait_recorded "$(calc "$T_FIRE + 1.2")"
stop_recording
SHOT=$("$FIND" "$WORK/sink.wav" "$SOURCE/assets/sounds/tiro1.wav" "$T_FIRE" "$(calc "$T_FIRE + 0.9")")
note "shot: $SHOT (looked for from $T_FIRE s)"
[ "$(calc "$(correlation "$SHOT") > 0.7")" = 1 ] || fail "the shot fired with Space was not heard"
echo "PASS"
