#!/usr/bin/env bash
# gauge_program_x11_test.sh MODE VOR_TAVRIN X11_PROBE X11_RESET_PROXY - the
# real native program on an X display, as a user runs it, in a fresh working
# directory.
#
#   plain      on $DISPLAY when set (scripts/test.sh), else on an Xvfb of its
#              own; no window manager, so the frame is the client area
#   openbox    on an Xvfb of its own with openbox: the frame has a title bar
#   reset      through a display that drops the first connection, as an X
#              server does while it resets: the window opens all the same
#   signals    SIGINT, SIGTERM and SIGHUP close it as the close box does; one
#              it was started ignoring (nohup) stays ignored
#   nodisplay  no display, or one that does not answer: the program says why
#              on standard error, ends by itself with exit code 0 and leaves
#              "Brivane.ini" as it was
#
# Checks the title, the 300 x 300 client area, the frame at the position read
# from "Brivane.ini" (0,0 without it), a move made from outside, the close
# request (WM_DELETE_WINDOW, as a close box sends it), the exit code 0 and the
# file written byte for byte; and, with openbox, that a position saved and
# restored does not creep by the frame's size. Waits are for conditions, with
# deadlines. Ends only the processes it started, by PID. A screenshot of the
# window is left in the working directory as gauge_program_x11_MODE.png.
set -uo pipefail
mode=$1
program=$2
probe=$3
reset_proxy=$4
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../../scripts/lib/xvfb.sh"

shot="$PWD/gauge_program_x11_$mode.png"
work="$(mktemp -d)"
gauge_pid=
openbox_pid=
proxy_pid=
own_xvfb=
failures=0
settings_written=1

cleanup() {
    if [[ -n "$gauge_pid" ]] && kill -0 "$gauge_pid" 2>/dev/null; then
        kill "$gauge_pid" 2>/dev/null
        wait "$gauge_pid" 2>/dev/null
    fi
    local p
    for p in "$openbox_pid" "$proxy_pid"; do
        if [[ -n "$p" ]]; then
            kill "$p" 2>/dev/null
            wait "$p" 2>/dev/null
        fi
    done
    if [[ -n "$own_xvfb" ]]; then stop_xvfb; fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL (run $runs): $*" >&2
    failures=$((failures + 1))
}

# until SECONDS COMMAND...: true as soon as COMMAND succeeds.
until_true() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS > deadline)) && return 1
        sleep 0.05
    done
}

write_settings() { # light x y
    printf '[system]\r\nlight = %s\r\nPosWindowX = %s\r\nPosWindowY = %s\r\n' "$@" >"$work/Brivane.ini"
}

window_id=
find_window() {
    # By PID too: the Windows build's gauge may share the display, same title.
    window_id=$(xdotool search --all --onlyvisible --pid "$gauge_pid" --name '^VOR Tavrin - 1\.01$' \
        2>/dev/null | head -n 1)
    [[ -n "$window_id" ]]
}

