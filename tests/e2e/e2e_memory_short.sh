#!/usr/bin/env bash
# Start-up with too little memory (an address-space limit far below the game's,
# with a sound server running): however it fails, the game ends within a bounded
# time with exit code 1, either through the error box or, when even the box
# cannot be made, with one line on standard error, and what it names is memory,
# not the sound output. It never hangs, never leaves a box that does not answer,
# never aborts, and its main window never appears.
# usage: e2e_memory_short.sh BUILD_DIR
BUILD=$1
. "$(dirname "$0")/../support/desktop.sh"

# AddressSanitizer reserves terabytes of address space for its shadow memory at
# start: under a limit of a few hundred megabytes the program cannot even begin.
if [ -n "${MORVANE_SANITIZER_LOGS:-}" ]; then
    echo "Skipped: the sanitizer build cannot start under an address-space limit."
    exit 77
fi

start_desktop
start_pulse

# Where it fails moves with the machine's load (the sound output opens on a
# thread of its own while Qt starts): a low limit and a middle one, a few times each.
for limit in 250 400 250 400; do
    note "ulimit -v ${limit} MB"
    (ulimit -v $((limit * 1024)) && exec "$BUILD/morvane") >"$WORK/game.out" 2>&1 &
    GAME=$!
    PIDS+=($GAME)
    BOX=
    for ((i = 0; i < 400; i++)); do # 40 s: the sound output alone may wait 5 s
        kill -0 "$GAME" 2>/dev/null || break
        BOX=$(xdotool search --onlyvisible --pid "$GAME" --name '^Morvane$' 2>/dev/null | head -n1 || true)
        [ -n "$BOX" ] && break
        sleep 0.1
    done
    if [ -n "$BOX" ]; then
        expect_only_error_box "$BOX" "memory-short-$limit"
        timeout 10 xdotool windowactivate --sync "$BOX" key Return ||
            fail "the box could not be activated to press OK"
        for ((i = 0; i < 100; i++)); do
            kill -0 "$GAME" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$GAME" 2>/dev/null && fail "the box did not close on OK within 10 s"
        HOW="the box"
    elif kill -0 "$GAME" 2>/dev/null; then
        fail "neither a window nor an exit within 40 s"
    else
        HOW="one line"
    fi
    CODE=0
    wait "$GAME" || CODE=$?
    note "ended through $HOW, exit code $CODE; stderr: $(cat "$WORK/game.out")"
    [ "$CODE" = 1 ] || fail "exit code $CODE, not 1"
    # Fontconfig reports each file it could not parse for want of memory on its
    # own, whoever starts it; every other line is ours.
    [ "$(grep -Evc '^Fontconfig (error|warning): ' "$WORK/game.out")" = 1 ] ||
        fail "standard error is not one line of ours"
    grep -q '^morvane: There is not enough memory' "$WORK/game.out" ||
        fail "the line does not name memory"
done
echo "PASS"
