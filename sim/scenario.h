#pragma once
// Scenario files for the headless runner: what to set up before the scene
// starts and which actions to play. Parsing is strict: anything malformed is
// refused with a message that names the place ("actions[2].angle: expected
// a number"), because tools outside the project write these files.
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/wall_clock.h"

namespace sim {

// Where the game's wall clock starts when a scenario gives no `now`.
constexpr const char* kDefaultNow = "2025-01-01T00:00:00Z";

struct Action {
  std::string name;  // the "do" value
  int level = 0;            // startLevel
  std::string mode;         // startMode
  std::string window;       // click
  std::string widget;       // click, type
  std::string text;         // type
  double angle = 0;         // shoot, drag
  double x = 0, y = 0;      // shootAt
  std::string prop;         // prop
  int frames = 0;           // frames
  double seconds = 0;       // seconds
  nlohmann::json config;    // publishConfig: configuration-record keys
  std::string where;        // "actions[3]", for messages
};

using PrefValue = std::variant<int, float, std::string>;

// The scenario's own brickvolley-server: started fresh for the run when
// `enabled`, with these settings (key, value as text) on top of its defaults.
struct ServerSpec {
  bool enabled = false;
  std::vector<std::pair<std::string, std::string>> settings;
};

struct Scenario {
  std::optional<long long> seed;
  int screenWidth = 1080, screenHeight = 1920;
  nlohmann::json config = nlohmann::json::object();  // configuration-record keys
  std::map<std::string, PrefValue> prefs;
  std::map<int, std::string> maps;         // level -> full map text
  std::map<int, std::string> levelConfig;  // level -> configuration line
  std::vector<Action> actions;
  engine::WallClock::TimePoint now;  // start of the game's wall clock (kDefaultNow when absent)
  ServerSpec server;
};

struct ParseResult {
  bool ok = false;
  std::string error;  // names the place
  Scenario scenario;
};

ParseResult ParseScenario(const std::string& text);

// The action names the runner knows, in the contract's order.
const std::vector<std::string>& KnownActions();

}  // namespace sim
