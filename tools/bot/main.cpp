// brickvolley-bot: plays levels through the game core with the validation
// bot, prints progress and writes a report (Markdown) and a chart of the
// turns each level needed (PNG).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <optional>

#include "game/level_manager.h"
#include "platform/engine.h"
#include "sim/bot.h"
#include "sim/game_session.h"
#include "tools/bot/fork_pool.h"
#include "tools/bot/person_mode.h"
#include "tools/bot/png.h"

namespace {

// Goes to stdout for --help and to stderr after a bad argument. The defaults and limits quoted in
// it are plain text, so a change to an option has to be repeated here by hand.
const char* kUsage =
    "usage: brickvolley-bot [--levels 1-1240] [--extra-balls N] [--report FILE.md] [--chart FILE.png]\n"
    "                       [--jobs N] [--level-jobs N] [--seed N] [--turn-limit N] [--no-zero] [--quiet]\n"
    "                       [--trial-frame SECONDS] [--exhaustive] [--random-aim] [--turns]\n"
    "                       [--star-scores FILE] [--trials auto|fork|memory] [--check-trials]\n"
    "       brickvolley-bot --person N [--levels ...] [--aim-noise DEGREES] [--rescue-props N] [--level-jobs N]\n"
    "                       [--seed N] [--turn-limit N] [--extra-balls N] [--report FILE.md] [--quiet]\n"
    "       brickvolley-bot --replot REPORT.md [--chart FILE.png] [--turn-limit N] [--star-scores FILE]\n"
    "Plays each level with the validation bot. With the default extra balls each\n"
    "level is also played with 0 extra balls (the difficulty measure) unless\n"
    "--no-zero is given. Exit status 1 when a level was lost with the default\n"
    "extra balls, 2 on bad arguments. --jobs: candidate shots tried at once per\n"
    "level; --level-jobs: levels played at once (total processes: the product).\n"
    "--trial-frame: frame length of the trial copies (default 0: the game's\n"
    "1/60 s); --exhaustive: every angle of -80..80 in steps of 4 plus bank shots,\n"
    "at the game's frame length, instead of the coarse-to-fine search (the\n"
    "reference the fast search is measured against); --random-aim: one aim drawn\n"
    "at random each turn, no look-ahead (what play without skill earns: the\n"
    "measure of how much the stars ask); --turns: print every turn;\n"
    "--star-scores: write \"level score\" of every level won with the default\n"
    "record, the table brickvolley-levelgen sets the star multipliers from.\n"
    "--trials: how a trial shot is taken back: memory forks one copy a turn per\n"
    "job, which takes trial after trial and puts its memory back after each\n"
    "(the pages the trial wrote); fork forks a copy per trial; auto (default)\n"
    "is memory where this build and the kernel allow it, else fork.\n"
    "--check-trials: after each trial taken back in place, compare all of the\n"
    "copy's writable memory with its state before the trial (slow).\n"
    "--person N: instead, the person-like bot plays each level N times from its\n"
    "start (aim read off the aim line, a hand error of --aim-noise degrees, 3 by\n"
    "default, no look-ahead, up to --rescue-props destroy-row props an attempt,\n"
    "1 by default) and the report gives its first-try win rate per level.\n";

// CPU time of this process and every process it has waited for (the level
// workers and, through them, the trial copies).
double CpuSeconds() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage u{};
    getrusage(who, &u);
    // User and system time together, with the microseconds scaled to seconds: 2 s and 500000 us
    // count as 2.5.
    total += static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
             static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  }
  return total;
}

// What the run cost, over both passes.
struct Cost {
  // All fields are running totals that main adds to as each level comes in, except cpu and wall,
  // which its flush measures anew, and processes, which is set once.
  double cpu = 0;
  long turns = 0, trials = 0, foretold = 0;
  long longShots = 0, longTrials = 0, killed = 0;  // volleys over kLongVolleySeconds; copies killed
  double longest = 0;                              // the longest such volley, game seconds
  long inPlace = 0, rewindsFailed = 0;             // trials taken back in place; of them, not put back exactly
  double wall = 0;                                 // seconds from the first level's start
  int processes = 0;                               // levels at once x trial copies a level
  // The two-core figure is the CPU time split evenly over two cores: 7200 CPU seconds read as 60.0
  // min. It is an estimate and not a measurement.
  std::string Time() const {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.1f min of wall time with up to %d processes at once (%.1f min on 2 cores at this CPU time)",
                  wall / 60, processes, cpu / 2 / 60);
    return buf;
  }
  std::string Trials() const {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%ld of %ld trial shots taken back in place from a memory snapshot, %ld not put back exactly",
                  inPlace, trials, rewindsFailed);
    return buf;
  }
  std::string Volleys() const {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "%ld shots played and %ld trial shots still flying after %.0f s of game time (longest %.1f s); "
                  "%ld trial copies killed at their time limit",
                  longShots, longTrials, sim::kLongVolleySeconds, longest, killed);
    return buf;
  }
  // Each ratio is guarded against zero turns, since a report can be written before any turn was
  // played. With 300 CPU s, 100 turns, 2000 trials and 90 foretold it gives 3.00 s, 20.0 trials
  // and 90.0%.
  std::string Describe() const {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "%.0f CPU s for %ld turns: %.2f CPU s a turn, %.1f trial shots a turn; the trial foretold the "
                  "real shot exactly in %.1f%% of turns",
                  cpu, turns, turns ? cpu / static_cast<double>(turns) : 0.0,
                  turns ? static_cast<double>(trials) / static_cast<double>(turns) : 0.0,
                  turns ? 100.0 * static_cast<double>(foretold) / static_cast<double>(turns) : 0.0);
    return buf;
  }
};

