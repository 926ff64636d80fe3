#!/usr/bin/env bash
# Prints round trips per second of the link against vor-link, which answers
# at once: natively, and the Windows build under Wine. Not a test.
#
#   tests/simlink/integration/bench-roundtrip.sh [linux-build-dir] [windows-build-dir] [seconds]
# Defaults: build/linux-release build/windows 3. A build dir that is missing
# is skipped. Uses DISPLAY and VOR_WINEPREFIX when set; without a DISPLAY it
# starts an Xvfb of its own for Wine (vor-link owns a window).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
linux_dir="${1:-$root/build/linux-release}"
windows_dir="${2:-$root/build/windows}"
seconds="${3:-3}"
source "$root/scripts/lib/session.sh"
session_start vor-bench-roundtrip

if [[ -x "$linux_dir/tools/vor-link/vor-link" ]]; then
    session_spawn link_pid "$linux_dir/tools/vor-link/vor-link" >/dev/null
    echo "native ($linux_dir):"
    "$linux_dir/tests/simlink/integration/bench_roundtrip" "$seconds"
    session_stop "$link_pid"
fi
if [[ -f "$windows_dir/tools/vor-link/vor-link.exe" ]]; then
    session_display
    session_spawn link_pid bash "$root/scripts/wine-run.sh" "$windows_dir/tools/vor-link/vor-link.exe" >/dev/null 2>&1
    echo "Windows build under Wine ($windows_dir):"
    bash "$root/scripts/wine-run.sh" "$windows_dir/tests/simlink/integration/bench_roundtrip.exe" "$seconds"
fi
