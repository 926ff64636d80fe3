#!/usr/bin/env bash
# The real gauge against the real vor-link, both under Wine, each a process
# of its own: vor-link must see the handshake's write, poll batches of the
# six reads in their order, and, after it is killed and started again, the
# gauge's reconnection with a new handshake.
#
#   gauge_link_wine.sh VOR-LINK.EXE VOR-TAVRIN.EXE
#
# Uses DISPLAY and VOR_WINEPREFIX when set (scripts/test.sh sets both), else
# starts an Xvfb of its own (scripts/lib/session.sh); ends only the
# processes it started, by PID.
set -euo pipefail
link_exe="$(realpath "$1")"
gauge_exe="$(realpath "$2")"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../.." && pwd)"
wine_run="$root/scripts/wine-run.sh"
source "$root/scripts/lib/session.sh"
session_start vor-wine-link --xvfb
cd "$SESSION_DIR" # the gauge keeps its settings file in its working directory

# wait_for FILE TEXT SECONDS [COUNT]: until FILE holds TEXT COUNT times;
# fails early when vor-link or the gauge has ended.
wait_for() {
    local file="$1" text="$2" deadline=$((SECONDS + $3)) count="${4:-1}"
    until [[ $(grep -cF -- "$text" "$file" 2>/dev/null || true) -ge $count ]]; do
        local ended=0
        for p in "${link_pid:-}" "${gauge_pid:-}"; do
            if [[ -n "$p" ]] && ! session_alive "$p"; then ended=1; fi
        done
        if ((SECONDS > deadline || ended)); then
            echo "FAIL: no '$text' (x$count) in $file within $3 s; it holds:" >&2
            cat "$file" >&2 || true
            return 1
        fi
        sleep 0.1
    done
}

start_link() { # OUTPUT-FILE
    session_spawn link_pid bash "$wine_run" "$link_exe" --trace --stats >"$1" 2>&1
    wait_for "$1" "ready class=UIPCMAIN" 120
}

poll_batch="batch R0C4B:1 R0C48:1 R0C4E:2 R0C4C:1 R0C49:1 R0D0C:2"
handshake_batch="batch R3304:4 R3308:4 W330A:2"
handshake_write="write 0x330A 2: D2 07"

start_link first.out
session_spawn gauge_pid bash "$wine_run" "$gauge_exe" >gauge.out 2>&1
wait_for first.out "$handshake_write" 120
wait_for first.out "$handshake_batch" 10
wait_for first.out "$poll_batch" 30
wait_for first.out "rate " 30 2
# Only handshakes and poll batches: nothing else is ever sent.
if tr -d '\r' <first.out | grep -E '^batch ' | grep -vxF -e "$poll_batch" -e "$handshake_batch" >&2; then
    echo "FAIL: unexpected batch layout" >&2
    exit 1
fi
echo "first vor-link: $(grep -c '^block ' first.out) link(s), $(grep '^rate ' first.out | tail -n1)"

# Killed: the gauge must notice and come back to a new vor-link by itself.
session_stop "$link_pid" KILL
link_pid=
start=$SECONDS
start_link second.out
wait_for second.out "$handshake_write" 60
wait_for second.out "$poll_batch" 30
wait_for second.out "rate " 30 2
echo "reconnected within $((SECONDS - start)) s of the restart; $(grep '^rate ' second.out | tail -n1)"
echo "1 passed, 0 failed"
