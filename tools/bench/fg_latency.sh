#!/usr/bin/env bash
# Latency from a value set in FlightGear to new pixels in the gauge's window:
# starts an X server, FlightGear on the KSFO 28R approach, the stand-in as
# its bridge and the gauge, each in a process of its own, runs
# vor-fg-latency and ends what it started, by PID. Figures only.
#
#   tools/bench/fg_latency.sh [BUILD_DIR] [CHANGES]
#   BUILD_DIR: a native build (default build/linux-release); CHANGES: 100
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:-$root/build/linux-release}" && pwd)"
changes="${2:-100}"
source "$root/scripts/lib/xvfb.sh"
source "$root/scripts/lib/flightgear.sh"
find_fgfs || { echo "FlightGear (fgfs) is not installed"; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
start_xvfb
export VOR_IPC_DIR="$work/ipc"
mkdir -m 700 "$VOR_IPC_DIR"
free_tcp_port 25401
port=$FREE_PORT
cd "$work"

flightgear_command "$port" "$work/fghome"
env LIBGL_ALWAYS_SOFTWARE=1 "${FG_CMD[@]}" >fg.log 2>&1 &
pids+=($!)
"$build/tools/vor-link/vor-link" --flightgear "127.0.0.1:$port" >standin.log 2>&1 &
pids+=($!)
"$build/app/vor-tavrin" >gauge.log 2>&1 &
pids+=($!)
deadline=$((SECONDS + 300))
until grep -q '^flightgear live' standin.log; do
    ((SECONDS < deadline)) || { echo "FlightGear's feed not live after 300 s"; exit 1; }
    sleep 1
done
fg_power_radios "$port"
wid="$(xdotool search --name '^VOR Tavrin - 1\.01$' | head -n1)"
sleep 15 # FlightGear's start-up settles
echo "FlightGear: $(fg_props "$port" "get /sim/frame-rate") frames a second"
"$build/tools/bench/vor-fg-latency" 127.0.0.1 "$port" "$wid" "$changes"
echo "FlightGear: $(fg_props "$port" "get /sim/frame-rate") frames a second; load: $(cut -d' ' -f1-3 /proc/loadavg)"
