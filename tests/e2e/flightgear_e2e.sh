#!/usr/bin/env bash
# The gauge flown by the real FlightGear: FlightGear (null FDM, so that the
# aircraft stays where it is put), vor-link with its FlightGear source
# (--flightgear) and the gauge, each in a process of its own, under an X
# server of the test's own. The aircraft is put at points of the KSFO 28R
# approach; at each, the gauge's window must show what vor-snapshot draws for
# FlightGear's own needles, and differ from the needles on the other sides.
# Then FlightGear is killed (the lamp comes back) and started again (values
# again).
#
#   flightgear_e2e.sh GAUGE VOR_LINK SNAPSHOT
# Exits 77 (skipped) when FlightGear is not installed.
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
gauge="$1" link="$2" snapshot="$3"

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/flightgear.sh"
if ! find_fgfs; then
    echo "FlightGear (fgfs) is not installed: skipped"
    exit 77
fi
# An X server of our own whatever DISPLAY says: FlightGear's window and the
# gauge's must not meet anyone else's.
session_display --own
cd "$E2E_WORK"

# A free loopback port for FlightGear's property server.
free_tcp_port $((20000 + $$ % 20000))
port=$FREE_PORT

fg_runs=0
fg_pid=
start_flightgear() {
    fg_runs=$((fg_runs + 1))
    flightgear_command "$port" "$E2E_WORK/fghome"
    spawn fg_pid env LIBGL_ALWAYS_SOFTWARE=1 "${FG_CMD[@]}" >"$E2E_WORK/fg-$fg_runs.log" 2>&1
}
fg() { fg_props "$port" "$@"; }

# until_live RUN SECONDS: until vor-link has said "flightgear live" RUN times.
until_live() {
    local deadline=$((SECONDS + $2))
    until (($(grep -c '^flightgear live' "$E2E_WORK/link-1.log" || true) >= $1)); do
        if ((SECONDS > deadline)); then
            echo "  FlightGear's feed not live after $2 s: $(tail -n 3 "$E2E_WORK/fg-$fg_runs.log")"
            return 1
        fi
        sleep 0.5
    done
}

nav=/instrumentation/nav[0]
props=("$nav/in-range" "$nav/to-flag" "$nav/from-flag" "$nav/heading-needle-deflection-norm"
       "$nav/gs-needle-deflection-norm" "$nav/has-gs" "$nav/gs-in-range"
       "$nav/radials/selected-deg" /controls/lighting/instruments-norm)

# read_needles: FlightGear's own receiver into FG (in the order of props),
# once a second of FlightGear's time has passed since the last put (the
# receiver has seen the new place in several frames) and two reads 0.3 s
# apart agree (the aircraft is held still).
read_needles() {
    local gets=() p before="" now deadline=$((SECONDS + 30))
    for p in "${props[@]}"; do gets+=("get $p"); done
    until awk -v now="$(fg "get /sim/time/elapsed-sec")" -v at="$PUT_AT" \
        'BEGIN { exit !(now > at + 1) }'; do
        ((SECONDS > deadline)) && { echo "  FlightGear's clock did not move"; return 1; }
        sleep 0.2
    done
    while true; do
        now="$(fg "${gets[@]}" | tr '\n' ' ')" || now=""
        if [[ -n "$now" && "$now" == "$before" ]]; then
            read -r -a FG <<<"$now"
            return 0
        fi
        ((SECONDS > deadline)) && { echo "  FlightGear's needles did not settle: $now"; return 1; }
        before="$now"
        sleep 0.3
    done
}

# The needle as a pointer of full scale 127: the normalised deviation times
# 127, rounded and clamped.
scaled() { awk -v x="$1" -v s="$2" 'BEGIN { v = s * x * 127; r = v < 0 ? -int(-v + 0.5) : int(v + 0.5);
    if (r > 127) r = 127; if (r < -127) r = -127; print r }'; }
bit() { [[ $1 == true ]] && echo 1 || echo 0; }

# put NAME LAT LON ALT: the aircraft there, heading down the approach course;
# PUT_AT: FlightGear's clock then.
PUT_AT=0
put() {
    PUT_AT="$(fg "set /position/latitude-deg $2" "set /position/longitude-deg $3" \
        "set /position/altitude-ft $4" "set /orientation/heading-deg 297.9" \
        "get /sim/time/elapsed-sec")" || PUT_AT=0
}

shot() { import -window "$wid" "$1" 2>/dev/null; }

WAITED=0
wait_picture() { # wait_picture REF SECONDS; the time taken in WAITED (ms)
    local ref="$1" limit_ms=$(($2 * 1000)) start
    start=$(now_ms)
    while true; do
        if shot "$E2E_WORK/now.png" && pictures_match "$E2E_WORK/now.png" "$ref"; then
            WAITED=$(($(now_ms) - start))
            return 0
        fi
        if (($(now_ms) - start > limit_ms)); then
            echo "  the window still differs from $(basename "$ref") in" \
                 "$(differing_pixels "$E2E_WORK/now.png" "$ref") pixels"
            cp "$E2E_WORK/now.png" "$E2E_WORK/mismatch-$(basename "$ref")"
            return 1
        fi
        sleep 0.1
    done
}
differs_from() { # the last matching screenshot is not REF
    local n
    n="$(differing_pixels "$E2E_WORK/now.png" "$1")"
    [[ -n "$n" && "$n" -ge 200 ]]
}

