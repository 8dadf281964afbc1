#!/usr/bin/env bash
# Runs a GUI test on an X display of its own (the end-to-end tests' desktop:
# Xvfb with -displayfd, and openbox), big enough for the main window at scale
# factor 3; with --two-screens, a second X screen of the same size beside it, at
# twice the resolution (Xft.dpi 192).
# Both are stopped by their own pids when the test ends.
# usage: on_xvfb.sh [--two-screens] TEST [ARGS...]
. "$(dirname "$0")/../../testbed/desktop.sh"
if [ "${1:-}" = --two-screens ]; then
    shift
    start_desktop 2400x1600x24 -screen 1 2400x1600x24
    # Twice the resolution on the second: Qt scales its windows there by 2.
    xprop -display "$DISPLAY.1" -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER 'Xft.dpi:	192'
else
    start_desktop 2400x1600x24
fi
QT_QPA_PLATFORM=xcb "$@"
