#!/usr/bin/env python3
"""Tunes the levels' block life against the person-like bot.

Each round regenerates the levels into a scratch copy of assets/ with the
current life factors (tools/levelgen/life-tuning.txt), lets the person-like
bot play every level of the range several times, and moves each level's
factor toward its target first-try win rate: every level of 1-10 always won,
then a saw-tooth over each ten levels from 95 % (the level after a milestone)
down to 60 % (the milestone, every tenth level). A level's error (measured
rate minus target) is blended half and half with the errors of the levels at
the same place in the nearby tens (same target, same part of the design),
which damps the noise of a few attempts without smoothing the tooth away.
Every round plays with other hands (its own seed), so the factors do not fit
one set of attempts; the published report uses yet another seed.
The factors are written back to the tuning file after every round; then
regenerate assets/ and validate with the perfect bot (docs/difficulty.md).

    scripts/tune-difficulty.py --levels 11-1240 --rounds 4 --attempts 12 --jobs 4
"""
import argparse
import importlib.util
import math
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TUNING = os.path.join(ROOT, "tools", "levelgen", "life-tuning.txt")
MIN_FACTOR, MAX_FACTOR = 0.05, 20.0  # the generator's accepted range
SCHOOL = 10                          # levels 1-10 teach and are always won
TOP, BOTTOM = 0.95, 0.60             # the saw-tooth's ends


def target(level):
    """The first-try win rate a level is tuned to."""
    if level <= SCHOOL:
        return 1.0
    place = (level - 1) % 10  # 0: just after a milestone, 9: the milestone
    return TOP - (TOP - BOTTOM) * place / 9.0


def blended_error(level, error, span=3):
    """Half the level's own error, half that of the levels at its place in the
    `span` tens either side (a school level counts only its own: it must never
    be lost)."""
    if level <= SCHOOL:
        return error[level]
    same = [error[l] for k in range(-span, span + 1) if k
            for l in (level + 10 * k,) if l > SCHOOL and l in error]
    return 0.5 * error[level] + 0.5 * (sum(same) / len(same) if same else error[level])


def parse_levels(text):
    levels = []
    for part in text.split(","):
        step = 1
        if "/" in part:
            part, step = part.split("/")
            step = int(step)
        lo, _, hi = part.partition("-")
        levels.extend(range(int(lo), int(hi or lo) + 1, step))
    return sorted(set(levels))


def read_tuning(path):
    factors = {}
    if not os.path.exists(path):
        return factors
    with open(path) as f:
        for line in f:
            line = line.split("#")[0].split()
            if len(line) == 2:
                factors[int(line[0])] = float(line[1])
    return factors


def write_tuning(path, factors, note):
    with open(path, "w") as f:
        f.write("# Factors on each level's mean block life (\"level factor\"), measured against\n")
        f.write("# the person-like bot; a level not listed keeps the designed life.\n")
        f.write("# From " + note + ".\n")
        for level in sorted(factors):
            if abs(factors[level] - 1.0) > 1e-9:
                f.write("%d %.4f\n" % (level, factors[level]))


def read_person_report(path):
    """level -> (wins, attempts), with the curves script's reader."""
    spec = importlib.util.spec_from_file_location("curves", os.path.join(ROOT, "scripts", "difficulty-curves.py"))
    curves = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(curves)
    return {level: row[:2] for level, row in curves.read_person(path).items()}


def run(cmd, env=None):
    print("tune:", " ".join(cmd), flush=True)
    subprocess.run(cmd, check=True, env=env)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--levels", default="1-1240")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--attempts", type=int, default=8)
    ap.add_argument("--jobs", type=int, default=2, help="levels played at once")
    ap.add_argument("--gain", type=float, default=1.6, help="log-factor change per unit of win-rate error")
    ap.add_argument("--dead-band", type=float, default=0.03, help="a blended error below this moves nothing")
    ap.add_argument("--seed", type=int, default=100, help="the first round's seed (round k plays seed + k - 1)")
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--keep", help="directory for the rounds' reports (default: a temporary one)")
    args = ap.parse_args()

    levels = parse_levels(args.levels)
    bot = os.path.join(args.build, "tools", "brickvolley-bot")
    levelgen = os.path.join(args.build, "tools", "brickvolley-levelgen")
    for tool in (bot, levelgen):
        if not os.access(tool, os.X_OK):
            sys.exit("tune: %s is missing: cmake --build %s --target brickvolley-bot brickvolley-levelgen"
                     % (tool, args.build))
    work = args.keep or tempfile.mkdtemp(prefix="bv-tune-")
    os.makedirs(work, exist_ok=True)
    assets = os.path.join(work, "assets")
    if not os.path.isdir(assets):
        shutil.copytree(os.path.join(ROOT, "assets"), assets)
    env = dict(os.environ, BRICKVOLLEY_ASSETS=assets)
    factors = read_tuning(TUNING)

    for rnd in range(1, args.rounds + 1):
        run([levelgen, "--life-tuning", TUNING, "--out", assets])
        report = os.path.join(work, "person-round-%d.md" % rnd)
        run(["nice", "-n", "10", bot, "--person", str(args.attempts), "--levels", args.levels,
             "--level-jobs", str(args.jobs), "--seed", str(args.seed + rnd - 1), "--quiet", "--report", report],
            env=env)
        rates = read_person_report(report)
        error = {l: wins / n - target(l) for l, (wins, n) in rates.items()}
        moved = 0
        for level in levels:
            if level not in error:
                continue
            e = blended_error(level, error)
            if abs(e) < args.dead_band:
                continue
            step = math.exp(max(-1.0, min(0.9, args.gain * e)))
            old = factors.get(level, 1.0)
            factors[level] = max(MIN_FACTOR, min(MAX_FACTOR, old * step))
            moved += 1
        won = sum(w for w, _ in rates.values())
        tried = sum(n for _, n in rates.values())
        print("tune: round %d: person won %d of %d attempts; %d factors moved" % (rnd, won, tried, moved), flush=True)
        write_tuning(TUNING, factors, "scripts/tune-difficulty.py --levels %s --attempts %d --seed %d, round %d of %d"
                     % (args.levels, args.attempts, args.seed, rnd, args.rounds))
    print("tune: factors in %s; reports in %s" % (TUNING, work))


if __name__ == "__main__":
    main()
