// What a headless run loads: a scenario that plays a level and sends nothing
// maps neither the network stack nor SDL (the display, sound and input
// libraries behind it). Each library the loader maps costs the runner's
// start-up, and every one mapped is copied by each of the bot's trials.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "sim/runner.h"
#include "sim/scenario.h"

namespace {

std::string Maps() {
  std::ifstream in("/proc/self/maps");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(HeadlessStartUp, APlayedLevelLoadsNeitherTheNetworkNorSdl) {
  const char* libraries[] = {"libcurl", "libSDL2"};
  const std::string before = Maps();
  ASSERT_FALSE(before.empty()) << "no /proc/self/maps";
  for (const char* lib : libraries)
    if (before.find(lib) != std::string::npos)
      GTEST_SKIP() << lib << " was loaded by an earlier test in this process";

  sim::ParseResult parsed = sim::ParseScenario(R"({"seed": 1, "actions": [
      {"do": "launch"}, {"do": "frames", "n": 60},
      {"do": "click", "window": "MapPreviewWindow", "widget": "playBtn"}, {"do": "frames", "n": 60},
      {"do": "shoot", "angle": -30}, {"do": "seconds", "t": 1}]})");
  ASSERT_TRUE(parsed.ok) << parsed.error;
  sim::RunResult run = sim::Run(parsed.scenario);
  ASSERT_TRUE(run.ok) << run.error;
  ASSERT_GT(run.output["final"]["round"].get<int>(), 0) << "the shot was not played";

  const std::string after = Maps();
  for (const char* lib : libraries) EXPECT_EQ(after.find(lib), std::string::npos) << lib << " was loaded";
}

}  // namespace