runs=0
gauge_display= # the display the gauge is given, when not $DISPLAY
launch_gauge() { # [ARGUMENTS of trap for the gauge's signals]
    runs=$((runs + 1))
    echo "run $runs: Brivane.ini $(tr '\r\n' ' ;' <"$work/Brivane.ini" 2>/dev/null || echo absent)"
    (
        if (($#)); then trap "$@"; fi
        if [[ -n "$gauge_display" ]]; then export DISPLAY="$gauge_display"; fi
        cd "$work" && exec "$program"
    ) &
    gauge_pid=$!
}
start_gauge() { # [ARGUMENTS of trap for the gauge's signals]
    launch_gauge "$@"
    await_window
}
await_window() {
    if ! until_true 60 find_window; then
        fail "no window titled 'VOR Tavrin - 1.01' appeared"
        if kill -0 "$gauge_pid" 2>/dev/null; then
            echo "the program still runs: $(grep State /proc/"$gauge_pid"/status)" >&2
            if command -v gdb >/dev/null; then
                gdb -p "$gauge_pid" -batch -ex 'thread apply all bt' 2>&1 | grep -E '^(#|Thread)' >&2
            fi
        fi
        xwininfo -root -tree >&2
        return 1
    fi
}

is_at() { # x y: outer frame there and client area 300 x 300
    [[ "$("$probe" where "$window_id" 2>/dev/null)" == "$1 $2 300 300" ]]
}

expect_at() { # x y what
    if ! until_true 30 is_at "$1" "$2"; then
        fail "$3: window at '$("$probe" where "$window_id")', expected '$1 $2 300 300'"
    fi
}

gauge_ended() { ! kill -0 "$gauge_pid" 2>/dev/null; }

close_gauge() { # X Y [SIGNAL]: the close request, or SIGNAL; X Y expected in the file
    local how="the close request"
    if [[ -n "${3:-}" ]]; then
        how="SIG$3"
        kill -s "$3" "$gauge_pid" || fail "$how not sent"
    else
        "$probe" close "$window_id" || fail "close request not sent"
    fi
    if ! until_true 60 gauge_ended; then
        fail "still running 60 s after $how"
        kill "$gauge_pid"
        wait "$gauge_pid"
        gauge_pid=
        return
    fi
    wait "$gauge_pid"
    local rc=$?
    gauge_pid=
    [[ $rc -eq 0 ]] || fail "exit code $rc after $how"
    if [[ ! -e "$work/Brivane.ini" ]]; then
        settings_written=0
        return
    fi
    local expected
    expected=$(printf '[system]\r\nlight = 1\r\nPosWindowX = %s\r\nPosWindowY = %s\r\n' "$1" "$2" | od -c)
    if [[ "$(od -c <"$work/Brivane.ini")" != "$expected" ]]; then
        fail "Brivane.ini after $how at $1,$2 holds: $(od -c <"$work/Brivane.ini")"
    fi
}

check_title() {
    local title
    title=$(xdotool getwindowname "$window_id")
    [[ "$title" == "VOR Tavrin - 1.01" ]] || fail "title is '$title'"
}

# The client area as it is on the screen, and the frame around it.
grab() {
    local geometry
    geometry=$(xwininfo -id "$window_id" | awk '/Absolute upper-left X/ { x = $4 }
        /Absolute upper-left Y/ { y = $4 } END { printf "300x300+%d+%d", x, y }')
    import -window root "$work/root.png" 2>/dev/null &&
        convert "$work/root.png" -crop "$geometry" +repage "$work/client.png" 2>/dev/null
}
client_drawn() {
    grab && [[ "$(convert "$work/client.png" -format '%[max]' info: 2>/dev/null)" != 0 ]]
}
# The first frame reaches the screen: the client area is not all black.
screenshot() {
    until_true 60 client_drawn || fail "the client area stays black"
    # For a person to look at: the window with some of the screen around it.
    local x y
    read -r x y _ < <("$probe" where "$window_id")
    convert "$work/root.png" -crop "360x380+$((x > 20 ? x - 20 : 0))+$((y > 20 ? y - 20 : 0))" \
        +repage "$shot" 2>/dev/null
}

# The gauge's window exists, shown or not.
window_created() {
    xdotool search --all --pid "$gauge_pid" --name '^VOR Tavrin - 1\.01$' >/dev/null 2>&1
}

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

case "$mode" in
plain)
    if [[ -z "${DISPLAY:-}" ]]; then
        start_xvfb || exit 1
        own_xvfb=1
    fi
    # No file: the window at 0,0; moved from outside; closed.
    start_gauge || exit 1
    check_title
    expect_at 0 0 "without Brivane.ini"
    screenshot
    xdotool windowmove "$window_id" 200 150
    expect_at 200 150 "after xdotool windowmove"
    close_gauge 200 150
    if ((settings_written)); then
        # The next run opens where the last one was closed; and a file of
        # the user's own places it too, off-screen positions included.
        start_gauge || exit 1
        expect_at 200 150 "restored from the last run"
        xdotool windowmove "$window_id" 321 123
        expect_at 321 123 "after the second move"
        close_gauge 321 123
        write_settings 1 -40 -25
        start_gauge || exit 1
        expect_at -40 -25 "from a file placing it partly off-screen"
        close_gauge -40 -25
    fi
    ;;
openbox)
    start_xvfb || exit 1
    own_xvfb=1
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    openbox_pid=$!
    if ! until_true 30 wm_ready; then
        fail "openbox did not start on $DISPLAY (Xvfb $XVFB_PID)"
        cat "$work/openbox.log" >&2
        exit 1
    fi
    write_settings 1 100 60
    # Openbox drops a map request that arrives while it is still starting,
    # after it has announced itself: the first gauge opens its window while
    # openbox is held there, and the window shows all the same.
    kill -STOP "$openbox_pid"
    launch_gauge
    until_true 60 window_created || fail "no window created while openbox was held"
    kill -CONT "$openbox_pid"
    await_window || exit 1
    check_title
    expect_at 100 60 "frame from Brivane.ini under a window manager"
    until_true 30 "$probe" above "$window_id" || fail "not kept above other windows"
    # Move and close only (openbox itself keeps its minimise button).
    hints=$(xprop -id "$window_id" _MOTIF_WM_HINTS)
    [[ "$hints" == *"= 0x3, 0x24, 0x1a, 0x0, 0x0" ]] || fail "frame hints: $hints"
    screenshot
    close_gauge 100 60
    if ((settings_written)); then
        # Unmoved runs save what they read: no creep by the frame's size.
        for run in 2 3; do
            start_gauge || exit 1
            expect_at 100 60 "run $run, not moved"
            close_gauge 100 60
        done
        # A move from outside places the frame, as a drag by the title bar.
        start_gauge || exit 1
        xdotool windowmove "$window_id" 400 300
        expect_at 400 300 "after xdotool windowmove"
        close_gauge 400 300
        start_gauge || exit 1
        expect_at 400 300 "reopened where it was moved to"
        close_gauge 400 300
    fi
    ;;
reset)
    start_xvfb || exit 1
    own_xvfb=1
    "$reset_proxy" 1 >"$work/proxy.out" &
    proxy_pid=$!
    until_true 30 grep -q '^[0-9]' "$work/proxy.out" || { fail "the proxy did not start"; exit 1; }
    gauge_display=":$(head -n 1 "$work/proxy.out")"
    start_gauge || exit 1
    check_title
    expect_at 0 0 "opened through a display that dropped the first connection"
    screenshot
    close_gauge 0 0
    ;;
