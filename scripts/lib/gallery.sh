# Sourced: the pictures of docs/gallery/, one row each:
#   file name | caption | the state, as vor-snapshot options
# Each picture is drawn after the start-up frame, as the gauge draws it.
# scripts/make-gallery.sh draws them; the test gallery-bytes draws them again
# on every processor and compares them with the committed files.
gallery_pictures=(
    "startup|Start-up: no simulator, lamp lit|"
    "to-on-course|TO, on course 084, no glide slope|--then --connected 1 --to-from 1 --loc 0 --obs 84 --gs-flag 0"
    "from-deflected|FROM, needles deflected, course 264|--then --connected 1 --to-from 2 --loc -70 --gs 45 --obs 264 --gs-flag 0"
    "glide-slope-captured|Glide slope valid: GS OFF flag hidden|--then --connected 1 --to-from 1 --loc 12 --gs -8 --obs 84 --gs-flag 1"
    "panel-lights|Panel lights on (light = 1)|--then --connected 1 --to-from 1 --loc -25 --gs 20 --obs 84 --gs-flag 1 --lights 0x20"
    "link-lost|Link lost: picture kept, lamp lit|--then --connected 1 --to-from 1 --loc 30 --gs -15 --obs 84 --gs-flag 1 --then --connected 0"
)
