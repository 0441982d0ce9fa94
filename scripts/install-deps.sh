#!/bin/sh
# Installs the Debian packages the build and the tests need. As root it runs
# apt-get for whatever is missing; otherwise it prints the command to run.
set -e
# One package a line, so that additions merge cleanly.
PACKAGES="
cmake
make
g++
pkg-config
git
libgtest-dev
libgmock-dev
libbenchmark-dev
nlohmann-json3-dev
libsqlite3-dev
libbox2d-dev
libcurl4-openssl-dev
libcpp-httplib-dev
libboost-dev
openssl
liblua5.4-dev
libsdl2-mixer-dev
sox
libnotify-bin
xdg-utils
libssl-dev
libpq-dev
postgresql
clang
lld
libsdl2-dev
libsdl2-image-dev
zlib1g-dev
libsdl2-ttf-dev
fonts-noto-core
fonts-noto-cjk
fonts-dejavu-core
xvfb
xauth
emscripten
chromium
nodejs
imagemagick
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
# npm comes with some builds of nodejs (which then conflict with Debian's npm).
command -v npm >/dev/null 2>&1 || missing="$missing npm"
[ -z "$missing" ] && exit 0

if [ "$(id -u)" = 0 ]; then
  echo "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq $missing
else
  echo "missing packages:$missing"
  echo "run: sudo apt-get install -y$missing"
  exit 1
fi
