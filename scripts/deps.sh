#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the console need; only what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache clang-format lld
  qt6-base-dev qt6-base-dev-tools libqt6test6 libgl-dev
  qcoro-qt6-dev
  libgrpc++-dev protobuf-compiler protobuf-compiler-grpc libprotobuf-dev
  libssl-dev openssl
  libarchive-dev libarchive-tools patchelf
  nlohmann-json3-dev
  fonts-material-design-icons-iconfont fonts-dejavu-core
  xvfb xauth xdotool
  unzip zip
  nginx
  librsvg2-bin
  poppler-utils
  dpkg-dev fakeroot lintian desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
