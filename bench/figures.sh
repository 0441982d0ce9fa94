#!/bin/bash
# The performance figures, each against its anchor measured in the same run,
# as one table (what `make bench` prints, and the README's performance
# section shows):
#   - headless play inside the process (levels 400 and 800, 15 shots each)
#     and a whole short run of level 1 through brickvolley-sim (process start
#     to exit), against the wall time they took: "times real time";
#   - the runner's start-up (a scenario without actions) against its bare
#     process start (--help);
#   - one fixed step of 200 balls after 40 speed-ups, against the same step
#     at the base speed;
#   - the circle cast against Box2D's shape cast of the same circle;
#   - the validation of all 1,240 levels on 2 cores, projected from the CPU
#     time a turn of a sample of levels (both passes, as the full run plays
#     them) over the 41,221 turns of the last full run, against its
#     10-minute target.
# Then the window's figures (bench/window.sh), when that script is there.
#
# usage: bench/figures.sh [BUILD_DIR]   (default build/release)
#   RUNS=3 (headless runs, medians), BOT_LEVELS=1-1240/124 (the sample),
#   WINDOW=0 skips the window's figures.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${RUNS:-3}
bot_levels=${BOT_LEVELS:-1-1240/124}
full_turns=41221
play=$build/bench/headless_play
sim=$build/app/brickvolley-sim
bot=$build/tools/brickvolley-bot
balls=$build/bench/bench_balls
cast=$build/bench/bench_physics
for f in "$play" "$sim" "$bot" "$balls" "$cast"; do
  [ -x "$f" ] || { echo "figures.sh: $f missing (cmake --build $build --target benchmarks brickvolley-sim brickvolley-bot)" >&2; exit 1; }
done
export BRICKVOLLEY_AUDIO=headless
unset BRICKVOLLEY_OUTBOX

median() { sort -g | awk '{v[NR]=$1} END {if (NR == 0) print "nan"; else if (NR % 2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }
ratio() { awk -v a="$1" -v b="$2" -v f="${3:-%.2f}" 'BEGIN {if (b > 0) printf f, a/b; else print "nan"}'; }
now_ns() { date +%s%N; }

echo "figures.sh: load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"

# Headless play inside the process.
out=$("$play" --levels 400,800 --shots 15 --runs "$runs")
echo "$out" | sed 's/^/  /'
in400=$(awk '/^median level=400/ {sub("ratio=", "", $3); print $3}' <<<"$out")
in800=$(awk '/^median level=800/ {sub("ratio=", "", $3); print $3}' <<<"$out")
game400=$(awk '/^headless level=400/ {sub("game_s=", "", $4); print $4; exit}' <<<"$out")
# A level can be won before its last shot, so the table says how many were played.
shots400=$(awk '/^headless level=400/ {sub("shots=", "", $3); print $3; exit}' <<<"$out")
shots800=$(awk '/^headless level=800/ {sub("shots=", "", $3); print $3; exit}' <<<"$out")
game800=$(awk '/^headless level=800/ {sub("game_s=", "", $4); print $4; exit}' <<<"$out")

# A whole short run of level 1: the runner's process from start to exit,
# against the game time its output reaches.
short_ratio=() short_ms=()
for ((i = 1; i <= runs; i++)); do
  t0=$(now_ns)
  doc=$("$sim" --scenario bench/level1-short.json)
  t1=$(now_ns)
  game=$(grep -o '"now": *"[^"]*"' <<<"$doc" | tail -1 | sed -E 's/.*T([0-9]+):([0-9]+):([0-9.]+)Z.*/\1 \2 \3/' |
         awk '{printf "%.3f", $1 * 3600 + $2 * 60 + $3}')
  ms=$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.1f", (b - a) / 1e6}')
  short_ms+=("$ms")
  short_ratio+=("$(awk -v g="$game" -v ms="$ms" 'BEGIN {printf "%.0f", g * 1000 / ms}')")
  echo "  short run of level 1: $game s of play in $ms ms"
done
short=$(printf '%s\n' "${short_ratio[@]}" | median)
short_wall=$(printf '%s\n' "${short_ms[@]}" | median)

# What a run costs before and around its first simulated frame: the runner
# on a scenario without actions (load, scene build, one frame, exit) against
# its bare process start (--help), median of 9 each, alternating.
empty=$(mktemp)
trap 'rm -f "$empty"' EXIT
echo '{"actions": []}' > "$empty"
setup_ms=() help_ms=()
for ((i = 1; i <= 9; i++)); do
  t0=$(now_ns); "$sim" --help > /dev/null; t1=$(now_ns)
  "$sim" --scenario "$empty" > /dev/null; t2=$(now_ns)
  help_ms+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.2f", (b - a) / 1e6}')")
  setup_ms+=("$(awk -v a="$t1" -v b="$t2" 'BEGIN {printf "%.2f", (b - a) / 1e6}')")
