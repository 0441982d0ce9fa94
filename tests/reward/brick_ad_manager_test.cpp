// The rewarded-ad wrapper: what runs when an ad can be shown, and which
// message the player sees when none can.
#include "reward/brick_ad_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_manager.h"
#include "config/game_config.h"
#include "platform/log.h"
#include "platform/system_language.h"

namespace {

// Ad source the tests steer through its fields: `available` answers both availability checks, and
// a show call is recorded before its outcome is reported through the callbacks.
class FakeAds : public IRewardAdSource {
 public:
  bool available = false;
  // With 0 only onClose runs; with 2 onFailed runs twice and onClose does not run at all.
  int failuresPerShow = 0;  // an ad that passed its check fails to play, reported this many times
  std::vector<std::string> shown;
  bool CanShowRewardVideo() override { return available; }
  void ShowRewardVideo(const std::string& position, std::function<void()> onClose,
                       std::function<void()> onFailed) override {
    shown.push_back("video " + position);
    End(onClose, onFailed);
  }
  bool CanShowInterstitial() override { return available; }
  void ShowInterstitial(const std::string& position, std::function<void()> onClose,
                        std::function<void()> onFailed) override {
    shown.push_back("interstitial " + position);
    End(onClose, onFailed);
  }

 private:
  // Reports the outcome inside the show call itself, so a test can check counters and tips as soon
  // as the manager returns.
  void End(const std::function<void()>& onClose, const std::function<void()>& onFailed) {
    if (failuresPerShow == 0) return onClose();
    for (int i = 0; i < failuresPerShow; ++i) onFailed();
  }
};

// BrickADManager is one shared instance, so what SetUp puts into it (source, hooks, miss count)
// has to be taken out again in TearDown or it would leak into the next test.
class BrickADManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    BrickConfig config;
    // The limit behind the escalation: misses 1 to 3 bring kLaterTip, the fourth brings
    // kRestartTip.
    config.noAdTipsNum = 3;
    ConfigManager<BrickConfig>::Instance().SetLoadedConfig(config);
    ads = std::make_shared<FakeAds>();
    manager().SetAdSource(ads);
    manager().noAdTipsCount = 0;
    manager().hooks.showTips = [this](const std::string& t) { tips.push_back(t); };
    // The angle brackets mark text that went through localize, so it cannot be mistaken for a
    // built-in message.
    manager().hooks.localize = [](const std::string& key) { return "<" + key + ">"; };
    manager().hooks.isNetworkReachable = [this] { return online; };
    Language("zh_CN");
  }
  void TearDown() override {
    manager().SetAdSource(nullptr);
    // The hooks capture this fixture by pointer, so they must be gone before it is destroyed.
    manager().hooks = {};
    manager().noAdTipsCount = 0;
    engine::SystemLanguage::SetProvider(nullptr);
    ConfigManager<BrickConfig>::Instance().SetLoadedConfig(BrickConfig{});
  }
  static BrickADManager& manager() { return BrickADManager::Instance(); }
  static void Language(const std::string& tag) {
    // The tag is captured by value because the provider is called later, when the argument may no
    // longer exist.
    engine::SystemLanguage::SetProvider([tag] { return tag; });
  }
  std::shared_ptr<FakeAds> ads;
  std::vector<std::string> tips;
  bool online = true;
};

TEST_F(BrickADManagerTest, AnAvailableVideoRunsTheCallbackOnCloseAndResetsTheMisses) {
  // Starting at 5 makes the later 0 prove a reset; a count that began at 0 would prove nothing.
  manager().noAdTipsCount = 5;
  ads->available = true;
  int rewarded = 0;
  manager().ShowRewardVideo("freeBorn", [&] { ++rewarded; });
  EXPECT_EQ(rewarded, 1);
  EXPECT_EQ(ads->shown, std::vector<std::string>{"video freeBorn"});
  EXPECT_EQ(manager().noAdTipsCount, 0);
  EXPECT_TRUE(tips.empty());
}

TEST_F(BrickADManagerTest, ChineseMessagesEscalateAfterTheConfiguredMisses) {
  int rewarded = 0;
  // The count runs 1, 2, 3, 4 against a limit of 3, so only the last call passes it.
  for (int i = 0; i < 4; ++i) manager().ShowRewardVideo("Wheel", [&] { ++rewarded; });
  EXPECT_EQ(rewarded, 0);
  EXPECT_EQ(tips, (std::vector<std::string>{BrickADManager::kLaterTip, BrickADManager::kLaterTip,
                                            BrickADManager::kLaterTip, BrickADManager::kRestartTip}));
  EXPECT_EQ(manager().noAdTipsCount, 4);
  // A shown ad starts the count again.
  ads->available = true;
  manager().ShowRewardVideo("Wheel", [] {});
  ads->available = false;
  tips.clear();
  manager().ShowRewardVideo("Wheel", [] {});
  EXPECT_EQ(tips, std::vector<std::string>{BrickADManager::kLaterTip});
}

