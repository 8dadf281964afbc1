#!/usr/bin/env bash
# The browser tests notice a page that does not do its part: each runs against a
# stand-in page made from the real one, and must fail. A stand-in is the page
# with a few lines run before its script (before anything of the page's own, for
# one that draws nothing: index.html itself draws the title):
#   draws-nothing   the canvas takes no picture       web_replay, web_play
#   plays-nothing   no sound ever starts               web_heard
#   says-nothing    no names, no live region           web_a11y
#   tells-nothing   no line, no box                    web_errors
# usage: web_standins.sh BUILD_DIR WEB_DIR SOURCE_DIR
set -uo pipefail
BUILD=$1 WEB=$2 SOURCE=$3
WORK=$(mktemp -d /tmp/morvane-web-standins.XXXXXX)
trap 'status=$?; rm -rf "$WORK"; exit "$status"' EXIT

standin() { # NAME CODE [FIRST]: CODE before the script, FIRST before anything
    mkdir -p "$WORK/$1"
    cp "$WEB/page/morvane.wasm" "$WORK/$1/"
    FIRST=${3:-} awk '{ print } /^<head>$/ && ENVIRON["FIRST"] != "" { print "<script>" ENVIRON["FIRST"] "</script>" }' \
        "$WEB/page/index.html" >"$WORK/$1/index.html"
    { printf '%s\n' "$2"; cat "$WEB/page/morvane.js"; } >"$WORK/$1/morvane.js"
}
standin draws-nothing '' "for (const name of ['putImageData', 'drawImage']) CanvasRenderingContext2D.prototype[name] = function () {};"
standin plays-nothing 'AudioBufferSourceNode.prototype.start = function () {};'
standin says-nothing "for (const e of document.querySelectorAll('[aria-label], [aria-description], [role], [aria-live]'))
  for (const a of ['aria-label', 'aria-description', 'role', 'aria-live']) e.removeAttribute(a);"
standin tells-nothing "Object.defineProperty(document.getElementById('line'), 'textContent', { set() {}, get() { return ''; } });
HTMLDialogElement.prototype.showModal = function () {};"

fail=0
expect_failure() { # TEST STANDIN COMMAND...
    local test=$1 page=$2
    shift 2
    if MORVANE_WEB_PAGE="$WORK/$page" "$@" >"$WORK/out" 2>&1; then
        echo "FAIL: $test passed against the $page page"
        tail -5 "$WORK/out"
        fail=1
    else
        echo "-- $test noticed the $page page: $(grep -m1 'FAIL' "$WORK/out")"
    fi
}
T=$SOURCE/tests/web
expect_failure web_replay draws-nothing "$T/web_replay.sh" "$BUILD" "$WEB" "$SOURCE"
expect_failure web_play draws-nothing node "$T/web_play.js" "$BUILD" "$WEB" "$SOURCE"
expect_failure web_heard plays-nothing "$T/web_heard.sh" "$BUILD" "$WEB" "$SOURCE"
expect_failure web_a11y says-nothing node "$T/web_a11y.js" "$BUILD" "$WEB" "$SOURCE"
expect_failure web_errors tells-nothing node "$T/web_errors.js" "$BUILD" "$WEB" "$SOURCE"
[ "$fail" = 0 ] && echo PASS
exit "$fail"
