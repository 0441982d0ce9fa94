// The lucky wheel, opened from its real template, spinning on replies of a
// reward server on a loopback port.
#include "screens/wheel_window.h"

#include <gtest/gtest.h>

#include "config/config_manager.h"
#include "game/game_types.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "reward/brick_ad_manager.h"
#include "reward/reward_core_link.h"
#include "screens/player_data_manager.h"
#include "tests/support/reward_network.h"
#include "window_fixture.h"

namespace {

using orvia::uiframework::GameUIManager;

// Stands in for the ad provider: it says every ad is available, finishes a reward video at once,
// and records which positions asked for one, so a test can tell a free spin from one behind a
// video.
class VideoAds : public IRewardAdSource {
 public:
  std::vector<std::string> positions;
  bool CanShowRewardVideo() override { return true; }
  // Runs onClose before returning, so whatever waits behind the video has already gone on by the
  // time the button's Click() returns. The second callback is never called.
  void ShowRewardVideo(const std::string& position, std::function<void()> onClose, std::function<void()>) override {
    positions.push_back(position);
    if (onClose) onClose();
  }
  bool CanShowInterstitial() override { return true; }
  void ShowInterstitial(const std::string&, std::function<void()>, std::function<void()>) override {}
};

// Puts the wheel on top of the reward window fixture: a recording ad source, a cash balance the
// test sets, and a player who starts with no spins left. A test that wants to spin must raise
// surplusTurntableNum first.
class WheelWindowTest : public RewardWindowTest {
 protected:
  // The base set-up comes first because it resets the engine and builds the UI manager. The link
  // is reset before getPlayerMoney is installed, or the reset would act on the new hook. The hook
  // reads cash at each call, so a test can change the balance later.
  void SetUp() override {
    RewardWindowTest::SetUp();
    PlayerDataManager::Instance().surplusTurntableNum = 0;
    ads = std::make_shared<VideoAds>();
    BrickADManager::Instance().SetAdSource(ads);
    RewardCoreLink::Get().Reset();
    RewardCoreLink::Get().getPlayerMoney = [this] { return cash; };
  }
  void RegisterWindows() override { RegisterWheelWindow(); }
  // The player data, ad manager and core link are singletons that outlive the fixture, and the
  // money hook captures this, so they are cleared before the base tears down.
  void TearDown() override {
    RewardCoreLink::Get().Reset();
    BrickADManager::Instance().SetAdSource(nullptr);
    PlayerDataManager::Instance().surplusTurntableNum = 0;
    RewardWindowTest::TearDown();
  }

  // Opens the window and runs 20 frames, a third of a second, so that callers work with a window
  // that has already been through its first updates.
  std::shared_ptr<WheelWindow> Open() {
    auto w = GameUIManager::GetInstance()->OpenUI<WheelWindow>();
    Frames(20);
    return w;
  }
  // Frames until a reply is handled or the request failed.
  void UntilAnswered(WheelWindow& w) {
    // A fatal assertion returns only from this helper, so after "no answer" the calling test still
    // runs on to its own checks.
    ASSERT_TRUE(bvtest::PumpReplies([&w] { return !w.isRequest; })) << "no answer";
  }
  // Wraps comma-separated JSON entries into the configuration text that tests put in place of
  // other_configuration.
  static std::string Prizes(const std::string& entries) { return "{\"WheelRewards\": [" + entries + "]}"; }
  // Builds a successful spin reply. The area counts slots from 1, while the window's lastResult
  // and _wheelDatas count from 0; left is the number of spins remaining.
  static std::string Reply(int area, int left) {
    return "{\"areaID\":" + std::to_string(area) + ",\"currentGold\":0,\"surplusTurntableNum\":" +
           std::to_string(left) + ",\"sumCash\":1.3}";
  }

