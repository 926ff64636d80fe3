#!/usr/bin/env bash
# Latency from a value set in FlightGear to new pixels in the gauge's window:
# starts an X server, FlightGear on the KSFO 28R approach, vor-link with its
# FlightGear source and the gauge, each in a process of its own
# (scripts/lib/session.sh), runs vor-fg-latency and ends what it started, by
# PID. Figures only.
#
#   tools/bench/fg_latency.sh [BUILD_DIR] [CHANGES]
#   BUILD_DIR: a native build (default build/linux-release); CHANGES: 100
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:-$root/build/linux-release}" && pwd)"
changes="${2:-100}"
source "$root/scripts/lib/session.sh"
source "$root/scripts/lib/flightgear.sh"
find_fgfs || { echo "FlightGear (fgfs) is not installed"; exit 1; }

session_start vor-fg-latency --own-xvfb
free_tcp_port 25401
port=$FREE_PORT
cd "$SESSION_DIR"

flightgear_command "$port" "$SESSION_DIR/fghome"
session_spawn fg_pid env LIBGL_ALWAYS_SOFTWARE=1 "${FG_CMD[@]}" >fg.log 2>&1
session_spawn link_pid "$build/tools/vor-link/vor-link" --flightgear "127.0.0.1:$port" >link.log 2>&1
session_spawn gauge_pid "$build/app/vor-tavrin" >gauge.log 2>&1
deadline=$((SECONDS + 300))
until grep -q '^flightgear live' link.log; do
    ((SECONDS < deadline)) || { echo "FlightGear's feed not live after 300 s"; exit 1; }
    sleep 1
done
fg_power_radios "$port"
wid="$(xdotool search --name '^VOR Tavrin - 1\.01$' | head -n1)"
sleep 15 # FlightGear's start-up settles
echo "FlightGear: $(fg_props "$port" "get /sim/frame-rate") frames a second"
"$build/tools/bench/vor-fg-latency" 127.0.0.1 "$port" "$wid" "$changes"
echo "FlightGear: $(fg_props "$port" "get /sim/frame-rate") frames a second; load: $(cut -d' ' -f1-3 /proc/loadavg)"
