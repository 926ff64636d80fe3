#!/usr/bin/env bash
# scripts/fresh-machine.sh - runs a command in a clean clone of this repository
# on a pristine Debian 12 root, as a new machine would see it. See usage below.
#
# The root is Debian 12 (bookworm, minbase, plus git, sudo, ca-certificates),
# made once with debootstrap and cached as a tarball in
# ${VOR_CACHE_DIR:-~/.cache/vor-tavrin}; each run unpacks it afresh into a
# temporary directory of its own (delete the tarball to make the base anew,
# e.g. after a Debian point release). The command runs as root, from the clone in
# /root/vor-tavrin, with a bare environment (and VOR_FRESH_MACHINE=1, so that
# a command can tell that it runs inside).
#
# Isolation: the run has its own mount and PID namespaces. Inside them it
# mounts /proc, /sys (read-only), /dev/pts and a tmpfs on /dev/shm; they are
# unmounted on the way out and vanish with the namespace whatever happens.
# Ending the run (the command's end, a failure, Ctrl+C, SIGTERM) ends the
# namespace's first process, and the kernel then ends all it started.
# The network is shared with this machine (a chroot cannot have its own without
# losing the archive): apt in the root is pointed only at the Debian archive
# entries found in this machine's apt sources. X servers started inside share
# the abstract socket names (@/tmp/.X11-unix/XN) with those outside.
#
# Needs root; installs debootstrap when missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(git -C "$here" rev-parse --show-toplevel)"
cache="${VOR_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/vor-tavrin}"
base="$cache/debian12-minbase-git-sudo-ca.tar"
suite=bookworm

usage() {
    cat <<'EOF'
Usage: scripts/fresh-machine.sh [options] [--] COMMAND...

Runs COMMAND as root in a clean clone of this repository (a commit, never the
working tree) on a pristine Debian 12 root, made once with debootstrap and
unpacked afresh for each run.

  -r, --rev REV      the commit to clone (default HEAD)
  -i, --in FILE      copy FILE (e.g. a package made here) into the clone's
                     top folder before the command; may be given more than once
  -c, --copy PATH    after the command, copy PATH (relative to the clone)
                     out of the root; may be given more than once
  -o, --out DIR      where copied files go (default: the current directory)
  -k, --keep         keep the root afterwards (its path is printed)
  -h, --help         this text

e.g.  scripts/fresh-machine.sh scripts/test.sh
      scripts/fresh-machine.sh -c shot.png scripts/run.sh --xvfb-screenshot shot.png

X servers started inside share their abstract socket names with this
machine's (the network is shared); the tests' own servers skip the numbers
held here, and VOR_XVFB_FIRST=N makes them start looking at :N.
EOF
}

rev=HEAD
out="$PWD"
keep=0
copies=()
ins=()
while [[ $# -gt 0 ]]; do
    case "$1" in
        -r|--rev) rev="${2:?--rev needs a commit}"; shift ;;
        -c|--copy) copies+=("${2:?--copy needs a path}"); shift ;;
        -i|--in) ins+=("${2:?--in needs a file}"); shift ;;
        -o|--out) out="${2:?--out needs a directory}"; shift ;;
        -k|--keep) keep=1 ;;
        -h|--help) usage; exit 0 ;;
        --) shift; break ;;
        -*) echo "fresh-machine: unknown option '$1' (try --help)" >&2; exit 2 ;;
        *) break ;;
    esac
    shift
done
[[ $# -gt 0 ]] || { usage >&2; exit 2; }
[[ $(id -u) -eq 0 ]] || { echo "fresh-machine: needs root (chroot, mounts, namespaces)" >&2; exit 1; }
for f in ${ins[@]+"${ins[@]}"}; do
    [[ -f "$f" ]] || { echo "fresh-machine: no file '$f' to copy in" >&2; exit 2; }
done
commit="$(git -C "$repo" rev-parse --verify "$rev^{commit}")" ||
    { echo "fresh-machine: no commit '$rev'" >&2; exit 2; }

# The Debian archive entries of this machine's apt sources (deb822 stanzas or
# one-line entries for $suite and its -updates/-security suites), binary only.
debian_sources() {
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -f "$f" ]] || continue
        awk -v suite="$suite" '
            function flush() {
                if (stanza != "" && types ~ /(^| )deb( |$)/ && suites ~ ("(^| )" suite "(-[a-z]+)?( |$)"))
                    printf "%s\n", stanza
                stanza = ""; types = ""; suites = ""
            }
            /^[ \t]*$/ { flush(); next }
            /^#/ { next }
            /^Types:/ { types = $0; sub(/^Types:[ \t]*/, "", types); $0 = "Types: deb" }
            /^Suites:/ { suites = $0; sub(/^Suites:[ \t]*/, "", suites) }
            { stanza = stanza $0 "\n" }
            END { flush() }' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f "$f" ]] || continue
        awk -v suite="$suite" '$1 == "deb" && $0 ~ (" " suite "(-[a-z]+)? ") { print; print "" }' "$f"
    done
}
sources="$(debian_sources)"
[[ -n "$sources" ]] || { echo "fresh-machine: no Debian $suite entry in this machine's apt sources" >&2; exit 1; }
mirror="$(awk '/^URIs:/ { print $2; exit } $1 == "deb" { print ($2 ~ /^\[/ ? $3 : $2); exit }' <<<"$sources")"

