#!/bin/sh
# Installs the Debian packages that the build needs and that are missing.
set -e
PKGS="build-essential cmake pkg-config git
libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
libbox2d-dev nlohmann-json3-dev libsqlite3-dev sqlite3
libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
libgtest-dev libgmock-dev libbenchmark-dev libtweeny-dev fonts-dejavu-core xvfb xauth
clang-14 libclang-rt-14-dev"

missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq $missing