// One level's outcome. main is the pass with the requested extra balls; zero means something only
// when hasZero is set, so readers must test that first.
struct Row {
  sim::LevelResult main;
  bool hasZero = false;
  sim::LevelResult zero;
};

// Parses a whole decimal argument. Empty text, trailing characters ("12x") and values outside
// min..max all return false and leave out untouched. A number too large for long comes back from
// strtol as the limit of long, which the range check refuses where long is wider than int.
bool Int(const char* text, int min, int max, int& out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < min || v > max) return false;
  out = static_cast<int>(v);
  return true;
}

// An error replaces the whole result text, so turns, score and stars are not shown for a level
// that failed to run.
std::string Describe(const sim::LevelResult& r) {
  if (!r.error.empty()) return "error: " + r.error;
  char buf[128];
  std::snprintf(buf, sizeof buf, "%s in %d turn%s (score %d, %d star%s)", r.won ? "win" : "LOSS", r.turns,
                r.turns == 1 ? "" : "s", r.score, r.stars, r.stars == 1 ? "" : "s");
  return buf;
}

// An empty total gives "-" instead of a division by zero. The leading 100.0 makes the arithmetic
// floating point: 1 of 3 becomes "33.3% (1 of 3)".
std::string Percent(int part, int whole) {
  if (whole == 0) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f%% (%d of %d)", 100.0 * part / whole, part, whole);
  return buf;
}

// How many levels ended with 3, 2, 1 and 0 stars (the default-record pass).
std::string StarTally(const std::vector<Row>& rows) {
  int count[4] = {};
  // The clamp keeps the index inside the four counters whatever star count a result carries.
  for (const Row& r : rows) ++count[std::clamp(r.main.stars, 0, 3)];
  const int n = static_cast<int>(rows.size());
  std::string text;
  for (int stars = 3; stars >= 0; --stars)
    text += (stars < 3 ? ", " : "") + std::to_string(stars) + (stars == 1 ? " star " : " stars ") +
            Percent(count[stars], n);
  return text;
}

