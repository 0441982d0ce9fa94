// The gold list: resuming a list across logins, handing entries out at the
// check interval, fetching a fresh list from the server, and never staying
// stuck when a request or a flight goes wrong.
#include "reward/gold_list_manager.h"

#include <gtest/gtest.h>

#include <thread>

#include "config/config_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/routine.h"
#include "platform/ui/rect_transform.h"
#include "platform/wall_clock.h"
#include "reward/network_manager.h"
#include "reward/red_packet_red_move_manager.h"
#include "reward/reward_core_link.h"
#include "tests/support/reward_network.h"
#include "tests/support/reward_server_stub.h"

namespace {

using engine::PlayerPrefs;
using std::chrono::seconds;

class GoldListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Engine::Instance().Reset();
    PlayerPrefs::UseMemoryStore();
    GoldListManager::ResetForTests();
    engine::WallClock::SetSource([this] { return now; });
    RewardCoreLink& core = RewardCoreLink::Get();
    core.Reset();
    core.getPlayerGold = [this] { return gold; };
    core.setPlayerGold = [this](int g) {
      gold = g;
      ++goldWrites;
    };
    host = bvtest::ConnectRewardNetwork([this] { return server.base(); });
    RedPacketRedMoveManager::target() = {};
  }
  void TearDown() override {
    RedPacketRedMoveManager::target() = {};
    bvtest::DisconnectRewardNetwork();
    RewardCoreLink::Get().Reset();
    GoldListManager::ResetForTests();
    engine::WallClock::UseSystemClock();
    engine::Engine::Instance().Reset();
  }
  static GCLogin Login(const std::string& list, int currentGold) {
    GCLogin r;
    r.id = 7;
    r.goldList = list;
    r.currentGold = currentGold;
    return r;
  }
  void Frames(double s) {
    for (int i = 0, n = static_cast<int>(s * 60 + 0.5); i < n; ++i) engine::Engine::Instance().Step(1.0 / 60);
  }
  template <class F>
  void Until(F done) {
    ASSERT_TRUE(bvtest::PumpReplies(done)) << "timed out";
  }
  // A gold display to fly to.
  void ShowDisplay() {
    display = engine::CreateUIObject("GoldBtn", nullptr);
    RedPacketRedMoveManager::target() = [this] { return display; };
  }

  bvtest::RewardServerStub server;
  engine::Component* host = nullptr;
  engine::GameObject* display = nullptr;
  engine::WallClock::TimePoint now = engine::WallClock::TimePoint{} + seconds(1'700'000'000);
  int gold = 0;
  int goldWrites = 0;
};

