# Debian packages Morvane needs, and a helper that installs the missing ones.
# Sourced by ./run and ./test.

BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev libopenal-dev libsndfile1-dev
                libpulse0 libasound2 fonts-liberation2 fonts-dejavu-core fontconfig)
TEST_PACKAGES=(xvfb openbox xdotool x11-utils imagemagick pulseaudio pulseaudio-utils
               libbenchmark-dev sox python3 python3-numpy procps
               libxdamage-dev stress-ng util-linux)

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
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}
