#!/usr/bin/env bash
# The Debian package on a clean Debian 12: a minimal system made by debootstrap,
# in which `apt-get install ./morvane_*.deb` fetches what the package needs from
# the archive; the game started there from its launcher entry's Exec line, on a
# display and a sound server of this machine, shows its title picture and closes
# with exit code 0; then `apt-get remove --purge` leaves none of its files.
#
# The chroot's mounts (/proc, the package cache, the X and sound sockets) are made
# in a private mount namespace of each command (unshare), so they vanish with it
# and never show on this machine. Downloaded packages are kept in CACHE_DIR
# between runs; the system made from them is new every time.
# usage: deb_install.sh DEB_DIR CACHE_DIR SOURCE_DIR
DEBS=$(realpath -m "$1") CACHE=$(realpath -m "$2") SOURCE=$3
. "$SOURCE/testbed/desktop.sh"
. "$SOURCE/tests/install/check_tree.sh"

MIRROR=${MORVANE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
SUITE=bookworm
ROOT=$WORK/root
# A desktop user's PATH on Debian, from /etc/profile.
USER_PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games

DEB=$(ls "$DEBS"/morvane_*.deb 2>/dev/null | grep -v dbgsym | head -n1 || true)
[ -n "$DEB" ] || fail "no package in $DEBS (deb_build makes it)"

# debootstrap, chroot and mounts need root. CI runs as root, so there it is a
# failure; elsewhere the test is skipped.
if [ "$(id -u)" -ne 0 ]; then
    [ -n "${CI:-}" ] && fail "installing into a chroot needs root"
    echo "SKIP: installing into a chroot needs root"
    exit 77
fi
# Without the archive there is nothing to install from. CI has it, so there it
# is a failure; elsewhere the test is skipped.
HOST=$(sed -E 's|^[a-z]+://([^/:]+).*|\1|' <<<"$MIRROR")
if ! timeout 20 bash -c "exec 3<>/dev/tcp/$HOST/80" 2>/dev/null; then
    [ -n "${CI:-}" ] && fail "the Debian archive at $MIRROR cannot be reached"
    echo "SKIP: the Debian archive at $MIRROR cannot be reached"
    exit 77
fi

elapsed() { calc "int(($(date +%s.%N) - $1) * 10) / 10"; }

# in_chroot [VAR=VALUE...] COMMAND...: COMMAND in the chroot with a clean
# environment, with /proc, /dev/shm, the package cache and, once they exist, the
# X socket folder and this test's sound server folders mounted.
in_chroot() {
    unshare --mount --propagation private -- /bin/bash -euc '
        root=$1 cache=$2 work=$3; shift 3
        mount -t proc proc "$root/proc"
        mount -t tmpfs shm "$root/dev/shm"
        mount --bind "$cache" "$root/var/cache/apt/archives"
        if [ -d /tmp/.X11-unix ]; then
            mkdir -p "$root/tmp/.X11-unix"
            mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
        fi
        for dir in runtime home; do
            if [ -d "$work/$dir" ]; then
                mkdir -p "$root$work/$dir"
                mount --bind "$work/$dir" "$root$work/$dir"
            fi
        done
        exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
            LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"' \
        in_chroot "$ROOT" "$CACHE/apt" "$WORK" "$@"
}

T=$(date +%s.%N)
mkdir -p "$CACHE/debootstrap" "$CACHE/apt/partial"
debootstrap --variant=minbase --cache-dir="$CACHE/debootstrap" "$SUITE" "$ROOT" "$MIRROR" \
    >"$WORK/debootstrap.log" 2>&1 || { tail -n 30 "$WORK/debootstrap.log"; fail "debootstrap failed"; }
cat >"$ROOT/etc/apt/sources.list" <<SOURCES
deb $MIRROR $SUITE main
deb $MIRROR $SUITE-updates main
deb ${MIRROR%/debian}/debian-security $SUITE-security main
SOURCES
# Package scripts start no services in here.
printf '#!/bin/sh\nexit 101\n' >"$ROOT/usr/sbin/policy-rc.d"
chmod +x "$ROOT/usr/sbin/policy-rc.d"
note "debootstrap (minbase $SUITE): $(elapsed "$T") s"

T=$(date +%s.%N)
cp "$DEB" "$ROOT/tmp/"
in_chroot sh -c "apt-get update -q && apt-get install -y -q /tmp/$(basename "$DEB")" \
    >"$WORK/install.log" 2>&1 || { tail -n 30 "$WORK/install.log"; fail "apt-get install failed"; }
note "apt-get install ./$(basename "$DEB"): $(elapsed "$T") s, $(grep -o '[0-9]* newly installed' "$WORK/install.log")"
STATUS=$(in_chroot dpkg-query -W -f='${Status}' morvane)
[ "$STATUS" = "install ok installed" ] || fail "morvane is \"$STATUS\" after apt-get install"
in_chroot dpkg-query -L morvane >"$WORK/package-files"
MISSING=$(in_chroot ldd /usr/games/morvane | grep 'not found' || true)
[ -z "$MISSING" ] || fail "libraries missing in the chroot: $MISSING"
VERSION=$(in_chroot /usr/games/morvane --version)
[ "$VERSION" = "morvane 1.0" ] || fail "--version in the chroot printed \"$VERSION\""

# Started as a desktop starts it: the Exec line's command, found on the user's PATH.
ENTRY=$ROOT/usr/share/applications/org.morvane.Morvane.desktop
read -r -a COMMAND <<<"$(desktop_exec "$ENTRY")"
CLASS=$(desktop_key "$ENTRY" StartupWMClass)
start_desktop
start_pulse
T=$(date +%s.%N)
in_chroot PATH="$USER_PATH" HOME="$HOME" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
    PULSE_RUNTIME_PATH="$PULSE_RUNTIME_PATH" "${COMMAND[@]}" >"$WORK/game.out" 2>&1 &
GAME=$! # the shell that waits for the game, and ends with its exit code
PIDS+=($GAME)
WIN=$(wait_window Morvane) || fail "no window titled Morvane: $(cat "$WORK/game.out")"
WIN_PID=$(xprop -id "$WIN" -notype _NET_WM_PID | sed -n 's/^_NET_WM_PID = //p')
PIDS+=($WIN_PID)
note "Exec=${COMMAND[*]}: window after $(elapsed "$T") s, of $(readlink "/proc/$WIN_PID/exe")"
[ "$(readlink "/proc/$WIN_PID/exe")" = "$ROOT/usr/games/morvane" ] ||
    fail "the window is not the packaged program's"
WM_CLASS=$(xprop -id "$WIN" WM_CLASS)
[[ $WM_CLASS == *", \"$CLASS\"" ]] || fail "$WM_CLASS, not the StartupWMClass $CLASS"
# The main window, not an error box: once the window manager has activated it
# (the game then places it again), its play area shows the title picture.
crop_rgb "$SOURCE/assets/pictures/title.png" "${PLAY_W}x$PLAY_H+0+0" >"$WORK/title.rgb"
title_shown() {
    window_active "$WIN" || return 1
    read -r CX CY CW CH < <(client_geometry "$WIN")
    screenshot "$WORK/screen.png"
    crop_rgb "$WORK/screen.png" "$(play_area)" | cmp -s "$WORK/title.rgb" -
}
wait_for 20 window_active "$WIN" || fail "the window manager never activated the window"
wait_for 20 title_shown ||
    fail "the window does not show the title picture: $(cat "$WORK/game.out")"
close_game

T=$(date +%s.%N)
in_chroot apt-get remove --purge -y -q morvane >"$WORK/remove.log" 2>&1 ||
    { tail -n 30 "$WORK/remove.log"; fail "apt-get remove --purge failed"; }
note "apt-get remove --purge morvane: $(elapsed "$T") s"
STATUS=$(in_chroot dpkg-query -W -f='${db:Status-Abbrev}' morvane 2>/dev/null || true)
[[ -z $STATUS || $STATUS == "un"* ]] || fail "dpkg still knows morvane as \"$STATUS\""
LEFT=()
while read -r path; do
    [ -d "$ROOT$path" ] && continue # folders shared with other packages stay
    [ -e "$ROOT$path" ] && LEFT+=("$path")
done <"$WORK/package-files"
[ -d "$ROOT/usr/share/doc/morvane" ] && LEFT+=(/usr/share/doc/morvane)
[ ${#LEFT[@]} -eq 0 ] || fail "left after the purge: ${LEFT[*]}"
note "$(wc -l <"$WORK/package-files") paths installed, none left after the purge"
echo "PASS"