TEST_F(GoldListTest, ALoginResumesTheSameListAndRestartsAChangedOne) {
  struct Case {
    const char* stored;  // list text kept from the last run (null: none)
    int storedUse;
    const char* reply;
    int localGold;
    int goldAfter;
    std::vector<int> remain;
    int useAfter;
  };
  const Case cases[] = {
      {"[30,20,50]", 1, "[30,20,50]", 900, 900, {20, 50}, 1},  // same list: local balance, resumed
      {"[30,20,50]", 2, "[40,10]", 900, 77, {40, 10}, 0},      // new list: the server's balance, from the start
      {nullptr, 0, "[5]", 900, 77, {5}, 0},                      // first login
      {"[30]", 1, "[30]", 900, 900, {}, 1},                      // used up
      {"[30]", 0, "not a list", 900, 900, {}, 0},                // no list at all: nothing changes
      {"[30]", 0, "", 900, 900, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    PlayerPrefs::DeleteAll();
    if (c.stored) PlayerPrefs::SetString(GoldListManager::kLastGoldListKey, c.stored);
    PlayerPrefs::SetInt(GoldListManager::kUseCountKey, c.storedUse);
    gold = c.localGold;
    GoldListManager::ResetForTests();
    GoldListManager::Instance().Init(Login(c.reply, 77));
    EXPECT_EQ(gold, c.goldAfter);
    EXPECT_EQ(GoldListManager::Instance().remainList, c.remain);
    EXPECT_EQ(PlayerPrefs::GetInt(GoldListManager::kUseCountKey), c.useAfter);
  }
}

TEST_F(GoldListTest, ChecksHandOutOneEntryPerIntervalFlyingItIntoTheDisplay) {
  ShowDisplay();
  GoldListManager& m = GoldListManager::Instance();
  m.Init(Login("[30,0,20]", 100));
  ASSERT_EQ(gold, 100);

  m.CheckGoldList({200, 300, 0});
  EXPECT_TRUE(m.isAddingGold);
  EXPECT_EQ(gold, 100);  // credited when the coins have landed
  Frames(3.0);
  EXPECT_FALSE(m.isAddingGold);
  EXPECT_EQ(gold, 130);
  EXPECT_EQ(PlayerPrefs::GetInt(GoldListManager::kUseCountKey), 1);

  m.CheckGoldList({200, 300, 0});  // within the 3 s interval: nothing
  EXPECT_EQ(PlayerPrefs::GetInt(GoldListManager::kUseCountKey), 1);
  now += seconds(3);
  m.CheckGoldList({200, 300, 0});  // an entry of 0 goes without a flight
  EXPECT_FALSE(m.isAddingGold);
  EXPECT_EQ(gold, 130);
  EXPECT_EQ(PlayerPrefs::GetInt(GoldListManager::kUseCountKey), 2);

  RedPacketRedMoveManager::target() = {};  // no display on screen: credited at once
  now -= seconds(3600);  // the device's clock set back an hour: the list goes on
  m.CheckGoldList({200, 300, 0});
  EXPECT_EQ(gold, 150);
  EXPECT_TRUE(m.remainList.empty());
}

TEST_F(GoldListTest, AUsedUpListAsksTheServerForAFreshOne) {
  server.Reply("/gold/list", 200, R"({"currentGold":180,"goldList":[60,40]})");
  GoldListManager& m = GoldListManager::Instance();
  m.Init(Login("[30]", 100));
  m.CheckGoldList({});  // hands out the 30
  now += seconds(3);
  m.CheckGoldList({});
  EXPECT_TRUE(m.isSendMsg);
  Until([&] { return !m.isSendMsg; });
  // The server's balance, the new list stored, its first entry handed out.
  EXPECT_EQ(gold, 240);
  EXPECT_EQ(m.remainList, std::vector<int>{40});
  EXPECT_EQ(PlayerPrefs::GetString(GoldListManager::kLastGoldListKey), "[60,40]");
  EXPECT_EQ(PlayerPrefs::GetInt(GoldListManager::kUseCountKey), 1);
  ASSERT_EQ(server.paths().size(), 1u);
  EXPECT_NE(server.bodies()[0].find("\"currentGold\":130,\"useCount\":1"), std::string::npos) << server.bodies()[0];
}

TEST_F(GoldListTest, AFailedOrRefusedRequestLetsTheNextCheckTryAgain) {
  for (const auto& [status, body] : {std::pair{500, std::string("")}, std::pair{200, std::string("TIPS:later")}}) {
    SCOPED_TRACE(status);
    GoldListManager::ResetForTests();
    GoldListManager& m = GoldListManager::Instance();
    server.Reply("/gold/list", status, body);
    m.SyncGoldData(true);
    Until([&] { return !m.isSendMsg; });
    now += seconds(3);
    server.Reply("/gold/list", 200, R"({"currentGold":10,"goldList":[5]})");
    m.CheckGoldList({});
    EXPECT_TRUE(m.isSendMsg);
    Until([&] { return !m.isSendMsg; });
    EXPECT_EQ(gold, 15);
  }
}

TEST_F(GoldListTest, AFlightThatNeverEndsIsCreditedAndTheListGoesOn) {
  ShowDisplay();
  GoldListManager& m = GoldListManager::Instance();
  m.Init(Login("[30,20]", 100));
  m.CheckGoldList({});
  ASSERT_TRUE(m.isAddingGold);
  // The flight's routine is stopped without its end ever running.
  engine::StopAllRoutines(RedPacketRedMoveManager::Instance());
  Frames(4);
  EXPECT_TRUE(m.isAddingGold);
  now += seconds(4);
  m.CheckGoldList({});  // still within the give-up time: waits
  EXPECT_EQ(gold, 100);
  Frames(7);
  now += seconds(7);
  engine::LogCapture log;
  m.CheckGoldList({});
  EXPECT_TRUE(log.ContainsSubstring("did not end"));
  EXPECT_EQ(gold, 130);
  EXPECT_TRUE(m.isAddingGold);  // the next entry is on its way
  Frames(3);
  EXPECT_EQ(gold, 150);
}

}  // namespace
