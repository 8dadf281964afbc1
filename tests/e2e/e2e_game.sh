#!/usr/bin/env bash
# The real game played on a desktop: after "Iniciar" the play area shows the ground,
# the cannon and "015 01 00"; a shot fired while the tank is under the cannon is
# heard (shot, then hit) and leaves a hole; the tank crosses and the next one comes.
# usage: e2e_game.sh BUILD_DIR SOURCE_DIR
BUILD=$1 SOURCE=$2
. "$(dirname "$0")/../../testbed/desktop.sh"

# What the frames must show, from the replay tool on the same machine and fonts.
printf 'start\ntick 2\nframe %s\ntick 330\nframe %s\n' "$WORK/first.png" "$WORK/second.png" |
    "$BUILD/morvane-replay" >/dev/null
crop_rgb "$WORK/first.png" 524x32+0+0 >"$WORK/hud1.rgb"
crop_rgb "$WORK/first.png" 524x100+0+154 >"$WORK/ground.rgb"
crop_rgb "$WORK/second.png" 50x32+430+0 >"$WORK/tanks2.rgb"

start_desktop
start_pulse
start_recording "$WORK/sink.wav"
launch_game
area_now() { screenshot "$WORK/s.png"; crop_rgb "$WORK/s.png" "$AREA" >"$1"; }

click_start
wait_game_started
area_now "$WORK/a.rgb"
[ -n "${MORVANE_SHOTS:-}" ] && cp "$WORK/s.png" "$MORVANE_SHOTS/game-start.png"
cmp -s <(head -c $((524 * 32 * 3)) "$WORK/a.rgb") "$WORK/hud1.rgb" || fail "the head-up line is not 015 01 00"
cmp -s <(tail -c $((524 * 100 * 3)) "$WORK/a.rgb") "$WORK/ground.rgb" || fail "ground or cannon wrong"

# Wait for the tank to come under the cannon (aim 245, muzzle at column 256), then
# fire so that the shell strikes the hull around tank column 60: the seven ticks of
# flight carry the tank 12 columns on, and the screenshot and click take some more.
# That is clear of the zones with sounds of their own (46..47, 76..78, 96..98).
for i in $(seq 200); do
    area_now "$WORK/a.rgb"
    read -r L R H < <("$SUPPORT_DIR/tankx.py" "$WORK/a.rgb")
    LEFT=${L#left=}
    [ "$LEFT" -ge 170 ] && break
    sleep 0.05
done
[ "$LEFT" -ge 170 ] && [ "$LEFT" -le 200 ] || fail "missed the tank's passage (left edge $LEFT)"
T_FIRE=$(rec_time)
click_fire
note "fired with the tank's left edge at $LEFT"
expect_game_stream "the shot" # on PipeWire, on the graph itself
# The hole shows from the frame after the shell's seventh tick.
hole_shown() {
    area_now "$WORK/b.rgb"
    read -r L R H < <("$SUPPORT_DIR/tankx.py" "$WORK/b.rgb")
    [ -n "${H#holes=}" ]
}
SEEN=0
wait_for 20 hole_shown && SEEN=1
[ -n "${MORVANE_SHOTS:-}" ] && cp "$WORK/s.png" "$MORVANE_SHOTS/game-hole.png"
note "after the strike: $L $R $H"
[ "$SEEN" = 1 ] || fail "no hole on the tank's hull 20 s after the shot"
HOLES=${H#holes=}
COLUMN=$((${HOLES%%,*} - ${L#left=}))
note "the hole is at tank column $COLUMN"
[ "$COLUMN" -gt 10 ] && [ "$COLUMN" -lt 120 ] || fail "the shot struck column $COLUMN"
# A slow machine may land the shot on a spot with a sound of its own, heard with
# the hit: it is taken out of the recording before the hit is looked for.
EXTRA=
if [ "$COLUMN" -ge 46 ] && [ "$COLUMN" -le 47 ]; then EXTRA=explode
elif [ "$COLUMN" -ge 76 ] && [ "$COLUMN" -le 78 ]; then EXTRA=wookie
elif [ "$COLUMN" -ge 96 ] && [ "$COLUMN" -le 98 ]; then EXTRA=grito; fi

# The crossing takes 330 ticks (19.8 s at full speed, longer where a loaded machine
# merges ticks); the next tank brings "02" to the head-up line.
TANKS_AT="50x32+$((CX + PLAY_X + 430))+$((CY + PLAY_Y))"
second_tank_counted() {
    kill -0 "$GAME" 2>/dev/null || return 2
    import -window root -crop "$TANKS_AT" +repage -depth 8 rgb:- | cmp -s - "$WORK/tanks2.rgb"
}
wait_for 90 second_tank_counted || fail "the second tank is not counted: no 02 on the head-up line in 90 s"
# It comes in from the left edge some ticks after it is counted.
next_tank_shown() {
    area_now "$WORK/c.rgb"
    read -r L R H < <("$SUPPORT_DIR/tankx.py" "$WORK/c.rgb")
    [ "${L#left=}" -ge 0 ]
}
wait_for 20 next_tank_shown || fail "no new tank shows 20 s after the second was counted"
[ -n "${MORVANE_SHOTS:-}" ] && cp "$WORK/s.png" "$MORVANE_SHOTS/game-second-tank.png"
/usr/bin/python3 - "$WORK/c.rgb" "$WORK/tanks2.rgb" <<'PY' || fail "the second tank is not counted"
import sys
import numpy as np
a = np.frombuffer(open(sys.argv[1], "rb").read(), np.uint8).reshape(254, 524, 3)
want = np.frombuffer(open(sys.argv[2], "rb").read(), np.uint8).reshape(32, 50, 3)
sys.exit(0 if (a[0:32, 430:480] == want).all() else 1)
PY
note "the next tank: $L $R"
[ "${L#left=}" -le 60 ] || fail "no new tank entering from the left"

close_game
stop_recording

SHOT=$("$FIND" "$WORK/sink.wav" "$SOURCE/assets/sounds/tiro1.wav" "$T_FIRE" "$(calc "$T_FIRE + 0.5")")
note "shot: $SHOT"
correlation_is "$SHOT" ">" 0.7 || fail "shot not heard"
AT=$(found_time "$SHOT")
REMOVE=("--remove=$SOURCE/assets/sounds/tiro1.wav@$AT")
if [ -n "$EXTRA" ]; then
    # It starts in the same tick as the hit, 7 ticks (0.42 s) after the shot.
    REMOVE+=("--remove=$SOURCE/assets/sounds/$EXTRA.wav@$(calc "$AT + 0.42")")
fi
HIT=$("$FIND" "${REMOVE[@]}" "$WORK/sink.wav" "$SOURCE/assets/sounds/acerta.wav" \
    "$(calc "$AT + 0.3")" "$(calc "$AT + 0.8")")
note "hit: $HIT"
correlation_is "$HIT" ">" 0.6 || fail "hit not heard after the shot"
echo "PASS"
