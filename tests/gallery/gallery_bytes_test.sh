#!/usr/bin/env bash
# gallery_bytes_test.sh OUT_DIR [EMULATOR...] VOR_SNAPSHOT
#
# Draws the gallery's states (scripts/lib/gallery.sh) with this build's
# vor-snapshot, under the cross build's emulator when there is one, and
# compares each file byte for byte with the committed docs/gallery/NAME.png.
# The software compositor is the reference picture: every processor must
# draw the same bytes (amd64 natively, arm64 and armhf under qemu-user).
# After a deliberate change of the picture, scripts/make-gallery.sh draws the
# committed files anew.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$1"
shift
source "$root/scripts/lib/gallery.sh"
mkdir -p "$out"
failed=0
for row in "${gallery_pictures[@]}"; do
    IFS='|' read -r name _ state <<<"$row"
    read -r -a options <<<"$state"
    "$@" "${options[@]}" -o "$out/$name.png"
    if cmp -s "$out/$name.png" "$root/docs/gallery/$name.png"; then
        echo "same bytes: $name.png"
    else
        echo "DIFFERENT: $out/$name.png and docs/gallery/$name.png"
        failed=1
    fi
done
exit $failed
