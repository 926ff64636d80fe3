# Sourced: FlightGear on the ILS of KSFO runway 28R, for the FlightGear
# source's end-to-end test, its latency bench and the live demo.
#
#   find_fgfs                 FGFS: the fgfs program; false when not installed
#   flightgear_command PORT HOME [WxH HZ]
#                             FG_CMD: the command that starts it, light (null
#                             FDM, no sound, traffic or scenery downloads; a
#                             WxH window, default 320x240, at most HZ frames a
#                             second, default 10), at midday whatever the
#                             time at KSFO (its own instruments readable), its
#                             property server on PORT
#   free_tcp_port START       FREE_PORT: the first loopback port from START
#                             that nothing listens on
#   fg_props PORT COMMAND...  sends the commands to the property server in
#                             data mode; prints the answers to the gets, one
#                             a line; every read bounded (30 s)
#   fg_power_radios PORT      the null FDM starts the aircraft cold: battery
#                             and avionics on, so that the radios work

find_fgfs() {
    FGFS="$(command -v fgfs || true)"
    FGFS="${FGFS:-/usr/games/fgfs}" # Debian installs it there, off most PATHs
    [[ -x "$FGFS" ]]
}

flightgear_command() {
    local port="$1" home="$2" geometry="${3:-320x240}" hz="${4:-10}"
    find_fgfs || return 1
    mkdir -p "$home"
    FG_CMD=(env HOME="$home" DBUS_FATAL_WARNINGS=0
        "$FGFS" --aircraft=c172p --airport=KSFO --runway=28R --offset-distance=6
        --altitude=2000 --in-air --nav1=298:111.70 --telnet="$port" --fdm=null
        --timeofday=noon
        --geometry="$geometry" --prop:/sim/frame-rate-throttle-hz="$hz" --disable-sound
        --disable-ai-traffic --disable-terrasync --disable-real-weather-fetch
        --disable-splash-screen --launcher=0)
}

free_tcp_port() {
    FREE_PORT="$1"
    while ss -ltnH "sport = :$FREE_PORT" 2>/dev/null | grep -q .; do
        FREE_PORT=$((FREE_PORT + 1))
    done
}

fg_props() {
    local port="$1" fd line n=0 c
    shift
    exec {fd}<>"/dev/tcp/127.0.0.1/$port" || return 1
    printf 'data\r\n' >&"$fd"
    for c in "$@"; do
        printf '%s\r\n' "$c" >&"$fd"
        [[ $c == get* ]] && n=$((n + 1))
    done
    while ((n > 0)); do
        if ! IFS= read -r -t 30 line <&"$fd"; then
            exec {fd}>&-
            return 1
        fi
        printf '%s\n' "${line%$'\r'}"
        n=$((n - 1))
    done
    exec {fd}>&-
}

fg_power_radios() {
    fg_props "$1" "set /controls/switches/master-bat true" \
        "set /controls/switches/master-avionics true" >/dev/null
}

# flightgear_install_plan: says what installing FlightGear from Debian's
# archive adds (packages, download and installed size), from apt's own plan.
flightgear_install_plan() {
    local packages
    packages=$(apt-get -s -qq install --no-install-recommends flightgear 2>/dev/null |
        awk '/^Inst /{print $2}')
    [[ -n "$packages" ]] || { echo "FlightGear: the package 'flightgear' (about 1.4 GB with its data)"; return; }
    # shellcheck disable=SC2086
    apt-cache show --no-all-versions $packages 2>/dev/null | awk -v n="$(wc -w <<<"$packages")" '
        /^Size:/ { down += $2 } /^Installed-Size:/ { disk += $2 }
        END { printf "FlightGear: the package flightgear and %d more from Debian'\''s archive, " \
                     "%.2f GB to download, %.2f GB on disk\n", n - 1, down / 1e9, disk / 1e6 }'
}

# flightgear_fly_approach PORT: moves the aircraft (null FDM) down the
# approach to 28R, from 8 nm to 5 nm out at about 90 knots, weaving a
# little across the course and the glide path so that both needles move;
# starts again at 8 nm. Ends when FlightGear stops answering.
flightgear_fly_approach() {
    local port="$1" step=0 lat lon alt
    fg_power_radios "$port" || return 0
    while true; do
        read -r lat lon alt < <(awk -v s="$step" 'BEGIN {
            pi = 3.14159265358979; lat0 = 37.613956; lon0 = -122.361114  # glide slope antenna
            d = 14816 - (s * 0.25 * 46.3) % 5556          # metres out, 90 kt, 8 to 5 nm
            x = 250 * sin(s / 40)                          # metres left of the course
            back = 117.9 * pi / 180; left = 207.9 * pi / 180
            m = 111320; k = cos(lat0 * pi / 180)
            lat = lat0 + (d * cos(back) + x * cos(left)) / m
            lon = lon0 + (d * sin(back) + x * sin(left)) / (m * k)
            alt = 40 + d * 0.0524 * 3.281 + 80 * sin(s / 27)  # a 3 degree path, +-80 ft
            printf "%.6f %.6f %.0f\n", lat, lon, alt }')
        fg_props "$port" "set /position/latitude-deg $lat" "set /position/longitude-deg $lon" \
            "set /position/altitude-ft $alt" "set /orientation/heading-deg 297.9" \
            >/dev/null 2>&1 || return 0
        step=$((step + 1))
        sleep 0.25
    done
}