make_base() {
    if ! command -v debootstrap >/dev/null; then
        echo "fresh-machine: installing debootstrap"
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
    fi
    local build
    build="$(mktemp -d "$cache/base.XXXXXX")"
    echo "fresh-machine: making the Debian 12 base once (debootstrap, a few minutes)"
    # In a mount namespace of its own, so that debootstrap's mounts cannot outlive it.
    if ! unshare --mount --propagation private --fork --kill-child -- \
        debootstrap --variant=minbase --include=git,sudo,ca-certificates \
        "$suite" "$build/root" "$mirror" >"$build/debootstrap.log" 2>&1; then
        tail -20 "$build/debootstrap.log" >&2
        rm -rf --one-file-system "$build"
        return 1
    fi
    rm -f "$build/root/etc/apt/sources.list"
    tar -C "$build/root" --numeric-owner -cf "$build/base.tar" .
    mv "$build/base.tar" "$base"
    rm -rf --one-file-system "$build"
}

mkdir -p "$cache"
if [[ ! -f "$base" ]]; then
    exec {lock}>"$cache/base.lock"
    flock "$lock"
    [[ -f "$base" ]] || make_base
    exec {lock}>&-
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/vor-fresh.XXXXXX")"
root="$work/root"
ns_pid=
end_namespace() {
    # unshare blocks SIGINT and SIGTERM while it waits; killing it makes
    # --kill-child end the namespace's first process, and with it the kernel
    # ends everything in the namespace and drops its mounts.
    if [[ -n "$ns_pid" ]]; then
        kill -KILL "$ns_pid" 2>/dev/null || true
        wait "$ns_pid" 2>/dev/null || true
        ns_pid=
    fi
}
finish() {
    local status=$?
    trap - EXIT INT TERM HUP
    end_namespace
    if ((keep)); then
        echo "fresh-machine: root kept in $root"
    else
        # Nothing is mounted here from outside: the mounts lived in the namespace.
        rm -rf --one-file-system "$work"
    fi
    exit "$status"
}
on_signal() {
    echo "fresh-machine: stopped by a signal; ending the run" >&2
    end_namespace
    exit "$1"
}
trap finish EXIT
trap 'on_signal 130' INT
trap 'on_signal 143' TERM
trap 'on_signal 129' HUP

t0=$SECONDS
mkdir "$root"
tar -C "$root" --numeric-owner -xf "$base"
printf '%s\n' "$sources" >"$root/etc/apt/sources.list.d/debian.sources"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
git clone -q --no-local --no-checkout "$repo" "$root/root/vor-tavrin"
git -C "$root/root/vor-tavrin" -c advice.detachedHead=false checkout -q "$commit"
for f in ${ins[@]+"${ins[@]}"}; do
    cp "$f" "$root/root/vor-tavrin/"
done
echo "fresh-machine: $(git -C "$repo" log -1 --format='%h %s' "$commit" | cut -c1-72)"
echo "fresh-machine: root ready in $((SECONDS - t0)) s: $root"

# The first process of the namespace: mounts what the root needs, runs the
# command in it, and unmounts on the way out.
inner='
set -u
root="$1"; shift
mounted=()
unmount() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
}
trap unmount EXIT
mount -t proc -o nosuid,nodev,noexec proc "$root/proc" && mounted+=("$root/proc")
mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$root/sys" && mounted+=("$root/sys")
mkdir -p "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts" && mounted+=("$root/dev/pts")
mount -t tmpfs -o nosuid,nodev,mode=1777,size=4g shm "$root/dev/shm" && mounted+=("$root/dev/shm")
ln -sf pts/ptmx "$root/dev/ptmx"
chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" VOR_FRESH_MACHINE=1 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd /root/vor-tavrin && exec \"\$@\"" command "$@"
'
echo "fresh-machine: running: $*"
t1=$SECONDS
set +e
TERM="${TERM:-dumb}" unshare --mount --propagation private --pid --fork --kill-child -- \
    bash -c "$inner" inner "$root" "$@" &
ns_pid=$!
wait "$ns_pid"
status=$?
ns_pid=
set -e
echo "fresh-machine: the command exited $status after $((SECONDS - t1)) s"

for p in ${copies[@]+"${copies[@]}"}; do
    src="$root/root/vor-tavrin/$p"
    [[ $p == /* ]] && src="$root$p"
    if [[ -e "$src" ]]; then
        mkdir -p "$out"
        cp -r "$src" "$out/" && echo "fresh-machine: copied $p to $out/"
    else
        echo "fresh-machine: $p was not there to copy" >&2
        ((status != 0)) || status=1
    fi
done
exit "$status"
