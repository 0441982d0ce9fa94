// The gold bubble: when it shows, how it drifts, and that every answer to a
// tap leaves it tappable or gone as it should.
#include "reward/bubble_plane.h"

#include <gtest/gtest.h>

#include <thread>

#include "config/config_manager.h"
#include "config/game_config.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "reward/network_manager.h"
#include "reward/reward_core_link.h"
#include "tests/support/reward_network.h"
#include "tests/support/reward_server_stub.h"

namespace {

// Runs a BubblePlane against a local stub server and an engine stepped by hand. The core's
// callbacks read `login` and `connected` from the fixture, so a test logs in or changes the
// bubbles left by setting a field.
class BubbleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Engine::Instance().Reset();
    engine::PlayerPrefs::UseMemoryStore();
    // A fixed seed makes whatever is drawn from this generator repeat from run to run.
    engine::Random::InitState(3);
    ConfigManager<BrickConfig>::Instance().Reset();
    RewardCoreLink& core = RewardCoreLink::Get();
    core.Reset();
    login.id = 9;
    login.surplusBubbleCount = 3;
    core.gcLogin = [this] { return &login; };
    // An id of 0 stands for "not logged in"; setting `connected` turns it into 9.
    core.playerId = [this] { return connected ? static_cast<std::int64_t>(login.id) : 0; };
    host = bvtest::ConnectRewardNetwork([this] { return server.base(); });
    BubblePlane::openReceiveGold() = [this](const GCBubble& r) { opened.push_back(r.gold); };
    BubblePlane::track() = [this](const std::string& e, const std::map<std::string, std::string>& p) {
      // at() throws when a key is missing, so an event without either value cannot pass unnoticed.
      events.push_back(e + " " + p.at("playerId") + " " + p.at("playerGold"));
    };
  }
  void TearDown() override {
    // These hooks are static and capture the fixture, so they are emptied before it goes away.
    BubblePlane::openReceiveGold() = {};
    BubblePlane::track() = {};
    bvtest::DisconnectRewardNetwork();
    RewardCoreLink::Get().Reset();
    engine::Engine::Instance().Reset();
  }
  void SetInterval(float seconds) {
    BrickConfig record;
    record.redPacketConfig.abroad_BubbleInterval = seconds;
    ConfigManager<BrickConfig>::Instance().SetLoadedConfig(record);
  }
  // A 700 x 900 box with the bubble button in it.
  BubblePlane* Make() {
    engine::GameObject* root = engine::CreateUIObject("BubblePlane", nullptr);
    engine::GameObject* box = engine::CreateUIObject("MoveBox", root);
    box->GetComponent<engine::RectTransform>()->sizeDelta({700, 900});
    engine::GameObject* btn = engine::CreateUIObject("Bubble", box);
    btn->GetComponent<engine::RectTransform>()->sizeDelta({100, 100});
    btn->AddComponent<engine::Image>();
    auto* plane = root->AddComponent<BubblePlane>();
    plane->clickBtn = btn->AddComponent<engine::Button>();
    plane->moveBox = box->GetComponent<engine::RectTransform>();
    // Awake runs by hand once clickBtn and moveBox are set, because the borders depend on the
    // sizes of both.
    plane->Awake();
    return plane;
  }
  static bool Shown(BubblePlane* p) { return p->clickBtn->gameObject()->activeSelf(); }
  void Frames(double s) {
    // Rounds to whole frames of 1/60 s: 1.5 s gives 90 steps, and 1.0 / 60 gives exactly one.
    for (int i = 0, n = static_cast<int>(s * 60 + 0.5); i < n; ++i) engine::Engine::Instance().Step(1.0 / 60);
  }
  template <class F>
  void Until(F done) {
    // A failed ASSERT leaves only this helper; the test records the failure and carries on.
    ASSERT_TRUE(bvtest::PumpReplies(done)) << "timed out";
  }

  bvtest::RewardServerStub server;
  engine::Component* host = nullptr;
  // The core hands out a pointer to this record, so a count changed after a reply can be read here
  // directly.
  GCLogin login;
  bool connected = false;  // logged in
  std::vector<int> opened;
  std::vector<std::string> events;
};

TEST_F(BubbleTest, ShowsAfterThePauseOnlyWhileBubblesAreLeft) {
  struct Case {
    float interval;
    int left;
    bool shownAfter;
  };
  // The second row has no bubbles left. In the third a pause of 0 keeps the bubble hidden although
  // 3 are left.
  const Case cases[] = {{2, 3, true}, {2, 0, false}, {0, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.interval << "/" << c.left);
    SetInterval(c.interval);
    login.surplusBubbleCount = c.left;
    BubblePlane* p = Make();
    EXPECT_FALSE(Shown(p));  // hidden until after login
    // Longer than the 2 s pause, so only the missing login can be keeping the bubble hidden.
    Frames(3);
    EXPECT_FALSE(Shown(p));
    connected = true;  // the login: the core initialises the bubble
    p->Init();
    // 1.5 s is still short of the 2 s pause; the further 1.0 s makes 2.5 s and passes it.
    Frames(1.5);
    EXPECT_FALSE(Shown(p));
    Frames(1.0);
    EXPECT_EQ(Shown(p), c.shownAfter);
    engine::Destroy(p->gameObject());
    // Lets the destruction finish before the next Make(), since a bubble that finds another one
    // alive gives way to it.
    Frames(0.1);
    // A bubble made while logged in starts its pause at once.
    p = Make();
    Frames(2.5);
    EXPECT_EQ(Shown(p), c.shownAfter);
    engine::Destroy(p->gameObject());
    Frames(0.1);
    connected = false;
  }
}

