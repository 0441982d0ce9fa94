#!/bin/bash
# Makes every screenshot the README and docs/ show, the same way each time:
# a fresh, empty data directory (no saved progress, preferences or server
# database), the English texts, each tool's fixed random seed and frame
# count, every frame 1/60 s of game time (--fixed-step), in the default
# 540 x 960 window under Xvfb.
#
#   scripts/screenshots.sh [--build DIR] [NAME...]   write docs/screenshots/ (all, or the NAMEs)
#   scripts/screenshots.sh --check [--build DIR]     make them again in a temporary directory and
#                                                    compare with docs/screenshots/ (exit 1 on drift)
#   scripts/screenshots.sh --list                    the shots and their commands
#   scripts/screenshots.sh --verify-list             every picture the docs show has a line here
#                                                    (no window needed; part of `make test`)
#
# DIR is the build tree holding the programs (default build/release, else
# build/asan). The comparison allows a small difference (root-mean-square of
# the pixel difference up to $TOLERANCE of full scale) for the rasteriser's
# rounding; anything a player would notice is far above it. The page's shots
# (web-*.png) come from its test, which runs the page with a fixed seed and
# every frame 1/60 s of game time, held at the frame it shoots, so they are
# held to the same tolerance.
set -u
cd "$(dirname "$0")/.." || exit 2
TOLERANCE=${TOLERANCE:-0.02}
OUT=docs/screenshots

# name | program (relative to the build tree) | arguments
SHOTS='
loading-picture.png|app/brickvolley|--loading-picture --frames 2
hud.png|app/brickvolley-windows|--window GameScreen --aim --frames 60
volley.png|app/brickvolley-windows|--window GameScreen --shoot --frames 80
endless-hud.png|app/brickvolley-windows|--window GameScreen --mode Infinite --aim --frames 60
hundred-hud.png|app/brickvolley-windows|--window GameScreen --mode Hundred --aim --frames 60
ball-shop.png|tools/brickvolley-artshot|--shop --frames 40
board-art.png|tools/brickvolley-artshot|--board --frames 30
level-selection.png|app/brickvolley-windows|--window ChoseLevelWindow --frames 40
level-selection-settings.png|app/brickvolley-windows|--window ChoseLevelWindow --open-settings --frames 60
level-locked-tap.png|app/brickvolley-windows|--window ChoseLevelWindow --tap-level 26 --frames 52
map-preview.png|app/brickvolley-windows|--window MapPreviewWindow --level 200 --frames 40
win-window.png|app/brickvolley-endflow-preview|--window GameWinWindow --frames 330
win-window-th.png|app/brickvolley-endflow-preview|--window GameWinWindow --language TH --frames 330
win-window-cn.png|app/brickvolley-endflow-preview|--window GameWinWindow --language CN --frames 330
second-chance.png|app/brickvolley-endflow-preview|--window LoseChanceWindow --frames 150
endless-game-over.png|app/brickvolley-endflow-preview|--window GameLoseWindow --mode Infinite --frames 150
rating-prompt-ja.png|app/brickvolley-endflow-preview|--window CommentPromptWindow --language JP --frames 330
rating-prompt-ko.png|app/brickvolley-endflow-preview|--window CommentPromptWindow --language KR --frames 330
rating-prompt-vi.png|app/brickvolley-endflow-preview|--window CommentPromptWindow --language VN --frames 330
redpacket-waitOpen-abroad.png|app/brickvolley-redpacket-preview|--panel waitOpen --variant abroad --frames 120
redpacket-haveOpen-abroad.png|app/brickvolley-redpacket-preview|--panel haveOpen --variant abroad --frames 120
redpacket-fillInfo-abroad.png|app/brickvolley-redpacket-preview|--panel fillInfo --variant abroad --frames 120
redpacket-cashRecord-abroad.png|app/brickvolley-redpacket-preview|--panel cashRecord --variant abroad --frames 120
redpacket-waitOpen-domestic.png|app/brickvolley-redpacket-preview|--panel waitOpen --variant domestic --frames 120
redpacket-haveOpen-domestic.png|app/brickvolley-redpacket-preview|--panel haveOpen --variant domestic --frames 120
redpacket-fillInfo-domestic.png|app/brickvolley-redpacket-preview|--panel fillInfo --variant domestic --frames 120
redpacket-cashRecord-domestic.png|app/brickvolley-redpacket-preview|--panel cashRecord --variant domestic --frames 120
redpacket-badges.png|app/brickvolley-redpacket-preview|--panel badges --frames 120
gold-overview.png|app/brickvolley-windows|--window GoldInfoWindow --frames 40
cash-window.png|app/brickvolley-windows|--window GetCashWindow --frames 40
bubble-game.png|app/brickvolley-windows|--window GameScreen --level 2 --frames 60
receive-gold.png|app/brickvolley-windows|--window ReceiveGoldWindow --frames 60
wheel-spin.png|app/brickvolley-windows|--window WheelWindow --spin-to 4 --frames 45
wheel-prize.png|app/brickvolley-windows|--window WheelWindow --spin-to 4 --frames 240
ad-rewarded.png|app/brickvolley-adpreview|--ad reward --frames 330
ad-interstitial.png|app/brickvolley-adpreview|--ad interstitial --frames 400
ad-banner.png|app/brickvolley-adpreview|--ad banner --frames 150
ad-native-win.png|app/brickvolley-adpreview|--ad native --frames 150
ad-native-gold.png|app/brickvolley-adpreview|--ad gold --frames 150
sample-window.png|app/brickvolley|--sample --frames 90
example-window.png|app/brickvolley|--example --frames 60
art-sheet.png|tools/brickvolley-spritesheet|assets/Sprites
web-map-preview.png|scripts/web-page-test.sh|
web-play.png|scripts/web-page-test.sh|
web-win.png|scripts/web-page-test.sh|
web-level-selection.png|scripts/web-page-test.sh|
'

