#!/usr/bin/env bash
# scripts/package-windows.sh - builds the Windows package
# build/package/vor-tavrin-VERSION-win64.zip: vor-tavrin.exe and
# vor-link.exe (stripped), vor-link's timeline-example.txt and a short
# README.txt for pilots (text files with CR LF line ends).
#
#   scripts/package-windows.sh
#
# Builds the windows preset (MinGW-w64) in build/bench-windows, or in
# VOR_PACKAGE_BUILD. Fails when either stripped executable imports anything
# but system DLLs (checked with x86_64-w64-mingw32-objdump -p): the gauge must
# run from any folder without extra DLLs beside it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/lib/version.sh"
build="${VOR_PACKAGE_BUILD:-$root/build/bench-windows}"
version="$(vor_version "$root")"
out="$root/build/package"
zipname="vor-tavrin-$version-win64.zip"

if [[ -z "${VOR_LIBPNG_PREFIX:-}" ]]; then
    VOR_LIBPNG_PREFIX="$(bash "$root/scripts/build-libpng-mingw.sh")"
    export VOR_LIBPNG_PREFIX
fi
cmake --preset windows -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j2 --target vor-tavrin vor-link >/dev/null
gauge="$build/app/vor-tavrin.exe"
link="$build/tools/vor-link/vor-link.exe"

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
dir="$stage/vor-tavrin-$version"
mkdir "$dir"
# Shipped without debug sections and symbols; the checks below look at the
# files as shipped.
for exe in "$gauge" "$link"; do
    [[ -f "$exe" ]] || { echo "package: $exe was not built" >&2; exit 1; }
    x86_64-w64-mingw32-strip -o "$dir/$(basename "$exe")" "$exe"
done
sed 's/\r*$/\r/' "$root/tools/vor-link/timeline-example.txt" >"$dir/timeline-example.txt"

# What Windows itself provides. Anything else (libstdc++-6, libgcc_s_seh-1,
# libwinpthread-1, zlib1, libpng16 ...) would have to ship beside the exe.
system_dll='^(kernel32|user32|gdi32|winmm|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+|advapi32|shell32|ole32|comctl32|comdlg32|d3d9|ntdll|ws2_32|shlwapi|version)\.dll$'
status=0
for exe in "$dir/vor-tavrin.exe" "$dir/vor-link.exe"; do
    mapfile -t dlls < <(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print $3}')
    ((${#dlls[@]} > 0)) || { echo "package: no imports found in $exe" >&2; exit 1; }
    for dll in "${dlls[@]}"; do
        if ! [[ "${dll,,}" =~ $system_dll ]]; then
            echo "package: $(basename "$exe") imports $dll, which is not a system DLL" >&2
            status=1
        fi
    done
    echo "$(basename "$exe") imports: ${dlls[*]}"
done
((status == 0)) || exit 1

sed 's/$/\r/' >"$dir/README.txt" <<EOF
VOR Tavrin $version - a VOR/GS indicator beside your flight simulator
=================================================================

What it is
  A small always-on-top window (300 x 300) that shows one cockpit
  instrument: the course deviation needle, the glide-slope needle, the
  OBS course card, the TO/FROM indicator, the NAV and GS "OFF" flags and
  the panel lighting. It reads the simulator's NAV receiver through the
  simulator's IPC server about a thousand times a second and redraws only
  when something changes. Apart from announcing itself when it connects,
  it only reads from the simulator.

Running it beside the simulator
  1. Unpack this folder anywhere; nothing needs installing and no other
     DLL is needed (Windows 7 or later, 64-bit, Direct3D 9).
  2. Start the simulator with its IPC server, then vor-tavrin.exe (or the
     other way round: the gauge connects within a second of the server
     appearing, and reconnects by itself if the simulator restarts).
  3. The red lamp is lit while no simulator is connected.
  4. Drag the window where you want it and close it with its close box;
     it opens in the same place next time.

Trying it without a simulator
  vor-link.exe connects the gauge to a simulator; its demo plays one. It is a
  console program: open a Command Prompt in this folder (in Explorer, type
  cmd in the address bar of the folder and press Enter), then type

      vor-link.exe --approach

  and start vor-tavrin.exe. The demo flies a scripted ILS approach that
  loops every 60 seconds. To play your own script of values instead:

      vor-link.exe --timeline timeline-example.txt

  (timeline-example.txt, beside it, says how such a file is written).
  vor-link.exe --help lists the other options (fixed values, faults).
  vor-link.exe --flightgear HOST:PORT connects the gauge to FlightGear
  (started with --telnet=PORT) instead. Stop vor-link with Ctrl+C in its
  Command Prompt.

Settings: Brivane.ini
  The gauge keeps its settings in Brivane.ini in the folder it is
  started from (its working directory, which for a shortcut is the
  "Start in" folder). It holds the window position (PosWindowX,
  PosWindowY) and "light": set light = 0 to never show the red
  panel-light overlay. The file is written when the gauge is closed; a
  read-only Brivane.ini is read but never changed.

Troubleshooting
  The red lamp (upper left) stays lit
    No simulator link is open: the simulator or its IPC server is not
    running, or the server refused the gauge (it did not accept the
    gauge's version, or it answered for another kind of simulator). The
    gauge keeps trying once a second, silently: there is no message and
    no log. Start or restart the simulator's IPC server; the lamp goes
    out within a second of a link opening.
  The needles stopped moving and the lamp came on
    The link was lost. The instrument keeps showing the last values it
    read, by design; the lamp says they are no longer live. The gauge
    reconnects by itself when the server is back.
  The window does not appear (it opens off-screen)
    The gauge opens where it was last closed, even if that place is no
    longer on any screen (a monitor removed, a lower resolution). Close it
    (Alt+F4 while it has the focus, or end it in Task Manager), then edit
    PosWindowX and PosWindowY in Brivane.ini, or delete the file to start
    at the default place.
  My changes to Brivane.ini are gone
    The gauge rewrites the file when it closes, with only its own four
    lines: comments, other groups and other keys are removed. Edit the
    file while the gauge is closed, and keep only its keys.
EOF
mkdir -p "$out"
rm -f "$out/$zipname"
(cd "$stage" && zip -q -X -r "$out/$zipname" "vor-tavrin-$version")
echo "wrote $out/$zipname"
unzip -l "$out/$zipname"
