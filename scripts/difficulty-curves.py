#!/usr/bin/env python3
"""Draws both bots' difficulty curves and writes their table.

Reads the perfect bot's report (brickvolley-bot --report) and the person-like
bot's (brickvolley-bot --person N --report), plots docs/difficulty.png with
gnuplot (the person's first-try win rate per level, its average over ten
levels and the band it is tuned to; the perfect bot's wins and turns), and
puts a table of both per ten levels into the perfect bot's report under
"## Both bots" (replacing that section when it is there).

    scripts/difficulty-curves.py --perfect docs/level-report.md \\
        --person docs/person-report.md --png docs/difficulty.png
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

SECTION = "## Both bots"


def read_perfect(path):
    """level -> (won, turns, stars) from the validation bot's level table."""
    rows = {}
    pat = re.compile(r"^\| (\d+) \| (win|loss|error) \| (\d+) \| (\d+) \| (\d+) \|")
    with open(path) as f:
        for line in f:
            m = pat.match(line)
            if m:
                rows[int(m.group(1))] = (m.group(2) == "win", int(m.group(3)), int(m.group(5)))
    return rows


def read_person(path):
    """level -> (wins, attempts, three_stars, mean turns of wins or None)."""
    rows = {}
    pat = re.compile(r"^\| (\d+) \| (\d+) \| (\d+) \| [^|]+ \| (\d+) \| ([0-9.]+|-) \|")
    with open(path) as f:
        for line in f:
            m = pat.match(line)
            if m and int(m.group(3)) > 0:
                turns = None if m.group(5) == "-" else float(m.group(5))
                rows[int(m.group(1))] = (int(m.group(2)), int(m.group(3)), int(m.group(4)), turns)
    return rows


def percent(part, whole):
    return "-" if whole == 0 else "%.0f%%" % (100.0 * part / whole)


def table(perfect, person):
    levels = sorted(set(perfect) | set(person))
    if not levels:
        return ""
    out = ["| Levels | Perfect bot: won | turns (mean) | 3 stars | Person-like bot: first-try wins | "
           "3 stars | turns of a win (mean) |",
           "|---|---|---|---|---|---|---|"]
    first = (levels[0] - 1) // 10 * 10 + 1
    for lo in range(first, levels[-1] + 1, 10):
        span = [l for l in levels if lo <= l < lo + 10]
        if not span:
            continue
        p = [perfect[l] for l in span if l in perfect]
        h = [person[l] for l in span if l in person]
        won = sum(1 for r in p if r[0])
        turns = "%.1f" % (sum(r[1] for r in p) / len(p)) if p else "-"
        three = sum(1 for r in p if r[2] >= 3)
        wins = sum(r[0] for r in h)
        tries = sum(r[1] for r in h)
        stars = sum(r[2] for r in h)
        wturns = [r[3] * r[0] for r in h if r[3] is not None]
        mean = "%.1f" % (sum(wturns) / wins) if wins else "-"
        out.append("| %d-%d | %s | %s | %s | %s | %s | %s |" % (
            lo, lo + 9, "%d of %d" % (won, len(p)) if p else "-", turns, "%d of %d" % (three, len(p)) if p else "-",
            percent(wins, tries), percent(stars, tries), mean))
    return "\n".join(out) + "\n"


def write_section(report, text):
    with open(report) as f:
        body = f.read()
    at = body.find("\n" + SECTION + "\n")
    if at >= 0:
        end = body.find("\n## ", at + 1 + len(SECTION))
        body = body[:at] + ("" if end < 0 else body[end:])
    body = body.rstrip("\n") + "\n\n" + text
    with open(report, "w") as f:
        f.write(body)


def by_place(person, levels):
    """Person-like win rate by place in the ten (1: after a milestone .. 10: the milestone)."""
    out = []
    for place in range(10):
        rows = [person[l] for l in levels if l in person and l > 10 and (l - 1) % 10 == place]
        tries = sum(r[1] for r in rows)
        out.append(100.0 * sum(r[0] for r in rows) / tries if tries else float("nan"))
    return out


