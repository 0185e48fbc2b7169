#!/bin/sh
# The browser build, as `make web` runs it:
#   tools/web/build.sh WEB_BUILD NATIVE_BUILD
# Needs the desktop build's generated content (sounds, guide video) in
# NATIVE_BUILD/generated; builds the libraries once into the cache
# (tools/web/build-libs.sh), then the game into WEB_BUILD.
set -e
cd "$(dirname "$0")/../.."
WEB=${1:-build-web}
NATIVE=${2:-build}
JOBS=${JOBS:-$(nproc)}
CACHE=${CLAMBER_WEB_CACHE:-$HOME/.cache/clamber-web}
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

JOBS=$JOBS sh tools/web/build-libs.sh "$CACHE"
mkdir -p "$NATIVE"
NATIVE=$(cd "$NATIVE" && pwd)
if [ ! -f "$WEB/build.ninja" ]; then
  emcmake cmake -S . -B "$WEB" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCLAMBER_WEB_PREFIX="$(cd "$CACHE/prefix" && pwd)" -DCLAMBER_WEB_GENERATED="$NATIVE/generated" > /dev/null
fi
cmake --build "$WEB" -j "$JOBS"
