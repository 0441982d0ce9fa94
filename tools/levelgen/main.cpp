// brickvolley-levelgen: writes the shipped level files and checks them.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "platform/log.h"
#include "tools/levelgen/checker.h"
#include "tools/levelgen/generator.h"

namespace {

// BV_STAR_SCORES and BV_LIFE_TUNING sit between string literals here, so both must expand to
// string literals themselves for the pieces to join into one text. main starts from the same two
// macros, so the help names the defaults really in use.
constexpr const char* kUsage =
    "usage: brickvolley-levelgen [--seed N] [--star-scores FILE|none] [--life-tuning FILE|none]\n"
    "                            [--out DIR] [--check DIR] [--list]\n"
    "\n"
    "Writes DIR/map/mapdata1.txt ... mapdata1240.txt and DIR/map/gamedata_savelv.txt\n"
    "(DIR defaults to assets/), the same bytes for the same seed and star scores.\n"
    "\n"
    "  --seed N     seed of the level design (default 20261222)\n"
    "  --star-scores FILE\n"
    "               reference scores (\"level score\" lines, as brickvolley-bot\n"
    "               --star-scores writes them): three stars take 90% of a level's\n"
    "               score (default " BV_STAR_SCORES "; none: the estimate only)\n"
    "  --life-tuning FILE\n"
    "               factors on each level's block life (\"level factor\" lines,\n"
    "               measured against the person-like bot; default " BV_LIFE_TUNING ";\n"
    "               none: the designed lives)\n"
    "  --out DIR    assets folder to write into (default assets/)\n"
    "  --check DIR  load every level in DIR through the game's loader and report\n"
    "               problems; exits 1 if there is any. Without --out only checks.\n"
    "  --list       print the design (chapter, shapes, features, rows, balls,\n"
    "               star multiplier) of every level instead of writing files\n"
    "  --help       this text\n";

// Takes decimal digits only and leaves `seed` alone on failure. The digit test is needed because
// strtoull also accepts leading spaces and a sign, and would turn "-1" into 2^64-1. Twenty
// characters are enough for the largest value, 18446744073709551615; a 20-digit number above that
// passes the length test and is caught through errno.
bool ParseSeed(const std::string& text, uint64_t& seed) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 20) return false;
  // strtoull sets errno on overflow but does not clear it on success, so an older error left there
  // would reject a good seed.
  errno = 0;
  char* end = nullptr;
  unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  seed = value;
  return true;
}

}  // namespace

