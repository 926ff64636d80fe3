#!/usr/bin/env bash
# Renders the pictures of docs/gallery/ with vor-snapshot (the software
# compositor and the built-in artwork, exactly as the native window draws),
# then composes gallery.png from them, each with its caption underneath.
#   scripts/make-gallery.sh [BUILD_DIR]     default build/linux-release
# Needs ImageMagick's montage and the DejaVu Sans font (imagemagick and
# fonts-dejavu-core, both installed by scripts/deps.sh). The same build and
# the same packages give the same bytes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/linux-release}"
if [[ ! -x "$build/tools/vor-snapshot/vor-snapshot" ]]; then
    cmake --preset linux-release -S "$root" >/dev/null
    cmake --build "$build" --target vor-snapshot
fi
snap="$build/tools/vor-snapshot/vor-snapshot"
out="$root/docs/gallery"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[[ -f "$font" ]] || { echo "make-gallery: $font is missing (package fonts-dejavu-core)" >&2; exit 1; }
mkdir -p "$out"

source "$root/scripts/lib/gallery.sh"

tiles=()
for row in "${gallery_pictures[@]}"; do
    IFS='|' read -r name caption state <<<"$row"
    read -r -a options <<<"$state"
    "$snap" "${options[@]}" -o "$out/$name.png"
    tiles+=(-label "$caption" "$out/$name.png")
done
montage -font "$font" -pointsize 15 -fill '#d8d8d8' -background '#1b1d1e' \
    "${tiles[@]}" -tile 3x2 -geometry +6+6 -depth 8 "$out/gallery.png"
echo "written: $out"