done
setup=$(printf '%s\n' "${setup_ms[@]}" | median)
help=$(printf '%s\n' "${help_ms[@]}" | median)
echo "  runner start-up: empty scenario $setup ms, --help $help ms (medians of 9)"

# The fixed step, after 40 speed-ups and at the base speed, in one run.
medians() {  # binary filter -> "name time unit" of each median
  "$1" --benchmark_filter="$2" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
    awk '$1 ~ /_median$/ {sub("_median", "", $1); print $1, $2, $3}'
}
steps=$(medians "$balls" 'BM_FixedStep200Balls')
casts=$(medians "$cast" 'BM_CircleCastOneBlock')
pick() { awk -v n="$2" '$1 == n {print $2, $3}' <<<"$1"; }
read -r fast fast_unit <<<"$(pick "$steps" BM_FixedStep200Balls/160) "
read -r base base_unit <<<"$(pick "$steps" BM_FixedStep200Balls/0) "
read -r ours ours_unit <<<"$(pick "$casts" BM_CircleCastOneBlock_Ours) "
read -r box box_unit <<<"$(pick "$casts" BM_CircleCastOneBlock_Box2D) "

# The validation, projected from a sample.
botout=$("$bot" --levels "$bot_levels" --jobs 2 --level-jobs 1 --quiet 2>&1 || true)
cost=$(grep -o '[0-9.]* CPU s for [0-9]* turns: [0-9.]* CPU s a turn' <<<"$botout" | tail -1)
per_turn=$(awk '{print $7}' <<<"$cost")
projected=$(awk -v p="$per_turn" -v n="$full_turns" 'BEGIN {printf "%.0f", p * n / 2 / 60}')
echo "  validation sample ($bot_levels): $cost"

printf '\n| headless figure (median of %s runs) | measured | anchor | ratio | target |\n' "$runs"
printf '|---|---|---|---|---|\n'
printf '| headless play, level 400, %s shots, inside the process | %s s of play | wall time | %s x real time | >= 4000 x |\n' "$shots400" "$game400" "$in400"
printf '| headless play, level 800, %s shots, inside the process | %s s of play | wall time | %s x real time | >= 4000 x |\n' "$shots800" "$game800" "$in800"
printf '| whole short run of level 1 (brickvolley-sim, start to exit) | %s ms | wall time | %s x real time | >= 2000 x |\n' "$short_wall" "$short"
printf '| runner start-up: a scenario without actions (start to exit) | %s ms | %s ms (--help) | %s | none (what a short run pays before playing) |\n' "$setup" "$help" "$(ratio "$setup" "$help")"
printf '| fixed step, 200 balls after 40 speed-ups | %s %s | %s %s at base speed | %s | <= 50 us |\n' "$fast" "$fast_unit" "$base" "$base_unit" "$(ratio "$fast" "$base")"
printf '| circle cast against one block | %s %s | %s %s (Box2D shape cast) | %s | below 1 |\n' "$ours" "$ours_unit" "$box" "$box_unit" "$(ratio "$ours" "$box")"
printf '| validation of 1,240 levels on 2 cores (projected from %s) | %s CPU s a turn, %s min | 10 min target | %s | <= 1 |\n' "$bot_levels" "$per_turn" "$projected" "$(ratio "$projected" 10)"

if [ "${WINDOW:-1}" != 0 ] && [ -x bench/window.sh ]; then
  echo
  bench/window.sh "$build"
fi