// Exit codes: 2 for bad arguments or a score or tuning file that cannot be read, 1 when designing
// or writing fails or the check finds problems, 0 otherwise. An option given twice keeps its last
// value.
int main(int argc, char** argv) {
  uint64_t seed = levelgen::kDefaultSeed;
  std::optional<std::filesystem::path> out;
  std::optional<std::filesystem::path> check;
  bool list = false;
  std::string starScores = BV_STAR_SCORES;
  std::string lifeTuning = BV_LIFE_TUNING;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Moves `i` on to the option's value, so the loop does not read it again as an argument of its
    // own. The next argument is taken whatever it looks like: "--out --list" makes "--list" the
    // folder.
    auto value = [&](const char* name) -> std::optional<std::string> {
      if (i + 1 >= argc) {
        std::cerr << "brickvolley-levelgen: " << name << " needs a value\n" << kUsage;
        return std::nullopt;
      }
      return std::string(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--list") {
      list = true;
    } else if (arg == "--seed") {
      auto v = value("--seed");
      if (!v) return 2;
      if (!ParseSeed(*v, seed)) {
        std::cerr << "brickvolley-levelgen: --seed wants a decimal number from 0 to 2^64-1, got \"" << *v << "\"\n";
        return 2;
      }
    } else if (arg == "--star-scores") {
      auto v = value("--star-scores");
      if (!v) return 2;
      starScores = *v;
    } else if (arg == "--life-tuning") {
      auto v = value("--life-tuning");
      if (!v) return 2;
      lifeTuning = *v;
    } else if (arg == "--out") {
      auto v = value("--out");
      if (!v) return 2;
      out = *v;
    } else if (arg == "--check") {
      auto v = value("--check");
      if (!v) return 2;
      check = *v;
    } else {
      std::cerr << "brickvolley-levelgen: unknown argument \"" << arg << "\"\n" << kUsage;
      return 2;
    }
  }
  // Only designing needs the scores; a check reads the files as they are.
  std::map<int, int> scores;
  // The bracket is false only for --check without --out or --list, so such a run works even where
  // the score file does not exist. The tuning file below follows the same condition.
  if (starScores != "none" && (list || out || !check)) {
    std::string error;
    auto read = levelgen::ReadStarScores(starScores, error);
    if (!read) {
      std::cerr << "brickvolley-levelgen: " << error << "\n";
      return 2;
    }
    scores = std::move(*read);
  }
  levelgen::LifeTuning tuning;
  if (lifeTuning != "none" && (list || out || !check)) {
    std::string error;
    auto read = levelgen::ReadLifeTuning(lifeTuning, error);
    if (!read) {
      std::cerr << "brickvolley-levelgen: " << error << "\n";
      return 2;
    }
    tuning = std::move(*read);
  }
  // --list wins over the other modes: it returns before anything is written or checked, even when
  // --out or --check was given too.
  if (list) {
    try {
      auto levels = levelgen::GenerateAll(seed, {}, tuning);
      // Runs once the levels exist, because it replaces multipliers they already carry. With
      // "none" the map is empty and the estimates stay.
      levelgen::ApplyStarScores(levels, scores);
      for (const levelgen::GeneratedLevel& level : levels) std::cout << levelgen::Describe(level) << "\n";
    } catch (const std::exception& e) {
      std::cerr << "brickvolley-levelgen: " << e.what() << "\n";
      return 1;
    }
    return 0;
  }
  // The default folder applies only when neither mode was asked for, so --check alone leaves the
  // files untouched.
  if (!out && !check) out = "assets";
  engine::Log::SetEcho(false);

  if (out) {
    try {
      auto levels = levelgen::GenerateAll(seed, [](int level) {
        // The last level is named separately because 1240 is not a multiple of 100 and would end
        // the run without a closing line.
        if (level % 100 == 0 || level == levelgen::kLevelCount)
          std::cout << "levelgen: designed " << level << "/" << levelgen::kLevelCount << " levels\n";
      }, tuning);
      levelgen::ApplyStarScores(levels, scores);
      std::cout << "levelgen: " << scores.size() << " star scores from "
                << (starScores == "none" ? std::string("nowhere (the estimate only)") : starScores) << "\n";
      std::cout << "levelgen: " << tuning.size() << " life factors from "
                << (lifeTuning == "none" ? std::string("nowhere (the designed lives)") : lifeTuning) << "\n";
      std::string error;
      if (!levelgen::WriteLevels(*out, levels,
                                 [](int level) {
                                   if (level % 100 == 0 || level == levelgen::kLevelCount)
                                     std::cout << "levelgen: wrote " << level << "/" << levelgen::kLevelCount
                                               << " maps\n";
                                 },
                                 &error)) {
        std::cerr << "brickvolley-levelgen: " << error << "\n";
        return 1;
      }
      std::cout << "levelgen: seed " << seed << ", files in " << (*out / "map").string() << "\n";
    } catch (const std::exception& e) {
      std::cerr << "brickvolley-levelgen: " << e.what() << "\n";
      return 1;
    }
  }
  // Comes after the write, so --out and --check on the same folder test the files just made. A
  // failed write has already returned 1 by here.
  if (check) {
    levelgen::CheckReport report = levelgen::CheckLevels(*check, [](int level) {
      if (level % 100 == 0 || level == levelgen::kLevelCount)
        std::cout << "levelgen: checked " << level << "/" << levelgen::kLevelCount << " levels\n";
    });
    for (const std::string& p : report.problems) std::cout << "problem: " << p << "\n";
    std::cout << "levelgen: " << report.levelsLoaded << " levels loaded, " << report.problems.size()
              << " problem(s)\n";
    if (!report.problems.empty()) return 1;
  }
  return 0;
}
