#!/usr/bin/env python3
"""Runs every end-to-end test (CTest labels "e2e" and "sound_server") against
stand-ins for the programs it starts, and fails unless each run fails: a test that
passes against a program that is not the game cannot catch a fault of the game.

The tests and their command lines are CTest's own (ctest --show-only=json-v1), so a
new end-to-end test is included once it is registered. Its build folder argument
is replaced by a stand-in build folder; CTest labels say which stand-ins a test
must notice:
    exits    every "e2e" test: morvane and play_sounds exit 3 at once
    still    every "game" test: morvane is a window titled "Morvane" that never draws
    placed   every "placement" test: that window, at the game's own place and size
    frozen   every "server_stopped" test: the real game, stopped whenever its sound
             server is stopped, and continued with it
    silent   every "heard" test: the real game and play_sounds, their sound sent to
             a sink of the server that the test does not record
    dies     every "ends" test: the real game, which crashes (SIGABRT) however it
             ends: closed, told to end (SIGTERM) or ending on its own
The tests labelled "sound_server" run the same scripts on other sound servers,
each with its server in its ENVIRONMENT, and carry the labels of their PulseAudio
runs but "e2e" (a program that exits at once does so on every server).
A run that ends with the test's SKIP_RETURN_CODE is reported as skipped: neither
a pass nor a failure noticed. Each stand-in folder holds the real morvane-replay,
and a cmake_install.cmake that installs the real tree with the stand-in as
bin/morvane.

usage: harness_standins.py CTEST BUILD_DIR STILL_WINDOW [--dying DYING_GAME]
                           [-R REGEX] [-j JOBS]
(DYING_GAME is by default the dying_game beside STILL_WINDOW.)
"""

import argparse
import json
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

STANDINS = {"exits": "e2e", "still": "game", "placed": "placement",
            "frozen": "server_stopped", "silent": "heard", "dies": "ends"}

EXITS = "#!/bin/sh\n# A stand-in that ends at once.\nexit 3\n"

# The real program, stopped while the sound server that answers it (desktop.sh
# writes its pid in the test's runtime folder) is stopped: a game that hangs with
# its server.
FROZEN = """#!/usr/bin/env bash
"{real}" "$@" &
game=$!
trap 'kill -TERM $game 2>/dev/null; kill -CONT $game 2>/dev/null; wait $game; exit' TERM INT
server=$(cat "$XDG_RUNTIME_DIR/morvane-server.pid" 2>/dev/null)
stopped=0
while kill -0 $game 2>/dev/null; do
    state=$(awk '{{print $3}}' "/proc/$server/stat" 2>/dev/null)
    if [ "$state" = T ] && [ $stopped = 0 ]; then kill -STOP $game; stopped=1
    elif [ "$state" != T ] && [ $stopped = 1 ]; then kill -CONT $game; stopped=0; fi
    sleep 0.02
done
wait $game
"""

# The still window, placed where the game places its own.
PLACED = """#!/bin/sh
exec "{still_window}" --placed "$@"
"""

# The real program, its sound sent to a sink that nothing records (its PulseAudio
# stream by PULSE_SINK, its stream on PipeWire's graph by PIPEWIRE_NODE).
SILENT = """#!/bin/sh
timeout 5 pactl load-module module-null-sink sink_name=morvane_elsewhere >/dev/null 2>&1
PULSE_SINK=morvane_elsewhere PIPEWIRE_NODE=morvane_elsewhere exec "{real}" "$@"
"""

# cmake --install of a stand-in folder: the real tree, then the stand-in program.
INSTALL = """include("{build}/cmake_install.cmake")
file(INSTALL "{program}" DESTINATION "${{CMAKE_INSTALL_PREFIX}}/bin"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)
"""


