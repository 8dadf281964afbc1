#!/usr/bin/env bash
# The same scripts on both front ends: every replay script, with a frame taken
# after each of its commands, gives the same lines from morvane-replay-web (the
# page in Chromium) as from morvane-replay (the desktop window), and the same
# pictures pixel for pixel. And a malformed line ends both the same way.
# usage: web_replay.sh BUILD_DIR WEB_DIR SOURCE_DIR
set -uo pipefail
BUILD=$1 WEB=$2 SOURCE=$3
WORK=$(mktemp -d /tmp/morvane-web-replay.XXXXXX)
trap 'status=$?; rm -rf "$WORK"; exit "$status"' EXIT
export QT_QPA_PLATFORM=offscreen
fail=0
for script in "$SOURCE"/tests/replay/scripts/*.replay; do
    name=$(basename "$script" .replay)
    mkdir -p "$WORK/$name/desktop" "$WORK/$name/web"
    # A frame after every command: FRAMES/NNN.png.
    awk '{ print } !/^[[:space:]]*(#|$)/ { printf "frame FRAMES/%03d.png\n", ++n }' "$script" >"$WORK/$name/script"
    sed "s|FRAMES|$WORK/$name/desktop|" "$WORK/$name/script" | "$BUILD/morvane-replay" >"$WORK/$name/desktop.out" ||
        { echo "FAIL: $name: morvane-replay exited $?"; fail=1; continue; }
    sed "s|FRAMES|$WORK/$name/web|" "$WORK/$name/script" | "$WEB/morvane-replay-web" >"$WORK/$name/web.out" ||
        { echo "FAIL: $name: morvane-replay-web exited $?"; fail=1; continue; }
    if ! diff -u "$WORK/$name/desktop.out" "$WORK/$name/web.out" >"$WORK/$name/diff"; then
        echo "FAIL: $name: the lines differ:"
        head -20 "$WORK/$name/diff"
        fail=1
    fi
    frames=0
    for desktop in "$WORK/$name/desktop"/*.png; do
        web=$WORK/$name/web/$(basename "$desktop")
        if [ ! -f "$web" ]; then
            echo "FAIL: $name: no web frame $(basename "$desktop")"
            fail=1
            break
        fi
        # The pixels, alpha aside (the canvas's PNG has it, the desktop's not).
        convert "$desktop" -alpha off -depth 8 rgb:"$WORK/d.rgb"
        convert "$web" -alpha off -depth 8 rgb:"$WORK/w.rgb"
        size=$(identify -format %wx%h "$web")
        if [ "$size" != 524x254 ] || ! cmp -s "$WORK/d.rgb" "$WORK/w.rgb"; then
            echo "FAIL: $name: frame $(basename "$desktop") ($size): $(cmp -l "$WORK/d.rgb" "$WORK/w.rgb" 2>/dev/null | wc -l) bytes differ"
            fail=1
            break
        fi
        frames=$((frames + 1))
    done
    [ "$frames" -gt 0 ] || { echo "FAIL: $name: no frames"; fail=1; }
    echo "-- $name: $(wc -l <"$WORK/$name/web.out") lines, $frames frames"
done

# A malformed line: both print the lines before it, one line on standard error,
# and exit 2.
printf 'start\ntick 2\naim 501\ntick\n' >"$WORK/bad.replay"
"$BUILD/morvane-replay" <"$WORK/bad.replay" >"$WORK/bad.desktop" 2>"$WORK/bad.desktop.err"
desktop_status=$?
"$WEB/morvane-replay-web" <"$WORK/bad.replay" >"$WORK/bad.web" 2>"$WORK/bad.web.err"
web_status=$?
if [ "$desktop_status" != 2 ] || [ "$web_status" != 2 ] || ! cmp -s "$WORK/bad.desktop" "$WORK/bad.web" ||
   [ "$(grep -c . "$WORK/bad.web.err")" != 1 ]; then
    echo "FAIL: a malformed line: desktop exit $desktop_status, web exit $web_status, web said: $(cat "$WORK/bad.web.err")"
    fail=1
fi
[ "$fail" = 0 ] && echo PASS
exit "$fail"