TEST_F(BrickADManagerTest, MessageByLanguageAndNetwork) {
  // The zh tags get the built-in messages, where being offline selects kNoNetworkTip. The other
  // two get the same localized key, one offline and one online. The miss count is not reset
  // between cases, so zh_TW has to come early enough to stay within the limit of 3.
  struct Case {
    const char* tag;
    bool online;
    std::string tip;
  };
  const std::vector<Case> cases = {
      {"zh_CN", false, BrickADManager::kNoNetworkTip},
      {"zh_TW", true, BrickADManager::kLaterTip},
      {"en_US", false, "<shipinshibai>"},
      {"ja_JP", true, "<shipinshibai>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    Language(c.tag);
    online = c.online;
    tips.clear();
    manager().ShowRewardVideo("GetRedPacket", [] {});
    EXPECT_EQ(tips, std::vector<std::string>{c.tip});
  }
}

TEST_F(BrickADManagerTest, InterstitialShowsItsMessageOnlyWhenAskedButAlwaysCounts) {
  int closed = 0;
  manager().ShowInterstitialWithKey("PassLevelCP", false, [&] { ++closed; });
  EXPECT_TRUE(tips.empty());
  manager().ShowInterstitialWithKey("PassLevelCP", true, [&] { ++closed; });
  EXPECT_EQ(tips, std::vector<std::string>{BrickADManager::kLaterTip});
  // One silent miss and one with a message: the flag decides about the message, not about the
  // count.
  EXPECT_EQ(manager().noAdTipsCount, 2);
  EXPECT_EQ(closed, 0);
  ads->available = true;
  manager().ShowInterstitialWithKey("PassLevelCP", true, [&] { ++closed; });
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(manager().noAdTipsCount, 0);
}

// A video that passed its check but fails to play must not leave the player
// waiting: the no-video message, the miss counted, the caller told once
// (however often the source reports it), and no reward.
TEST_F(BrickADManagerTest, AReadyAdThatFailsToPlayIsAMissTheCallerHearsOf) {
  ads->available = true;
  // Two failure reports for one show: `failed` and the miss count both ending at 1 shows that the
  // second report is dropped.
  ads->failuresPerShow = 2;
  int rewarded = 0, failed = 0;
  manager().ShowRewardVideo("freeBorn", [&] { ++rewarded; }, [&] { ++failed; });
  EXPECT_EQ(rewarded, 0);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(tips, std::vector<std::string>{BrickADManager::kLaterTip});
  EXPECT_EQ(manager().noAdTipsCount, 1);
  // Misses of both kinds escalate the message alike; a caller without a
  // failure action still gets the message.
  manager().ShowRewardVideo("Wheel", [&] { ++rewarded; });
  // The third miss, after the two videos. The close action is left empty, and `failed` reaches 2
  // here.
  manager().ShowInterstitialWithKey("PassLevelCP", false, {}, [&] { ++failed; });
  tips.clear();
  // The fourth miss passes the limit of 3, so the message changes to kRestartTip.
  manager().ShowRewardVideo("GetRedPacket", [&] { ++rewarded; }, [&] { ++failed; });
  EXPECT_EQ(tips, std::vector<std::string>{BrickADManager::kRestartTip});
  // One for each of the three calls that passed a failure action; the "Wheel" call passed none.
  EXPECT_EQ(failed, 3);
  EXPECT_EQ(rewarded, 0);
  EXPECT_EQ(manager().noAdTipsCount, 4);
}

TEST_F(BrickADManagerTest, WithoutAnAdFacadeAVideoIsAlwaysAvailableAndFinishesAtOnce) {
  // The fake would have refused, as its `available` is false, so the reward can only come from the
  // manager's own path for a null source.
  manager().SetAdSource(nullptr);
  int rewarded = 0;
  manager().ShowRewardVideo("freeBorn", [&] { ++rewarded; });
  EXPECT_EQ(rewarded, 1);
  EXPECT_TRUE(tips.empty());
}

}  // namespace
