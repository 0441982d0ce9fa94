#!/bin/bash
# The game in a window, each figure against its anchor measured in the same
# run (software GL: under xvfb-run when no display is set, Mesa's llvmpipe):
#   - frame work, 99th percentile, scrolling the level map and in play,
#     against a bare renderer (clear, one full-screen texture, 200 sprites)
#     in the same 540 x 960 window;
#   - start-up to the first frame presented (the loading picture) and to
#     the first frame of the game's scene, against the start of --help
#     (process start to exit: the loader's work for the same binary).
# Runs of the anchor and the game alternate; each figure is the median over
# the runs.
#
# usage: bench/window.sh [BUILD_DIR]   (default build/release)
#   RUNS=5 FRAMES=600 SIZE=540x960 STARTS=9
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${RUNS:-5}
frames=${FRAMES:-600}
size=${SIZE:-540x960}
starts=${STARTS:-9}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
game=$build/app/brickvolley
bare=$build/bench/bare_renderer
clock=$build/bench/launch_clock
for f in "$game" "$bare" "$clock"; do
  [ -x "$f" ] || { echo "window.sh: $f missing (cmake --build $build --target brickvolley benchmarks)" >&2; exit 1; }
done
# The game's own state stays out of the way: a throw-away data directory.
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export XDG_DATA_HOME=$data BRICKVOLLEY_OUTBOX=$data/outbox BRICKVOLLEY_NOTIFICATIONS=$data/notifications.json

# The programs' own messages (the audio device a virtual display lacks, ...)
# go to a log, shown when a run gives no figure.
log=$data/stderr.log
p99() {
  local v
  v=$(sed -n 's/.*work median [0-9.]* ms, 99th percentile \([0-9.]*\) ms.*/\1/p' | head -1)
  if [ -z "$v" ]; then echo "window.sh: a run printed no frame statistics:" >&2; tail -20 "$log" >&2; exit 1; fi
  echo "$v"
}
median() { sort -g | awk '{v[NR]=$1} END {if (NR == 0) print "nan"; else if (NR % 2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a/b; else print "nan"}'; }

echo "window.sh: $runs runs of $frames frames in a $size window, load average $(cut -d' ' -f1-3 /proc/loadavg)"
bare_p99=() scroll_p99=() play_p99=()
for ((i = 1; i <= runs; i++)); do
  bare_p99+=("$("$bare" --frames "$frames" --size "$size" 2>>"$log" | p99)")
  scroll_p99+=("$("$game" --size "$size" --scroll-levels "$frames" 2>>"$log" | p99)")
  play_p99+=("$("$game" --size "$size" --play-frames "$frames" 2>>"$log" | p99)")
  echo "  run $i: bare ${bare_p99[-1]} ms, scrolling ${scroll_p99[-1]} ms, in play ${play_p99[-1]} ms (p99 work)"
done
bare=$(printf '%s\n' "${bare_p99[@]}" | median)
scroll=$(printf '%s\n' "${scroll_p99[@]}" | median)
play=$(printf '%s\n' "${play_p99[@]}" | median)

# Start-up: the default windowed game (its own server included) for one
# frame, and --help, alternating.
help_ms=() first_ms=() scene_ms=()
for ((i = 1; i <= starts; i++)); do
  out=$("$clock" "$game" --help 2>>"$log")
  help_ms+=("$(awk '/^launch_clock: started/ {s=$3} /^launch_clock: exited/ {e=$3} END {printf "%.2f", (e-s)/1e6}' <<<"$out")")
  out=$("$clock" "$game" --size "$size" --frames 1 --stats 2>>"$log")
  first_ms+=("$(awk '/^launch_clock: started/ {s=$3} /first frame presented at steady clock/ {f=$(NF-1)} END {printf "%.2f", (f-s)/1e6}' <<<"$out")")
  scene_ms+=("$(awk '/^launch_clock: started/ {s=$3} /first scene frame presented at steady clock/ {f=$(NF-1)} END {printf "%.2f", (f-s)/1e6}' <<<"$out")")
done
help=$(printf '%s\n' "${help_ms[@]}" | median)
first=$(printf '%s\n' "${first_ms[@]}" | median)
scene=$(printf '%s\n' "${scene_ms[@]}" | median)

printf '\n| window figure (median of %s runs) | game | anchor | ratio | target |\n' "$runs"
printf '|---|---|---|---|---|\n'
printf '| frame work p99, scrolling the level map | %s ms | %s ms (bare renderer) | %s | <= 1.2 |\n' "$scroll" "$bare" "$(ratio "$scroll" "$bare")"
printf '| frame work p99, in play (level 400) | %s ms | %s ms (bare renderer) | %s | <= 1.2 |\n' "$play" "$bare" "$(ratio "$play" "$bare")"
printf '| start to first frame (median of %s) | %s ms | %s ms (--help) | %s | first frame <= 60 ms |\n' "$starts" "$first" "$help" "$(ratio "$first" "$help")"
printf '| start to first frame of the game scene (median of %s) | %s ms | %s ms (--help) | %s | |\n' "$starts" "$scene" "$help" "$(ratio "$scene" "$help")"
