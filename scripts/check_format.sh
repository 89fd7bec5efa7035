#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from what clang-format makes of it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
report=$(git ls-files -co --exclude-standard -z '*.cpp' '*.h' '*.mm' |
  xargs -0 clang-format --dry-run 2>&1 | grep -oE '^[^:]+\.(cpp|h|mm):' | sort -u | tr -d ':') || true
if [ -n "$report" ]; then
  printf 'Not formatted: %s\n' $report >&2
  echo "Fix with: git ls-files -co --exclude-standard '*.cpp' '*.h' '*.mm' | xargs clang-format -i" >&2
  exit 1
fi
