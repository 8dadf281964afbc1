#!/usr/bin/env bash
# Builds Morvane with AddressSanitizer and UndefinedBehaviorSanitizer (preset "asan",
# into build-asan/) and runs the whole test suite on it, the end-to-end tests
# included. Every sanitizer report is fatal to the program that makes it, and any
# report fails the run: those AddressSanitizer and LeakSanitizer leave in
# build-asan/sanitizer-logs/, and UndefinedBehaviorSanitizer's (it writes only to
# standard error) anywhere in the tests' output. Arguments go on to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cmake --preset asan
cmake --build --preset asan
logs=build-asan/sanitizer-logs
rm -rf "$logs"
mkdir -p "$logs"
status=0
# As many tests at a time as there are processors, and at least four: most of an
# end-to-end test's time is spent waiting on the clock.
jobs=$(nproc)
[ "$jobs" -ge 4 ] || jobs=4
ctest --preset asan -j "$jobs" "$@" || status=$?
for report in "$logs"/report.*; do
    [ -e "$report" ] || continue
    echo "Sanitizer report ($report):" >&2
    cat "$report" >&2
    status=1
done
if grep -aF ': runtime error: ' build-asan/Testing/Temporary/LastTest.log >&2; then
    echo "Undefined behaviour reported in the tests' output (above)." >&2
    status=1
fi
exit "$status"
