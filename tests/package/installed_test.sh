#!/usr/bin/env bash
# tests/package/installed_test.sh DEB [OUT_DIR] - the Debian package on a
# pristine Debian 12 root, as a pilot meets it. Run as root, by
# scripts/test-packages.sh through scripts/fresh-machine.sh; never on a
# machine of your own: it installs and removes packages and adds a user.
#
#  1. apt-get install ./DEB takes what it needs from Debian's archive, and
#     every program of the package then finds every library it links and
#     has its manual page.
#  2. Started as the desktop entry starts them, by the user "pilot" under a
#     private Xvfb: the gauge alone (its lamp lit: no simulator), then the
#     demo (vor-link's approach: the lamp out); a picture of each in OUT_DIR.
#     Closed as a session closes (SIGTERM to the launcher), the gauge has
#     written ~/.config/vor-tavrin/Brivane.ini and vor-link has ended.
#  3. apt-get remove leaves nothing of ours behind but Brivane.ini and its
#     folder: every path that was not there before the install is either
#     owned by a package still installed (the libraries it brought), apt's
#     and dpkg's own records and logs, or the user's settings.
# Prints the figures: packages and megabytes taken from the archive, time.
set -euo pipefail
deb="$(realpath "${1:?usage: installed_test.sh DEB [OUT_DIR]}")"
out="$(realpath -m "${2:-.}")"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
[[ $(id -u) -eq 0 ]] || { echo "installed_test: run as root, on a pristine root" >&2; exit 1; }
mkdir -p "$out"
work="$(mktemp -d)"
export DEBIAN_FRONTEND=noninteractive
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# Every path on this root's own file system and in /dev/shm, but this
# test's own files.
paths() {
    { find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path "$root" -o -path "$work" \) \
        -prune -o -print; find /dev/shm; } | sort
}

apt-get update -qq
paths >"$work/before"

