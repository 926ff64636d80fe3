# Sourced: FlightGear on the ILS of KSFO runway 28R, for the bridge's
# end-to-end test, its latency bench and the live demo.
#
#   find_fgfs                 FGFS: the fgfs program; false when not installed
#   flightgear_command PORT HOME [option...]
#                             FG_CMD: the command that starts it, light (null
#                             FDM, 320x240, no sound, traffic or scenery
#                             downloads, at most 10 frames a second), its
#                             property server on PORT; more options after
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
    local port="$1" home="$2"
    shift 2
    find_fgfs || return 1
    mkdir -p "$home"
    FG_CMD=(env HOME="$home" DBUS_FATAL_WARNINGS=0 LIBGL_ALWAYS_SOFTWARE=1
        "$FGFS" --aircraft=c172p --airport=KSFO --runway=28R --offset-distance=6
        --altitude=2000 --in-air --nav1=298:111.70 --telnet="$port" --fdm=null
        --geometry=320x240 --prop:/sim/frame-rate-throttle-hz=10 --disable-sound
        --disable-ai-traffic --disable-terrasync --disable-real-weather-fetch
        --disable-splash-screen --launcher=0 "$@")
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
