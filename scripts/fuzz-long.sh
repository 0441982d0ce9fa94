#!/bin/sh
# Runs every fuzz target of the sanitizer build for a while (default 600 s
# each, one after another), keeping what each finds in
# build/asan/tests/fuzz/<target>-long/. A finding stops that target and
# leaves its crash-* input in the current directory.
#   scripts/fuzz-long.sh            # every target, 600 s each
#   scripts/fuzz-long.sh 60 fuzz_scenario
set -eu
seconds=${1:-600}
shift 2>/dev/null || true
dir=build/asan/tests/fuzz
[ -d "$dir" ] || { echo "fuzz-long: build the sanitizer build first (make test)" >&2; exit 2; }
targets=${*:-$(cd "$dir" && ls fuzz_* | grep -v -e '-corpus$' -e '-long$')}
status=0
for t in $targets; do
  corpus="$dir/$t-long"
  mkdir -p "$corpus"
  echo "== $t for $seconds s"
  "$dir/$t" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 "$corpus" "tests/data/fuzz/$t" || status=1
done
exit $status