signals)
    start_xvfb || exit 1
    own_xvfb=1
    # Each signal closes a run that was moved: the file holds where it went.
    # SIGINT as a terminal sends it (a script's background job would start
    # with it ignored).
    x=0 y=0
    for sig in INT TERM HUP; do
        start_gauge - INT || exit 1
        expect_at "$x" "$y" "restored before SIG$sig"
        x=$((x + 111)) y=$((y + 77))
        xdotool windowmove "$window_id" "$x" "$y"
        expect_at "$x" "$y" "moved before SIG$sig"
        close_gauge "$x" "$y" "$sig"
    done
    if ((settings_written)); then
        # Started ignoring SIGHUP (nohup): still there after one, so moved
        # and closed normally.
        start_gauge '' HUP || exit 1
        kill -s HUP "$gauge_pid"
        xdotool windowmove "$window_id" 250 200
        expect_at 250 200 "moved after an ignored SIGHUP"
        close_gauge 250 200
    fi
    ;;
nodisplay)
    # None at all, then a display named that no server answers (numbers
    # this high are left alone by the other tests' servers and proxies).
    free=900
    while display_taken "$free"; do free=$((free + 1)); done
    for display in "" ":$free"; do
        for with_file in 0 1; do
            rm -f "$work/Brivane.ini"
            if ((with_file)); then write_settings 0 77 88; fi
            before=$(od -c "$work/Brivane.ini" 2>/dev/null)
            if [[ -n "$display" ]]; then set_display=(DISPLAY="$display"); else set_display=(-u DISPLAY); fi
            (cd "$work" && exec env -u WAYLAND_DISPLAY "${set_display[@]}" \
                timeout -s KILL 60 "$program") >/dev/null 2>"$work/stderr"
            rc=$?
            what="DISPLAY '$display', file present: $with_file"
            [[ $rc -eq 0 ]] || fail "exit code $rc ($what)"
            after=$(od -c "$work/Brivane.ini" 2>/dev/null)
            [[ "$before" == "$after" ]] || fail "Brivane.ini changed ($what): '$after'"
            grep -q '^vor-tavrin: cannot open the window: no desktop display' "$work/stderr" ||
                fail "no reason on standard error ($what): $(cat "$work/stderr")"
        done
    done
    ;;
*)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
if ((!settings_written)); then
    echo "SKIPPED: this build writes no Brivane.ini yet; the checks of the saved position did not run"
    exit 77
fi
echo "all checks passed"
