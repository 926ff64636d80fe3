#!/usr/bin/env bash
# scripts/test.sh - the test command: installs what is missing (deps.sh),
# builds the presets, runs the native tests (sanitizers, fuzzers, the real
# window under Xvfb), the Windows build's tests under Wine, the Raspberry Pi
# builds' tests under qemu-user, and makes the packages. See usage below.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"

usage() {
    cat <<'EOF'
Usage: scripts/test.sh [all|linux|windows|arm64|armhf|packages]

Installs what is missing, builds and runs the tests of VOR Tavrin:
  all       (the default) all of the below
  linux     the native build: sanitizers, fuzzers, the real window under a
            private Xvfb
  windows   the Windows build, its tests under Wine
  arm64     the Raspberry Pi builds (Debian's cross compilers): their unit
  armhf     tests and the gallery's pictures, byte for byte, under qemu-user
  packages  the Debian packages and the Windows zip (scripts/package.sh),
            checked with lintian and for the exes' imports; as root, the
            amd64 package installed, run and removed on a pristine Debian
            12 root (scripts/test-packages.sh)
EOF
}
which="${1:-all}"
case "$which" in
    all|linux|windows|arm64|armhf|packages) ;;
    -h|--help) usage; exit 0 ;;
    *) echo "test.sh: unknown argument '$which'" >&2; usage >&2; exit 2 ;;
esac
if [[ $# -gt 1 ]]; then
    echo "test.sh: one argument at most" >&2
    usage >&2
    exit 2
fi

bash scripts/deps.sh
export VOR_LIBPNG_PREFIX="$(bash scripts/build-libpng-mingw.sh)"

source scripts/lib/xvfb.sh
export VOR_WINEPREFIX="$root/build/wineprefix"
cleanup() {
    if [[ -d "$VOR_WINEPREFIX" ]]; then WINEPREFIX="$VOR_WINEPREFIX" wineserver -k 2>/dev/null || true; fi
    stop_xvfb
}
trap cleanup EXIT
start_xvfb

status=0
if [[ $which == all || $which == linux ]]; then
    cmake --preset linux >/dev/null
    cmake --build --preset linux
    ctest --preset linux -j2 || status=1
fi
if [[ $which == all || $which == windows ]]; then
    cmake --preset windows >/dev/null
    cmake --build --preset windows
    # Prepare the Wine prefix once, before tests start in parallel.
    bash scripts/wine-run.sh cmd /c exit >/dev/null 2>&1 || true
    ctest --preset windows -j2 || status=1
fi
for arch in arm64 armhf; do
    if [[ $which == all || $which == "$arch" ]]; then
        cmake --preset "linux-$arch" >/dev/null
        cmake --build --preset "linux-$arch"
        ctest --preset "linux-$arch" -j2 || status=1
    fi
done
if [[ $which == all || $which == packages ]]; then
    bash scripts/package.sh || status=1
    # The amd64 package on a pristine root of its own (fresh-machine.sh: root,
    # chroot and namespaces); not from inside another such root.
    if [[ -n "${VOR_FRESH_MACHINE:-}" ]]; then
        echo "test.sh: the package test on a pristine root is left out inside one (scripts/test-packages.sh)"
    elif [[ $(id -u) -ne 0 ]]; then
        echo "test.sh: the package test on a pristine root needs root: sudo scripts/test-packages.sh"
    else
        bash scripts/test-packages.sh || status=1
    fi
fi
exit $status
