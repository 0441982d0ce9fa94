#!/bin/sh
# The page (build/web) in headless Chromium, driven by puppeteer-core from
# npm at the version pinned in platform/web/test/package-lock.json (installed
# once into build/web-deps/node; it uses the system's /usr/bin/chromium and
# downloads no browser).
#   scripts/web-page-test.sh [SCREENSHOT_DIR]   (default build/web-screenshots)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/web-screenshots}
tests="$root/platform/web/test"
deps="$root/build/web-deps/node"
[ -f "$root/build/web/index.html" ] || { echo "web-page-test: no build/web/index.html (make web)"; exit 1; }
if ! cmp -s "$tests/package-lock.json" "$deps/package-lock.json" 2>/dev/null ||
   [ ! -f "$deps/node_modules/puppeteer-core/package.json" ]; then
  mkdir -p "$deps"
  cp "$tests/package.json" "$tests/package-lock.json" "$deps/"
  (cd "$deps" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
NODE_PATH="$deps/node_modules" exec node "$tests/page_test.js" "$root/build/web" "$out"
