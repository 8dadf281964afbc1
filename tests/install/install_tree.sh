#!/usr/bin/env bash
# Installs into a temporary prefix as `cmake --install BUILD --prefix P` does and
# checks the tree against files.table: nothing missing, nothing more, each file
# clean by its validator, the program stripped.
#   bin:   the Release build itself, program in bin/
#   games: a Release build of its own with MORVANE_GAMES_LAYOUT, program in games/
# usage: install_tree.sh bin|games BUILD_DIR SOURCE_DIR
LAYOUT=$1 BUILD=$2 SOURCE=$3
. "$SOURCE/testbed/desktop.sh"
. "$SOURCE/tests/install/check_tree.sh"

case $LAYOUT in
bin) TREE=$BUILD ;;
games)
    # Kept in the build folder, so that a second run only rebuilds what changed.
    TREE=$BUILD/tests/install/games-layout
    cmake -S "$SOURCE" -B "$TREE" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DMORVANE_GAMES_LAYOUT=ON >"$WORK/configure.log" 2>&1 ||
        { cat "$WORK/configure.log"; fail "the games layout does not configure"; }
    cmake --build "$TREE" --target morvane -j 2 >"$WORK/build.log" 2>&1 ||
        { tail -n 40 "$WORK/build.log"; fail "the games layout does not build"; }
    ;;
*) fail "layout $LAYOUT is neither bin nor games" ;;
esac

cmake --install "$TREE" --prefix "$WORK/prefix" >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log"; fail "cmake --install failed"; }
check_tree "$WORK/prefix" tree "$LAYOUT"
echo "PASS"
