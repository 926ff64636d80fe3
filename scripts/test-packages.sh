#!/usr/bin/env bash
# scripts/test-packages.sh - the amd64 Debian package as a new machine meets
# it: makes it (scripts/package.sh amd64), then runs tests/package/
# installed_test.sh on a pristine Debian 12 root (scripts/fresh-machine.sh):
# apt-get install ./vor-tavrin_VERSION_amd64.deb from Debian's archive, the
# gauge and vor-link started as the desktop entry starts them under Xvfb,
# apt-get remove. The pictures go to build/package-test/.
#
#   sudo scripts/test-packages.sh
#
# Needs root (fresh-machine.sh). The package is made from the working tree,
# the test itself comes from the commit HEAD: commit first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
case "${1:-}" in
    "") ;;
    -h|--help) sed -n '2,13s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "test-packages.sh: no arguments (try --help)" >&2; exit 2 ;;
esac
[[ $(id -u) -eq 0 ]] || { echo "test-packages.sh: needs root (scripts/fresh-machine.sh)" >&2; exit 1; }
t0=$SECONDS
bash "$root/scripts/package.sh" amd64
deb="$(ls "$root"/build/package/vor-tavrin_*_amd64.deb)"
out="$root/build/package-test"
rm -rf "$out"
status=0
bash "$root/scripts/fresh-machine.sh" -i "$deb" -c package-test -o "$out/.." -- \
    tests/package/installed_test.sh "$(basename "$deb")" package-test || status=$?
echo "test-packages.sh: $((SECONDS - t0)) s in all; pictures in build/package-test/"
exit $status
