#!/usr/bin/env bash
# Builds everything and runs every test but the long ones (label "long"; ctest -L long), headless.
# Fails first on a formatting difference.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/check_format.sh"
bash "$root/scripts/build.sh" -DORVEL_BUILD_TESTS=ON "$@"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${ORVEL_BUILD_DIR:-$root/build}" --output-on-failure -j"$(nproc)" -LE long
