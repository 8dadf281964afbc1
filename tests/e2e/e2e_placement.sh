#!/usr/bin/env bash
# The real game on a desktop of a given screen size and scale factor: the window
# manager's frame around the window lies wholly on the screen, at the home place
# where it fits, and the play area in it shows the title picture where it belongs,
# each picture pixel a SCALE x SCALE block. Sizes are device pixels, as xwininfo
# reports them. Qt keeps window geometry in whole device-independent pixels, so at
# scale 2 a frame whose extents are odd (openbox: 1, 1, 20, 5) can only come within
# a pixel of the expected edges.
# usage: e2e_placement.sh BUILD_DIR SCREEN SCALE "X Y WIDTH HEIGHT" SOURCE_DIR
#   e.g. e2e_placement.sh build 800x600 2 "0 0 800 600" .
BUILD=$1 SCREEN=$2 SCALE=$3 EXPECTED=$4 SOURCE=$5
. "$(dirname "$0")/../../testbed/desktop.sh"

# The window manager's frame: the client's ancestor that is a child of the root.
frame_of() {
    local id=$1 parent root
    root=$(xwininfo -root | awk '/Window id:/{print $4}')
    while :; do
        parent=$(xwininfo -tree -id "$id" | awk '/Parent window id:/{print $4}')
        [ "$parent" = "$root" ] && break
        id=$parent
    done
    echo "$id"
}

# Absolute geometry "x y width height" of a window, its border included.
outer_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
        /Width:/{w=$2} /Height:/{h=$2} /Border width:/{b=$3}
        END{print x - b, y - b, w + 2 * b, h + 2 * b}'
}

start_desktop "${SCREEN}x24"
start_pulse
export QT_SCALE_FACTOR=$SCALE
unset QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING QT_AUTO_SCREEN_SCALE_FACTOR

# The frame, its extents and the client area, read together; true once they agree.
read_placement() {
    FRAME=$(frame_of "$WIN")
    read -r X Y W H < <(outer_geometry "$FRAME")
    read -r FL FR FT FB < <(frame_extents "$WIN")
    read -r CX CY CW CH < <(client_geometry "$WIN")
    [ "$((CX - FL)) $((CY - FT)) $((CW + FL + FR)) $((CH + FT + FB))" = "$X $Y $W $H" ]
}

launch_game
# launch_game's client area can be from before the window manager's last move of
# the frame (seen on two busy CPUs under the sanitizers: the client read at 0 0, the
# frame then at 1 0); a placement that never settles fails below.
wait_for 10 read_placement || note "the frame and the client area did not agree within 10 s"
note "screen $SCREEN at scale $SCALE: frame $X $Y ${W}x$H (extents $FL $FR $FT $FB)," \
     "client $CX $CY ${CW}x$CH"
[ -n "${MORVANE_SHOTS:-}" ] && screenshot "$MORVANE_SHOTS/placement-$SCREEN-scale$SCALE.png"

SW=${SCREEN%x*} SH=${SCREEN#*x}
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + W)) -le "$SW" ] && [ $((Y + H)) -le "$SH" ] ||
    fail "the frame $X $Y ${W}x$H runs off the $SCREEN screen"
read -r EX EY EW EH <<<"$EXPECTED"
# Each edge within SCALE - 1 pixels of where it is expected: none at scale 1.
off() { local d=$(($1 - $2)); echo $((d < 0 ? -d : d)); }
for d in "$(off "$X" "$EX")" "$(off "$Y" "$EY")" "$(off $((X + W)) $((EX + EW)))" \
         "$(off $((Y + H)) $((EY + EH)))"; do
    [ "$d" -lt "$SCALE" ] || fail "frame at $X $Y $W $H, not $EXPECTED"
done
# The client area and the frame extents make up the frame, to the pixel.
[ "$((CX - FL)) $((CY - FT)) $((CW + FL + FR)) $((CH + FT + FB))" = "$X $Y $W $H" ] ||
    fail "client and frame extents disagree with the frame window"

# What the play area shows: the title picture at its top-left corner, each picture
# pixel a SCALE x SCALE block (at a whole scale factor). Where the window is smaller
# than its controls (531 x 326), the part in view is checked: the play area cut to
# the client area less a band at its right and bottom edges for the scroll bars
# (narrower than 20 device-independent pixels).
[[ $SCALE =~ ^[1-9]$ ]] || fail "scale $SCALE: only whole scale factors are checked here"
VW=$((PLAY_W * SCALE)) VH=$((PLAY_H * SCALE))
if [ "$CW" -lt $((531 * SCALE)) ] || [ "$CH" -lt $((326 * SCALE)) ]; then
    BAND=$((20 * SCALE))
    VW=$((VW < CW - PLAY_X * SCALE - BAND ? VW : CW - PLAY_X * SCALE - BAND))
    VH=$((VH < CH - PLAY_Y * SCALE - BAND ? VH : CH - PLAY_Y * SCALE - BAND))
fi
VIEW="${VW}x$VH+$((CX + PLAY_X * SCALE))+$((CY + PLAY_Y * SCALE))"
convert "$SOURCE/assets/pictures/title.png" -sample "$((SCALE * 100))%" "$WORK/title.png"
crop_rgb "$WORK/title.png" "${VW}x$VH+0+0" >"$WORK/title.rgb"
shows_title() {
    screenshot "$WORK/screen.png"
    crop_rgb "$WORK/screen.png" "$VIEW" | cmp -s - "$WORK/title.rgb"
}
# A slow machine draws the first frame late.
wait_for 10 shows_title || {
    [ -z "${MORVANE_SHOTS:-}" ] || cp "$WORK/screen.png" "$MORVANE_SHOTS/placement-$SCREEN-scale$SCALE-wrong.png"
    fail "the play area ($VIEW) does not show the title picture at scale $SCALE"
}
note "the title picture at scale $SCALE in $VIEW"

close_game
echo "PASS"