// The scores of the levels won in the default-record pass, one "level score"
// line each: the reference brickvolley-levelgen sets three stars from.
bool WriteStarScores(const std::string& path, const std::string& command, const std::vector<Row>& rows,
                     std::string& error) {
  // Holds pointers into rows, which must therefore stay unchanged until the file is written.
  // Sorting the pointers leaves the caller's order alone.
  std::vector<const Row*> won;
  for (const Row& r : rows)
    if (r.main.won) won.push_back(&r);
  std::sort(won.begin(), won.end(), [](const Row* a, const Row* b) { return a->main.level < b->main.level; });
  std::ofstream out(path, std::ios::trunc);
  out << "# The validation bot's score on each level it won with the default record,\n"
      << "# from `" << command << "`.\n"
      << "# brickvolley-levelgen sets the three-star score of each level from it.\n";
  for (const Row* r : won) out << r->main.level << " " << r->main.score << "\n";
  // Closed before the check, because buffered output may only reach the disk here; a full disk
  // then shows up as a failed stream.
  out.close();
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

// Writes the complete report from the rows so far. main calls it again and again during a run, and
// every call replaces the file, so the counts are rebuilt from rows each time.
bool WriteReport(const std::string& path, const std::string& command, const std::string& levels,
                 const std::string& mainBalls, const std::vector<Row>& rows, int planned, bool withZero,
                 const sim::BotOptions& options, const std::string& chart, const Cost& cost) {
  std::ofstream out(path);
  // zeroPlayed is counted apart from the number of rows so that the 0-ball win rate is taken over
  // the levels that really had that pass.
  int wins = 0, zeroWins = 0, zeroPlayed = 0;
  std::vector<int> lost;
  for (const Row& r : rows) {
    if (r.main.won) ++wins; else lost.push_back(r.main.level);
    if (r.hasZero) {
      ++zeroPlayed;
      if (r.zero.won) ++zeroWins;
    }
  }
  out << "# Level validation report\n\n";
  out << "Generated by `" << command << "`";
  // Fewer rows than planned levels marks the report as partial; the last flush of a full run drops
  // the note.
  out << (static_cast<int>(rows.size()) < planned ? " (run still in progress or stopped early)" : "") << ".\n\n";
  out << "- Levels: " << levels << " — " << rows.size() << " of " << planned << " played\n";
  out << "- Extra balls: " << mainBalls << (withZero ? "; difficulty pass with 0 extra balls" : "") << "\n";
  // Random aim is tested first because it overrides the angle list; after that an empty list means
  // the coarse-to-fine search. The frame length is cut to five characters, not rounded: 0.016667
  // prints as 0.016.
  out << "- Seed " << options.seed << ", turn limit " << options.turnLimit << " per level, "
      << (options.randomAim ? std::string("one random aim per turn, no look-ahead")
          : options.angles.empty()
              ? "coarse-to-fine search of the angles"
              : std::to_string(options.angles.size()) + " candidate angles per turn")
      << (options.randomAim ? std::string()
                            : ", trial frames of " +
                                  (options.trialFrameSeconds > 0
                                       ? std::to_string(options.trialFrameSeconds).substr(0, 5) + " s"
                                       : std::string("1/60 s")))
      << "\n";
  out << "- Cost: " << cost.Describe() << "\n";
  out << "- Time: " << cost.Time() << "\n";
  out << "- Trials: " << cost.Trials() << "\n";
  out << "- Long volleys: " << cost.Volleys() << "\n";
  if (!chart.empty()) out << "- Chart: `" << chart << "` (turns needed against level number)\n";
  out << "- A level still unfinished at the turn limit counts as a loss.\n";
  out << "\n## Summary\n\n";
  out << "| Measure | Win rate |\n|---|---|\n";
  out << "| " << mainBalls << " | " << Percent(wins, static_cast<int>(rows.size())) << " |\n";
  if (withZero) out << "| 0 extra balls | " << Percent(zeroWins, zeroPlayed) << " |\n";
  out << "\nStars with " << mainBalls << ": " << StarTally(rows) << "\n";
  out << "\nLevels lost with " << mainBalls << ": ";
  if (lost.empty()) out << "none";
  for (size_t i = 0; i < lost.size(); ++i) out << (i ? ", " : "") << lost[i];
  out << "\n\n## Levels\n\n";
  // ReadReport parses these rows back by position, so the order of the columns here and its scan
  // format have to change together.
  out << "| Level | Result | Turns | Score | Stars |" << (withZero ? " 0 extra: result | turns |" : "") << "\n";
  out << "|---|---|---|---|---|" << (withZero ? "---|---|" : "") << "\n";
  for (const Row& r : rows) {
    auto res = [](const sim::LevelResult& l) { return !l.error.empty() ? std::string("error") : l.won ? "win" : "loss"; };
    out << "| " << r.main.level << " | " << res(r.main) << " | " << r.main.turns << " | " << r.main.score << " | "
        << r.main.stars << " |";
    // A level without the extra pass still gets two dash cells, which keeps the number of columns
    // equal in every row. ReadReport takes the dash as a sign that there was no second pass.
    if (withZero) {
      if (r.hasZero)
        out << " " << res(r.zero) << " | " << r.zero.turns << " |";
      else
        out << " - | - |";
    }
    out << "\n";
  }
  return static_cast<bool>(out);
}

// Turns needed against level number: one column per level, blue for a win,
// red for a loss; with the difficulty pass, its turns as grey dots. Faint
// lines mark every 10 turns.
bool WriteChart(const std::string& path, const std::vector<Row>& rows, int turnLimit, std::string& error) {
  // Guards the rows.front() call below, which needs at least one row.
  if (rows.empty()) {
    error = "no levels played";
    return false;
  }
  constexpr uint32_t kWon = 0x3b6fd4, kLost = 0xd43b3b, kZeroWon = 0x555555, kZeroLost = 0xf0a000;
  constexpr uint32_t kInk = 0x000000, kGrid = 0xe4e4e4;
  const int text = 2;                       // font scale of the labels
  const int left = 56, right = 24, top = 52, bottom = 52, plotH = 400;
  int maxTurns = 10;
  for (const Row& r : rows) maxTurns = std::max({maxTurns, r.main.turns, r.hasZero ? r.zero.turns : 0});
  // Both the largest turn count and the turn limit are rounded up to a multiple of 10, and the
  // smaller wins: 23 turns under a limit of 100 give an axis to 30. Neither can be below 10, so
  // yOf never divides by zero.
  maxTurns = std::min(((maxTurns + 9) / 10) * 10, ((turnLimit + 9) / 10) * 10);
  const int minLevel = rows.front().main.level;
  int maxLevel = minLevel;
  for (const Row& r : rows) maxLevel = std::max(maxLevel, r.main.level);
  const int span = maxLevel - minLevel + 1;
  // Columns get narrower as the range grows, to hold the picture's width down: 200 levels at 4
  // pixels and 400 at 2 both take 800, and 1240 at 1 take 1240.
  const int colW = span <= 200 ? 4 : span <= 400 ? 2 : 1;
  // A short run still gets 200 pixels, so the axis labels have room; 10 levels alone would need
  // only 40.
  const int plotW = std::max(200, span * colW);
  const int glyphH = 7 * text;
  const std::pair<uint32_t, const char*> legend[] = {
      {kWon, "won"}, {kLost, "lost"}, {kZeroWon, "0 extra: won"}, {kZeroLost, "0 extra: lost"}};
  // The legend is measured before the image exists, because the image is created at its final
  // size. The paddings of 6 and 18 must match those in the drawing loop at the end.
  int legendW = 0;
  for (const auto& [color, label] : legend) legendW += glyphH + 6 + bot::Image::TextWidth(label, text) + 18;
  const int legendX = left + 80;
  bot::Image img(std::max(left + plotW + right, legendX + legendW), top + plotH + bottom, 0xffffff);
  // Image rows count downwards, so more turns mean a smaller y. With an axis to 30, 0 turns lie at
  // 452, 15 at 252 and 30 at 52.
  auto yOf = [&](int turns) { return top + plotH - static_cast<int>(static_cast<long long>(turns) * plotH / maxTurns); };
  auto xOf = [&](int level) { return left + (level - minLevel) * colW; };
  // The grid is drawn before the columns so that they cover it.
  for (int t = 10; t <= maxTurns; t += 10) {
    img.Rect(left, yOf(t), left + plotW - 1, yOf(t), kGrid);
    const std::string label = std::to_string(t);
    img.Text(left - 6 - bot::Image::TextWidth(label, text), yOf(t) - glyphH / 2, label, kInk, text);
  }
  // A sampled run (every fifth level, say) widens each column up to the next
  // level played, so the curve stays readable.
  std::vector<const Row*> sorted;
  // The widening below looks at the next level played, so it needs level order. Pointers are
  // sorted, not the rows themselves.
  for (const Row& r : rows) sorted.push_back(&r);
  std::sort(sorted.begin(), sorted.end(), [](const Row* a, const Row* b) { return a->main.level < b->main.level; });
  for (size_t i = 0; i < sorted.size(); ++i) {
    const Row& r = *sorted[i];
    int x0 = xOf(r.main.level);
    // The column ends one pixel before the next played level begins. At 4 pixels a level, levels 1
    // and 6 start at 56 and 76, so the first runs to 75 and, with the gap below, to 74. The last
    // level has no successor and keeps the plain width.
    int x1 = i + 1 < sorted.size() ? xOf(sorted[i + 1]->main.level) - 1 : x0 + colW - 1;
    // Columns one or two pixels wide are left whole, since a gap would take away half or all of
    // them.
    if (x1 - x0 > 1) --x1;  // a one-pixel gap between wide columns
    // The column runs from the height of the turn count down to just above the level axis.
    img.Rect(x0, yOf(r.main.turns), x1, top + plotH - 1, r.main.won ? kWon : kLost);
    if (r.hasZero)
      img.Rect(x0, yOf(r.zero.turns) - 1, x1, yOf(r.zero.turns) + 1, r.zero.won ? kZeroWon : kZeroLost);
  }
  img.Rect(left - 1, top, left - 1, top + plotH, kInk);             // turns axis
  img.Rect(left - 1, top + plotH, left + plotW, top + plotH, kInk);  // level axis
  // Level ticks at a round step, about ten along the axis.
  int step = 1;
  // Takes the first step that leaves at most 12 whole intervals: for 1240 levels 50 gives 24 and
  // is passed over, 100 gives 12 and is taken.
  for (int s : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000})
    if (span / s <= 12) {
      step = s;
      break;
    }
  // Starts at the first multiple of step that is not below minLevel: with a step of 100, level 1
  // leads to 100 and level 101 to 200.
  for (int level = ((minLevel + step - 1) / step) * step; level <= maxLevel; level += step) {
    const int x = xOf(level);
    img.Rect(x, top + plotH, x, top + plotH + 4, kInk);
    const std::string label = std::to_string(level);
    img.Text(x - bot::Image::TextWidth(label, text) / 2, top + plotH + 8, label, kInk, text);
  }
  img.Text(left + plotW - bot::Image::TextWidth("level", text), top + plotH + 8 + glyphH + 6, "level", kInk, text);
  img.Text(4, top - glyphH - 18, "turns", kInk, text);
  // Legend along the top.
  const int legendY = top - glyphH - 18;
  int x = legendX;
  for (const auto& [color, label] : legend) {
    img.Rect(x, legendY, x + glyphH - 1, legendY + glyphH - 1, color);
    x += glyphH + 6;
    // The value Text returns is the advance past the label; 18 more pixels separate it from the
    // next colour square.
    x += img.Text(x, legendY, label, kInk, text) + 18;
  }
  return bot::WritePng(img, path, error);
}

