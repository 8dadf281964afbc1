#!/usr/bin/env bash
# Start-up with too little memory (an address-space limit, with a sound server
# running): every launch either ends within a bounded time with exit code 1,
# through the error box or, when even the box cannot be made, with one line on
# standard error, naming memory; or its main window comes up, plays after
# "Iniciar" and closes on Alt+F4 with exit code 0. Never a crash, an abort, a
# hang, a box that does not answer, a window that freezes or does not close, a
# window that comes up and then gives up, or a line of ours glued to another's.
# usage: e2e_memory_short.sh BUILD_DIR
BUILD=$1
. "$(dirname "$0")/../../testbed/desktop.sh"

# AddressSanitizer reserves terabytes of address space for its shadow memory at
# start: under a limit of a few hundred megabytes the program cannot even begin.
if [ -n "${MORVANE_SANITIZER_LOGS:-}" ]; then
    echo "Skipped: the sanitizer build cannot start under an address-space limit."
    exit 77
fi

start_desktop
start_pulse

# Where it fails moves with the build and the machine's load (the sound output
# opens on a thread of its own while Qt starts), so each band is tried at a few
# limits: around 150 MB, where fontconfig ran short as the window's fonts were
# looked up, and crashed; 250 and 400 MB, where the sound output cannot open;
# around 410 MB, the least the game starts with (bench/memory_short.sh), where a
# window with too little left froze or gave up; just above the start-up memory
# check (572 to 590 MB), where Qt's painting froze, waiting for a thread of its
# pool that could not start; and 650 and 800 MB, which are enough.
LIMITS=(146 250 404 572 150 400 412 580 154 420 590 650 800)
PLAYED=0
for limit in "${LIMITS[@]}"; do
    launch_short_of_memory "$BUILD/morvane" "$limit"
    note "ulimit -v $limit MB: $SHORT_OUTCOME (exit code $SHORT_CODE)"
    case $SHORT_OUTCOME in
    box+1 | line+1)
        # Fontconfig reports each file it could not parse for want of memory on
        # its own, whoever starts it; every other line is ours.
        grep -av '^Fontconfig \(error\|warning\): ' "$SHORT_ERR" | sed 's/^/   /'
        [ "$(grep -Evc '^Fontconfig (error|warning): ' "$SHORT_ERR")" = 1 ] ||
            fail "standard error is not one line of ours"
        ;;
    played) PLAYED=$((PLAYED + 1)) ;;
    *)
        sed 's/^/   /' "$SHORT_ERR" | tail -n 20 >&2
        [ -s "$WORK/short.stacks" ] && cat "$WORK/short.stacks" >&2
        fail "ulimit -v $limit MB: $SHORT_OUTCOME"
        ;;
    esac
done
# The play path has been followed, or the test shows nothing of it.
[ "$PLAYED" -gt 0 ] || fail "no launch had memory enough to play"
echo "PASS"
