#!/usr/bin/env bash
# The suite as a two-processor machine runs it: everything pinned to two CPUs with
# two busy loops pinned beside it, as a CI machine of two cores with other work.
#
#   bench/two_cores.sh ci [ROUNDS]
#       .ci/run on a fresh clone of HEAD, ROUNDS times (default 1): each round's
#       wall time and result, and how many passed.
#   bench/two_cores.sh tests RUNS TEST...
#       each TEST (a CTest name) RUNS times, one after another, in build/: the
#       failures of each, with the line that says why.
#
# MORVANE_CPUS chooses the two CPUs (default 0,1); MORVANE_BUSY=0 leaves the busy
# loops out. The logs of failed rounds and runs stay in the folder printed at the end.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
CPUS=${MORVANE_CPUS:-0,1}
BUSY=${MORVANE_BUSY:-2}
LOGS=$(mktemp -d /tmp/morvane-two-cores.XXXXXX)

BUSY_PIDS=()
for ((i = 0; i < BUSY; i++)); do
    taskset -c "$CPUS" sh -c 'while :; do :; done' &
    BUSY_PIDS+=($!)
done
trap 'status=$?; kill "${BUSY_PIDS[@]}" 2>/dev/null; wait "${BUSY_PIDS[@]}" 2>/dev/null; exit "$status"' EXIT

echo "-- CPUs $CPUS, $BUSY busy loops beside; logs in $LOGS"
case ${1:-} in
ci)
    rounds=${2:-1} passed=0
    for ((r = 1; r <= rounds; r++)); do
        clone="$LOGS/clone$r"
        git clone -q "$ROOT" "$clone"
        start=$SECONDS
        code=0
        (cd "$clone" && taskset -c "$CPUS" .ci/run) >"$LOGS/ci$r.log" 2>&1 || code=$?
        took=$((SECONDS - start))
        if [ "$code" = 0 ]; then
            passed=$((passed + 1))
            echo "round $r: passed in $((took / 60)) min $((took % 60)) s"
            rm -rf "$clone" "$LOGS/ci$r.log"
        else
            echo "round $r: FAILED (exit $code) after $((took / 60)) min $((took % 60)) s:" \
                 "$(grep -aE '^ *[0-9]+ - |Failed|\*\*\*' "$LOGS/ci$r.log" | tr -s ' ' | head -5 | tr '\n' ';')"
            rm -rf "$clone/build" "$clone/build-asan"
        fi
    done
    echo "$passed of $rounds rounds passed"
    [ "$passed" = "$rounds" ]
    ;;
tests)
    runs=$2
    shift 2
    all=0
    for name in "$@"; do
        failed=0
        for ((n = 1; n <= runs; n++)); do
            log="$LOGS/$name.$n.log"
            if taskset -c "$CPUS" ctest --test-dir build -R "^$name\$" --output-on-failure \
                >"$log" 2>&1 && grep -q '100% tests passed' "$log"; then
                rm "$log"
            else
                failed=$((failed + 1))
                echo "  $name run $n: $(grep -a -m1 '^FAIL' "$log" || tail -n1 "$log")"
            fi
        done
        echo "$name: $failed failures in $runs runs"
        all=$((all + failed))
    done
    [ "$all" = 0 ]
    ;;
*)
    sed -n '2,15p' "$0"
    exit 2
    ;;
esac
