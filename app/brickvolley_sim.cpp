// brickvolley-sim: plays a scenario headless and prints the game state as JSON.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "sim/runner.h"
#include "sim/scenario.h"

namespace {
const char* kUsage =
    "usage: brickvolley-sim --scenario FILE.json   (or - for standard input)\n"
    "Runs the game headless on a deterministic clock and prints one JSON document:\n"
    "{\"snapshots\": [...], \"final\": {...}, \"errors\": [...]}. See the README.\n";
}

int main(int argc, char** argv) {
  std::string path;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--scenario" && i + 1 < argc) {
      path = argv[++i];
    } else {
      std::fprintf(stderr, "brickvolley-sim: unknown argument \"%s\"\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (path.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::stringstream text;
  if (path == "-") {
    text << std::cin.rdbuf();
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "brickvolley-sim: cannot read %s\n", path.c_str());
      return 2;
    }
    text << in.rdbuf();
  }
  sim::ParseResult parsed = sim::ParseScenario(text.str());
  if (!parsed.ok) {
    std::fprintf(stderr, "brickvolley-sim: %s\n", parsed.error.c_str());
    return 2;
  }
  bool leftStanding = false;
  sim::RunResult run = sim::RunToExit(parsed.scenario, leftStanding);
  int status = 0;
  if (!run.ok) {
    std::fprintf(stderr, "brickvolley-sim: %s\n", run.error.c_str());
    status = 2;
  } else {
    // Log lines and texts from the scenario may hold bytes that are not UTF-8.
    std::cout << run.output.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  }
  if (leftStanding) {
    // The game's scene is still up: end here, output flushed, without
    // destructors that would take it apart (or meet its threads) on the way out.
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
