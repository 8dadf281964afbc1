#!/usr/bin/env bash
# The real game on a desktop with a sound server: the window, its place and size,
# the title picture, "DISPARAR" disabled until "Iniciar", the shot heard, exit 0.
# usage: e2e_window.sh BUILD_DIR SOURCE_DIR
BUILD=$1 SOURCE=$2
. "$(dirname "$0")/../../testbed/desktop.sh"

start_desktop
start_pulse
start_recording "$WORK/sink.wav"

launch_game
read -r FL FR FT FB < <(frame_extents "$WIN")
OUTER="$((CX - FL)) $((CY - FT)) $((CW + FL + FR)) $((CH + FT + FB))"
note "client $CX,$CY ${CW}x$CH, frame $FL $FR $FT $FB, outer $OUTER"
[ "$OUTER" = "200 108 544 375" ] || fail "window at $OUTER, not 200 108 544 375"

# The play area shows the title picture, pixel for pixel, also after many ticks.
crop_rgb "$SOURCE/assets/pictures/title.png" "${PLAY_W}x$PLAY_H+0+0" >"$WORK/title.rgb"
for shot in 1 2; do
    screenshot "$WORK/screen$shot.png"
    crop_rgb "$WORK/screen$shot.png" "$AREA" >"$WORK/area.rgb"
    cmp -s "$WORK/title.rgb" "$WORK/area.rgb" || fail "the play area does not show the title picture"
    # Time passing is what is checked here: some 33 ticks, which change nothing on
    # the title screen (so nothing there counts them).
    sleep 2.0
done
[ -n "${MORVANE_SHOTS:-}" ] && cp "$WORK/screen1.png" "$MORVANE_SHOTS/title-window.png"

# "DISPARAR" is disabled: a click on it plays nothing. The stretch searched for a
# sound (1 s, and the finder's 0.3 s) is recorded before anything else is clicked.
click_fire
T_DEAD=$(rec_time)
wait_recorded "$(calc "$T_DEAD + 1.3")"
click_start
wait_game_started
T_FIRE=$(rec_time)
click_fire
wait_recorded "$(calc "$T_FIRE + 1.3")"
[ -n "${MORVANE_SHOTS:-}" ] && screenshot "$MORVANE_SHOTS/after-fire.png"

# Close it as a user would: Alt+F4 through the window manager.
close_game
stop_recording

SHOT="$SOURCE/assets/sounds/tiro1.wav"
read -r HIT < <("$FIND" "$WORK/sink.wav" "$SHOT" "$T_FIRE" "$(calc "$T_FIRE + 1.0")")
note "shot after the click: $HIT (clicked at $T_FIRE s)"
correlation_is "$HIT" ">" 0.7 || fail "shot not heard: $HIT"
read -r DEAD < <("$FIND" "$WORK/sink.wav" "$SHOT" "$T_DEAD" "$(calc "$T_DEAD + 1.0")")
correlation_is "$DEAD" "<" 0.3 || fail "disabled DISPARAR played: $DEAD"
echo "PASS"
