#!/bin/sh
# Runs every fuzz target of the sanitizer build for a while (default 600 s
# each), FUZZ_JOBS at a time (default 1) under nice, keeping what each finds
# in build/asan/tests/fuzz/<target>-long/ and its output in
# build/asan/tests/fuzz/<target>-long.log. An input that takes longer than
# FUZZ_TIMEOUT seconds (default 30) counts as a hang. A finding stops that
# target and leaves its input as <target>-crash-<hash> (or -leak-, -timeout-,
# -oom-) in the current directory; the script ends with one line per target
# and fails if any target found something.
#   scripts/fuzz-long.sh                      # every target, 600 s each, one at a time
#   FUZZ_JOBS=4 scripts/fuzz-long.sh          # four at a time
#   scripts/fuzz-long.sh 60 fuzz_scenario     # one target for a minute
set -eu
seconds=${1:-600}
shift 2>/dev/null || true
dir=build/asan/tests/fuzz
[ -d "$dir" ] || { echo "fuzz-long: build the sanitizer build first (make test)" >&2; exit 2; }
# The server's wire-format target is built on its own, beside the server.
server_fuzz=build/asan/server/fuzz_request_parser
# The built targets only: not their corpus and run directories or logs.
default_targets="$(cd "$dir" && for f in fuzz_*; do [ -f "$f" ] && [ -x "$f" ] && echo "$f"; done)"
[ -x "$server_fuzz" ] && default_targets="$default_targets fuzz_request_parser"
targets=${*:-$default_targets}
jobs=${FUZZ_JOBS:-1}
timeout=${FUZZ_TIMEOUT:-30}
export seconds timeout dir server_fuzz

echo "fuzz-long: $(echo $targets | wc -w) targets, $seconds s each, $jobs at a time ($(date -u '+%Y-%m-%d %H:%M UTC'))"
printf '%s\n' $targets | xargs -P "$jobs" -I{} sh -c '
  t=$1
  bin="$dir/$t" seeds="tests/data/fuzz/$t"
  [ "$t" = fuzz_request_parser ] && bin="$server_fuzz" seeds=tests/server/fuzz/seeds
  mkdir -p "$dir/$t-long"
  echo "== $t started"
  if nice -n 10 "$bin" -max_total_time="$seconds" -timeout="$timeout" -max_len=65536 -print_final_stats=1 \
       -artifact_prefix="$t-" "$dir/$t-long" "$seeds" >"$dir/$t-long.log" 2>&1; then
    echo "== $t: no finding ($(grep -o "Done [0-9]* runs in [0-9]* second" "$dir/$t-long.log" | tail -1)s)"
  else
    echo "== $t: FINDING, see $dir/$t-long.log"
    grep -m3 -e "^==[0-9]*==ERROR" -e "^SUMMARY" -e "Test unit written" "$dir/$t-long.log" || true
    exit 1
  fi
' sh {} && exit 0
exit 1
