#!/usr/bin/env bash
# scripts/run.sh - builds and runs the native gauge, with vor-link's demo (a
# scripted ILS approach) beside it by default. Installs what the run needs
# (scripts/lib/packages.sh), saying so first; builds only the gauge and
# vor-link, in build/run. See usage below.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/lib/packages.sh"
source "$root/scripts/lib/version.sh"
source "$root/scripts/lib/flightgear.sh"

usage() {
    cat <<'EOF'
Usage: scripts/run.sh [--gauge-only]
       scripts/run.sh --xvfb-screenshot FILE.png [--seconds N] [--gauge-only]
       scripts/run.sh --flightgear

Builds the native gauge and vor-link, the program that connects it to a
simulator, then runs both: vor-link's demo flies a scripted ILS approach
that loops every 60 seconds, so the needles move at once. Close the gauge
window (or press Ctrl+C) to stop.

  --gauge-only            the gauge alone: its lamp stays lit until a
                          simulator link opens (a vor-link you start)
  --xvfb-screenshot FILE  no display needed: runs under a private X server
                          and writes a picture of the gauge window to FILE
  --seconds N             with --xvfb-screenshot: the whole seconds to let
                          the gauge run before the picture (default 5)
  --flightgear            the real simulator instead of the demo:
                          FlightGear (installed first if it is not: about
                          1.4 GB) flies the ILS of KSFO runway 28R at
                          midday, and vor-link connects it to the gauge
  -h, --help              this text

The gauge keeps its settings ("Brivane.ini": window position, light) in the
folder it runs in; here that is build/run/demo, so that the working tree
stays clean. A screenshot run uses a temporary folder of its own.
EOF
}

link=1
shot=
seconds=
flightgear=0
while [[ $# -gt 0 ]]; do
    case "$1" in
        --gauge-only) link=0 ;;
        --xvfb-screenshot)
            [[ $# -ge 2 && -n "$2" ]] || { echo "run.sh: --xvfb-screenshot needs a file name" >&2; exit 2; }
            shot="$2"; shift ;;
        --seconds)
            [[ $# -ge 2 ]] || { echo "run.sh: --seconds needs a number" >&2; exit 2; }
            seconds="$2"; shift ;;
        --flightgear) flightgear=1 ;;
        -h|--help) usage; exit 0 ;;
        *) echo "run.sh: unknown argument '$1' (try --help)" >&2; exit 2 ;;
    esac
    shift
done

# Everything the arguments and the machine can refuse is refused before
# anything is installed or built.
if [[ -n "$seconds" ]]; then
    [[ -n "$shot" ]] || { echo "run.sh: --seconds goes with --xvfb-screenshot" >&2; exit 2; }
    if ! [[ "$seconds" =~ ^[0-9]{1,4}$ ]]; then
        echo "run.sh: --seconds needs a whole number of seconds (0 to 9999), not '$seconds'" >&2
        exit 2
    fi
fi
seconds="${seconds:-5}"
if [[ $flightgear = 1 && ( $link = 0 || -n "$shot" ) ]]; then
    echo "run.sh: --flightgear goes alone: it starts FlightGear, vor-link and the gauge" >&2
    exit 2
fi
if [[ -n "$shot" ]]; then
    [[ "$shot" == /* ]] || shot="$PWD/$shot"
    if [[ ! -d "$(dirname "$shot")" || ! -w "$(dirname "$shot")" ]]; then
        echo "run.sh: cannot write the screenshot into '$(dirname "$shot")'" >&2
        exit 2
    fi
elif [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "run.sh: there is no display here (DISPLAY is not set)." >&2
    echo "        To see the gauge anyway, run it under a private X server and get a picture:" >&2
    echo "        scripts/run.sh --xvfb-screenshot gauge.png" >&2
    exit 1
fi
title="VOR Tavrin - $(vor_version "$root")"

if [[ -n "$shot" ]]; then
    need_packages "${run_packages[@]}" "${screenshot_packages[@]}"
else
    need_packages "${run_packages[@]}"
fi
if [[ $flightgear = 1 ]] && ! find_fgfs; then
    flightgear_install_plan
    need_packages flightgear
    find_fgfs || { echo "run.sh: FlightGear (fgfs) is still not there" >&2; exit 1; }
fi
build="$root/build/run"
cmake --preset linux-release -S "$root" -B "$build" -DVOR_TESTS=OFF \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build "$build" --target vor-tavrin vor-link
gauge="$build/app/vor-tavrin"
link_bin="$build/tools/vor-link/vor-link"

pids=()
demo=
cleanup() {
    local p
    for p in ${pids[@]+"${pids[@]}"}; do kill "$p" 2>/dev/null || true; done
    for p in ${pids[@]+"${pids[@]}"}; do wait "$p" 2>/dev/null || true; done
    pids=()
    if [[ -n "${XVFB_PID:-}" ]]; then stop_xvfb; fi
    if [[ -n "$shot" && -n "$demo" ]]; then rm -rf "$demo"; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [[ -n "$shot" ]]; then
    source "$root/scripts/lib/xvfb.sh"
    start_xvfb
    demo="$(mktemp -d)"
else
    demo="$build/demo"
    mkdir -p "$demo"
fi

if [[ $flightgear = 1 ]]; then
    # FlightGear's own settings stay under build/run, not in ~/.fgfs.
    free_tcp_port 5401
    flightgear_command "$FREE_PORT" "$build/flightgear-home" 800x600 30
    echo "run.sh: FlightGear starts (half a minute or more; its log: $build/flightgear.log);" \
         "the gauge's lamp stays lit until it answers on port $FREE_PORT"
    "${FG_CMD[@]}" >"$build/flightgear.log" 2>&1 &
    pids+=($!)
    "$link_bin" --flightgear "127.0.0.1:$FREE_PORT" &
    pids+=($!)
    # Once it answers: the radios on and the aircraft down the approach.
    (
        deadline=$((SECONDS + 300))
        until fg_props "$FREE_PORT" "get /sim/sceneryloaded" 2>/dev/null | grep -q true; do
            ((SECONDS < deadline)) || exit 0
            sleep 1
        done
        flightgear_fly_approach "$FREE_PORT"
    ) &
    pids+=($!)
elif [[ $link = 1 ]]; then
    "$link_bin" --approach &
    pids+=($!)
fi
(cd "$demo" && exec "$gauge") &
gauge_pid=$!
pids+=($gauge_pid)

if [[ -n "$shot" ]]; then
    deadline=$((SECONDS + 20))
    until wid=$(xwininfo -name "$title" 2>/dev/null | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p') &&
        [[ -n "$wid" ]]; do
        if ((SECONDS > deadline)) || ! kill -0 "$gauge_pid" 2>/dev/null; then
            echo "run.sh: the gauge window did not appear" >&2
            exit 1
        fi
        sleep 0.1
    done
    sleep "$seconds"
    import -window "$wid" "$shot"
    echo "run.sh: screenshot written to $shot"
    exit 0
fi
wait "$gauge_pid" || true