shots() { printf '%s\n' "$SHOTS" | sed '/^$/d'; }

if [ "${1:-}" = "--list" ]; then
  shots | while IFS='|' read -r name prog args; do
    if [ "$prog" = tools/brickvolley-spritesheet ]; then echo "$name: $prog $args $OUT/$name"
    elif [ "$prog" = scripts/web-page-test.sh ]; then echo "$name: $prog $OUT (the page in headless Chromium; one run makes every web-*.png)"
    else echo "$name: $prog $args --fixed-step --screenshot $OUT/$name"; fi
  done
  exit 0
fi

if [ "${1:-}" = "--verify-list" ]; then
  bad=0
  for pic in $(grep -ho 'screenshots/[A-Za-z0-9_.-]*\.png' README.md docs/*.md | sed 's|.*/||' | sort -u); do
    if ! shots | grep -q "^$pic|"; then echo "$pic is shown in the docs but not made by scripts/screenshots.sh"; bad=1; fi
    if [ ! -f "$OUT/$pic" ]; then echo "$pic is shown in the docs but missing from $OUT"; bad=1; fi
  done
  [ $bad = 0 ] && echo "every screenshot the docs show is made by scripts/screenshots.sh"
  exit $bad
fi

check=0
build=
only=()
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check=1 ;;
    --build) build=$2; shift ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) only+=("$1") ;;
  esac
  shift
done
if [ -z "$build" ]; then
  if [ -x build/release/app/brickvolley-windows ]; then build=build/release; else build=build/asan; fi
fi

# One X server for the whole set.
if [ -z "${DISPLAY:-}" ] && [ -z "${BV_SCREENSHOTS_IN_XVFB:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "xvfb-run is needed (package xvfb)" >&2; exit 2; }
  BV_SCREENSHOTS_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@" \
    $([ $check = 1 ] && echo --check) --build "$build" "${only[@]}"
fi

work=$(mktemp -d /tmp/bv-screenshots.XXXXXX)
trap 'rm -rf "$work"' EXIT
dest=$OUT
[ $check = 1 ] && dest=$work/shots
mkdir -p "$dest"

failed=0
while IFS='|' read -r name prog args; do
  if [ ${#only[@]} -gt 0 ] && ! printf '%s\n' "${only[@]}" | grep -qx "$name"; then continue; fi
  if [ "$prog" = scripts/web-page-test.sh ]; then
    # The page's shots come from one run of its test in headless Chromium
    # (build/web, made by `make web`).
    if [ ! -d "$work/web" ]; then
      scripts/web-page-test.sh "$work/web" >"$work/web.log" 2>&1 || { echo "the page test failed:"; tail -5 "$work/web.log"; }
    fi
    if [ -s "$work/web/$name" ]; then cp "$work/web/$name" "$dest/$name"; else rm -f "$dest/$name"; fi
  elif [ ! -x "$build/$prog" ]; then echo "$name: $build/$prog is not built" >&2; failed=1; continue; fi
  data=$work/data-${name%.png}
  rm -rf "$data"; mkdir -p "$data/config" "$data/home"
  # shellcheck disable=SC2086  # the arguments are split on purpose
  if [ "$prog" = scripts/web-page-test.sh ]; then
    :
  elif [ "$prog" = tools/brickvolley-spritesheet ]; then
    "$build/$prog" $args "$dest/$name" >"$work/log" 2>&1
  else
    env HOME="$data/home" XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$data/config" LANG=en_US.UTF-8 LC_ALL=C.UTF-8 \
      LANGUAGE=en_US "$build/$prog" $args --fixed-step --screenshot "$dest/$name" >"$work/log" 2>&1
  fi
  if [ ! -s "$dest/$name" ]; then
    echo "$name: no picture ($build/$prog $args)"; tail -5 "$work/log"; failed=1; continue
  fi
  if [ $check = 0 ]; then echo "wrote $dest/$name"; continue; fi
  if [ ! -f "$OUT/$name" ]; then echo "$name: not in $OUT"; failed=1; continue; fi
  # "12.3 (0.000188)": the second figure is the normalised root-mean-square difference.
  rmse=$(compare -metric RMSE "$OUT/$name" "$dest/$name" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p')
  tol=$TOLERANCE
  if [ -z "$rmse" ]; then
    echo "$name: differs in size from $OUT/$name"; failed=1
  elif awk -v r="$rmse" -v t="$tol" 'BEGIN { exit !(r > t) }'; then
    echo "$name: DRIFTED (difference $rmse > $tol); make it again: scripts/screenshots.sh $name"; failed=1
  else
    echo "$name: same (difference $rmse)"
  fi
done < <(shots)
exit $failed
