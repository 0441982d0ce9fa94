// Headless play inside the process: the game's scene on the session clock
// (as brickvolley-sim runs it), a level started and a fixed series of shots
// played to the end of each turn. Prints how much game time that covered
// against the wall time it took, the "times real time" of headless play.
//
//   headless_play [--levels 400,800] [--shots 15] [--runs 3]
//
// One line a run ("headless level=400 shots=15 game_s=... wall_s=...
// ratio=..."), then the median ratio per level ("median level=400 ratio=...").
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "sim/game_session.h"
#include "sim/scenario.h"

namespace {

// Aims spread over the field, so turns bounce about as play does.
constexpr double kAngles[] = {-50, 20, -15, 45, -70, 5, 65, -35, 30, -60, 10, 55, -25, 40, -5};

struct Run {
  int shots = 0;
  double gameSeconds = 0;
  double wallSeconds = 0;
};

bool PlayOnce(int level, int shots, Run& run, std::string& error) {
  sim::Scenario scenario;
  scenario.seed = 1;
  sim::GameSession session(scenario);
  if (!session.SetUp(error) || !session.StartLevel(level, error)) return false;
  const double game0 = engine::Time::unscaledTimeAsDouble();
  const auto wall0 = std::chrono::steady_clock::now();
  for (int i = 0; i < shots; ++i) {
    sim::BoardState state = session.State();
    if (!state.started || state.won) break;
    if (!session.Shoot(kAngles[static_cast<size_t>(i) % std::size(kAngles)], error)) return false;
    ++run.shots;
  }
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  run.gameSeconds = engine::Time::unscaledTimeAsDouble() - game0;
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: headless_play [--levels 400,800] [--shots 15] [--runs 3]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> levels{400, 800};
  int shots = 15, runs = 3;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    std::string v = argv[++i];
    if (a == "--levels") {
      levels.clear();
      std::stringstream in(v);
      for (std::string part; std::getline(in, part, ',');) levels.push_back(std::atoi(part.c_str()));
    } else if (a == "--shots") {
      shots = std::atoi(v.c_str());
    } else if (a == "--runs") {
      runs = std::atoi(v.c_str());
    } else {
      return Usage();
    }
  }
  if (levels.empty() || shots < 1 || runs < 1) return Usage();
  for (int level : levels) {
    std::vector<double> ratios;
    for (int r = 0; r < runs; ++r) {
      Run run;
      std::string error;
      if (!PlayOnce(level, shots, run, error)) {
        std::fprintf(stderr, "headless_play: level %d: %s\n", level, error.c_str());
        return 1;
      }
      const double ratio = run.wallSeconds > 0 ? run.gameSeconds / run.wallSeconds : 0;
      ratios.push_back(ratio);
      std::printf("headless level=%d shots=%d game_s=%.2f wall_s=%.4f ratio=%.0f\n", level, run.shots,
                  run.gameSeconds, run.wallSeconds, ratio);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("median level=%d ratio=%.0f\n", level, ratios[ratios.size() / 2]);
  }
  return 0;
}