def write_program(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


def make_standin(kind, root, build, still_window, dying_game):
    """A build folder of stand-ins of KIND under ROOT."""
    folder = os.path.join(root, kind)
    game = os.path.join(folder, "morvane")
    sounds = os.path.join(folder, "tests", "audio", "play_sounds")
    real_game = os.path.join(build, "morvane")
    real_sounds = os.path.join(build, "tests", "audio", "play_sounds")
    os.makedirs(os.path.dirname(sounds))
    if kind == "exits":
        write_program(game, EXITS)
        write_program(sounds, EXITS)
    elif kind == "still":
        shutil.copy(still_window, game)
        os.symlink(real_sounds, sounds)
    elif kind == "placed":
        write_program(game, PLACED.format(still_window=still_window))
        os.symlink(real_sounds, sounds)
    elif kind == "dies":
        shutil.copy(dying_game, game)
        os.symlink(real_sounds, sounds)
    elif kind == "frozen":
        write_program(game, FROZEN.format(real=real_game))
        os.symlink(real_sounds, sounds)
    elif kind == "silent":
        write_program(game, SILENT.format(real=real_game))
        write_program(sounds, SILENT.format(real=real_sounds))
    os.symlink(os.path.join(build, "morvane-replay"), os.path.join(folder, "morvane-replay"))
    with open(os.path.join(folder, "cmake_install.cmake"), "w") as f:
        f.write(INSTALL.format(build=build, program=game))
    return folder


def e2e_tests(ctest, build):
    out = subprocess.run([ctest, "--show-only=json-v1", "-L", "^(e2e|sound_server)$"], cwd=build,
                         check=True, capture_output=True, text=True).stdout
    tests = []
    for test in json.loads(out)["tests"]:
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        tests.append({
            "name": test["name"],
            "command": test["command"],
            "labels": props.get("LABELS", []),
            "timeout": float(props.get("TIMEOUT", 180)),
            "cwd": props.get("WORKING_DIRECTORY", build),
            "env": props.get("ENVIRONMENT", []),
            "skip": props.get("SKIP_RETURN_CODE"),
        })
    return tests


def last_failure(output):
    """The line that says why the run failed, for the report."""
    lines = [l for l in output.splitlines() if l.strip()]
    for line in reversed(lines):
        if line.startswith(("FAIL", "STOP")):
            return line
    return lines[-1] if lines else "(no output)"


def run(test, kind, folder, build, lock):
    command = [folder if arg == build else arg for arg in test["command"]]
    env = dict(os.environ)
    env.pop("MORVANE_SHOTS", None)
    for item in test["env"]:
        key, _, value = item.partition("=")
        env[key] = value
    started = time.monotonic()
    # A session of its own, so that a run that outlives its time is ended whole:
    # SIGTERM first, for the script's own clean-up to stop what it started.
    with subprocess.Popen(command, cwd=test["cwd"], env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          errors="replace", start_new_session=True) as process:
        try:
            output, _ = process.communicate(timeout=test["timeout"])
            code, why = process.returncode, last_failure(output)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.communicate(timeout=20)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.communicate()
            # Not a pass either: the test's own time-out would have failed it.
            code, why = "timeout", f"timed out after {test['timeout']:.0f} s"
    skipped = test["skip"] is not None and code == int(test["skip"])
    with lock:
        verdict = "PASSED" if code == 0 else "skipped" if skipped else f"failed ({code})"
        print(f"{test['name']:32} {kind:7} {time.monotonic() - started:5.0f} s {verdict}: {why}",
              flush=True)
    return "passed" if code == 0 else "skipped" if skipped else "failed"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("ctest")
    parser.add_argument("build")
    parser.add_argument("still_window")
    parser.add_argument("--dying", dest="dying_game", help="the game that crashes as it ends")
    parser.add_argument("-R", dest="regex", default="", help="only tests whose name matches")
    # Most runs wait on a stand-in that ends at once or never draws: a third of the
    # processors this may use, and at least three.
    parser.add_argument("-j", dest="jobs", type=int,
                        default=max(3, len(os.sched_getaffinity(0)) // 3))
    args = parser.parse_args()
    build = os.path.realpath(args.build)
    dying_game = args.dying_game or os.path.join(os.path.dirname(args.still_window), "dying_game")

    tests = [t for t in e2e_tests(args.ctest, build) if re.search(args.regex, t["name"])]
    if not tests:
        sys.exit("FAIL: no end-to-end test found")
    root = tempfile.mkdtemp(prefix="morvane-standins.")
    try:
        still_window = os.path.realpath(args.still_window)
        folders = {kind: make_standin(kind, root, build, still_window, dying_game)
                   for kind in STANDINS}
        runs = [(test, kind) for kind, label in STANDINS.items()
                for test in tests if label in test["labels"]]
        lock = threading.Lock()
        with ThreadPoolExecutor(args.jobs) as pool:
            verdicts = list(pool.map(lambda r: run(r[0], r[1], folders[r[1]], build, lock), runs))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    bad = [f"{test['name']} against {kind}" for (test, kind), v in zip(runs, verdicts)
           if v == "passed"]
    print(f"-- {len(runs)} runs of {len(tests)} tests against stand-ins, {len(bad)} passed, "
          f"{verdicts.count('skipped')} skipped")
    if bad:
        print("FAIL: passed against a stand-in: " + ", ".join(bad))
        sys.exit(1)
    print("PASS")


if __name__ == "__main__":
    main()
