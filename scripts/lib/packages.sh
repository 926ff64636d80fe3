# Sourced: the Debian packages VOR Tavrin needs, in one place, and
# need_packages, which installs the missing ones of a list.
#
#   source scripts/lib/packages.sh
#   need_packages "${run_packages[@]}"      installs what is missing, saying what
#
#   need_architectures arm64 armhf          adds foreign architectures to dpkg
#
# run.sh needs run_packages (and screenshot_packages for --xvfb-screenshot);
# deps.sh, for the test command, needs all of them;
# package.sh needs run_packages, windows_packages, cross_packages and
# package_packages.

# The libraries the native gauge links, as Debian's development packages:
# the same list for this machine's architecture and for the cross builds.
library_packages=(libsdl2-dev libpng-dev)

# Building and running the native gauge and vor-link (run.sh builds them
# with g++, which downloads much less than clang; the test build uses clang).
run_packages=(cmake ninja-build g++ "${library_packages[@]}")

# The Raspberry Pi builds (arm64, armhf): Debian's cross compilers, the
# libraries of those architectures (multiarch, beside this machine's), and
# qemu-user, which runs their tests here. About 300 MB to download.
cross_architectures=(arm64 armhf)
cross_packages=(qemu-user)
for _arch in "${cross_architectures[@]}"; do
    cross_packages+=("crossbuild-essential-$_arch" "${library_packages[@]/%/:$_arch}" "libstdc++6:$_arch")
done
unset _arch

# Making the packages (CPack): dpkg-shlibdeps (dpkg-dev) and file find the
# Debian packages' dependencies, icotool takes the icon's sizes out of the
# .ico, help2man makes vor-link's manual page from its --help, lintian
# checks the result.
package_packages=(file icoutils help2man lintian)

# The Windows build: MinGW-w64, zlib for it, dpkg-dev for apt-get source of
# libpng (scripts/build-libpng-mingw.sh) and for dpkg-shlibdeps, zip.
windows_packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    libz-mingw-w64-dev dpkg-dev zip unzip
)

# A private X server and a picture of a window.
screenshot_packages=(xvfb x11-utils imagemagick)

# Everything else the test command builds or runs.
test_packages=(
    clang libclang-rt-14-dev            # the test build; sanitizer and fuzzer runtimes
    googletest libbenchmark-dev         # /usr/src/googletest, benchmarks
    "${windows_packages[@]}"
    wine wine64                         # the Windows build's tests
    xdotool openbox                     # window tests: search, a window manager
    pkg-config libcairo2-dev            # the art generator
    fonts-dejavu-core fonts-dejavu-extra # its fonts (Sans; Sans Condensed Bold)
    flightgear                          # the gauge flown by FlightGear (about 1.4 GB with its data)
)

# need_architectures ARCH...: dpkg installs packages of these architectures
# too (multiarch); apt learns of them at need_packages' next update.
need_architectures() {
    local arch sudo= known
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    known=" $(dpkg --print-foreign-architectures | tr '\n' ' ') "
    for arch in "$@"; do
        if [[ $known != *" $arch "* ]]; then
            echo "adding the architecture $arch to dpkg (multiarch)"
            $sudo dpkg --add-architecture "$arch"
        fi
    done
}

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
