#!/usr/bin/env bash
# Checks the include graph against the folder table of ARCHITECTURE.md: for each row, the folders
# named in backticks in its "Must not include" cell may not be included by any file of the row's
# folder (files of a deeper folder with a row of its own follow that row instead).
# Usage: check_includes.sh [source-root]
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
table="$root/ARCHITECTURE.md"

declare -A forbidden=()
folders=()
while IFS='|' read -r _ folder _ banned _; do
  folder=$(grep -o '`src/[^`]*`' <<<"$folder" | head -1 | tr -d '`') || true
  [ -n "$folder" ] || continue
  folders+=("$folder")
  forbidden[$folder]=$(grep -o '`src/[^`]*`' <<<"$banned" | tr -d '`' | tr '\n' ' ') || true
done < <(grep '^| `src/' "$table")

# The row a path belongs to, in $owned: the longest row folder that holds it. No subshells, so the
# check stays quick on a busy machine.
owner() {
  owned=""
  local f
  for f in "${folders[@]}"; do
    case "$1/" in "$f/"*) [ ${#f} -gt ${#owned} ] && owned=$f ;; esac
  done
}

status=0
checked=0
for folder in "${folders[@]}"; do
  [ -n "${forbidden[$folder]}" ] || continue
  while IFS= read -r file; do
    relative=${file#"$root"/}
    owner "${relative%/*}"
    [ "$owned" = "$folder" ] || continue
    checked=$((checked + 1))
    while IFS=: read -r line included; do
      owner "src/${included%/*}"
      target=$owned
      [ -n "$target" ] || continue
      for banned in ${forbidden[$folder]}; do
        if [ "$target" = "$banned" ]; then
          echo "${file#"$root"/}:$line: includes \"$included\" from $banned, which $folder must not include" >&2
          status=1
        fi
      done
    done < <(grep -no '^#include "[^"]*"' "$file" | sed 's/#include "\(.*\)"/\1/')
  done < <(find "$root/$folder" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.mm' \))
done

if [ $status -ne 0 ]; then
  echo "Include graph: forbidden includes found (rules: the table in ARCHITECTURE.md)." >&2
  exit 1
fi
echo "Include graph: $checked files follow the table in ARCHITECTURE.md."
