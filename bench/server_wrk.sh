#!/bin/sh
# Requests per second and p99 latency of brickvolley-server at 16, 64 and 256
# connections for login, look-ad, /config and report/event (a durable write),
# measured with wrk on loopback, beside nginx serving the same reply bytes as
# static files on the same cores in the same run. The server (or nginx) runs
# on cores 0-1, wrk on cores 2-3.
#
#   bench/server_wrk.sh [BUILD_DIR]     (default build/release)
#   DURATION=10 CONNECTIONS="16 64 256" bench/server_wrk.sh
#
# Needs wrk, nginx and taskset (installed with apt-get when run as root).
# Traffic goes to 127.0.0.1 only; every run is bounded by DURATION.
set -eu

BUILD_DIR=${1:-build/release}
DURATION=${DURATION:-5}
CONNECTIONS=${CONNECTIONS:-16 64 256}
SERVER="$BUILD_DIR/server/brickvolley-server"
need() {
  command -v "$1" >/dev/null 2>&1 && return 0
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$2" >/dev/null
  else
    echo "missing $1: apt-get install $2" >&2
    exit 1
  fi
}
need wrk wrk
need nginx nginx-light
need taskset util-linux
need curl curl
[ "$(nproc)" -ge 4 ] || { echo "needs 4 cores (2 for the server, 2 for wrk)" >&2; exit 1; }

if [ ! -x "$SERVER" ]; then
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j "$(nproc)" --target brickvolley-server >/dev/null
fi

WORK=$(mktemp -d)
SERVER_PID=""
NGINX_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
  [ -n "$NGINX_PID" ] && kill "$NGINX_PID" 2>/dev/null && wait "$NGINX_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

# --- brickvolley-server ------------------------------------------------------
mkdir -p "$WORK/www/login" "$WORK/www/look/ad" "$WORK/www/report" "$WORK/nginx"
printf '{"configs":[{"userLabel":"default","showRedPacket":true}]}' >"$WORK/www/config"
taskset -c 0,1 "$SERVER" --port 0 --database "$WORK/bench.db" \
  --set port_file="$WORK/port" --set rate_per_second=0 --set address_rate_per_second=0 \
  --set report_rate_per_second=0 --set max_connections_per_address=100000 --set threads=2 \
  --set config_file="$WORK/www/config" --set log_level=warning 2>"$WORK/server.log" &