// A level's results as a worker process sends them back.
struct Wire {
  // Plain numbers and a fixed buffer only, because ForkEach sends the raw bytes through a pipe and
  // refuses a type that is not trivially copyable; a std::string would carry a pointer into the
  // worker's memory. ToWire fills the fields by position, so a new or moved field must be matched
  // there.
  int level, won, turns, score, stars, trials, foretold, hasZero, zwon, zturns, zscore, zstars, ztrials, zforetold;
  // Holds up to 199 bytes of message and the terminating zero; longer texts are cut.
  char error[200];
  // Both passes together: shots and trials that flew too long, killed copies, the longest flight.
  int longShots, longTrials, killed;
  double longest;
  int inPlace, rewindsFailed;  // both passes
};

// Adds up a level's long volleys (both passes) into the run's cost.
void CountVolleys(const sim::LevelResult& r, long& shots, long& trials, long& killed, double& longest) {
  for (const sim::LongVolley& v : r.longVolleys) {
    // The conditional picks which of the two counters to increment, so a volley counts either as a
    // trial or as a played shot.
    ++(v.trial ? trials : shots);
    longest = std::max(longest, v.seconds);
  }
  // Added once per result, outside the loop, since it is already a total for the level.
  killed += r.trialsKilled;
}

// Set while the arguments are parsed, before any worker is forked, so each worker inherits the
// value.
bool g_turns = false;  // --turns: print every turn