  std::shared_ptr<VideoAds> ads;
  // Zero lies below the half-cash limit, so tests that leave it alone spin without a video.
  float cash = 0;
};

TEST_F(WheelWindowTest, OpensWithTheShippedPrizesAndBlinkingLamps) {
  auto w = Open();
  ASSERT_NE(w->_wheelCtrl, nullptr);
  ASSERT_EQ(w->_wheelDatas.size(), 8u);
  EXPECT_EQ(w->_wheelDatas[0]->icon->sprite, "Sprites/diamond");
  EXPECT_EQ(w->_wheelDatas[0]->num->text(), "x20");
  EXPECT_EQ(w->_wheelDatas[1]->icon->sprite, "Sprites/red_packet");
  EXPECT_EQ(w->_wheelDatas[2]->icon->sprite, "Sprites/prop_AllBlockSubLife");
  EXPECT_EQ(w->_wheelDatas[7]->icon->sprite, "Sprites/prop_SuperAim");
  EXPECT_EQ(w->_wheelCtrl->countText->text(), "Spins left: 0/5");
  EXPECT_FALSE(w->_wheelCtrl->getTips->gameObject()->activeSelf());

  ASSERT_EQ(w->lightEffect.size(), 17u);  // the holder's own image and 16 lamps
  // Copies of the sprite names, since the lamps' own values change. Neighbouring lamps must differ
  // at first, or the swap checked below could not be seen.
  const std::string lamp1 = w->lightEffect[1]->sprite, lamp2 = w->lightEffect[2]->sprite;
  EXPECT_NE(lamp1, lamp2);
  Frames(45);  // 0.75 s: the lamps swap
  EXPECT_EQ(w->lightEffect[1]->sprite, lamp2);
  EXPECT_EQ(w->lightEffect[2]->sprite, lamp1);
}

TEST_F(WheelWindowTest, NoSpinsLeftShowsTheTipAndSendsNothing) {
  auto w = Open();
  w->_wheelCtrl->playBtn->Click();
  Frames(5);
  EXPECT_EQ(tips, std::vector<std::string>{"No spins left today"});
  EXPECT_FALSE(w->isRequest);
  // The tip alone would not prove the spin was refused locally; the empty path list shows that no
  // request reached the server.
  EXPECT_TRUE(server.paths().empty());
}

TEST_F(WheelWindowTest, SpinsFreeUnderHalfACashAndBehindAVideoFromThen) {
  server.Reply("/turntable/trigger/v2", 200, Reply(4, 3));
  // The two balances sit on either side of the limit: 0.49 spins with no video, while exactly 0.5
  // already needs one, recorded under the position "Wheel".
  for (float balance : {0.49f, 0.5f}) {
    SCOPED_TRACE(balance);
    ads->positions.clear();
    cash = balance;
    PlayerDataManager::Instance().surplusTurntableNum = 4;
    auto w = Open();
    w->_wheelCtrl->playBtn->Click();
    // Holds in both cases straight after the click, because the fake video closes synchronously
    // and the request goes out within the same call.
    EXPECT_TRUE(w->isRequest);
    UntilAnswered(*w);
    EXPECT_TRUE(w->isStart);
    EXPECT_EQ(ads->positions, balance < 0.5f ? std::vector<std::string>{} : std::vector<std::string>{"Wheel"});
    Frames(200);
    GameUIManager::GetInstance()->CloseUI<WheelWindow>();
    Frames(30);
  }
}

// The slot each reply lands on, the angle the disc stops at, where the next
// spin starts from, and what the prize pays (shipped prize list).
TEST_F(WheelWindowTest, SpinsOntoTheServersSlotAndPaysItsPrize) {
  // One reply and its expected outcome. An ordinary areaID of 5 gives slot 4. The angles fit four
  // full turns less 45 degrees per slot: slot 4 stops at -(1440 - 180) = -1260. The next start is
  // the same direction with the three whole turns removed: -1260 + 1080 = -180.
  struct Case {
    int areaID;
    int slot;
    float finalAngle, nextStart;
    int diamonds;  // added
    std::string tip;
  };
  const Case cases[] = {
      {5, 4, -1260, -180, 0, "You won Cash $1"},           // cash: credited by the server
      {1, 7, -1125, -45, 0, ""},                             // never the first slot; a SuperAim prop
      {3, 7, -1125, -45, 0, ""},                             // nor the third
      {12, 7, -1125, -45, 0, ""},                            // capped
      {4, 3, -1305, -225, 50, "You won Diamonds x50"},
      {6, 5, -1215, -135, 0, "You won Spaceship x1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.areaID);
    tips.clear();
    server.Reply("/turntable/trigger/v2", 200, Reply(c.areaID, 2));
    PlayerDataManager& player = PlayerDataManager::Instance();
    player.surplusTurntableNum = 3;
    // The player data carries over from case to case, so prizes are checked as differences from
    // these values rather than as totals.
    const int diamondsBefore = player.PlayerDiamond();
    const int superAimBefore = player.GetPropsNum(PropsType::SuperAim);
    auto w = Open();
    w->_wheelCtrl->playBtn->Click();
    UntilAnswered(*w);
    EXPECT_EQ(w->lastResult, c.slot);
    EXPECT_FLOAT_EQ(w->finalAngle, c.finalAngle);
    EXPECT_EQ(w->_wheelCtrl->countText->text(), "Spins left: 2/5");
    engine::GameObject* disc = w->_wheelCtrl->wheelItemList;
    Frames(90);  // mid-spin: on the way, closing is refused
    EXPECT_TRUE(w->isStart);
    EXPECT_LT(disc->transform().localRotation(), -10.0f);
    // The disc turns towards negative angles, so a rotation greater than finalAngle means it has
    // not arrived yet.
    EXPECT_GT(disc->transform().localRotation(), c.finalAngle);
    w->_wheelCtrl->closeBtn->Click();
    Frames(2);
    // The manager is asked because w holds a shared pointer, which would keep the window object
    // alive even after a close.
    EXPECT_TRUE((GameUIManager::GetInstance()->GetUI<WheelWindow>() != nullptr));
    EXPECT_TRUE(tips.empty());
    Frames(100);
    EXPECT_FALSE(w->isStart);
    // The disc keeps the full angle with its whole turns; only startAngle is reduced for the next
    // spin.
    EXPECT_FLOAT_EQ(disc->transform().localRotation(), c.finalAngle);
    EXPECT_FLOAT_EQ(w->startAngle, c.nextStart);
    EXPECT_TRUE(w->_wheelCtrl->getTips->gameObject()->activeSelf());
    EXPECT_EQ(player.PlayerDiamond() - diamondsBefore, c.diamonds);
    EXPECT_EQ(player.GetPropsNum(PropsType::SuperAim) - superAimBefore, c.slot == 7 ? 1 : 0);
    EXPECT_EQ(tips, c.tip.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.tip});
    Frames(240);  // the flashing and the toast are long over: the won slot stays lit
    EXPECT_TRUE(w->_wheelCtrl->getTips->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(w->_wheelCtrl->getTips->alpha(), WheelWindow::kWonGlowAlpha);
    engine::Text* prize = w->_wheelCtrl->prizeText;
    ASSERT_NE(prize, nullptr);
    // The prize line follows the toast: the SuperAim prop on slot 7 is paid without a tip, so its
    // line stays hidden.
    EXPECT_EQ(prize->gameObject()->activeSelf(), !c.tip.empty());
    if (!c.tip.empty()) EXPECT_EQ(prize->text(), c.tip);
    w->_wheelCtrl->closeBtn->Click();
    Frames(30);
    EXPECT_FALSE((GameUIManager::GetInstance()->GetUI<WheelWindow>() != nullptr));
  }
}

TEST_F(WheelWindowTest, PrizeAmountsRoundAndUnknownTypesPayNothing) {
  std::string entries;
  // Eight entries, one for each slot, so the list is accepted. Index 3 answers areaID 4 and index
  // 4 answers areaID 5; the others carry type 9, which the wheel does not know.
  for (int k = 0; k < 8; ++k) {
    if (k) entries += ",";
    entries += k == 3 ? R"({"rewardType": 6, "rewardNum": 20.6, "rewardDesc": "x20.6"})"
               : k == 4 ? R"({"rewardType": 1, "rewardNum": 2, "rewardDesc": "x2"})"
                        : R"({"rewardType": 9, "rewardNum": 5, "rewardDesc": "x5"})";
  }
  engine::Resources::Override("other_configuration", Prizes(entries));
  struct Case {
    int areaID, diamonds, rockets;
    std::string tip;
  };
  // The amount paid is rounded but the tip quotes rewardDesc as written: 20.6 pays 21 diamonds
  // under "x20.6". Area 2 lands on a type 9 entry, which pays nothing and shows no tip.
  const Case cases[] = {{4, 21, 0, "You won Diamonds x20.6"}, {5, 0, 2, "You won Rocket x2"}, {2, 0, 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.areaID);
    tips.clear();
    // Capturing starts before the window opens, so the message about type 9 is caught whether it
    // comes at loading or at paying.
    engine::LogCapture log;
    server.Reply("/turntable/trigger/v2", 200, Reply(c.areaID, 1));
    PlayerDataManager& player = PlayerDataManager::Instance();
    player.surplusTurntableNum = 1;
    const int diamonds = player.PlayerDiamond(), rockets = player.GetPropsNum(PropsType::AllBlockSubLife);
    auto w = Open();
    w->_wheelCtrl->playBtn->Click();
    UntilAnswered(*w);
    Frames(200);
    EXPECT_EQ(player.PlayerDiamond() - diamonds, c.diamonds);
    EXPECT_EQ(player.GetPropsNum(PropsType::AllBlockSubLife) - rockets, c.rockets);
    EXPECT_EQ(tips, c.tip.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.tip});
    if (c.areaID == 2) {
      EXPECT_TRUE(log.ContainsSubstring("prize type 9 names no prize"));
      EXPECT_TRUE(w->_wheelDatas[1]->num->text().empty());  // its slot shows nothing
    }
    GameUIManager::GetInstance()->CloseUI<WheelWindow>();
    Frames(30);
  }
}

// Every way a spin can fail leaves the wheel answering the next press.
TEST_F(WheelWindowTest, FailedSpinsLeaveTheWheelUsable) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    std::string log;
  };
  // Covers an HTTP error, a 200 reply whose body is a TIPS text instead of JSON, and areas of 0
  // and below, which count as no slot. Areas above 8 are different: they are capped, not refused.
  // An empty log field skips the log check.
  const Case cases[] = {
      {"server error", 500, "", ""},
      {"toast", 200, "TIPS:No spins left today.", ""},
      {"no slot", 200, Reply(0, 2), "names no slot"},
      {"negative slot", 200, Reply(-3, 2), "names no slot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::LogCapture log;
    // Three spins leave enough for the second press, so it cannot be turned away for lack of
    // spins.
    PlayerDataManager::Instance().surplusTurntableNum = 3;
    auto w = Open();
    server.Reply("/turntable/trigger/v2", c.status, c.body);
    w->_wheelCtrl->playBtn->Click();
    UntilAnswered(*w);
    EXPECT_FALSE(w->isStart);
    if (!c.log.empty()) EXPECT_TRUE(log.ContainsSubstring(c.log));
    // The next press spins.
    server.Reply("/turntable/trigger/v2", 200, Reply(4, 1));
    w->_wheelCtrl->playBtn->Click();
    UntilAnswered(*w);
    EXPECT_TRUE(w->isStart);
    Frames(200);
    GameUIManager::GetInstance()->CloseUI<WheelWindow>();
    Frames(30);
  }
}

