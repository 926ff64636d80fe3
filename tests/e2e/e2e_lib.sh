# Sourced by the end-to-end scripts: a session of their own
# (scripts/lib/session.sh: a working folder E2E_WORK, an IPC folder, an X
# display when asked, everything started through spawn ended by PID at the
# end), the checks and their tally, picture comparison, and vor-link in a
# process of its own. E2E_KEEP=1 keeps the working folder of a failed run.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/session.sh"
session_start vor-e2e
E2E_WORK="$SESSION_DIR"
E2E_FAILED=0
E2E_PASSED=0
session_on_end 'if [[ $E2E_FAILED -ne 0 && -n "${E2E_KEEP:-}" ]]; then SESSION_KEEP=1; fi'

# spawn VAR command...: start in the background, remember the PID in VAR.
spawn() {
    session_spawn "$@"
}

now_ms() { date +%s%3N; }

check() { # check "what" condition-command...
    local what="$1"
    shift
    if "$@"; then
        echo "ok: $what"
        E2E_PASSED=$((E2E_PASSED + 1))
    else
        echo "FAILED: $what"
        E2E_FAILED=$((E2E_FAILED + 1))
    fi
}

e2e_finish() {
    echo "$E2E_PASSED passed, $E2E_FAILED failed"
    [[ $E2E_FAILED -eq 0 ]]
}

# Pixels of A and B that differ by more than 6 % in a channel.
differing_pixels() {
    compare -metric AE -fuzz 6% "$1" "$2" null: 2>&1 | sed 's/[^0-9].*//' || true
}

# True when the picture A matches B but for the seams, where earlier frames
# show through a little (about 50 pixels here; the lamp alone differs in
# about 700, a needle moved by one step in about 450).
pictures_match() {
    local n
    n="$(differing_pixels "$1" "$2")"
    [[ -n "$n" && "$n" -lt 200 ]]
}

# vor-link, in a process of its own. The caller sets LINK_CMD to the command
# that starts it (with the emulator first under Wine).
LINK_CMD=()
link_pid=
link_runs=0
# start_link args...: true once it has said it is ready.
start_link() {
    link_runs=$((link_runs + 1))
    local log="$E2E_WORK/link-$link_runs.log"
    spawn link_pid "${LINK_CMD[@]}" "$@" >"$log" 2>&1
    local deadline=$((SECONDS + 30))
    until grep -q '^ready' "$log"; do
        if ! session_alive "$link_pid" || ((SECONDS > deadline)); then
            echo "  vor-link did not start: $(tr -d '\r' <"$log")"
            return 1
        fi
        sleep 0.05
    done
}
kill_link() {
    session_stop "$link_pid" KILL
}

# steady_batches LOG: vor-link's log (--stats --trace) shows a steady link:
# its last rates a second all above 50 (about a thousand: a stalled or
# slowed poller is far below), the gauge's poll batch in the protocol's
# order, and no layout but the handshake's and that one.
steady_batches() {
    local log="$1" rates poll="batch R0C4B:1 R0C48:1 R0C4E:2 R0C4C:1 R0C49:1 R0D0C:2"
    rates="$(tr -d '\r' <"$log" | sed -n 's#^rate \([0-9]*\)/s.*#\1#p' | tail -n 4 | tr '\n' ' ')"
    echo "  round trips a second: $rates"
    [[ $(wc -w <<<"$rates") -ge 4 ]] || { echo "  fewer than 4 seconds of rates"; return 1; }
    for r in $rates; do
        ((r > 50)) || { echo "  a second with $r round trips"; return 1; }
    done
    tr -d '\r' <"$log" | grep -qxF "$poll" || { echo "  no poll batch '$poll'"; return 1; }
    if tr -d '\r' <"$log" | grep '^batch ' | grep -vxF -e "$poll" -e "batch R3304:4 R3308:4 W330A:2"; then
        echo "  another batch layout (above)"
        return 1
    fi
}