void PrintTurn(int level, const char* pass, const sim::TurnReport& t) {
  if (!g_turns) return;
  std::printf("  level %d%s turn %d: angle %g, %d destroyed, %d blocks (%d lives) left, lowest row %d of %d, %d balls, "
              "score %d\n",
              level, pass, t.turn, t.angle, t.blocksDestroyed, t.board.blocks, t.board.allLife, t.board.lowestRow,
              t.board.rows, t.board.balls, t.score);
  // A worker ends with _exit, which does not flush stdio, so lines still in its buffer would be
  // lost. Flushing after each turn also shows progress as it happens.
  std::fflush(stdout);
}

// One line per volley that flew too long, so it can be replayed.
void PrintLongVolleys(int level, const char* pass, const sim::LevelResult& r) {
  // Must run where the level was played: after the trip through Wire the entries are placeholders
  // without a turn or an angle.
  for (const sim::LongVolley& v : r.longVolleys)
    std::printf("  level %d%s turn %d: %s at %g degrees still flying after %.0f s (%.1f s)\n", level, pass, v.turn,
                v.trial ? "trial" : "shot", v.angle, sim::kLongVolleySeconds, v.seconds);
  std::fflush(stdout);
}

// Plays one level with the main options and then, if zero is not null, once more with those. Both
// passes run one after the other in the same process. Without the second pass hasZero stays false
// and row.zero keeps its defaults.
Row Play(int level, const sim::BotOptions& options, const sim::BotOptions* zero) {
  Row row;
  row.main = sim::PlayLevel(level, options, [&](const sim::TurnReport& t) { PrintTurn(level, "", t); });
  PrintLongVolleys(level, "", row.main);
  if (zero) {
    row.zero = sim::PlayLevel(level, *zero, [&](const sim::TurnReport& t) { PrintTurn(level, " (0 extra)", t); });
    row.hasZero = true;
    PrintLongVolleys(level, " (0 extra)", row.zero);
  }
  return row;
}

// A level's results as they travel back from a worker process.
Wire ToWire(const Row& r) {
  // Starts from all zero bytes and then fills by position, in the field order of Wire. The empty
  // braces stand for the error text and the six zeros after them for the totals over both passes,
  // set further down.
  Wire w{};
  w = {r.main.level, r.main.won, r.main.turns, r.main.score, r.main.stars, r.main.trials, r.main.foretold,
       r.hasZero, r.zero.won, r.zero.turns, r.zero.score, r.zero.stars, r.zero.trials, r.zero.foretold, {}, 0, 0, 0, 0, 0, 0};
  // One text serves both passes: the main error comes first, and the other is used only when main
  // has none. FromWire puts it on the main result.
  std::string e = !r.main.error.empty() ? r.main.error : r.zero.error;
  // Copies one byte less than the buffer holds. The buffer was zeroed above, so even a cut message
  // ends with a terminator.
  std::strncpy(w.error, e.c_str(), sizeof w.error - 1);
  long shots = 0, trials = 0, killed = 0;
  double longest = 0;
  CountVolleys(r.main, shots, trials, killed, longest);
  // A zero pass that was not played has an empty volley list, so it can be added without a test.
  CountVolleys(r.zero, shots, trials, killed, longest);
  w.longShots = static_cast<int>(shots);
  w.longTrials = static_cast<int>(trials);
  w.killed = static_cast<int>(killed);
  w.longest = longest;
  w.inPlace = r.main.trialsInPlace + r.zero.trialsInPlace;
  w.rewindsFailed = r.main.rewindsFailed + r.zero.rewindsFailed;
  return w;
}

