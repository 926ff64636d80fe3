#!/usr/bin/env bash
# scripts/package.sh - makes the packages into build/package/:
#   vor-tavrin_VERSION_amd64.deb, _arm64.deb, _armhf.deb   Debian, Raspberry Pi OS
#   vor-tavrin-VERSION-win64.zip                            Windows
# each with CMake's own packaging: cmake --workflow --preset package-<name>
# (configure, build and CPack, in build/package-<name>; see packaging/).
# Installs what is missing first, saying so (scripts/lib/packages.sh: the
# cross compilers and the arm64 and armhf libraries, MinGW-w64, lintian ...),
# and checks each Debian package with lintian: an error or a warning fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/lib/packages.sh"
all=(amd64 arm64 armhf windows)

usage() {
    cat <<'EOF_USAGE'
Usage: scripts/package.sh [amd64|arm64|armhf|windows]...

Makes the packages named (default: all four) into build/package/:
  amd64, arm64, armhf   the Debian package vor-tavrin for PCs and for the
                        Raspberry Pi's 64-bit and 32-bit systems, checked
                        with lintian
  windows               the Windows zip: both exes, README.txt and the
                        example timeline
EOF_USAGE
}
names=()
for a in "$@"; do
    case "$a" in
        amd64|arm64|armhf|windows) names+=("$a") ;;
        -h|--help) usage; exit 0 ;;
        *) echo "package.sh: unknown package '$a'" >&2; usage >&2; exit 2 ;;
    esac
done
((${#names[@]} > 0)) || names=("${all[@]}")

wanted=("${run_packages[@]}" "${package_packages[@]}")
for n in "${names[@]}"; do
    case "$n" in
        arm64|armhf) need_architectures "$n"; wanted+=("${cross_packages[@]}") ;;
        windows) wanted+=("${windows_packages[@]}") ;;
    esac
done
need_packages "${wanted[@]}"

out="$root/build/package"
mkdir -p "$out"
cd "$root"
status=0
for n in "${names[@]}"; do
    if [[ $n == windows && -z "${VOR_LIBPNG_PREFIX:-}" ]]; then
        VOR_LIBPNG_PREFIX="$(bash scripts/build-libpng-mingw.sh)"
        export VOR_LIBPNG_PREFIX
    fi
    log="$root/build/package-$n.log"
    echo "package.sh: $n (cmake --workflow --preset package-$n; log: build/package-$n.log)"
    if ! cmake --workflow --preset "package-$n" >"$log" 2>&1; then
        tail -n 30 "$log" >&2
        echo "package.sh: the $n package failed" >&2
        status=1
        continue
    fi
    if [[ $n != windows ]]; then
        deb=$(ls "$out"/vor-tavrin_*_"$n".deb)
        # lintian says it would rather not run as root; what it checks is the same.
        if ! report=$(lintian --fail-on error,warning --info "$deb" 2>&1); then
            echo "package.sh: lintian finds errors or warnings in $(basename "$deb"):" >&2
            status=1
        fi
        grep -v '^running with root privileges' <<<"$report" || true
    fi
done
rm -rf "$out/_CPack_Packages"
echo "package.sh: in build/package:"
ls -l "$out" | awk 'NR > 1 { printf "  %8.1f KiB  %s\n", $5 / 1024, $9 }'
exit $status