TEST_F(WheelWindowTest, AShortPrizeListIsRefusedAndTheWheelStillTurns) {
  engine::Resources::Override("other_configuration", Prizes(R"({"rewardType": 6, "rewardNum": 5, "rewardDesc": "x5"})"));
  engine::LogCapture log;
  auto w = Open();
  // The list is refused as a whole when its length does not match the slots, so even the first
  // slot, which had an entry, stays blank.
  EXPECT_TRUE(log.ContainsSubstring("lists 1 prizes for 8 slots"));
  for (WheelItem* slot : w->_wheelDatas) EXPECT_TRUE(slot->num->text().empty());
  server.Reply("/turntable/trigger/v2", 200, Reply(2, 0));
  PlayerDataManager::Instance().surplusTurntableNum = 1;
  const int diamonds = PlayerDataManager::Instance().PlayerDiamond();
  w->_wheelCtrl->playBtn->Click();
  UntilAnswered(*w);
  Frames(200);
  EXPECT_FALSE(w->isStart);
  EXPECT_EQ(PlayerDataManager::Instance().PlayerDiamond(), diamonds);
  // The message counts from 1 as the server does. The spin still runs to its end, so the window
  // can be closed afterwards.
  EXPECT_TRUE(log.ContainsSubstring("no prize is known for slot 2"));
  w->_wheelCtrl->closeBtn->Click();
  Frames(30);
  EXPECT_FALSE((GameUIManager::GetInstance()->GetUI<WheelWindow>() != nullptr));
}