SERVER_PID=$!
i=0
while [ ! -s "$WORK/port" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
PORT=$(cat "$WORK/port")
BASE="http://127.0.0.1:$PORT"

LOGIN_BODY='{"userID":0,"device":"android","deviceudid":"bench-device"}'
LOGIN_REPLY=$(curl -s -X POST -H 'deviceudid: bench-device' -d "$LOGIN_BODY" "$BASE/login/v2")
USER_ID=$(echo "$LOGIN_REPLY" | sed 's/.*"id":\([0-9]*\).*/\1/')
LOGIN_BODY="{\"userID\":$USER_ID,\"device\":\"android\",\"deviceudid\":\"bench-device\"}"
LOOK_BODY="{\"userID\":$USER_ID,\"currentPassedID\":-1}"
LOOK_REPLY=$(curl -s -X POST -H 'deviceudid: bench-device' -d "$LOOK_BODY" "$BASE/look/ad/v2")
LOGIN_REPLY=$(curl -s -X POST -H 'deviceudid: bench-device' -d "$LOGIN_BODY" "$BASE/login/v2")

post_script() {  # $1 file, $2 body
  cat >"$1" <<EOF
wrk.method = "POST"
wrk.body = '$2'
wrk.headers["deviceudid"] = "bench-device"
wrk.headers["gamePackage"] = "com.brickvolley.bench"
EOF
}
post_script "$WORK/login.lua" "$LOGIN_BODY"
post_script "$WORK/look.lua" "$LOOK_BODY"
post_script "$WORK/event.lua" '{"event":"levelStart","level":12}'

run_wrk() {  # $1 connections, $2 url, [$3 script] -> "rps p99"
  if [ $# -ge 3 ]; then
    out=$(taskset -c 2,3 wrk -t2 -c"$1" -d"${DURATION}s" --latency -s "$3" "$2")
  else
    out=$(taskset -c 2,3 wrk -t2 -c"$1" -d"${DURATION}s" --latency "$2")
  fi
  rps=$(echo "$out" | awk '/Requests\/sec/ {print $2}')
  p99=$(echo "$out" | awk '$1 == "99%" {print $2}')
  errors=$(echo "$out" | awk '/Non-2xx/ {print $5}')
  if [ -n "$errors" ]; then
    echo "$errors non-2xx answers from $2: the measurement is void" >&2
    exit 1
  fi
  echo "$rps $p99"
}

for c in $CONNECTIONS; do
  eval "S_login_$c=\$(run_wrk $c \"\$BASE/login/v2\" \"\$WORK/login.lua\")"
  eval "S_look_$c=\$(run_wrk $c \"\$BASE/look/ad/v2\" \"\$WORK/look.lua\")"
  eval "S_config_$c=\$(run_wrk $c \"\$BASE/config?version=1.0.0\&t=1\")"
  eval "S_event_$c=\$(run_wrk $c \"\$BASE/report/event\" \"\$WORK/event.lua\")"
done
REPORTS=$(sqlite3 "$WORK/bench.db" "SELECT COUNT(*) FROM reports" 2>/dev/null || echo "?")
kill "$SERVER_PID"; wait "$SERVER_PID" 2>/dev/null || true
SERVER_PID=""

# --- nginx with the same replies as static files -----------------------------
printf '%s' "$LOGIN_REPLY" >"$WORK/www/login/v2"
printf '%s' "$LOOK_REPLY" >"$WORK/www/look/ad/v2"
: >"$WORK/www/report/event"
# nginx workers drop root privileges: they must be able to read the files.
chmod 755 "$WORK"
chmod -R a+rX "$WORK/www"
NGINX_PORT=$PORT  # free again now the server is gone
cat >"$WORK/nginx/nginx.conf" <<EOF
worker_processes 2;
daemon off;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log warn;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $WORK/nginx;
  proxy_temp_path $WORK/nginx;
  fastcgi_temp_path $WORK/nginx;
  uwsgi_temp_path $WORK/nginx;
  scgi_temp_path $WORK/nginx;
  server {
    listen 127.0.0.1:$NGINX_PORT;
    root $WORK/www;
    default_type application/json;
    keepalive_requests 1000000;
    # A POST to a static file is refused by nginx; the answer to a report
    # is an empty 200, as from the server.
    location = /report/event { return 200; }
  }
}
EOF
taskset -c 0,1 nginx -c "$WORK/nginx/nginx.conf" -p "$WORK/nginx" &
NGINX_PID=$!
i=0
until curl -sf "http://127.0.0.1:$NGINX_PORT/login/v2" >/dev/null || [ $i -ge 50 ]; do sleep 0.1; i=$((i + 1)); done
[ "$(curl -s "http://127.0.0.1:$NGINX_PORT/look/ad/v2")" = "$LOOK_REPLY" ] || { echo "nginx does not serve the reply" >&2; exit 1; }
for c in $CONNECTIONS; do
  eval "N_login_$c=\$(run_wrk $c \"http://127.0.0.1:\$NGINX_PORT/login/v2\")"
  eval "N_look_$c=\$(run_wrk $c \"http://127.0.0.1:\$NGINX_PORT/look/ad/v2\")"
  eval "N_config_$c=\$(run_wrk $c \"http://127.0.0.1:\$NGINX_PORT/config\")"
  eval "N_event_$c=\$(run_wrk $c \"http://127.0.0.1:\$NGINX_PORT/report/event\" \"\$WORK/event.lua\")"
done

# --- report --------------------------------------------------------------------
report() {  # $1 name, $2 connections, $3 "rps p99" server, $4 "rps p99" nginx
  set -- "$1" "$2" $3 $4
  ratio=$(awk -v a="$3" -v b="$5" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }')
  printf '| %-12s | %5s | %12s | %9s | %12s | %9s | %5s |\n' "$1" "$2" "$3" "$4" "$5" "$6" "$ratio"
}
echo "wrk: 2 threads, ${DURATION}s per run; server (2 event-loop threads) and nginx (2 workers) on cores 0-1, wrk on 2-3"
printf '| %-12s | %5s | %12s | %9s | %12s | %9s | %5s |\n' endpoint conns "server req/s" "p99" "nginx req/s" "p99" ratio
printf '|%s|%s|%s|%s|%s|%s|%s|\n' -------------- ------- -------------- ----------- -------------- ----------- -------
for name in login look config event; do
  for c in $CONNECTIONS; do
    eval "s=\$S_${name}_$c; n=\$N_${name}_$c"
    case $name in look) label=look-ad ;; config) label=/config ;; event) label=report/event ;; *) label=$name ;; esac
    report "$label" "$c" "$s" "$n"
  done
done
echo "(SQLite with synchronous=FULL; every report/event is a durable write: $REPORTS rows written;"
echo " a repeated login and an offer that is not due only read)"