# expect_point NAME: FlightGear's needles read, the gauge's window shows them
# (drawn over the previous state), and not the needles on the other sides.
previous=(--connected 0)
expect_point() {
    local name="$1" tf loc gs gsf obs lights
    read_needles || return 1
    tf=$(( $(bit "${FG[0]}") ? ($(bit "${FG[1]}") ? 1 : ($(bit "${FG[2]}") ? 2 : 0)) : 0 ))
    loc=$(scaled "${FG[3]}" 1)
    gs=$(scaled "${FG[4]}" -1)
    gsf=$(( $(bit "${FG[5]}") && $(bit "${FG[6]}") ))
    obs=$(awk -v x="${FG[7]}" 'BEGIN { r = int(x + 0.5) % 360; print r < 0 ? r + 360 : r }')
    lights=$(awk -v x="${FG[8]}" 'BEGIN { print (x > 0 ? 32 : 0) }')
    echo "  $name: FlightGear heading needle ${FG[3]}, gs needle ${FG[4]}," \
         "to ${FG[1]}, gs in range ${FG[6]}: loc $loc gs $gs"
    local state=(--connected 1 --to-from "$tf" --loc "$loc" --obs "$obs" --gs-flag "$gsf"
                 --gs "$gs" --lights "$lights")
    local mirror=(--connected 1 --to-from "$tf" --loc $((-loc)) --obs "$obs" --gs-flag "$gsf"
                  --gs $((-gs)) --lights "$lights")
    "$snapshot" "${previous[@]}" --then "${state[@]}" -o "ref-$name.png"
    "$snapshot" "${previous[@]}" --then "${mirror[@]}" -o "mirror-$name.png"
    previous=("${state[@]}")
    SHOWN="toFrom $tf gsFlag $gsf obs $obs"
    wait_picture "ref-$name.png" 20 || return 1
    differs_from "mirror-$name.png" || { echo "  the mirrored needles match too"; return 1; }
}

# --- the gauge first: no FlightGear, no server window, the lamp -------------
printf '[system]\r\nlight = 1\r\nPosWindowX = 0\r\nPosWindowY = 0\r\n' >Brivane.ini
LINK_CMD=("$link")
check "vor-link starts" start_link --flightgear "127.0.0.1:$port" --stats
spawn gauge_pid "$gauge" >"$E2E_WORK/gauge.log" 2>&1
wid=
deadline=$((SECONDS + 30))
while [[ -z "$wid" ]] && ((SECONDS < deadline)); do
    wid="$(xdotool search --name '^VOR Tavrin - 1\.01$' 2>/dev/null | head -n1 || true)"
    sleep 0.1
done
[[ -n "$wid" ]] || { echo "the gauge's window did not appear: $(cat gauge.log)"; exit 1; }
"$snapshot" -o ref-lamp.png
check "no FlightGear: vor-link offers no window, the gauge shows its lamp" \
    wait_picture ref-lamp.png 15

# --- FlightGear: the approach ------------------------------------------------
t0=$SECONDS
start_flightgear
check "FlightGear's feed goes live" until_live 1 300
echo "  live $((SECONDS - t0)) s after FlightGear started"
fg_power_radios "$port"
# Points 6 nm out on the approach, from docs/flightgear.md, all above 1,500 ft.
put left 37.564753 -122.251289 1907
check "300 m left of the course: the needle right, the glide slope up" expect_point left
check "  FlightGear's needles: heading right (+), gs up (+)" \
    awk -v h="${FG[3]}" -v g="${FG[4]}" 'BEGIN { exit !(h > 0 && g > 0) }'
check "  on the ILS: TO shown, GS flag hidden, course 298 under the index" \
    test "$SHOWN" = "toFrom 1 gsFlag 1 obs 298"
put right 37.569522 -122.248103 1907
check "300 m right of the course: the needle left" expect_point right
check "  FlightGear's heading needle left (-)" awk -v h="${FG[3]}" 'BEGIN { exit !(h < 0) }'
put above 37.567138 -122.249696 2507
check "600 ft above the glide path: the glide-slope needle down" expect_point above
check "  FlightGear's gs needle down (-)" awk -v g="${FG[4]}" 'BEGIN { exit !(g < 0) }'
put below 37.567138 -122.249696 1607
check "300 ft below the glide path: the glide-slope needle up" expect_point below
check "  FlightGear's gs needle up (+)" awk -v g="${FG[4]}" 'BEGIN { exit !(g > 0.3) }'

# --- FlightGear killed: the lamp within about 2 s ----------------------------
lost=("${previous[@]}" --connected 0)
"$snapshot" "${previous[@]}" --then "${lost[@]}" -o ref-lost.png
session_stop "$fg_pid" KILL
check "FlightGear killed: the lamp is back" wait_picture ref-lost.png 10
lost_ms=$WAITED
echo "  the lamp $lost_ms ms after the kill"
check "  within 2.5 s" test "$lost_ms" -le 2500

# --- started again: values again ---------------------------------------------
t0=$SECONDS
start_flightgear
check "FlightGear started again: the feed is live again" until_live 2 300
echo "  live again $((SECONDS - t0)) s after the start"
fg_power_radios "$port"
previous=("${lost[@]}")
put again 37.564753 -122.251289 1907
check "the gauge reconnects and follows FlightGear again" expect_point again

grep '^flightgear:' link-1.log | tail -n 1
echo "figures: loss-to-lamp $lost_ms ms"
e2e_finish
