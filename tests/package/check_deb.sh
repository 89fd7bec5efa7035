#!/usr/bin/env bash
# Builds the Debian package with cpack into OUT and checks it: its name, description and the
# package it conflicts with, the exact file list, the program's run path to its private App, the
# version and computed Depends, which backend App holds, the desktop entry, the icon, lintian, and
# that the unpacked program starts and paints with the App beside it.
# Usage: check_deb.sh CPACK_CONFIG OUT ID APP_VERSION PACKAGE_VERSION MULTIARCH PACKAGE OTHER BACKEND
#                     [CA_PEM SETTING...]
# PACKAGE is the expected package name, OTHER the one it conflicts with, BACKEND fake or grpc. For a
# live package, CA_PEM and each SETTING (host, TLS names, manifest address, update key) are the
# build's, and must be compiled into the packaged App.
set -uo pipefail
config=$1 out=$2 id=$3 app_version=$4 package_version=$5 multiarch=$6 package=$7 other=$8 backend=$9
shift 9

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

rm -rf "$out"
mkdir -p "$out"
if ! cpack --config "$config" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  echo "FAIL: cpack did not build the package"
  exit 1
fi
debs=("$out"/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: expected one .deb in $out, found: ${debs[*]}"
  exit 1
fi
deb=${debs[0]}
echo "package: $deb"

# Exactly these files and links: no static library, header, development link or build file. A
# live package also holds the live module, which App opens beside itself.
private="usr/lib/$multiarch/$id"
live_module_file=""
[ "$backend" = grpc ] && live_module_file="./$private/libAppLive.so"
expected=$(
  sort <<EOF | sed '/^$/d'
./$private/libApp.so.${app_version%%.*}
./$private/libApp.so.$app_version
./$private/libAppUpdate.so
$live_module_file
./usr/bin/$id
./usr/share/applications/$id.desktop
./usr/share/doc/$package/changelog.gz
./usr/share/doc/$package/copyright
./usr/share/icons/hicolor/256x256/apps/$id.png
./usr/share/icons/hicolor/scalable/apps/$id.svg
./usr/share/man/man1/$id.1.gz
EOF
)
actual=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)
if [ "$actual" != "$expected" ]; then
  fail "file list differs"
  diff <(echo "$expected") <(echo "$actual")
fi

root="$out/root"
dpkg-deb -x "$deb" "$root"

# The program finds App through its run path, relative to itself; App carries no path of the build.
runpath=$(readelf -d "$root/usr/bin/$id" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = "\$ORIGIN/../lib/$multiarch/$id" ] || fail "program RUNPATH is '$runpath'"
readelf -d "$root/usr/bin/$id" | grep -q '(RPATH)' && fail "program has an RPATH besides its RUNPATH"
readelf -d "$root/$private/libApp.so.$app_version" | grep -Eq '\((RUN)?PATH\)' && fail "App has a run path"
# The update module, which App opens beside itself, carries no run path either and exports only its
# factory.
module="$root/$private/libAppUpdate.so"
readelf -d "$module" | grep -Eq '\((RUN)?PATH\)' && fail "the update module has a run path"
exports=$(nm -D --defined-only "$module" | awk '{ print $3 }')
[ "$exports" = orvelCreateUpdateEngine ] || fail "the update module exports '$exports'"
ldd "$module" | grep -q 'not found' && fail "the update module lacks a library: $(ldd "$module" | grep 'not found')"
# So does the live module, which binds what it uses of App to App's exports once opened.
live_module="$root/$private/libAppLive.so"
if [ "$backend" = grpc ]; then
  readelf -d "$live_module" | grep -Eq '\((RUN)?PATH\)' && fail "the live module has a run path"
  exports=$(nm -D --defined-only "$live_module" | awk '{ print $3 }')
  [ "$exports" = orvelCreateLiveBackend ] || fail "the live module exports '$exports'"
  ldd "$live_module" | grep -q 'not found' && fail "the live module lacks a library: $(ldd "$live_module" | grep 'not found')"
  ldd "$root/$private/libApp.so.$app_version" | grep -Ei 'grpc|absl|libssl|libcrypto' &&
    fail "the live App links grpc++ or OpenSSL itself"
fi
resolved=$(ldd "$root/usr/bin/$id" | sed -n 's/.*libApp\.so[^ ]* => \([^ ]*\).*/\1/p')
[ -n "$resolved" ] && [ "$(readlink -f "$resolved")" = "$(readlink -f "$root/$private/libApp.so.$app_version")" ] || fail "App resolves to '$resolved'"

# Control fields: the version is the identity's, Depends is computed from the binaries.
version=$(dpkg-deb -f "$deb" Version)
[ "$version" = "$package_version" ] || fail "Version is '$version', not '$package_version'"
[ "$(basename "$deb")" = "${package}_${package_version}_$(dpkg-deb -f "$deb" Architecture).deb" ] ||
  fail "file is named $(basename "$deb")"
info=$(dpkg-deb -I "$deb")
echo "$info" | sed -n '/^ Package:/,$p'
grep -qxF " Package: $package" <<<"$info" || fail "dpkg-deb -I shows no 'Package: $package'"
summary=$(sed -n 's/^ Description: //p' <<<"$info")
description=$(dpkg-deb -f "$deb" Description)
[ -n "$summary" ] || fail "dpkg-deb -I shows no description"
if [ "$backend" = fake ]; then
  grep -q "in-memory demonstration" <<<"$description" || fail "the demo's description does not say it is the in-memory demonstration"
else
  grep -qi "demonstration" <<<"$description" && fail "the live package's description speaks of a demonstration"