def plot(perfect, person, png, tooth):
    gnuplot = shutil.which("gnuplot")
    if not gnuplot:
        sys.exit("difficulty-curves: gnuplot is missing (Debian package gnuplot-nox, scripts/install-deps.sh)")
    work = tempfile.mkdtemp(prefix="bv-curves-")
    data = os.path.join(work, "levels.dat")
    levels = sorted(set(perfect) | set(person))
    with open(data, "w") as f:
        f.write("# level person_rate person_mean10 target perfect_won perfect_turns person_win_turns10\n")
        for l in levels:
            rate = 100.0 * person[l][0] / person[l][1] if l in person else float("nan")
            near = [person[k] for k in range(l - 4, l + 6) if k in person]
            mean = 100.0 * sum(r[0] for r in near) / sum(r[1] for r in near) if near else float("nan")
            if l <= 10:
                goal = 100.0
            else:
                goal = 95.0 - 35.0 * ((l - 1) % 10) / 9.0
            won, turns = (perfect[l][0], perfect[l][1]) if l in perfect else (None, None)
            wins = sum(r[0] for r in near if r[3] is not None)
            wturns = sum(r[3] * r[0] for r in near if r[3] is not None) / wins if wins else float("nan")
            f.write("%d %s %s %.1f %s %s %s\n" % (
                l, "NaN" if rate != rate else "%.1f" % rate, "NaN" if mean != mean else "%.1f" % mean, goal,
                "NaN" if won is None else (100 if won else 0), "NaN" if turns is None else turns,
                "NaN" if wturns != wturns else "%.1f" % wturns))
    # One column per range of levels, side by side at each place.
    places = os.path.join(work, "places.dat")
    rates = [by_place(person, span) for span in tooth]
    with open(places, "w") as f:
        for place in range(10):
            f.write("%d %.1f %s\n" % (place + 1, 95.0 - 35.0 * place / 9.0, " ".join(
                "NaN" if r[place] != r[place] else "%.1f" % r[place] for r in rates)))
    width = 0.8 / len(tooth)
    colours = ["#ff7f0e", "#9467bd", "#8c564b", "#e377c2", "#17becf", "#bcbd22"]
    bars = ", \\\n     ".join(
        "'%s' using ($1%+.3f):%d with boxes fs solid 0.75 noborder lc rgb '%s' title \"levels %d-%d\"" % (
            places, (i - (len(tooth) - 1) / 2.0) * width, i + 3, colours[i % len(colours)], min(span), max(span))
        for i, span in enumerate(tooth))
    script = os.path.join(work, "plot.gp")
    with open(script, "w") as f:
        f.write("""
set terminal pngcairo size 1600,1250 font "DejaVu Sans,12"
set output '%(png)s'
set multiplot layout 3,1 title "Brick Volley: difficulty by level" font "DejaVu Sans,15"
set key outside right top
set lmargin at screen 0.06
set rmargin at screen 0.78
set grid ytics lc rgb '#dddddd'
set xrange [0:%(maxl)d]
set ylabel "first-try wins (%%)"
set yrange [-3:103]
set style fill transparent solid 0.18 noborder
plot '%(data)s' using 1:(60):(95) with filledcurves lc rgb '#2ca02c' title "tuned band 60-95 %%", \\
     '' using 1:5 with points pt 5 ps 0.3 lc rgb '#1f77b4' title "perfect bot (100: won, 0: lost)", \\
     '' using 1:2 with points pt 7 ps 0.45 lc rgb '#ff7f0e' title "person-like bot, per level", \\
     '' using 1:3 with lines lw 2.5 lc rgb '#d62728' title "person-like bot, over 10 levels"
set ylabel "turns"
set xlabel "level"
set yrange [0:*]
set boxwidth 1 absolute
plot '%(data)s' using 1:6 with boxes fs solid 1.0 noborder lc rgb '#1f77b4' title "perfect bot: turns", \\
     '' using 1:7 with lines lw 2 lc rgb '#d62728' title "person: turns of a win"
set xlabel "place in the ten (1: the level after a milestone, 10: the milestone)"
set ylabel "first-try wins (%%)"
set xrange [0.5:10.5]
set yrange [0:100]
set xtics 1
set boxwidth %(width).3f absolute
set key title "person-like bot"
plot %(bars)s, \\
     '%(places)s' using 1:2 with linespoints lw 2 pt 7 lc rgb '#2ca02c' title "target"
unset multiplot
""" % {"png": png, "data": data, "places": places, "bars": bars, "width": width,
       "maxl": (levels[-1] if levels else 1) + 1})
    subprocess.run([gnuplot, script], check=True)
    shutil.rmtree(work)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--perfect", required=True, help="the validation bot's report")
    ap.add_argument("--person", required=True, help="the person-like bot's report")
    ap.add_argument("--png", help="chart to write")
    ap.add_argument("--no-section", action="store_true", help="leave the perfect bot's report alone")
    ap.add_argument("--tooth", default="11-1240",
                    help="levels whose rate by place in the ten is drawn (FROM-TO, or several: 11-300,301-1240)")
    args = ap.parse_args()
    perfect = read_perfect(args.perfect)
    person = read_person(args.person)
    if not perfect and not person:
        sys.exit("difficulty-curves: neither report has a level table")
    if args.png:
        spans = []
        for part in args.tooth.split(","):
            lo, _, hi = part.partition("-")
            spans.append(range(int(lo), int(hi or lo) + 1))
        plot(perfect, person, os.path.abspath(args.png), spans)
    if not args.no_section:
        text = (SECTION + "\n\nPer ten levels, from this report and `" + os.path.basename(args.person) +
                "` (the person-like bot: aim read off the aim line, a few degrees of hand error, no look-ahead; "
                "its first-try win rate is what the levels are tuned to, docs/difficulty.md). Chart: "
                "`docs/difficulty.png`.\n\n" + table(perfect, person))
        write_section(args.perfect, text)


if __name__ == "__main__":
    main()
