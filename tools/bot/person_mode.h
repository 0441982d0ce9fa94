#pragma once
// The person-like bot's mode of brickvolley-bot.
#include <string>
#include <vector>

#include "sim/person_bot.h"

namespace bot {

struct PersonRun {
  sim::PersonOptions options;
  int attempts = 10;   // tries of every level, each from its start
  int levelJobs = 1;   // levels played at once (processes)
  bool quiet = false;  // print only errors
  bool turns = false;  // print every turn
  std::string report;  // Markdown report ("" for none)
  std::string command, levelsText;
};

// Plays the levels; exit status 1 when a level could not be played.
int RunPersonMode(const PersonRun& run, const std::vector<int>& levels);

}  // namespace bot