Row FromWire(const Wire& w) {
  Row r;
  // Rebuilds the result by position, in the order in which LevelResult declares its members.
  r.main = {w.level, w.won != 0, w.turns, w.score, w.stars, w.trials, w.foretold, w.error, {}, 0};
  r.hasZero = w.hasZero != 0;
  r.zero = {w.level, w.zwon != 0, w.zturns, w.zscore, w.zstars, w.ztrials, w.zforetold, "", {}, 0};
  // The counts travel as placeholders on the main result (the lines were printed by the worker).
  for (int k = 0; k < w.longShots; ++k) r.main.longVolleys.push_back({0, 0, w.longest, false});
  // Each placeholder carries the longest flight as its length, so CountVolleys gets back both the
  // count and the maximum: three volleys with a longest of 75 s return as three of 75 s.
  for (int k = 0; k < w.longTrials; ++k) r.main.longVolleys.push_back({0, 0, w.longest, true});
  // These totals already cover both passes. They go on the main result alone, so adding up main
  // and zero later does not count them twice.
  r.main.trialsKilled = w.killed;
  r.main.trialsInPlace = w.inPlace;
  r.main.rewindsFailed = w.rewindsFailed;
  return r;
}

// Plays the levels in up to `workers` forked processes at once; `done` sees
// each row in level-list order.
void PlayAll(const std::vector<int>& levels, int workers, const sim::BotOptions& options,
             const sim::BotOptions* zero, const std::function<void(size_t, const Row&)>& done) {
  // With a single worker the levels are played in this process, and the rows reach done without
  // passing through Wire, error texts at full length.
  if (workers <= 1) {
    for (size_t i = 0; i < levels.size(); ++i) done(i, Play(levels[i], options, zero));
    return;
  }
  // The first callback runs in the forked worker; the other two run in the parent. State that done
  // changes is therefore the parent's own, while anything play changes is gone with the worker,
  // apart from the returned Wire.
  bot::ForkEach<Wire>(
      levels, workers, [&](int level) { return ToWire(Play(level, options, zero)); },
      [](int level) {
        // won stays 0 from the zeroed struct, so a level whose worker died is counted as lost and
        // shown with this error.
        Wire w{};
        w.level = level;
        std::strncpy(w.error, "the worker process died", sizeof w.error - 1);
        return w;
      },
      [&](size_t i, const Wire& w) { done(i, FromWire(w)); });
}

// Reads the level table of a report this tool wrote, for --replot.
std::optional<std::vector<Row>> ReadReport(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  std::vector<Row> rows;
  for (std::string line; std::getline(in, line);) {
    int level = 0, turns = 0, score = 0, stars = 0, zturns = 0;
    char res[16] = {}, zres[16] = {};
    // The result is the number of fields read, which tells the lines apart. Headings give 0, a
    // summary row such as "| 0 extra balls |" stops after 1, a level row gives 5, or 7 with the
    // second pass, or 6 when that pass holds dashes. The width of 15 fits the 16-byte buffers with
    // their terminator.
    int n = std::sscanf(line.c_str(), "| %d | %15s | %d | %d | %d | %15s | %d |", &level, res, &turns, &score, &stars,
                        zres, &zturns);
    if (n < 5) continue;
    Row r;
    // Only the table's columns can be restored. A level marked "error" comes back as a plain loss,
    // and the trial counts are 0.
    r.main = {level, std::string(res) == "win", turns, score, stars, 0, 0, "", {}, 0};
    if (n == 7) {
      r.hasZero = true;
      // The table has no score or stars for the 0-ball pass, so they stay 0; the chart needs only
      // its result and turns.
      r.zero = {level, std::string(zres) == "win", zturns, 0, 0, 0, 0, "", {}, 0};
    }
    rows.push_back(r);
  }
  if (rows.empty()) {
    error = path + " has no level table";
    return std::nullopt;
  }
  return rows;
}

}  // namespace

