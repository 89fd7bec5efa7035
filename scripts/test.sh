#!/usr/bin/env bash
# Builds everything and runs every test but the long ones (label "long"; ctest -L long), headless, in both configurations: the demo backend in
# ORVEL_BUILD_DIR (build/) and the live service (BACKEND=grpc) in the same name with "-live"
# (build-live/). Fails first on a formatting difference. ORVEL_TEST_CONFIGS="demo" or "live" runs
# one of them; extra arguments go to both configure steps.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${ORVEL_BUILD_DIR:-$root/build}"
configs="${ORVEL_TEST_CONFIGS:-demo live}"
bash "$root/scripts/deps.sh"
bash "$root/scripts/check_format.sh"
export QT_QPA_PLATFORM=offscreen
for config in $configs; do
  case "$config" in
    demo) dir="$build" backend=fake ;;
    live) dir="$build-live" backend=grpc ;;
    *)
      echo "ORVEL_TEST_CONFIGS: unknown configuration '$config' (demo or live)" >&2
      exit 2
      ;;
  esac
  echo "== $config configuration (BACKEND=$backend) in $dir"
  start=$SECONDS
  ORVEL_BUILD_DIR="$dir" bash "$root/scripts/build.sh" -DBACKEND="$backend" -DORVEL_BUILD_TESTS=ON "$@"
  ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" -LE long
  echo "== $config configuration passed in $((SECONDS - start)) s"
done
