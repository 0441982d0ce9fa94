#!/usr/bin/env python3
"""Recounts the stars of a validation report against the shipped star scores.

The validation run's own Stars column is counted against the star scores the
levels had while it played; when that run is the one the new three-star
scores are set from (a change of lives moves a level's score), the column is
stale once the levels are regenerated. The star multiplier does not change
play, so the stars follow from each level's score alone, as the game counts
them: 3 stars from cells x multiplier, 2 from 70 % of it, 1 from 5 %
(game/level_data.cpp), the cells and multipliers read from
`brickvolley-levelgen --list` (the shipped design).

Rewrites the report's Stars column and its "Stars with ..." tally, and lists
every level whose three-star score is above the score the bot reached (there
should be none: three stars are set at 90 % of it). Exit status 1 then.

    scripts/recount-stars.py docs/level-report.md
"""
import argparse
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROW = re.compile(r"^(\| (\d+) \| (win|loss|error) \| (\d+) \| (\d+) \| )(\d+)( \|.*)$")
LISTED = re.compile(r"^(\d+) .* cells: (\d+) .* multiplier: (\d+)")
TALLY = re.compile(r"^Stars with (.*?): ")


def thresholds(levelgen):
    """level -> three-star score of the shipped design."""
    out = subprocess.run([levelgen, "--list"], check=True, capture_output=True, text=True).stdout
    three = {}
    for line in out.splitlines():
        m = LISTED.match(line)
        if m:
            three[int(m.group(1))] = int(m.group(2)) * int(m.group(3))
    return three


def stars(score, three):
    if score >= three:
        return 3
    if score >= int(three * 0.7):
        return 2
    return 1 if score >= int(three * 0.05) else 0


def tally(counts):
    n = sum(counts)
    parts = []
    for s in (3, 2, 1, 0):
        parts.append("%d %s %.1f%% (%d of %d)" % (s, "star" if s == 1 else "stars",
                                                   100.0 * counts[s] / n if n else 0.0, counts[s], n))
    return ", ".join(parts)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("report")
    ap.add_argument("--levelgen", default=os.path.join(ROOT, "build", "release", "tools", "brickvolley-levelgen"))
    args = ap.parse_args()
    three = thresholds(args.levelgen)
    if not three:
        sys.exit("recount-stars: %s --list printed no levels" % args.levelgen)
    with open(args.report) as f:
        lines = f.read().split("\n")
    counts = [0, 0, 0, 0]
    above = []
    for i, line in enumerate(lines):
        m = ROW.match(line)
        if not m:
            continue
        level, score = int(m.group(2)), int(m.group(5))
        if level not in three:
            sys.exit("recount-stars: level %d of the report is not in the design" % level)
        s = stars(score, three[level])
        counts[s] += 1
        if three[level] > score and m.group(3) == "win":
            above.append("level %d: three stars take %d, the bot scored %d" % (level, three[level], score))
        lines[i] = m.group(1) + str(s) + m.group(7)
    if sum(counts) == 0:
        sys.exit("recount-stars: %s has no level table" % args.report)
    for i, line in enumerate(lines):
        m = TALLY.match(line)
        if m:
            lines[i] = "Stars with %s: %s" % (m.group(1), tally(counts))
            break
    with open(args.report, "w") as f:
        f.write("\n".join(lines))
    print("recount-stars: %s" % tally(counts))
    for line in above:
        print("recount-stars: " + line)
    return 1 if above else 0


if __name__ == "__main__":
    sys.exit(main())
