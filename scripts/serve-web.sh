#!/bin/sh
# Serves build/web as a static site (python3's http.server, which sends
# .wasm as application/wasm). HOST=0.0.0.0 makes it reachable from a phone
# on the same network.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
host=${HOST:-127.0.0.1}
port=${PORT:-8000}
[ -f "$root/build/web/index.html" ] || { echo "serve-web: no build/web/index.html (make web)"; exit 1; }
echo "serve-web: http://$host:$port/ (Ctrl-C stops it)"
exec python3 -m http.server "$port" --bind "$host" --directory "$root/build/web"
