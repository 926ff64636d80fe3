# Sourced: the set-up and clean-up shared by everything that runs the
# programs for a while (scripts/bench, scripts/soak, tools/bench/fg_latency.sh,
# the end-to-end tests): a scratch folder, an IPC folder of its own, an X
# server when asked, and at the end every process it started ended by its
# PID, and only those.
#
#   source scripts/lib/session.sh
#   session_start NAME [--xvfb | --own-xvfb]
#       SESSION_DIR: a scratch folder of its own (/tmp/NAME.XXXXXX);
#       VOR_IPC_DIR: SESSION_DIR/ipc, exported, so that the gauge and vor-link
#       meet only each other; --xvfb and --own-xvfb: session_display. Ends
#       the session at exit (and exits on INT, TERM and HUP).
#   session_display [--own]        an X server of its own unless DISPLAY
#                                  answers (--own: whatever DISPLAY says)
#   session_spawn VAR command...   starts command in the background and its
#                                  PID in VAR; ended at the end
#   session_forget PID             one the caller has reaped itself
#   session_stop PID [SIGNAL]      ends it now (SIGNAL, default TERM; KILL
#                                  after 5 s), reaps it and forgets it
#   session_alive PID              true while it runs (not a zombie)
#   session_on_end COMMAND         runs first when the session ends, once
#   SESSION_KEEP=1                 keeps the scratch folder (said on stderr)
#
# Every wait is bounded; nothing here kills by name.

SESSION_DIR=
SESSION_PIDS=()
SESSION_ON_END=
SESSION_XVFB=0
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

session_alive() {
    local state
    state="$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" || return 1
    [[ -n "$state" && "$state" != Z && "$state" != X ]]
}

session_stop() {
    local pid="$1" signal="${2:-TERM}" i
    # Quiet: bash would report a job ended by a signal ("Killed").
    {
        kill "-$signal" "$pid" || true
        for ((i = 0; i < 50; i++)); do
            session_alive "$pid" || break
            sleep 0.1
        done
        kill -KILL "$pid" || true
        wait "$pid" || true
    } 2>/dev/null
    session_forget "$pid"
}

session_forget() {
    local kept=() p
    for p in ${SESSION_PIDS[@]+"${SESSION_PIDS[@]}"}; do
        [[ "$p" == "$1" ]] || kept+=("$p")
    done
    SESSION_PIDS=(${kept[@]+"${kept[@]}"})
}

session_display() {
    if [[ "${1:-}" == --own ]] || [[ -z "${DISPLAY:-}" ]] || ! xdpyinfo >/dev/null 2>&1; then
        start_xvfb || return 1
        SESSION_XVFB=1
    fi
}

session_spawn() {
    # Names of its own: the caller's variable may be called anything.
    local _session_var="$1"
    shift
    "$@" &
    SESSION_PIDS+=("$!")
    printf -v "$_session_var" '%s' "$!"
}

session_on_end() {
    SESSION_ON_END="$1"
}

session_end() {
    trap '' INT TERM HUP
    if [[ -n "$SESSION_ON_END" ]]; then
        local hook="$SESSION_ON_END"
        SESSION_ON_END=
        eval "$hook" || true
    fi
    local i
    # The last started first: a gauge before the server it talks to.
    for ((i = ${#SESSION_PIDS[@]} - 1; i >= 0; i--)); do
        session_stop "${SESSION_PIDS[i]}"
    done
    if ((SESSION_XVFB)); then
        stop_xvfb
        SESSION_XVFB=0
    fi
    if [[ -n "$SESSION_DIR" ]]; then
        if [[ -n "${SESSION_KEEP:-}" ]]; then
            echo "kept $SESSION_DIR" >&2
        else
            rm -rf "$SESSION_DIR"
        fi
        SESSION_DIR=
    fi
}

session_start() {
    local name="$1" display="${2:-}"
    SESSION_DIR="$(mktemp -d "/tmp/$name.XXXXXX")" || return 1
    export VOR_IPC_DIR="$SESSION_DIR/ipc"
    mkdir -m 700 "$VOR_IPC_DIR"
    trap session_end EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP
    case "$display" in
        --xvfb) session_display ;;
        --own-xvfb) session_display --own ;;
    esac
}
