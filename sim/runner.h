#pragma once
// The headless scenario runner: builds the game's scene as at app start (on
// a deterministic clock, an in-memory preferences store and the scenario's
// configuration), plays the scenario's actions and reports snapshots of the
// game state as one JSON document. The contract is in the README.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/game_session.h"
#include "sim/scenario.h"

namespace sim {

struct RunResult {
  bool ok = false;        // false: the scenario could not be set up (message in `error`)
  std::string error;
  nlohmann::ordered_json output;  // {"snapshots": [...], "final": {...}, "errors": [...]}
};

RunResult Run(const Scenario& scenario);

// Run() for a process that exits right after reporting: the scene is left
// standing rather than taken apart object by object (a quarter of a short
// run), unless the scenario started a server, which is stopped as usual.
// `leftStanding` says which; when true the caller ends the process without
// running destructors (std::_Exit after flushing its output).
RunResult RunToExit(const Scenario& scenario, bool& leftStanding);

}  // namespace sim
