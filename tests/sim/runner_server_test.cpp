// The runner's wall clock (`now`) and its own server (`server`): the game's
// configuration loads from the server as at app start, a record published
// there mid-run is the one the game reads, and the server lives exactly as
// long as the run.
#include <gtest/gtest.h>

#include <string>

#include "config/config_manager.h"
#include "config/game_config.h"
#include "tests/sim/server_health.h"
#include "sim/game_session.h"
#include "sim/runner.h"
#include "sim/scenario.h"

namespace {

sim::Scenario Parse(const nlohmann::json& scenario) {
  sim::ParseResult parsed = sim::ParseScenario(scenario.dump());
  EXPECT_TRUE(parsed.ok) << parsed.error;
  return parsed.scenario;
}

nlohmann::json RunScenario(const nlohmann::json& scenario) {
  sim::RunResult run = sim::Run(Parse(scenario));
  EXPECT_TRUE(run.ok) << run.error;
  return nlohmann::json::parse(run.output.dump());
}

bool Has(const nlohmann::json& list, const std::string& text) {
  for (auto& entry : list)
    if (entry.is_string() && entry.get<std::string>().find(text) != std::string::npos) return true;
  return false;
}

using bvtest::HealthStatus;

void Play(sim::GameSession& session, const nlohmann::json& actions) {
  sim::Scenario s = Parse({{"actions", actions}});
  for (const sim::Action& a : s.actions) session.Do(a);
}

TEST(RunnerClock, TheWallClockStartsAtNowAndAdvancesWithTheFrames) {
  nlohmann::json out = RunScenario({{"now", "2025-03-01T08:00:00+08:00"},
                                    {"actions",
                                     {{{"do", "dump"}},
                                      {{"do", "frames"}, {"n", 30}},
                                      {{"do", "dump"}},
                                      {{"do", "seconds"}, {"t", 90}},
                                      {{"do", "dump"}}}}});
  ASSERT_EQ(out["snapshots"].size(), 3u);
  EXPECT_EQ(out["snapshots"][0]["now"], "2025-03-01T00:00:00Z");
  EXPECT_EQ(out["snapshots"][1]["now"], "2025-03-01T00:00:00.500Z");
  EXPECT_EQ(out["snapshots"][2]["now"].get<std::string>().substr(0, 19), "2025-03-01T00:01:30");
  // Without `now`, the fixed default: the same output on any day.
  nlohmann::json plain = RunScenario({{"actions", {{{"do", "dump"}}}}});
  EXPECT_EQ(plain["snapshots"][0]["now"], sim::kDefaultNow);
}

// The scenario's record is the shipped copy; the fresh server has nothing
// published, so the game plays on that record, asks the server every second,
// and takes the published record the next time it asks.
TEST(RunnerServer, ARecordPublishedDuringTheRunIsTheOneTheGameReads) {
  sim::Scenario scenario = Parse({{"server", true},
                                  {"config",
                                   {{"userLabel", "Scenario"},
                                    {"redPacketConfig", {{"isOpenRedEnvelope", true}}}}}});
  std::string base;
  {
    sim::GameSession session(scenario);
    std::string error;
    ASSERT_TRUE(session.SetUp(error)) << error;
    Play(session, {{{"do", "frames"}, {"n", 30}}});
    nlohmann::json before = session.Snapshot();
    EXPECT_TRUE(Has(before["events"], "ConfigLoadOverEvent")) << before["events"];
    EXPECT_TRUE(Has(before["log"], "use local gameconfig!")) << before["log"];
    EXPECT_EQ(before["prefs"]["userLabel"], "Scenario");
    auto record = ConfigManager<BrickConfig>::Instance().GetConfig();
    ASSERT_TRUE(record->redPacketConfig.redPacketServerUrl.has_value());
    ASSERT_EQ(record->redPacketConfig.redPacketServerUrl->size(), 1u);
    base = record->redPacketConfig.redPacketServerUrl->front();
    EXPECT_EQ(base.rfind("http://127.0.0.1:", 0), 0u) << base;
    EXPECT_EQ(HealthStatus(base), 200);  // the record names the running server
    EXPECT_TRUE(record->redPacketConfig.isOpenRedEnvelope);
    EXPECT_FALSE(GameConfigHelper::IsRemoteConfigLoaded());

    Play(session, {{{"do", "publishConfig"},
                    {"config", {{"userLabel", "Published"}, {"redPacketConfig", {{"isOpenRedEnvelope", false}}}}}},
                   // The loader asks once a second; every answer arrives on the next frame.
                   {{"do", "seconds"}, {"t", 1.1}}});
    nlohmann::json after = session.Snapshot();
    EXPECT_TRUE(Has(after["log"], "Remote Config Loaded!")) << after["log"];
    EXPECT_EQ(after["prefs"]["userLabel"], "Published");
    record = ConfigManager<BrickConfig>::Instance().GetConfig();
    EXPECT_FALSE(record->redPacketConfig.isOpenRedEnvelope);
    EXPECT_TRUE(GameConfigHelper::IsRemoteConfigLoaded());
    ASSERT_TRUE(record->redPacketConfig.redPacketServerUrl.has_value());
    EXPECT_EQ(record->redPacketConfig.redPacketServerUrl->front(), base);
  }
  EXPECT_EQ(HealthStatus(base), 0);  // stopped with the run
}

TEST(RunnerServer, TheServerTakesTheScenariosSettingsAndRefusesBadOnes) {
  sim::RunResult bad = sim::Run(Parse({{"server", {{"no_such_setting", 1}}}}));
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.error.find("server: brickvolley-server stopped at start"), std::string::npos) << bad.error;
  EXPECT_NE(bad.error.find("no_such_setting"), std::string::npos) << bad.error;

  nlohmann::json out = RunScenario({{"server", {{"economy.cash_limit", 50}}}});
  EXPECT_TRUE(out["errors"].empty()) << out["errors"];
}

TEST(RunnerServer, PublishingWithoutAServerIsAnActionError) {
  nlohmann::json out = RunScenario({{"actions", {{{"do", "publishConfig"}, {"config", {{"userLabel", "X"}}}}}}});
  ASSERT_EQ(out["errors"].size(), 1u);
  EXPECT_EQ(out["errors"][0],
            "actions[0] (publishConfig): publishConfig needs the scenario's server (key \"server\")");
}

}  // namespace