TEST_F(WheelWindowTest, EntryButtonsStayHiddenUnlessTheRecordShowsThem) {
  for (bool shown : {false, true}) {
    BrickConfig record;
    record.showWheelBtn = shown;
    ConfigManager<BrickConfig>::Instance().SetLoadedConfig(record);
    engine::GameObject* go = engine::CreateUIObject("WheelPlane", nullptr);
    engine::GameObject* btn = engine::CreateUIObject("Btn", go);
    btn->AddComponent<engine::Image>();
    auto* button = btn->AddComponent<engine::Button>();
    auto* plane = go->AddComponent<WheelPlane>();
    plane->wheelBtn = button;
    // Awake is called by hand once wheelBtn is set and the record is loaded, since the button's
    // visibility depends on both.
    plane->Awake();
    Frames(2);
    EXPECT_EQ(btn->activeSelf(), shown);
    engine::Destroy(go);
    Frames(1);
  }
  auto* spinner = engine::GameObject::Create("Icon")->AddComponent<WheelBtnRotate>();
  Frames(60);
  // Sixty frames are one second, so the icon turns about one degree per frame in the negative
  // direction; the tolerance is half a frame's turn.
  EXPECT_NEAR(spinner->rotateCount, -60, 0.5);
  Frames(300);  // wraps instead of growing without end
  EXPECT_GE(spinner->rotateCount, -360);
}

}  // namespace
