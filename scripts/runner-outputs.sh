#!/bin/bash
# Checks that the scenario runner still prints exactly what it printed when
# the golden outputs were last written: every scenario under
# tests/data/runner-outputs/ runs through brickvolley-sim and its output
# (and exit status) is compared byte for byte with the file beside it.
# Performance work must leave these identical; a change that means to alter
# the game's behaviour (new levels, a new snapshot field) rewrites them with
# --update in the same commit and says so.
#
#   scripts/runner-outputs.sh [--update] [BUILD_DIR]   (default build/release)
#
# JOBS (default 4) scenarios run at once. Exit status 1 lists the scenarios
# whose output changed, with the first lines of the difference.
set -u
cd "$(dirname "$0")/.."
update=0
if [ "${1:-}" = "--update" ]; then update=1; shift; fi
build=${1:-build/release}
sim=$build/app/brickvolley-sim
dir=tests/data/runner-outputs
if [ ! -x "$sim" ]; then
  echo "no $sim: cmake --build $build --target brickvolley-sim brickvolley-server" >&2
  exit 2
fi
# Runs are independent of the machine: no outbox files, headless audio.
unset BRICKVOLLEY_OUTBOX BRICKVOLLEY_REPORT_URL BRICKVOLLEY_ERROR_URL
export BRICKVOLLEY_AUDIO=headless
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_one() {  # scenario file -> $work/<name>.out (stdout, then the exit status)
  local f=$1 name
  name=$(basename "$f" .scenario.json)
  # The scenario's own server listens on a free port, which the record and
  # the log name: the port is the one thing a run may not repeat.
  { "$sim" --scenario "$f" 2>/dev/null; echo "exit $?"; } |
    sed -E 's/127\.0\.0\.1:[0-9]+/127.0.0.1:PORT/g' > "$work/$name.out"
}
export -f run_one
export sim work
ls "$dir"/*.scenario.json | xargs -P "${JOBS:-4}" -I{} bash -c 'run_one "$1"' _ {}

changed=0 total=0
for f in "$dir"/*.scenario.json; do
  name=$(basename "$f" .scenario.json)
  total=$((total + 1))
  golden=$dir/$name.out.json
  if [ $update = 1 ]; then
    cp "$work/$name.out" "$golden"
  elif ! cmp -s "$work/$name.out" "$golden"; then
    changed=$((changed + 1))
    echo "CHANGED $name"
    diff <(tr ',' '\n' < "$golden") <(tr ',' '\n' < "$work/$name.out") | head -8
  fi
done
if [ $update = 1 ]; then
  echo "wrote the outputs of $total scenarios to $dir"
elif [ $changed = 0 ]; then
  echo "runner outputs identical: $total scenarios"
else
  echo "runner outputs changed in $changed of $total scenarios"
  exit 1
fi
