# Sourced: the Debian packages VOR Tavrin needs, in one place, and
# need_packages, which installs the missing ones of a list.
#
#   source scripts/lib/packages.sh
#   need_packages "${run_packages[@]}"      installs what is missing, saying what
#
# run.sh needs run_packages (and screenshot_packages for --xvfb-screenshot);
# deps.sh, for the test command (and the Windows package), needs all three.

# Building and running the native gauge and vor-link (run.sh builds them
# with g++, which downloads much less than clang; the test build uses clang).
run_packages=(cmake ninja-build g++ libsdl2-dev libpng-dev)

# A private X server and a picture of a window.
screenshot_packages=(xvfb x11-utils imagemagick)

# Everything else the test command builds or runs.
test_packages=(
    clang libclang-rt-14-dev            # the test build; sanitizer and fuzzer runtimes
    googletest libbenchmark-dev         # /usr/src/googletest, benchmarks
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    libz-mingw-w64-dev dpkg-dev         # zlib for MinGW; apt-get source of libpng
    wine wine64                         # the Windows build's tests
    xdotool openbox                     # window tests: search, a window manager
    pkg-config libcairo2-dev            # the art generator
    fonts-dejavu-core fonts-dejavu-extra # its fonts (Sans; Sans Condensed Bold)
    zip unzip                           # scripts/package-windows.sh
    flightgear                          # the gauge flown by FlightGear (about 1.4 GB with its data)
)

need_packages() {
    local missing=() p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    ((${#missing[@]} == 0)) && return 0
    echo "installing from Debian's archive: ${missing[*]}"
    local sudo=
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null
    # Unsafe I/O: dpkg skips its fsync before each file's rename, which halves
    # the install time; after a crash in the middle, reinstall those packages.
    $sudo env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends -o Dpkg::Options::=--force-unsafe-io \
        "${missing[@]}" >/dev/null
}
