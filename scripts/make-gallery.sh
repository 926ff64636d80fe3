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

# One row per picture: file name | caption | the state, as vor-snapshot options.
# Each picture is drawn after the start-up frame, as the gauge draws it.
pictures=(
    "startup|Start-up: no simulator, lamp lit|"
    "to-on-course|TO, on course 084, no glide slope|--then --connected 1 --to-from 1 --loc 0 --obs 84 --gs-flag 0"
    "from-deflected|FROM, needles deflected, course 264|--then --connected 1 --to-from 2 --loc -70 --gs 45 --obs 264 --gs-flag 0"
    "glide-slope-captured|Glide slope valid: GS OFF flag hidden|--then --connected 1 --to-from 1 --loc 12 --gs -8 --obs 84 --gs-flag 1"
    "panel-lights|Panel lights on (light = 1)|--then --connected 1 --to-from 1 --loc -25 --gs 20 --obs 84 --gs-flag 1 --lights 0x20"
    "link-lost|Link lost: picture kept, lamp lit|--then --connected 1 --to-from 1 --loc 30 --gs -15 --obs 84 --gs-flag 1 --then --connected 0"
)

tiles=()
for row in "${pictures[@]}"; do
    IFS='|' read -r name caption state <<<"$row"
    read -r -a options <<<"$state"
    "$snap" "${options[@]}" -o "$out/$name.png"
    tiles+=(-label "$caption" "$out/$name.png")
done
montage -font "$font" -pointsize 15 -fill '#d8d8d8' -background '#1b1d1e' \
    "${tiles[@]}" -tile 3x2 -geometry +6+6 -depth 8 "$out/gallery.png"
echo "written: $out"
