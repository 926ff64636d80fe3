# Sourced: start_xvfb starts an Xvfb of our own on a free display, exports
# DISPLAY and XVFB_PID; stop_xvfb ends that one process, by its PID.
#
# Which server is ours: a display number belongs to whichever server holds its
# socket, and the abstract socket (@/tmp/.X11-unix/XN) is shared by every
# process of the network namespace, a chroot's included, whatever their /tmp.
# A client that connects to :N (xdpyinfo) may thus be answered by another
# test's server, or by one in a chroot, which then ends under our programs.
# Only the server itself knows it got the number: it says so on -displayfd
# once it accepts connections, and exits when the number is taken, whoever
# took it, so two scripts that pick the same number at once settle it there
# (wherever their /tmp is).
#
# -noreset: by default an X server resets whenever its last client leaves and
# drops every connection that arrives meanwhile, and the tests' short clients
# (xdotool, xprop, import) come and go all the time.

# display_taken N: a server, here or in a chroot, holds display N (or left
# its lock file behind).
display_taken() {
    [[ -e /tmp/.X$1-lock || -e /tmp/.X11-unix/X$1 ]] ||
        grep -q " @/tmp/\.X11-unix/X$1\$" /proc/net/unix 2>/dev/null
}

start_xvfb() {
    local n=${VOR_XVFB_FIRST:-91} dir said tries guard
    dir=$(mktemp -d) || return 1
    mkfifo "$dir/displayfd" || { rm -rf "$dir"; return 1; }
    # Older copies of this file pick a number from the files in /tmp alone
    # and take a client's answer for their server's: one at a time under
    # this lock, which they hold until their server answers.
    exec {guard}>>/tmp/vor-tavrin-xvfb.lock
    flock "$guard"
    for ((tries = 0; tries < 20; tries++)); do
        while display_taken "$n"; do n=$((n + 1)); done
        Xvfb ":$n" -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp \
            3>"$dir/displayfd" >"$dir/log" 2>&1 {guard}>&- &
        XVFB_PID=$!
        # The number once ready; end of file when the server exits instead.
        said=
        read -r -t 60 said <"$dir/displayfd" || true
        if [[ "$said" == "$n" ]]; then
            export DISPLAY=":$n"
            exec {guard}>&-
            rm -rf "$dir"
            return 0
        fi
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        n=$((n + 1))
    done
    exec {guard}>&-
    echo "Xvfb did not start: $(tail -n 3 "$dir/log")" >&2
    XVFB_PID=
    rm -rf "$dir"
    return 1
}

stop_xvfb() {
    if [[ -n "${XVFB_PID:-}" ]]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    fi
}
