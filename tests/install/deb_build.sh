#!/usr/bin/env bash
# Builds the source package and the Debian package with `dpkg-buildpackage -us -uc`
# from a copy of the source tree (so nothing lands beside the repository), then
# checks them: lintian -I --pedantic says nothing of either, the control fields
# name the games section and the libraries and font it needs, recommend Qt's
# Wayland support and carry the launcher entry's summary, and its files are files.table's "deb" rows under
# /usr, each clean by its validator. Leaves the package in OUT_DIR for
# deb_install.sh.
# The copy leaves out what a checkout holds beside the sources: the build folders
# and the browser tests' node_modules (npm ci).
# usage: deb_build.sh SOURCE_DIR OUT_DIR
SOURCE=$1 OUT=$2
. "$SOURCE/testbed/desktop.sh"
. "$SOURCE/tests/install/check_tree.sh"

rm -rf "$OUT"
mkdir -p "$WORK/src/morvane" "$OUT"
tar -C "$SOURCE" --exclude=./.git --exclude=./build --exclude='./build-*' --exclude=./node_modules \
    --exclude='./obj-*' -cf - . | tar -C "$WORK/src/morvane" -xf -
T0=$(date +%s.%N)
(cd "$WORK/src/morvane" && DEB_BUILD_OPTIONS=parallel=2 dpkg-buildpackage -us -uc) \
    >"$WORK/build.log" 2>&1 || { tail -n 60 "$WORK/build.log"; fail "dpkg-buildpackage failed"; }
note "dpkg-buildpackage: $(calc "int($(date +%s.%N) - $T0)") s"

ARCH=$(dpkg --print-architecture)
VERSION=$(cd "$WORK/src/morvane" && dpkg-parsechangelog -S Version)
DEB=$WORK/src/morvane_${VERSION}_$ARCH.deb
CHANGES=$WORK/src/morvane_${VERSION}_$ARCH.changes
[ -f "$DEB" ] || fail "no $(basename "$DEB") was built"
DSC=$WORK/src/morvane_$VERSION.dsc
[ -f "$DSC" ] || fail "no source package $(basename "$DSC") was built"
grep -q "morvane_$VERSION.dsc" "$CHANGES" || fail "the .changes does not carry the source package"
note "source package: $(sed -n 's/^Format: //p' "$DSC"), $(grep -c '^ [0-9a-f]\{40\} ' "$DSC") file(s) beside the .dsc"

# Tags that debian/morvane.lintian-overrides silences are listed in the README.
LINTIAN=$(lintian -I --pedantic "$CHANGES" 2>/dev/null) || true
[ -z "$LINTIAN" ] || fail "lintian: $LINTIAN"
note "lintian -I --pedantic: clean"

field() { dpkg-deb -f "$DEB" "$1"; }
[ "$(field Recommends)" = qt6-wayland ] || fail "Recommends: $(field Recommends), not qt6-wayland"
# sed, not head: dpkg-deb writes a line at a time, and a reader that stops after the
# first line ends it with SIGPIPE, which pipefail makes this script's end.
SYNOPSIS=$(field Description | sed -n 1p)
COMMENT=$(desktop_key "$SOURCE/data/org.morvane.Morvane.desktop" Comment)
[ "${SYNOPSIS,,}" = "${COMMENT,,}" ] || fail "the package's synopsis \"$SYNOPSIS\" is not \"$COMMENT\""
[ "$(field Section)" = games ] || fail "section $(field Section), not games"
DEPENDS=$(field Depends)
note "Depends: $DEPENDS"
for needed in libqt6widgets6 libopenal1 fonts-liberation2; do
    grep -q "\b$needed\b" <<<"$DEPENDS" || fail "the package does not depend on $needed"
done
COPYRIGHT_FORMAT=$(dpkg-deb --fsys-tarfile "$DEB" | tar -xOf - ./usr/share/doc/morvane/copyright |
    sed -n 1p)
[ "$COPYRIGHT_FORMAT" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "debian/copyright is not in the machine-readable format"

dpkg-deb -x "$DEB" "$WORK/unpacked"
[ "$(ls "$WORK/unpacked")" = usr ] || fail "the package installs outside /usr: $(ls "$WORK/unpacked")"
check_tree "$WORK/unpacked/usr" deb games

cp "$DEB" "$OUT/"
echo "PASS"
