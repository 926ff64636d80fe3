#!/usr/bin/env bash
# Installs everything the test command (scripts/test.sh) needs, from Debian's
# archive; the lists are in scripts/lib/packages.sh. Idempotent, and silent
# when everything is there already.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/packages.sh"
need_architectures "${cross_architectures[@]}"
need_packages "${run_packages[@]}" "${screenshot_packages[@]}" "${test_packages[@]}" \
    "${cross_packages[@]}" "${package_packages[@]}"
