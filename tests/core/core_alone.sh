#!/usr/bin/env bash
# core_alone.sh WORK_DIR: builds the core on its own (tests/core: game/ and the
# decoders, nothing on the include path but the compiler's headers and the core's
# folders) with the host's compiler, with Emscripten and with MinGW, as the desktop,
# browser and Windows front ends build it. The host's and Emscripten's builds play
# the same few hundred ticks and must print the same; MinGW's is only built (a
# Win32 program's headers are what it checks).
set -euo pipefail
work=$1
source=$(cd "$(dirname "$0")" && pwd)
# Debian's emscripten finds its acorn module only there when Node is not Debian's.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
rm -rf "$work"
mkdir -p "$work"

build() { # build NAME CMAKE_ARGS...: configures and builds tests/core in WORK/NAME
    local name=$1
    shift
    if ! "$@" -S "$source" -B "$work/$name" -G Ninja >"$work/$name.log" 2>&1 ||
        ! cmake --build "$work/$name" >>"$work/$name.log" 2>&1; then
        cat "$work/$name.log" >&2
        echo "core_alone: the core does not build with $name" >&2
        return 1
    fi
    echo "core_alone: built with $name"
}

build host cmake
host=$("$work/host/core_smoke")
echo "core_alone: host: $host"

build emscripten emcmake cmake "-DCMAKE_EXE_LINKER_FLAGS=-sSINGLE_FILE=1 -sENVIRONMENT=node"
web=$(node "$work/emscripten/core_smoke.js")
echo "core_alone: emscripten: $web"
if [ "$web" != "$host" ]; then
    echo "core_alone: the game played otherwise in the Emscripten build" >&2
    exit 1
fi

build mingw cmake -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix \
    -DCMAKE_EXE_LINKER_FLAGS=-static
[ -s "$work/mingw/core_smoke.exe" ] || { echo "core_alone: no core_smoke.exe" >&2; exit 1; }
