#!/bin/sh
# Installs what the web build and the browser test need and that is missing:
# Debian's emscripten, Chromium with its driver and selenium, and a deb-src
# entry so that `apt-get source` can fetch the libraries' sources.
set -e
PKGS="emscripten chromium chromium-driver python3-selenium vorbis-tools dpkg-dev tcl xz-utils gzip ninja-build"

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

need_update=""
# Source entries beside the system's binary ones, for the same suites.
SRC=/etc/apt/sources.list.d/clamber-deb-src.sources
if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "Adding deb-src entries ($SRC)"
  $SUDO tee "$SRC" > /dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  need_update=1
fi

missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  need_update=1
fi
# Another apt at work holds the lock for a while: wait for it.
LOCK="-o DPkg::Lock::Timeout=300"
if [ -n "$need_update" ]; then $SUDO apt-get $LOCK update -qq; fi
if [ -n "$missing" ]; then $SUDO apt-get $LOCK install -y -qq --no-install-recommends $missing; fi
