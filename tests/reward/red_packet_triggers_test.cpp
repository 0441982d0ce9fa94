/*
 * Tests what the red packet listener does with the core's calls: which ads, cash requests and
 * tracking events follow when a packet is offered, opened or closed. Each fixture test logs in or
 * calls the listener directly, and a fake ad source and the hooks write into lists that the
 * expectations read. The ad source and hooks are process-wide, so they are set up before a test
 * and cleared after it. The remaining tests cover the pick-up badge, the payment pictures per
 * language and the sizing of a picture to cover its root.
 */
#include "tests/reward/reward_core_fixture.h"

#include "platform/templates.h"
#include "reward/brick_ad_manager.h"
#include "reward/red_packet_widgets.h"

using engine::PlayerPrefs;

namespace {

// Runs onClose before the show call returns, so whatever waits for the ad has already happened by
// the next line of a test. The second callback is ignored.
struct RecordingAds : IRewardAdSource {
  bool ready = true;
  std::vector<std::string> shown;
  bool CanShowRewardVideo() override { return ready; }
  void ShowRewardVideo(const std::string& position, std::function<void()> onClose, std::function<void()>) override {
    shown.push_back(position);
    if (onClose) onClose();
  }
  bool CanShowInterstitial() override { return ready; }
  void ShowInterstitial(const std::string& position, std::function<void()> onClose, std::function<void()>) override {
    shown.push_back(position);
    if (onClose) onClose();
  }
};

class TriggersTest : public RewardCoreTest {
 public:
  void SetUp() override {
    RewardCoreTest::SetUp();
    ads = std::make_shared<RecordingAds>();
    BrickADManager::Instance().SetAdSource(ads);
    BrickADManager::Instance().hooks = {};
    // Shares `tips` with the core's showTips hook from the base fixture, so a tip from either one
    // lands in the same list.
    BrickADManager::Instance().hooks.showTips = [this](const std::string& t) { tips.push_back(t); };
    BrickRedPacketListener::hooks() = {};
    // A new-user event is recorded once: the first call stores 1 under its name, and a repeat
    // finds that 1 and returns before push_back. The base SetUp switches to a memory store.
    BrickRedPacketListener::hooks().trackMLP = [this](MLPKEY key, bool isNew) {
      const std::string name = MLPKEYName(key);
      if (isNew) {
        if (PlayerPrefs::GetInt(name, 0) == 1) return;
        PlayerPrefs::SetInt(name, 1);
      }
      tracked.push_back(name);
    };
  }
  void TearDown() override {
    // The hooks capture this fixture, so they must be emptied before it is destroyed.
    BrickADManager::Instance().SetAdSource(nullptr);
    BrickADManager::Instance().hooks = {};
    BrickRedPacketListener::hooks() = {};
    RewardCoreTest::TearDown();
  }
  std::shared_ptr<RecordingAds> ads;
  std::vector<std::string> tracked;
};

TEST_F(TriggersTest, TheFirstPacketOpensWithoutAnAdLaterOnesAfterTheVideo) {
  RedEnvelopeManager& c = MakeCore();
  BrickRedPacketListener game;
  LogIn(R"({"id": 9, "sumCash": 0.2})");
  // Drops the login request, so Paths() lists only what opening sends.
  sent.clear();
  game.onOpen();
  EXPECT_EQ(Paths(), std::vector<std::string>{"cash/v2"});
  EXPECT_TRUE(ads->shown.empty());
  EXPECT_EQ(PlayerPrefs::GetInt("First_Red_Open"), 1);

  c.SetPlayerMoney(50, false);  // 0.50: no longer a first packet
  game.onOpen();
  EXPECT_EQ(ads->shown, std::vector<std::string>{"GetRedPacket"});
  // Counts both opens, as `sent` was not cleared in between.
  EXPECT_EQ(CountSent("cash/v2"), 2);
  EXPECT_EQ(tracked, (std::vector<std::string>{"mlp_new_user_red_cash_dialog_first_open", "mlp_red_rv_show",
                                                "mlp_red_cash_dialog_open"}));

  ads->ready = false;  // no video: the packet stays unopened
  game.onOpen();
  EXPECT_EQ(CountSent("cash/v2"), 2);
  EXPECT_EQ(tips.back(), "shipinshibai");
}

TEST_F(TriggersTest, FunnelEventsOfShowingAndClosing) {
  BrickRedPacketListener game;
  // Round one yields the two new-user events, rounds two and three the plain pair: 2 + 2 + 2 = 6
  // entries.
  for (int i = 0; i < 3; ++i) {
    game.onShowWaitOpen();
    game.onCloseWaitOpen();
  }
  EXPECT_EQ(tracked, (std::vector<std::string>{"mlp_new_user_red_cash_dialog_first_show",
                                                "mlp_new_user_red_cash_dialog_first_close", "mlp_red_cash_dialog_show",
                                                "mlp_red_cash_close", "mlp_red_cash_dialog_show",
                                                "mlp_red_cash_close"}));
}

TEST_F(TriggersTest, ClosingTheWaitingDialogShowsTheConfiguredInterstitial) {
  config.abroadCloseRedCpInterval = 2;
  config.redPacketCloseEventNum = 100;
  MakeCore();
  LogIn(R"({"id": 1, "hasRedPacket": true, "sumCash": 3})");
  // Four closes at an interval of 2 give 4 / 2 = 2 interstitials.
  CloseWaitingDialog(4);
  EXPECT_EQ(ads->shown, (std::vector<std::string>{"CloseRedPacketWaitOpen", "CloseRedPacketWaitOpen"}));
}

// The badge pick-ups fly to: parked while the level's count is above 0.
TEST_F(TriggersTest, TheRedPacketBadgeParksCountsAndLeaves) {
  GetRedPacketShowPlane* badge = nullptr;
  {
    engine::GameObject* root = engine::GameObject::Create("Badge");
    engine::GameObject* start = engine::GameObject::Create("StartPos", root);
    engine::GameObject* end = engine::GameObject::Create("EndPos", root);
    engine::GameObject* effect = engine::GameObject::Create("Effect", root);
    engine::GameObject* num = engine::GameObject::Create("Num", effect);
    start->transform().localPosition({-160, 0, 0});
    end->transform().localPosition({110, 0, 0});
    badge = root->AddComponent<GetRedPacketShowPlane>();
    badge->startPos = start;
    badge->endPos = end;
    badge->effectObj = effect;
    badge->iconNum = num->AddComponent<engine::Text>();
    // Called by hand once the fields are wired.
    badge->Awake();
  }
  EXPECT_EQ(GetRedPacketShowPlane::Instance(), badge);
  EXPECT_FALSE(badge->effectObj->activeSelf());
  badge->ShowIconEffect(1);
  // 10 frames are about 0.17 s, still inside the entrance, so the counts add up: 1 + 1 = 2.
  Frames(10);
  badge->ShowIconEffect(1);  // during the entrance: restarted with both
  EXPECT_EQ(badge->iconNum->text(), "×2");
  Frames(200);
  EXPECT_FALSE(badge->isShowing);
  EXPECT_TRUE(badge->isHaveShow);
  EXPECT_NEAR(badge->effectObj->transform().position().x, 110, 0.01);  // parked
  // Once parked, the new number replaces the old one: ×3, not 2 + 3 = 5.
  badge->ShowIconEffect(3);
  EXPECT_EQ(badge->iconNum->text(), "×3");
  badge->HideIconEffect();
  Frames(40);
  EXPECT_FALSE(badge->effectObj->activeSelf());
  EXPECT_FALSE(badge->isHaveShow);
}

TEST_F(TriggersTest, PaymentPicturesFollowTheDeviceLanguage) {
  struct Case {
    const char* language;
    size_t count;
  };
  for (const Case& k : {Case{"EN", 2}, Case{"JP", 5}, Case{"PT", 4}, Case{"TH", 4}, Case{"KR", 5}}) {
    // Copies k, because the provider is static and outlives the loop variable.
    Red1AbroadPayImg::nativeLanguage() = [k] { return std::string(k.language); };
    Red1AbroadPayImg* pay = Red1AbroadPayImg::Instance();
    ASSERT_NE(pay, nullptr);
    auto list = pay->GetNeedShowImgList();
    EXPECT_EQ(list.size(), k.count) << k.language;
    EXPECT_EQ(list[0]->sprite, "Sprites/pay_paypay");
  }
  // TearDown does not reset this provider, so without this line later tests would still see "KR".
  Red1AbroadPayImg::nativeLanguage() = {};
}

TEST(RedPacketImageAutoSizeTest, ThePictureCoversTheRoot) {
  struct Case {
    engine::Vec2 root, picture, expected;
  };
  // The larger of the two side ratios scales both sides. For 200 x 400 in 1080 x 1920 they are 5.4
  // and 4.8, so 5.4 gives 1080 x 2160; 4.8 would leave the width at 960, short of the root.
  for (const Case& k : {Case{{1080, 1920}, {100, 100}, {1920, 1920}}, Case{{1080, 1920}, {200, 400}, {1080, 2160}},
                        Case{{1920, 1080}, {100, 100}, {1920, 1920}}}) {
    engine::Vec2 size = RedPacketImageAutoSize::CoverSize(k.root, k.picture);
    EXPECT_FLOAT_EQ(size.x, k.expected.x);
    EXPECT_FLOAT_EQ(size.y, k.expected.y);
  }
}

}  // namespace
