#!/bin/sh
# The WebAssembly scenario runner (under node) against the desktop's: every
# scenario the runner tests play is replayed by both, and their output (and
# exit status) must be byte for byte the same.
#   scripts/web-runner-check.sh NATIVE_BUILD_DIR WEB_DIR
set -eu
native=$1
web=$2
root=$(cd "$(dirname "$0")/.." && pwd)
for f in "$native/sim/test_sim" "$native/app/brickvolley-sim" "$web/brickvolley-sim.js"; do
  [ -e "$f" ] || { echo "web-runner-check: $f is missing (make test builds it)"; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/scenarios"
# Both runners read the same assets and the same synthesised sounds.
export BRICKVOLLEY_ASSETS="$root/assets"
export BRICKVOLLEY_GENERATED_ASSETS="$native/generated-assets"
export BRICKVOLLEY_AUDIO=headless
export BRICKVOLLEY_OUTBOX="$tmp/outbox"
BV_RUNNER_SCENARIO_DIR="$tmp/scenarios" "$native/sim/test_sim" --gtest_filter='Runner.*:RunnerAds.*' \
  >"$tmp/test_sim.log" 2>&1 || { cat "$tmp/test_sim.log"; echo "web-runner-check: the runner tests failed"; exit 1; }
passed=0
failed=0
for s in "$tmp"/scenarios/*.json; do
  [ -e "$s" ] || break
  name=$(basename "$s" .json)
  set +e
  "$native/app/brickvolley-sim" --scenario "$s" >"$tmp/native.out" 2>/dev/null
  native_rc=$?
  node "$web/brickvolley-sim.js" --scenario "$s" >"$tmp/web.out" 2>/dev/null
  web_rc=$?
  set -e
  if [ "$native_rc" = "$web_rc" ] && cmp -s "$tmp/native.out" "$tmp/web.out"; then
    passed=$((passed + 1))
    echo "same: $name"
  else
    failed=$((failed + 1))
    echo "DIFFERENT: $name (exit $native_rc native, $web_rc web)"
    diff "$tmp/native.out" "$tmp/web.out" | head -n 20
  fi
done
[ "$passed" -gt 0 ] || { echo "web-runner-check: no scenario was written"; failed=$((failed + 1)); }
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
