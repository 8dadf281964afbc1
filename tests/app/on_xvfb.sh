#!/usr/bin/env bash
# Runs a GUI test on an X display of its own (the end-to-end tests' desktop:
# Xvfb with -displayfd, and openbox), big enough for the main window at scale
# factor 3. Both are stopped by their own pids when the test ends.
# usage: on_xvfb.sh TEST [ARGS...]
. "$(dirname "$0")/../../testbed/desktop.sh"
start_desktop 2400x1600x24
QT_QPA_PLATFORM=xcb "$@"
