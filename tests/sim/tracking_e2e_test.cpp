// Analytics and error reports end to end: the runner plays on its own
// brickvolley-server, and the server's report store, read back through its
// admin command, holds what the game sent.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "config/local_server.h"
#include "sim/game_session.h"
#include "sim/scenario.h"

namespace {

using nlohmann::json;

// Plays the scenario's actions, then hands the final snapshot and the
// server's database to `check` while the server still runs.
void Play(const json& scenario, const std::function<void(const json& last, const std::string& db)>& check) {
  sim::ParseResult parsed = sim::ParseScenario(scenario.dump());
  ASSERT_TRUE(parsed.ok) << parsed.error;
  sim::GameSession session(parsed.scenario);
  std::string error;
  ASSERT_TRUE(session.SetUp(error)) << error;
  for (const sim::Action& a : parsed.scenario.actions) session.Do(a);
  EXPECT_TRUE(session.errors().empty()) << session.errors().front();
  json last = json::parse(session.Snapshot().dump());
  check(last, session.ServerDatabase());
}

// `brickvolley-server admin reports kind=KIND` on the run's database, oldest first.
std::vector<json> StoredReports(const std::string& database, const std::string& kind) {
  std::string binary = LocalServer::FindBinary();
  EXPECT_FALSE(binary.empty());
  std::string command = "'" + binary + "' admin reports kind=" + kind + " limit=1000 --database '" + database + "'";
  std::vector<json> rows;
  FILE* out = popen(command.c_str(), "r");
  if (!out) return rows;
  std::string text;
  char buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
  EXPECT_EQ(pclose(out), 0) << command;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    rows.insert(rows.begin(), json::parse(text.substr(start, nl - start)));  // newest first on the wire
  return rows;
}

const json kOneBlockLevel = {
    {"maps", {{"1", "[map]=type=0,0,0,0,0,2,0,0,0,0,0,=life=0,0,0,0,0,1,0,0,0,0,0,"}}},
    {"levelConfig", {{"1", "1, 3, 10"}}},
};

TEST(TrackingEndToEnd, APlayedLevelLeavesItsMilestonesInTheServersReportStore) {
  json record = {{"OpenMLP", true}, {"blockLifeRecent", 1.0}, {"startExtraBall", 0}};
  json published = record;
  published["openDataTracker"] = true;
  json scenario = {{"seed", 5},
                   {"server", true},
                   {"config", record},
                   {"maps", kOneBlockLevel["maps"]},
                   {"levelConfig", kOneBlockLevel["levelConfig"]},
                   {"actions",
                    {{{"do", "publishConfig"}, {"config", published}},
                     {{"do", "seconds"}, {"t", 1.1}},
                     {{"do", "launch"}},
                     {{"do", "frames"}, {"n", 60}},
                     {{"do", "click"}, {"window", "MapPreviewWindow"}, {"widget", "playBtn"}},
                     {{"do", "frames"}, {"n", 60}},
                     {{"do", "shoot"}, {"angle", 0}},
                     {{"do", "seconds"}, {"t", 3}}}}};
  Play(scenario, [](const json& last, const std::string& db) {
    // What the manager received, as the runner reports it.
    std::vector<std::string> tracked;
    for (auto& e : last["tracked"]) tracked.push_back(e["name"]);
    EXPECT_NE(std::find(tracked.begin(), tracked.end(), "EnterGame"), tracked.end());
    EXPECT_NE(std::find(tracked.begin(), tracked.end(), "mlp_game_start"), tracked.end());
    EXPECT_NE(std::find(tracked.begin(), tracked.end(), "mlp_game_finish"), tracked.end());

    // What the server stored, in the order it arrived.
    std::vector<std::string> names;
    json finish;
    for (auto& row : StoredReports(db, "event")) {
      json body = json::parse(row["body"].get<std::string>());
      names.push_back(body["eventName"]);
      EXPECT_EQ(row["device"], body["deviceUDID"]) << "each report is stored with the device that sent it";
      EXPECT_FALSE(row["device"].get<std::string>().empty());
      EXPECT_GT(row["receivedAt"].get<long long>(), 0);
      if (body["eventName"] == "mlp_game_finish") finish = body;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"OrviaDataTracker: Init", "mlp_game_start", "mlp_game_finish"}))
        << "EnterGame came before the record was published, so the own tracker kept it home";
    ASSERT_TRUE(finish.is_object());
    EXPECT_EQ(finish["extendParams"]["level_number"], "1");
    EXPECT_EQ(finish["extendParams"]["star_number"], "3");
    EXPECT_EQ(finish["extendParams"]["PlayerMaxLevel"], "2");
  });
}

