# Sourced: vor_version ROOT prints the program's version, from the project()
# line of ROOT/CMakeLists.txt, where it is set once.
vor_version() {
    local v
    v="$(sed -n 's/^project(vor_tavrin VERSION \([0-9][0-9.]*\) .*/\1/p' "$1/CMakeLists.txt")"
    [[ -n "$v" ]] || { echo "no version in the project() line of $1/CMakeLists.txt" >&2; return 1; }
    echo "$v"
}
