#!/usr/bin/env bash
# Installs the Debian package into a fresh Debian 12 root (debootstrap, minimal variant) with
# apt-get --no-install-recommends, and starts it there as an ordinary user, offscreen, until its
# first frame is painted. Not part of the test run: it needs root and the Debian mirror.
#
#   bash scripts/try_deb.sh [PACKAGE.deb]
#
# Without an argument the package is built from the build folder (ORVEL_BUILD_DIR, default build/)
# with cpack. The root is made anew in ORVEL_TRY_ROOT (default /var/tmp/orvel-try-root); the mirror
# is ORVEL_DEBIAN_MIRROR, else the one this machine's apt uses.
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)
build="${ORVEL_BUILD_DIR:-$root_dir/build}"
target="${ORVEL_TRY_ROOT:-/var/tmp/orvel-try-root}"

[ "$(id -u)" -eq 0 ] || { echo "try_deb.sh needs root (debootstrap, chroot)." >&2; exit 1; }
command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap

deb=${1:-}
if [ -z "$deb" ]; then
  out="$build/try-deb"
  rm -rf "$out"
  echo "== cpack in $out"
  cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out.log" 2>&1 || { cat "$out.log"; exit 1; }
  deb=$(ls "$out"/*.deb)
fi
deb=$(readlink -f "$deb")
id=$(dpkg-deb -f "$deb" Package)
# The program's file: the demo package (orvel-demo) installs the same /usr/bin/orvel as the live one.
program=$(dpkg-deb -c "$deb" | awk '$6 ~ /^\.\/usr\/bin\/./ { sub(/^\.\/usr\/bin\//, "", $6); print $6; exit }')
[ -n "$program" ] || { echo "$deb installs no program in /usr/bin" >&2; exit 1; }
echo "== package: $deb ($id $(dpkg-deb -f "$deb" Version))"

mirror=${ORVEL_DEBIAN_MIRROR:-}
if [ -z "$mirror" ]; then
  mirror=$(sed -n 's/^URIs:[[:space:]]*\(.*\/debian\)[[:space:]]*$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null |
    head -n 1)
  [ -n "$mirror" ] ||
    mirror=$(sed -n 's/^deb[[:space:]]\+\([^[:space:]]*\/debian\)[[:space:]]\+bookworm[[:space:]].*/\1/p' \
      /etc/apt/sources.list 2>/dev/null | head -n 1)
fi
[ -n "$mirror" ] || { echo "No Debian mirror found: set ORVEL_DEBIAN_MIRROR." >&2; exit 1; }

mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT

# A root left mounted by an interrupted run is unmounted before it is removed.
for m in "$target/proc" "$target/dev/pts" "$target/dev"; do
  mountpoint -q "$m" 2>/dev/null && umount -l "$m"
done
rm -rf --one-file-system "$target"
echo "== debootstrap --variant=minbase bookworm $target $mirror"
debootstrap --variant=minbase bookworm "$target" "$mirror" >"$target.debootstrap.log" 2>&1 || {
  tail -n 30 "$target.debootstrap.log"
  exit 1
}
echo "deb $mirror bookworm main" >"$target/etc/apt/sources.list"

mount -t proc proc "$target/proc" && mounted+=("$target/proc")
mount --bind /dev "$target/dev" && mounted+=("$target/dev")
mount --bind /dev/pts "$target/dev/pts" && mounted+=("$target/dev/pts")
cp "$deb" "$target/tmp/"
in_root() { chroot "$target" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }

echo "== apt-get install --no-install-recommends /tmp/$(basename "$deb")"
in_root apt-get update -qq
if ! in_root apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" >"$target.install.log" 2>&1; then
  cat "$target.install.log"
  exit 1
fi
grep -E '^[0-9]+ upgraded|^(Need to get|After this operation)' "$target.install.log" || true
echo "(apt-get's full output: $target.install.log)"
echo "== installed"
in_root dpkg-query -W -f='${Package} ${Version}\n' "$id"
in_root dpkg -L "$id"
echo "== libraries not found (none expected):"
in_root sh -c "ldd /usr/bin/$program | grep 'not found' || echo none"

echo "== start as an ordinary user, offscreen, until the first frame"
in_root useradd --create-home tester
status=0
in_root runuser -u tester -- /usr/bin/env -i HOME=/home/tester PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen \
  ORVEL_REPORT_FIRST_PAINT=1 timeout 60 "$program" || status=$?
echo "== exit status $status"
exit "$status"