TEST(TrackingEndToEnd, ErrorsLoggedInPlayArriveFramedAtTheMusicErrorEndpoint) {
  // A damaged level record long enough for the long frame (its parse error
  // quotes what it read), and a level whose map does not parse.
  std::string damaged = "{\"level\":\"" + std::string(40000, 'x');
  json scenario = {{"server", true},
                   {"prefs", {{"PLAYER_MAX_LEVEL", 3}, {"PLAYER_LEVEL_DATA1", damaged}}},
                   {"maps", {{"2", "no map here"}}},
                   {"actions",
                    {{{"do", "publishConfig"}, {"config", {{"openErrorReport", true}, {"openDebugLog", true}}}},
                     {{"do", "seconds"}, {"t", 1.1}},
                     {{"do", "launch"}},  // the level selection reads the records
                     {{"do", "frames"}, {"n", 30}},
                     {{"do", "startLevel"}, {"level", 2}},
                     {{"do", "frames"}, {"n", 30}}}}};
  Play(scenario, [](const json& last, const std::string& db) {
    auto rows = StoredReports(db, "error");
    ASSERT_EQ(rows.size(), 2u) << last["log"];
    const std::string longOne = rows[0]["body"], shortOne = rows[1]["body"];
    // The server refuses a payload of 32764 bytes or more in the short frame,
    // so this one came in the long frame, and the other in the short one.
    EXPECT_GE(longOne.size(), 32764u);
    EXPECT_NE(longOne.find("\nErrorCondition:PlayerDataManager: level record PLAYER_LEVEL_DATA1 is not valid"),
              std::string::npos);
    EXPECT_LT(shortOne.size(), 32764u);
    EXPECT_NE(shortOne.find("\nErrorCondition:Level 2 not loaded: map \"map/mapdata2\" malformed"), std::string::npos)
        << shortOne;
    for (auto& row : rows) {
      const std::string body = row["body"];
      EXPECT_EQ(body.rfind("APPIdentifier:", 0), 0u);
      EXPECT_NE(body.find("\nUDID:" + row["device"].get<std::string>() + "\n"), std::string::npos);
    }
    // The reporter said what it sent, without the device's identifiers.
    bool logged = false;
    for (auto& line : last["log"]) {
      const std::string text = line;
      if (text.find("错误日志汇报:") != std::string::npos) logged = true;
      EXPECT_EQ(text.find(rows[0]["device"].get<std::string>()), std::string::npos) << text.substr(0, 200);
    }
    EXPECT_TRUE(logged);
  });
}

// The reward login runs on the scenario's record, before the server's record
// that switches the own tracker on is published: the login report waits for
// it and then reaches the server's report store once in the session.
TEST(TrackingEndToEnd, ALoginBeforeThePublishedRecordReachesTheServerOnceItIsPublished) {
  json record = {{"redPacketConfig", {{"isOpenRedEnvelope", true}}}};
  json published = record;
  published["openDataTracker"] = true;
  sim::ParseResult parsed = sim::ParseScenario(json{{"seed", 5}, {"server", true}, {"config", record}}.dump());
  ASSERT_TRUE(parsed.ok) << parsed.error;
  sim::GameSession session(parsed.scenario);
  std::string error;
  ASSERT_TRUE(session.SetUp(error)) << error;
  auto play = [&](const json& actions) {
    sim::ParseResult p = sim::ParseScenario(json{{"actions", actions}}.dump());
    ASSERT_TRUE(p.ok) << p.error;
    for (const sim::Action& a : p.scenario.actions) session.Do(a);
  };
  play({{{"do", "launch"}}, {{"do", "frames"}, {"n", 60}}});
  const json before = json::parse(session.Snapshot().dump());
  const long long playerId = before["economy"]["playerId"].get<long long>();
  ASSERT_NE(playerId, 0) << "the reward login answered";
  EXPECT_TRUE(StoredReports(session.ServerDatabase(), "login").empty());

  play({{{"do", "publishConfig"}, {"config", published}}, {{"do", "seconds"}, {"t", 3}}});
  EXPECT_TRUE(session.errors().empty()) << session.errors().front();
  std::vector<json> logins = StoredReports(session.ServerDatabase(), "login");
  ASSERT_EQ(logins.size(), 1u);
  json body = json::parse(logins[0]["body"].get<std::string>());
  EXPECT_EQ(body["playerId"], std::to_string(playerId));
  EXPECT_EQ(body["device"], "desktop");
  EXPECT_EQ(logins[0]["device"], body["deviceUDID"]);

  play({{{"do", "seconds"}, {"t", 3}}});
  EXPECT_EQ(StoredReports(session.ServerDatabase(), "login").size(), 1u);
}

}  // namespace