// Reads all arguments first and then takes one of three paths: redraw from an earlier report, the
// person-like bot, or the normal run. The redraw is tested before the others, so with --replot no
// level is played even if --person is given too.
int main(int argc, char** argv) {
  sim::BotOptions options;
  std::string levelsText = "1-" + std::to_string(LevelManager::MaxLevel);
  std::string report, chart, replot, starScores;
  bool quiet = false, zeroPass = true;
  int levelJobs = 1;
  bot::PersonRun person;
  // Zero marks that --person was not given, as the option itself accepts no less than 1.
  person.attempts = 0;
  std::string command = "brickvolley-bot";
  // Rebuilds the command line for the report and the score table, so each file says how it was
  // made. Arguments are joined with spaces and not quoted.
  for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
  // Returns the exit status as well as printing, so that callers can write return bad(...).
  auto bad = [&](const std::string& what) {
    std::fprintf(stderr, "brickvolley-bot: %s\n%s", what.c_str(), kUsage);
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option that needs a value but stands last matches none of the branches and ends up in the
    // final one as incomplete.
    bool hasValue = i + 1 < argc;
    int v = 0;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "--turns") {
      g_turns = true;
    } else if (a == "--no-zero") {
      zeroPass = false;
    } else if (a == "--levels" && hasValue) {
      levelsText = argv[++i];
    } else if (a == "--report" && hasValue) {
      report = argv[++i];
    } else if (a == "--replot" && hasValue) {
      replot = argv[++i];
    } else if (a == "--star-scores" && hasValue) {
      starScores = argv[++i];
    } else if (a == "--chart" && hasValue) {
      chart = argv[++i];
    } else if (a == "--exhaustive") {
      // Options take effect from left to right: a --trial-frame given before this one is reset to
      // the game's frame length, while one given after it still applies.
      options.angles = sim::DefaultAngles();
      options.trialFrameSeconds = 0;
    } else if (a == "--person" && hasValue) {
      if (!Int(argv[++i], 1, 1000, v)) return bad("--person takes a number of attempts 1-1000");
      person.attempts = v;
    } else if (a == "--aim-noise" && hasValue) {
      char* end = nullptr;
      double f = std::strtod(argv[++i], &end);
      // Written as a negated range so that "nan", which strtod accepts, is refused: every
      // comparison with it is false.
      if (!*argv[i] || *end || !(f >= 0 && f <= 45)) return bad("--aim-noise takes degrees from 0 to 45");
      person.options.aimNoiseDegrees = f;
    } else if (a == "--rescue-props" && hasValue) {
      if (!Int(argv[++i], 0, 1000, v)) return bad("--rescue-props takes a number 0-1000");
      person.options.rescueProps = v;
    } else if (a == "--trials" && hasValue) {
      const std::string mode = argv[++i];
      if (mode == "auto") options.trials = sim::BotOptions::Trials::Auto;
      else if (mode == "fork") options.trials = sim::BotOptions::Trials::Fork;
      else if (mode == "memory") options.trials = sim::BotOptions::Trials::Memory;
      else return bad("--trials takes auto, fork or memory");
    } else if (a == "--check-trials") {
      options.checkTrials = true;
    } else if (a == "--random-aim") {
      options.randomAim = true;
    } else if (a == "--trial-frame" && hasValue) {
      char* end = nullptr;
      double f = std::strtod(argv[++i], &end);
      // The upper bound is the engine's own limit on a frame's length. The negated range refuses
      // "nan" here as well.
      if (!*argv[i] || *end || !(f >= 0 && f <= engine::Time::kMaximumDeltaTime))
        return bad("--trial-frame takes seconds from 0 to 0.333");
      options.trialFrameSeconds = f;
    } else if (a == "--extra-balls" && hasValue) {
      if (!Int(argv[++i], 0, 1000, v)) return bad("--extra-balls takes a number 0-1000");
      options.extraBalls = v;
    } else if (a == "--jobs" && hasValue) {
      if (!Int(argv[++i], 1, 64, v)) return bad("--jobs takes a number 1-64");
      options.jobs = v;
    } else if (a == "--level-jobs" && hasValue) {
      if (!Int(argv[++i], 1, 64, v)) return bad("--level-jobs takes a number 1-64");
      levelJobs = v;
    } else if (a == "--seed" && hasValue) {
      if (!Int(argv[++i], 0, 2147483647, v)) return bad("--seed takes a number 0-2147483647");
      options.seed = v;
    } else if (a == "--turn-limit" && hasValue) {
      if (!Int(argv[++i], 1, 10000, v)) return bad("--turn-limit takes a number 1-10000");
      options.turnLimit = v;
    } else {
      return bad("unknown or incomplete argument \"" + a + "\"");
    }
  }
  std::string error;
  if (!replot.empty()) {  // the chart or the score table from an earlier report, playing nothing
    if (chart.empty() && starScores.empty()) return bad("--replot needs --chart FILE.png or --star-scores FILE");
    auto rows = ReadReport(replot, error);
    // Stops at the first step that fails, so error holds that step's message. An output that was
    // not asked for counts as done.
    const bool ok = rows && (chart.empty() || WriteChart(chart, *rows, options.turnLimit, error)) &&
                    (starScores.empty() || WriteStarScores(starScores, command, *rows, error));
    if (!ok) {
      std::fprintf(stderr, "brickvolley-bot: %s\n", error.c_str());
      return 2;
    }
    return 0;
  }
  auto levels = sim::ParseLevels(levelsText, LevelManager::MaxLevel, error);
  if (!levels) return bad(error);
  // Only an explicit request for memory trials is refused; auto passes this check and leaves the
  // choice to the bot.
  if (options.trials == sim::BotOptions::Trials::Memory && !sim::CanTrialInPlace()) {
    std::fprintf(stderr, "brickvolley-bot: --trials memory: this build's allocator does not keep the heap in one arena "
                         "(a sanitizer build); use --trials fork\n");
    return 2;
  }
  if (person.attempts > 0) {
    // Copied after the loop so that these options work on either side of --person. Only what the
    // person mode shares is passed on; the settings of the trial search stay behind.
    person.options.extraBalls = options.extraBalls;
    person.options.seed = options.seed;
    person.options.turnLimit = options.turnLimit;
    person.levelJobs = levelJobs;
    person.quiet = quiet;
    person.turns = g_turns;
    person.report = report;
    person.command = command;
    person.levelsText = levelsText;
    return bot::RunPersonMode(person, *levels);
  }
  // The 0-ball pass only makes sense next to a run with more balls.
  const bool withZero = zeroPass && !(options.extraBalls && *options.extraBalls == 0);
  const std::string mainBalls =
      options.extraBalls ? std::to_string(*options.extraBalls) + " extra balls" : "default extra balls (15)";
  // Copied once all options are final, so the second pass differs from the first in its extra
  // balls and nothing else.
  sim::BotOptions zeroOptions = options;
  zeroOptions.extraBalls = 0;

  std::vector<Row> rows;
  int lost = 0;
  auto started = std::chrono::steady_clock::now();
  // Subtracted in flush, so that the CPU time spent before the first level is not charged to the
  // run.
  const double cpuAtStart = CpuSeconds();
  Cost cost;
  // With random aim there are no trial copies, so only the levels count. Otherwise 4 levels at
  // once with 8 jobs each make 32.
  cost.processes = levelJobs * (options.randomAim ? 1 : options.jobs);
  // Brings the measured costs up to date and rewrites the report and the chart from the rows so
  // far. The CPU time of a worker appears only once it has been waited for, so levels still in
  // play are not in an intermediate figure.
  auto flush = [&] {
    cost.cpu = CpuSeconds() - cpuAtStart;
    cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!report.empty())
      WriteReport(report, command, levelsText, mainBalls, rows, static_cast<int>(levels->size()), withZero, options,
                  chart, cost);
    if (!chart.empty() && !WriteChart(chart, rows, options.turnLimit, error))
      std::fprintf(stderr, "brickvolley-bot: chart: %s\n", error.c_str());
  };
  // Runs in this process, one row at a time and in level order, also when the levels are played in
  // parallel. So rows, lost and cost need no locking.
  PlayAll(*levels, levelJobs, options, withZero ? &zeroOptions : nullptr, [&](size_t i, const Row& row) {
    int level = row.main.level;
    if (!row.main.won) ++lost;
    rows.push_back(row);
    for (const sim::LevelResult* r : {&row.main, &row.zero}) {
      // Compares addresses to recognise the second result and skips it when that pass was not
      // played.
      if (r == &row.zero && !row.hasZero) continue;
      cost.turns += r->turns;
      cost.trials += r->trials;
      cost.foretold += r->foretold;
      cost.inPlace += r->trialsInPlace;
      cost.rewindsFailed += r->rewindsFailed;
      CountVolleys(*r, cost.longShots, cost.longTrials, cost.killed, cost.longest);
    }
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // --quiet hides the won levels only; a lost level is still printed.
    if (!quiet || !row.main.won) {
      std::printf("[%zu/%zu %.0fs] level %d: %s", i + 1, levels->size(), elapsed, level, Describe(row.main).c_str());
      if (withZero) std::printf("; 0 extra balls: %s", Describe(row.zero).c_str());
      std::printf("\n");
      std::fflush(stdout);
    }
    if ((i + 1) % 10 == 0) flush();  // a stopped run still leaves its report
  });
  // Covers the rows since the last multiple of ten, and writes the files for runs shorter than
  // that.
  flush();
  if (!starScores.empty() && !WriteStarScores(starScores, command, rows, error))
    std::fprintf(stderr, "brickvolley-bot: %s\n", error.c_str());
  int wins = static_cast<int>(rows.size()) - lost;
  std::printf("%d of %zu levels won with %s\n", wins, rows.size(), mainBalls.c_str());
  if (withZero) {
    int zeroWins = 0;
    // The bool adds 0 or 1, and hasZero keeps a pass that was not played from counting.
    for (const Row& r : rows) zeroWins += r.hasZero && r.zero.won;
    std::printf("%d of %zu levels won with 0 extra balls\n", zeroWins, rows.size());
  }
  std::printf("stars with %s: %s\n", mainBalls.c_str(), StarTally(rows).c_str());
  std::printf("%s\n%s\n%s\n", cost.Describe().c_str(), cost.Time().c_str(), cost.Trials().c_str());
  std::printf("long volleys: %s\n", cost.Volleys().c_str());
  // The status depends on the main pass alone; losses with 0 extra balls are expected and do not
  // change it.
  return lost == 0 ? 0 : 1;
}
