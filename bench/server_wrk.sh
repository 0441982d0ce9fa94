#!/bin/sh
# Requests per second and p99 latency of brickvolley-server at 16, 64 and 256
# connections for login, look-ad, /config and report/event (a durable write),
# measured with wrk on loopback, beside nginx serving the same reply bytes as
# static files on the same cores in the same run. The server and nginx both
# run on cores 0-1 (only the one being measured is busy), wrk on cores 2-3.
# Each cell is measured ROUNDS times, the server and nginx one right after
# the other, so that a change in the machine's load hits both alike; the
# table shows the medians, and the ratio is the median of the paired ratios.
#
#   bench/server_wrk.sh [BUILD_DIR]     (default build/release)
#   DURATION=10 ROUNDS=5 CONNECTIONS="16 64 256" bench/server_wrk.sh
#   ENDPOINTS="login look" bench/server_wrk.sh     (any of login look config event)
#
# Needs wrk, nginx and taskset (installed with apt-get when run as root).
# Traffic goes to 127.0.0.1 only; every run is bounded by DURATION.
set -eu

BUILD_DIR=${1:-build/release}
DURATION=${DURATION:-5}
ROUNDS=${ROUNDS:-3}
CONNECTIONS=${CONNECTIONS:-16 64 256}
ENDPOINTS=${ENDPOINTS:-login look config event}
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
  if [ -n "$errors" ] || [ -z "$rps" ]; then
    echo "${errors:-no} non-2xx answers from $2 (or no figures): the measurement is void" >&2
    : >"$WORK/void"
  fi
  echo "$rps $p99"
}

# --- nginx with the same replies as static files -----------------------------
printf '%s' "$LOGIN_REPLY" >"$WORK/www/login/v2"
printf '%s' "$LOOK_REPLY" >"$WORK/www/look/ad/v2"
: >"$WORK/www/report/event"
# nginx workers drop root privileges: they must be able to read the files.
chmod 755 "$WORK"
chmod -R a+rX "$WORK/www"
# nginx runs beside the server on a port of its own: tried until one binds.
start_nginx() {  # $1 port
  NGINX_PORT=$1
  write_nginx_conf
  taskset -c 0,1 nginx -c "$WORK/nginx/nginx.conf" -p "$WORK/nginx" 2>>"$WORK/nginx/start.log" &
  NGINX_PID=$!
  i=0
  until curl -sf "http://127.0.0.1:$NGINX_PORT/login/v2" >/dev/null; do
    if ! kill -0 "$NGINX_PID" 2>/dev/null || [ $i -ge 50 ]; then
      kill "$NGINX_PID" 2>/dev/null; wait "$NGINX_PID" 2>/dev/null || true
      NGINX_PID=""
      return 1
    fi
    sleep 0.1; i=$((i + 1))
  done
}
write_nginx_conf() {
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
}
try=1
until start_nginx $(((PORT + try * 7919) % 40000 + 20000)); do
  try=$((try + 1))
  [ $try -le 20 ] || { echo "nginx could not start:" >&2; cat "$WORK/nginx/start.log" >&2; exit 1; }
done
[ "$(curl -s "http://127.0.0.1:$NGINX_PORT/look/ad/v2")" = "$LOOK_REPLY" ] || { echo "nginx does not serve the reply" >&2; exit 1; }
NGINX="http://127.0.0.1:$NGINX_PORT"

# --- measure: ROUNDS rounds, server then nginx for each cell ----------------------
ms() {  # wrk latency ("812.00us", "3.10ms", "1.02s") in milliseconds
  awk -v v="$1" 'BEGIN {
    if (v ~ /us$/) { sub(/us$/, "", v); printf "%.3f", v / 1000 }
    else if (v ~ /ms$/) { sub(/ms$/, "", v); printf "%.3f", v }
    else if (v ~ /s$/) { sub(/s$/, "", v); printf "%.3f", v * 1000 }
    else print v }'
}
cell() {  # $1 name, $2 connections -> appends "rps p99ms" lines to the cell files
  case $1 in
    login) s=$(run_wrk "$2" "$BASE/login/v2" "$WORK/login.lua"); n=$(run_wrk "$2" "$NGINX/login/v2") ;;
    look) s=$(run_wrk "$2" "$BASE/look/ad/v2" "$WORK/look.lua"); n=$(run_wrk "$2" "$NGINX/look/ad/v2") ;;
    config) s=$(run_wrk "$2" "$BASE/config?version=1.0.0&t=1"); n=$(run_wrk "$2" "$NGINX/config") ;;
    event) s=$(run_wrk "$2" "$BASE/report/event" "$WORK/event.lua"); n=$(run_wrk "$2" "$NGINX/report/event" "$WORK/event.lua") ;;
  esac
  set -- "$1" "$2" $s $n
  echo "$3 $(ms "$4") $5 $(ms "$6")" >>"$WORK/cell_$1_$2"
}
r=1
while [ $r -le "$ROUNDS" ]; do
  for c in $CONNECTIONS; do
    for name in $ENDPOINTS; do cell "$name" "$c"; done
  done
  r=$((r + 1))
done
REPORTS=$(sqlite3 "$WORK/bench.db" "SELECT COUNT(*) FROM reports" 2>/dev/null || echo "?")

# --- report --------------------------------------------------------------------
median() {  # column $1 of file $2 (or, with $1 = ratio, server/nginx of each line)
  if [ "$1" = ratio ]; then awk '$3 > 0 { printf "%.4f\n", $1 / $3 }' "$2"; else awk -v c="$1" '{ print $c }' "$2"; fi |
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo "wrk: 2 threads, ${DURATION}s per run, $ROUNDS rounds (medians); server (2 event-loop threads) and nginx (2 workers) on cores 0-1, wrk on 2-3"
printf '| %-12s | %5s | %12s | %9s | %12s | %9s | %5s |\n' endpoint conns "server req/s" "p99 ms" "nginx req/s" "p99 ms" ratio
printf '|%s|%s|%s|%s|%s|%s|%s|\n' -------------- ------- -------------- ----------- -------------- ----------- -------
for name in $ENDPOINTS; do
  for c in $CONNECTIONS; do
    f="$WORK/cell_${name}_$c"
    case $name in look) label=look-ad ;; config) label=/config ;; event) label=report/event ;; *) label=$name ;; esac
    printf '| %-12s | %5s | %12.0f | %9.2f | %12.0f | %9.2f | %5.2f |\n' "$label" "$c" \
      "$(median 1 "$f")" "$(median 2 "$f")" "$(median 3 "$f")" "$(median 4 "$f")" "$(median ratio "$f")"
  done
done
echo "(SQLite; every report/event is a durable write, synced before it is answered: $REPORTS rows written;"
echo " a repeated login and an offer that is not due only read)"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -e "$WORK/void" ]; then echo "some runs were void (see above)" >&2; exit 1; fi