TEST_F(BubbleTest, DriftsInsideItsBoxAndBouncesOffTheEdges) {
  BubblePlane* p = Make();
  // Half the box less half the button: (700 - 100) / 2 = 300 across and (900 - 100) / 2 = 400 up
  // and down. The button's edges therefore stay inside the box, not just its centre.
  EXPECT_FLOAT_EQ(p->moveLeftBorder, -300);
  EXPECT_FLOAT_EQ(p->moveRightBorder, 300);
  EXPECT_FLOAT_EQ(p->moveDownBorder, -400);
  EXPECT_FLOAT_EQ(p->moveUpBorder, 400);
  p->SetPlaneActive(true);
  // Into a corner: both parts turn round in the same frame.
  p->clickBtn->transform().localPosition({299.5f, 399.5f, 0});
  // A direction of length 1 pointing up and right. With 0.5 left on both axes, one frame
  // overshoots both borders: the position is clamped to exactly 300, 400 and both signs flip.
  p->moveDir = {0.6f, 0.8f};
  Frames(1.0 / 60);
  EXPECT_EQ(p->clickBtn->transform().localPosition(), (engine::Vec3{300, 400, 0}));
  EXPECT_FLOAT_EQ(p->moveDir.x, -0.6f);
  EXPECT_FLOAT_EQ(p->moveDir.y, -0.8f);
  // 1200 frames are 20 s of drifting; ASSERT stops at the first frame outside the box.
  for (int i = 0; i < 1200; ++i) {
    Frames(1.0 / 60);
    const engine::Vec3 at = p->clickBtn->transform().localPosition();
    ASSERT_GE(at.x, -300);
    ASSERT_LE(at.x, 300);
    ASSERT_GE(at.y, -400);
    ASSERT_LE(at.y, 400);
  }
}

TEST_F(BubbleTest, ATapBringsTheServersGoldAndHidesTheBubble) {
  connected = true;
  server.Reply("/bubble/receive", 200, R"({"currentGold":1200,"surplusBubbleCount":2,"gold":350})");
  BubblePlane* p = Make();
  p->SetPlaneActive(true);
  p->clickBtn->Click();
  p->clickBtn->Click();  // a second tap while the first is on its way: ignored
  EXPECT_TRUE(p->isSendMsg);
  Until([&] { return !p->isSendMsg; });
  EXPECT_FALSE(Shown(p));
  EXPECT_EQ(login.surplusBubbleCount, 2);
  EXPECT_EQ(opened, std::vector<int>{350});
  EXPECT_EQ(p->gcBubble.gold, 350);
  // A single request for two taps: the second was dropped while isSendMsg was set, and it left no
  // second event either.
  EXPECT_EQ(server.paths(), std::vector<std::string>{"/bubble/receive"});
  EXPECT_EQ(events, std::vector<std::string>{"clickBubblePlane 9 0"});
}

TEST_F(BubbleTest, AFailedOrRefusedTapLeavesTheBubbleTappable) {
  // Two ways to get no gold: an HTTP error, and a 200 whose body starts with "TIPS:" in place of
  // JSON.
  for (const auto& [status, body] : {std::pair{500, std::string("")}, std::pair{200, std::string("TIPS:Try later")}}) {
    SCOPED_TRACE(status);
    server.Reply("/bubble/receive", status, body);
    BubblePlane* p = Make();
    p->SetPlaneActive(true);
    p->clickBtn->Click();
    Until([&] { return !p->isSendMsg; });
    // The bubble stays visible and isSendMsg is cleared again; the next tap needs both to be sent.
    EXPECT_TRUE(Shown(p));
    EXPECT_TRUE(opened.empty());
    server.Reply("/bubble/receive", 200, R"({"currentGold":0,"surplusBubbleCount":0,"gold":200})");
    p->clickBtn->Click();
    Until([&] { return !p->isSendMsg; });
    EXPECT_EQ(opened, std::vector<int>{200});
    // None left today: it stays hidden whatever the pause.
    EXPECT_EQ(login.surplusBubbleCount, 0);
    opened.clear();
    engine::Destroy(p->gameObject());
    Frames(0.1);
  }
}

TEST_F(BubbleTest, ASecondBubbleGivesWayToTheFirst) {
  BubblePlane* first = Make();
  BubblePlane* second = Make();
  // Gives the engine a few frames to finish removing the second bubble before Instance() is
  // checked.
  Frames(0.1);
  EXPECT_EQ(BubblePlane::Instance(), first);
  EXPECT_TRUE(second == nullptr || BubblePlane::Instance() != second);
}

}  // namespace