# 1. Install.
t0=$SECONDS
apt-get install -y "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "apt-get install ./$(basename "$deb")"; exit 1; }
install_s=$((SECONDS - t0))
fetched=$(sed -n 's/^Need to get \(.*\) of archives\.$/\1/p' "$work/install.log" | head -n1)
taken=$(sed -n 's/^\([0-9]*\) upgraded, \([0-9]*\) newly installed.*/\2/p' "$work/install.log")
echo "figures: apt-get install ./$(basename "$deb"): $taken packages (vor-tavrin and $((taken - 1)) from the archive), ${fetched:-nothing} to fetch, $install_s s"
# Every program the package carries, whichever they are.
mapfile -t programs < <(dpkg -L vor-tavrin | grep '^/usr/bin/.')
((${#programs[@]} >= 2)) || fail "the package carries ${#programs[@]} programs: ${programs[*]}"
for program in "${programs[@]}"; do
    libraries="$(ldd "$program" 2>&1)" || true
    if [[ $libraries != *'not found'* ]]; then
        pass "$program finds every library"
    else
        fail "$program lacks a library: $(grep 'not found' <<<"$libraries")"
    fi
    page="/usr/share/man/man1/$(basename "$program").1.gz"
    [[ -s $page ]] && pass "$page" || fail "$page is missing"
done
for f in /usr/share/applications/vor-tavrin.desktop /usr/share/icons/hicolor/{16x16,32x32,48x48}/apps/vor-tavrin.png; do
    [[ -s $f ]] && pass "$f" || fail "$f is missing"
done

# 2. The programs as the desktop entry starts them. The tools for this
# (an X server, xwininfo, import) come after the package's own install, so
# that they cannot have brought a library the package forgot.
apt-get install -y -qq --no-install-recommends xvfb x11-utils imagemagick >/dev/null
useradd --create-home pilot
dpkg -L vor-tavrin >"$work/ours"
source "$root/scripts/lib/xvfb.sh"
start_xvfb
paths >"$work/before-runs"
trap 'stop_xvfb' EXIT
desktop=/usr/share/applications/vor-tavrin.desktop
# The Exec line of the entry's main group, or of one of its actions.
exec_line() {
    awk -v group="$1" '/^\[/ { in_group = ($0 == "[" group "]") } in_group && /^Exec=/ { sub(/^Exec=/, ""); print; exit }' "$desktop"
}
title="VOR Tavrin - $(dpkg-query -W -f='${Version}' vor-tavrin)"

# The lamp's middle, in the window (the lamp is drawn at 40,40, 30 x 30).
lamp_is_red() {
    local rgb r g b
    rgb=$(convert "$1" -format '%[fx:int(255*p{54,54}.r)],%[fx:int(255*p{54,54}.g)],%[fx:int(255*p{54,54}.b)]' info:)
    IFS=, read -r r g b <<<"$rgb"
    ((r > 150 && g < 80 && b < 80))
}

# run_entry GROUP PICTURE LAMP: starts the entry's command as pilot and waits
# for the window. LAMP lit: the lamp is still lit after 3 s; out: it goes out
# within 20 s. PICTURE is the window then. The command is then ended as a
# session's end ends it; its exit status is left in entry_status.
run_entry() {
    local group="$1" picture="$2" lamp="$3" command pid wid deadline shown=
    command="$(exec_line "$group")"
    [[ -n "$command" ]] || { fail "no Exec in [$group]"; return; }
    # The command is a path and plain words: no quoting to undo. setpriv
    # becomes the command itself, so the signal below reaches the launcher.
    setpriv --reuid=pilot --regid=pilot --init-groups -- \
        env -i HOME=/home/pilot USER=pilot PATH=/usr/bin:/bin DISPLAY="$DISPLAY" \
        $command >"$work/entry.log" 2>&1 &
    pid=$!
    deadline=$((SECONDS + 20))
    wid=
    while [[ -z "$wid" ]] && ((SECONDS < deadline)); do
        wid=$(xwininfo -root -tree 2>/dev/null | awk -v t="\"$title\"" 'index($0, t) { print $1; exit }')
        [[ -n "$wid" ]] || sleep 0.2
    done
    if [[ -z "$wid" ]]; then
        fail "[$group]: no window titled '$title' within 20 s"; cat "$work/entry.log"
    elif [[ $lamp == lit ]]; then
        sleep 3
        import -window "$wid" "$out/$picture"
        lamp_is_red "$out/$picture" && pass "[$group]: the window, its lamp lit after 3 s: $picture" ||
            fail "[$group]: the lamp is not lit ($picture)"
    else
        deadline=$((SECONDS + 20))
        while ((SECONDS < deadline)); do
            import -window "$wid" "$out/$picture"
            if ! lamp_is_red "$out/$picture"; then shown=1; break; fi
            sleep 0.5
        done
        [[ -n $shown ]] && pass "[$group]: the window, its lamp out: the gauge reads vor-link: $picture" ||
            fail "[$group]: the lamp stayed lit for 20 s: vor-link did not reach the gauge ($picture)"
    fi
    kill -TERM "$pid" 2>/dev/null || true
    entry_status=0
    wait "$pid" || entry_status=$?
}

run_entry "Desktop Entry" gauge-alone.png lit
run_entry "Desktop Action demo" gauge-demo.png out
((entry_status == 0)) && pass "demo: the launcher ended cleanly" || fail "demo: the launcher exited $entry_status"
settings=/home/pilot/.config/vor-tavrin/Brivane.ini
if [[ -f $settings && $(wc -l <"$settings") -eq 4 ]] && grep -q '^\[system\]' "$settings"; then
    pass "closed by SIGTERM, the gauge wrote $settings"
else
    fail "no $settings of four lines after the close"
fi
ours_running() {
    local p
    for p in /proc/[0-9]*; do
        case "$(cat "$p/comm" 2>/dev/null)" in vor-link|vor-tavrin) return 0 ;; esac
    done
    return 1
}
if ours_running; then
    fail "vor-tavrin or vor-link still runs after the close"
else
    pass "neither vor-tavrin nor vor-link runs after the close"
fi
paths >"$work/after-runs"
stop_xvfb
trap - EXIT

# 3. Remove. Ours: what the package installed, and what the programs made
# while they ran. None of it may remain on disk but the user's settings and
# their folders; what was there before the install (/usr, /usr/share ...),
# and folders that other packages own too (/usr/share/applications, which
# the test tools fill), are not ours. What the libraries' and the tools' own
# install scripts made (caches, alternatives) is theirs.
apt-get remove -y vor-tavrin >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "apt-get remove vor-tavrin"; }
paths >"$work/after"
dpkg-query -W -f='${binary:Package}\n' | xargs dpkg -L 2>/dev/null | sort -u >"$work/owned"
sort -u "$work/ours" <(comm -13 "$work/before-runs" "$work/after-runs") |
    comm -12 - "$work/after" | comm -23 - "$work/before" | comm -23 - "$work/owned" >"$work/left"
# /tmp and /dev/shm are emptied at every boot: what the link layer leaves
# there (the gauge's atom file and shared block, swept away by the next
# link) is said, not failed.
grep -E '^/(tmp|dev/shm)/' "$work/left" | sed 's/^/note: left until the next link or boot: /' || true
expected="/home/pilot/.config
/home/pilot/.config/vor-tavrin
/home/pilot/.config/vor-tavrin/Brivane.ini"
if [[ "$(grep -Ev '^/(tmp|dev/shm)/' "$work/left")" == "$expected" ]]; then
    pass "apt-get remove left only the user's Brivane.ini (and its folders) on disk"
else
    fail "apt-get remove left behind:"; grep -Ev '^/(tmp|dev/shm)/' "$work/left" | diff <(echo "$expected") - || true
fi
added=$(comm -13 "$work/after-runs" "$work/after" | grep -Ev '^/var/(lib/(apt|dpkg)|cache|log)(/|$)' || true)
[[ -z "$added" ]] && pass "apt-get remove made nothing new" || fail "apt-get remove made: $added"

echo "$failures failed"
((failures == 0))
