// The red-packet funnel as analytics sees it: a domestic player is offered
// packets, opens the first, closes later ones unopened, and the milestones
// reach the report server in the order they happened.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "config/local_server.h"
#include "platform/child_process.h"
#include "sim/game_session.h"
#include "sim/scenario.h"
#include "tests/sim/map_text.h"

namespace {

using nlohmann::json;

// One block of life 500 straight above the launch point: every shot ends
// its turn with a board advance, far from danger.
std::string Map() { return simtest::Map(10, {{0, 5, 2, 500}}); }

// Both forms of the record share the same game settings; the published one adds openDataTracker,
// and the other leaves the key out instead of setting it to false. The session starts on
// Record(false) and gets Record(true) through the publishConfig action.
json Record(bool published) {
  json red = {{"isOpenRedEnvelope", true},     {"isAbroad", false},
              {"firstRedPacketInterval", 0},   {"getRedPacketFailInterval", 0},
              {"getRedPacketSuccessInterval", 0}, {"getRedPacketWaitInterval", 0},
              {"abroadCloseRedCpInterval", 0}, {"showGetEffect", false}};
  json record = {{"blockLifeRecent", 1.0}, {"startExtraBall", 0}, {"OpenMLP", true}, {"redPacketConfig", red}};
  if (published) record["openDataTracker"] = true;
  return record;
}

// Runs the admin command into a file beside the database and takes eventName out of each row. A
// row's body is itself JSON held in a string, hence the second parse. Each name is inserted at the
// front, which reverses the printed order: rows printed C, B, A come back as A, B, C.
std::vector<std::string> StoredEventNames(const std::string& database) {
  const std::string out = database + ".reports.txt";
  engine::ChildProcess admin;
  std::string error;
  EXPECT_TRUE(admin.Start({LocalServer::FindBinary(), "admin", "reports", "kind=event", "limit=1000", "--database",
                           database},
                          out, error))
      << error;
  // At most 3000 waits of 10 ms, about 30 seconds, before the file is read.
  for (int i = 0; i < 3000 && admin.Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(out);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    // A row is one JSON object on one line; blank lines and other text are passed over, since
    // parsing them would throw.
    if (line.empty() || line[0] != '{') continue;
    json row = json::parse(line);
    names.insert(names.begin(), json::parse(row["body"].get<std::string>())["eventName"].get<std::string>());
  }
  return names;
}

TEST(TrackingFunnel, TheRedPacketMilestonesArriveInTheOrderTheyHappened) {
  json scenario = {{"seed", 3},
                   {"server",
                    {{"economy.first_offer_interval", "0"}, {"economy.offer_interval", "0"}}},
                   {"config", Record(false)},
                   {"maps", {{"1", Map()}}},
                   {"levelConfig", {{"1", "1, 3, 10"}}}};
  auto click = [](const std::string& window, const std::string& widget) {
    return json{{"do", "click"}, {"window", window}, {"widget", widget}};
  };
  auto frames = [](int n) { return json{{"do", "frames"}, {"n", n}}; };
  json shoot = {{"do", "shoot"}, {"angle", 0}};
  // The record with the tracker flag is published ahead of the first shot, because the funnel
  // begins with the first offer. Each shot gets 130 frames before the click that needs the
  // RedEnvelope window.
  json actions = json::array({json{{"do", "publishConfig"}, {"config", Record(true)}}, json{{"do", "seconds"}, {"t", 1.1}},
                              json{{"do", "launch"}}, frames(60), click("MapPreviewWindow", "playBtn"), frames(60),
                              // offered, opened (the first needs no ad), closed
                              shoot, frames(130), click("RedEnvelope", "waitOpenClickButton"), frames(40),
                              click("RedEnvelope", "haveOpenCloseBtn"), frames(30),
                              // offered twice more, closed unopened
                              shoot, frames(130), click("RedEnvelope", "waitOpenClose"), frames(30),
                              shoot, frames(130), click("RedEnvelope", "waitOpenClose"), frames(30)});
  scenario["actions"] = actions;
  sim::ParseResult parsed = sim::ParseScenario(scenario.dump());
  ASSERT_TRUE(parsed.ok) << parsed.error;
  sim::GameSession session(parsed.scenario);
  std::string error;
  ASSERT_TRUE(session.SetUp(error)) << error;
  for (const sim::Action& a : parsed.scenario.actions) session.Do(a);
  EXPECT_TRUE(session.errors().empty()) << json(session.errors()).dump();
  json last = json::parse(session.Snapshot().dump());

  // The substring filter drops names such as mlp_game_start, which would otherwise upset the exact
  // comparison below.
  std::vector<std::string> funnel;
  for (const std::string& name : StoredEventNames(session.ServerDatabase()))
    if (name.find("red") != std::string::npos) funnel.push_back(name);
  // Three shots make six names: the first gives the first show and first open, the second a show
  // and the first close, the third a show and an ordinary close. Closing the packet that was
  // opened adds no name here. Order and count both matter, so a repeated, absent or swapped
  // milestone fails.
  EXPECT_EQ(funnel, (std::vector<std::string>{"mlp_new_user_red_cash_dialog_first_show",
                                              "mlp_new_user_red_cash_dialog_first_open", "mlp_red_cash_dialog_show",
                                              "mlp_new_user_red_cash_dialog_first_close", "mlp_red_cash_dialog_show",
                                              "mlp_red_cash_close"}))
      << last["tracked"].dump();
}

}  // namespace
