#pragma once
// The headless scenario runner: builds the game's scene as at app start (on
// a deterministic clock, an in-memory preferences store and the scenario's
// configuration), plays the scenario's actions and reports snapshots of the
// game state as one JSON document. The contract is in the README.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/scenario.h"

namespace sim {

struct RunResult {
  bool ok = false;        // false: the scenario could not be set up (message in `error`)
  std::string error;
  nlohmann::ordered_json output;  // {"snapshots": [...], "final": {...}, "errors": [...]}
};

// Frame length of the runner's clock.
constexpr double kFrameSeconds = 1.0 / 60.0;
// A shot runs frames until its turn ends, the game is over, or this much game time passed.
constexpr double kShotTimeLimit = 120.0;

RunResult Run(const Scenario& scenario);

}  // namespace sim
