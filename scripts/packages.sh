# Debian packages Morvane needs, and a helper that installs the missing ones.
# Sourced by ./run and ./test.

# Building and running. The game plays on PipeWire's graph itself
# (libpipewire-0.3-dev), or else through PulseAudio itself (libpulse-dev), mixed by
# a mixer of its own, or else through OpenAL's ALSA output (libasound2); the window's
# text is drawn in DejaVu Sans, the head-up line and "DISPARAR" in Liberation Sans;
# Qt's lrelease builds the translations. On X11 frames reach the window through xcb
# (libxcb1-dev).
BUILD_PACKAGES=(g++ cmake ninja-build pkgconf qt6-base-dev qt6-l10n-tools libopenal-dev
                libpulse-dev libpipewire-0.3-dev libasound2 fonts-liberation2 fonts-dejavu-core fontconfig
                libxcb1-dev)
# The tests' desktop (Xvfb, openbox, xdotool, xprop and xwininfo, ImageMagick),
# sound servers (PulseAudio; PipeWire with its PulseAudio service, WirePlumber and
# a session bus; ALSA's PulseAudio plugin, a clocked ALSA device for OpenAL's own
# output) and recorder, the sound finder's Python, and the benchmarks (Google
# Benchmark; X Damage to see frames reach the screen; XTest for the real-loop
# benchmark's clicks; stress-ng for load); weston and Qt's Wayland plugin for the
# game on Wayland; the accessibility bus, pyatspi and gdbus to reach the controls as
# a screen reader does, and Orca itself to hear what it says; python3-xlib to watch
# the launch feedback; gdb for the stacks of a game a test finds stuck; Emscripten
# (with Node) and MinGW to build the game's core alone as the other front ends do.
TEST_PACKAGES=(xvfb openbox xdotool x11-utils python3-xlib imagemagick pulseaudio pulseaudio-utils
               pipewire pipewire-pulse wireplumber dbus-daemon libasound2-plugins
               libbenchmark-dev python3 python3-numpy
               libxdamage-dev libxtst-dev stress-ng
               weston qt6-wayland dbus at-spi2-core python3-pyatspi gir1.2-atspi-2.0
               libglib2.0-bin orca gdb
               emscripten g++-mingw-w64-x86-64-posix)
# The install and package tests: Debian's validators, librsvg to draw the SVG icon,
# the package tools, and debootstrap for a clean Debian 12 to install on.
PACKAGING_PACKAGES=(desktop-file-utils appstream man-db librsvg2-bin build-essential debhelper dpkg-dev
                    lintian debootstrap)

# The browser build: Debian's emscripten (Node runs its tools, and serves the page
# for ./run web). The browser tests: Debian's Chromium, driven by playwright-core
# from npm (package-lock.json; ensure_npm).
WEB_PACKAGES=(cmake ninja-build emscripten nodejs)
WEB_TEST_PACKAGES=(chromium)

# npm, unless Node came with its own (as NodeSource's does, which Debian's npm
# package would conflict with).
ensure_npm() {
    command -v npm >/dev/null || ensure_packages npm
}

ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing Debian packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Please install as root: apt-get install ${missing[*]}" >&2
            return 1
        fi
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
}
