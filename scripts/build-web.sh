#!/bin/sh
# Builds the WebAssembly version into build/web/ (Debian's emscripten, no
# downloads at build time beyond Lua's Debian source package, fetched once
# into build/web-deps/ through a private apt configuration).
#   BV_WEB_JOBS   parallel compile jobs (default 4)
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DEPS="$ROOT/build/web-deps"
OBJ="$ROOT/build/web-obj"
OUT="$ROOT/build/web"
JOBS=${BV_WEB_JOBS:-4}
# Debian's emcc runs its JS optimiser on Debian's node modules.
export NODE_PATH=/usr/share/nodejs

for tool in emcmake em++ node; do
  command -v $tool >/dev/null || { echo "build-web: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

# Lua 5.4: no wasm build in Debian, so its source package, compiled here.
if [ ! -f "$DEPS/lua/src/lua.h" ]; then
  echo "build-web: fetching Lua's source package"
  mkdir -p "$DEPS/apt/lists/partial" "$DEPS/apt/cache/archives/partial" "$DEPS/fetch"
  echo "deb-src http://deb.debian.org/debian bookworm main" > "$DEPS/apt/sources.list"
  APT="-o Dir::Etc::SourceList=$DEPS/apt/sources.list -o Dir::Etc::SourceParts=/dev/null
       -o Dir::State::Lists=$DEPS/apt/lists -o Dir::Cache=$DEPS/apt/cache
       -o APT::Sandbox::User=root -qq"
  # shellcheck disable=SC2086
  apt-get $APT update
  # shellcheck disable=SC2086
  (cd "$DEPS/fetch" && apt-get $APT source --download-only lua5.4)
  rm -rf "$DEPS/lua" && mkdir -p "$DEPS/lua"
  tar -xzf "$DEPS"/fetch/lua5.4_*.orig.tar.gz -C "$DEPS/lua" --strip-components=1
fi
# Header-only libraries from their Debian packages, without the rest of /usr/include.
mkdir -p "$DEPS/include"
ln -sfn /usr/include/nlohmann "$DEPS/include/nlohmann"

if [ ! -f "$OBJ/CMakeCache.txt" ]; then
  emcmake cmake -S "$ROOT/platform/web" -B "$OBJ" -DCMAKE_BUILD_TYPE=None \
    -DBV_LUA_SRC="$DEPS/lua/src" -DBV_WEB_INCLUDE="$DEPS/include" >/dev/null
fi
cmake --build "$OBJ" -j "$JOBS" "$@"
mkdir -p "$OUT"
for f in brickvolley-sim.js brickvolley-sim.wasm index.html index.js index.wasm index.data; do
  if [ -f "$OBJ/$f" ]; then cp "$OBJ/$f" "$OUT/$f"; fi
done
echo "build-web: $OUT"