fi
# Only one of the two packages owns the program's file at a time.
[ "$(dpkg-deb -f "$deb" Conflicts)" = "$other" ] || fail "Conflicts is '$(dpkg-deb -f "$deb" Conflicts)', not '$other'"
[ "$(dpkg-deb -f "$deb" Replaces)" = "$other" ] || fail "Replaces is '$(dpkg-deb -f "$deb" Replaces)', not '$other'"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
names=$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }')
# libarchive and OpenSSL only the update module links: Depends is read from it too.
for lib in libc6 libqt6widgets6 libstdc++6 libarchive13 libssl3; do
  grep -qxF "$lib" <<<"$names" || fail "Depends lacks $lib"
done
if [ "$backend" = grpc ]; then
  grep -q '^libgrpc++' <<<"$names" || fail "the live package's Depends lacks grpc++"
else
  grep -qi grpc <<<"$names" && fail "the demo package depends on grpc"
fi

# The packaged App holds the chosen backend and nothing of the other: the live one the stand-in that
# opens the live module, which holds the gRPC clients of both services, and no demo code (whose
# classes are all named Fake...), the demo one the demo store and no live client; the live one also
# carries this build's service settings (the update address and key in its update module, the
# service's host and names in the live module).
app="$root/$private/libApp.so.$app_version"
# The packaged App is stripped and exports only the host's entry, so its classes are read from the
# type names it keeps for them (run-time type information, which stripping leaves): mangled, each
# name follows its length ("11GrpcBackend").
nm -D --defined-only "$app" >/dev/null || fail "nm cannot read the packaged App"
symbols=$(strings -a "$app")
has() { grep -Eq "$1" <<<"$symbols"; }
if [ "$backend" = grpc ]; then
  has "[0-9]ModuleBackend([^A-Za-z0-9_]|\$)" || fail "the live App lacks its stand-in backend"
  has '[0-9]Grpc[A-Z]' && fail "the live App holds live clients itself"
  live_symbols=$(strings -a "$live_module")
  for class in GrpcBackend GrpcActivationApi GrpcAssuranceApi HttpAuthApi; do
    grep -Eq "[0-9]$class([^A-Za-z0-9_]|\$)" <<<"$live_symbols" || fail "the live module lacks $class"
  done
  has '[0-9]Fake[A-Z]' && fail "the live App holds demo code: $(grep -E -m3 '[0-9]Fake[A-Z]' <<<"$symbols")"
  if [ $# -gt 0 ]; then
    ca_line=$(sed -n 2p "$1")
    grep -aqF "$ca_line" "$app" || fail "the live App does not pin the authority $1"
    shift
  fi
  for setting in "$@"; do
    grep -aqF "$setting" "$app" "$module" "$live_module" ||
      fail "the live App and its modules lack the build setting '$setting'"
  done
else
  has '[0-9]FakeStore([^A-Za-z0-9_]|$)' || fail "the demo App lacks the demo store"
  has '[0-9]Grpc[A-Z]' && fail "the demo App holds live clients"
fi

# The desktop entry validates, starts the installed program and names the icon and window it has.
desktop="$root/usr/share/applications/$id.desktop"
validate=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate failed"
[ -z "$validate" ] || fail "desktop-file-validate: $validate"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ -x "$root/usr/bin/$(entry Exec)" ] || fail "Exec '$(entry Exec)' is not the installed program"
[ -f "$root/usr/share/icons/hicolor/256x256/apps/$(entry Icon).png" ] || fail "Icon '$(entry Icon)' not installed"
[ "$(entry StartupWMClass)" = "$id" ] || fail "StartupWMClass is '$(entry StartupWMClass)'"

# The bitmap icon is 256 x 256 (the PNG header's width and height, big-endian).
png="$root/usr/share/icons/hicolor/256x256/apps/$id.png"
[ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "icon is not a PNG"
size=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }')
[ "$size" = "256x256" ] || fail "icon is $size"
grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/$id.svg" || fail "scalable icon is no SVG"

[ "$(head -n 1 "$root/usr/share/doc/$package/copyright")" = \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "copyright is not in the machine-readable format"

# lintian: errors fail, warnings are listed.
if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1; then
  fail "lintian found errors"
fi
cat "$out/lintian.log"

# The unpacked program starts with the App beside it and paints its first frame. Its settings and
# update folder stay in the output folder.
home="$out/home"
mkdir -p "$home"
painted=$(env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" QT_QPA_PLATFORM=offscreen ORVEL_REPORT_FIRST_PAINT=1 \
  timeout 60 "$root/usr/bin/$id" 2>"$out/run.log")
[ "$painted" = "first-paint" ] || {
  fail "the unpacked program did not paint (printed '$painted')"
  cat "$out/run.log"
}

# After its first frame the unpacked program opens the update module beside its App, and a live one
# the live module too, as the loader reports; it is stopped once it has.
LD_DEBUG=files env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
  "$root/usr/bin/$id" >/dev/null 2>"$out/load.log" &
program=$!
opened=""
loaded() { grep -qF "file=$root/usr/bin/../${private#usr/}/$1 [0];  dynamically loaded" "$out/load.log"; }
for _ in $(seq 300); do
  loaded libAppUpdate.so && { [ "$backend" != grpc ] || loaded libAppLive.so; } && { opened=yes; break; }
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
# A module the loader mapped may still be refused (a symbol App does not export): the refusal is
# logged right after.
[ -n "$opened" ] && sleep 1
kill "$program" 2>/dev/null
wait "$program" 2>/dev/null
[ -n "$opened" ] || fail "the unpacked program did not open its modules: $(grep -m3 -i 'AppUpdate\|AppLive\|unavailable\|cannot reach' "$out/load.log")"
grep -i "cannot reach the service" "$out/load.log" && fail "the unpacked program could not use its live module"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed"
