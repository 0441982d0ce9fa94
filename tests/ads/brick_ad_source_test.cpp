#include "ads/brick_ad_source.h"

#include "tests/ads/ad_fixture.h"

namespace {

class BrickAdSourceTest : public AdFixture {
 protected:
  void SetUp() override {
    AdFixture::SetUp();
    BrickADManager::Instance().SetAdSource(std::make_shared<AdManagerRewardSource>());
    BrickADManager::Instance().noAdTipsCount = 0;
    BrickADManager::Instance().hooks.showTips = [this](const std::string& t) { tips.push_back(t); };
  }
  void TearDown() override {
    BrickADManager::Instance().SetAdSource(nullptr);
    BrickADManager::Instance().hooks = {};
    AdFixture::TearDown();
  }
  // One MAX source on the desktop network with these settings.
  void UseMax(const std::string& network) {
    AdConfig source = Source("max");
    source.extraInfo = network;
    DesktopAdNetwork::Instance().ConfigureUnits(source);
    Init({source});
  }
  std::vector<std::string> tips;
};

TEST_F(BrickAdSourceTest, TheRewardRunsOnlyForAVideoWatchedToItsEnd) {
  UseMax("loadSeconds=0.1;rewardSeconds=5");
  Frames(10);
  int rewards = 0;
  BrickADManager::Instance().ShowRewardVideo("freeBorn", [&] { ++rewards; });
  EXPECT_EQ(CountTracked("CanShowReward"), 1);
  Seconds(2);
  DesktopAdNetwork::Instance().CloseFullScreen(DesktopAdNetwork::Instance().State().fullScreen->showId);
  Frames(3);
  EXPECT_EQ(rewards, 0);  // dismissed
  Seconds(1);  // the next video loads (preloaded after the check)
  AdManager::Instance()->doPreloadReward(false);
  Frames(10);
  BrickADManager::Instance().ShowRewardVideo("freeBorn", [&] { ++rewards; });
  Seconds(5.2);
  EXPECT_EQ(rewards, 1);  // at the countdown's end, before the ad is closed
  EXPECT_TRUE(tips.empty());
}

TEST_F(BrickAdSourceTest, WithNoFillEveryCallerHearsThatNoVideoIsReady) {
  UseMax("fill=0;loadSeconds=0.1");
  Seconds(3);
  int rewards = 0, interstitials = 0;
  BrickADManager::Instance().ShowRewardVideo("freeBorn", [&] { ++rewards; });
  BrickADManager::Instance().ShowInterstitialWithKey("PassLevelCP", true, [&] { ++interstitials; });
  Seconds(3);
  EXPECT_EQ(rewards + interstitials, 0);
  EXPECT_EQ(tips.size(), 2u);
  EXPECT_EQ(BrickADManager::Instance().noAdTipsCount, 2);
  EXPECT_FALSE(AdManager::Instance()->isShowReward);
}

// The whole stack: a loaded video (its check answers yes) that the network
// fails to play. The caller hears it once the failure event is in, the
// player sees the no-video message, the facade is no longer "showing", and
// the next show plays a fresh ad.
TEST_F(BrickAdSourceTest, AVideoThatFailsToPlayAfterAPositiveCheckTellsTheCaller) {
  UseMax("loadSeconds=0.1;rewardSeconds=2;displayFail=1");
  Frames(10);
  std::vector<std::string> shows;
  AdManager::SetShowObserver([&](const AdManager::ShowRecord& r) { shows.push_back(r.kind + " " + r.result); });
  int rewards = 0, failures = 0;
  ASSERT_TRUE(AdManager::Instance()->isRewardReady());
  BrickADManager::Instance().ShowRewardVideo("freeBorn", [&] { ++rewards; }, [&] { ++failures; });
  EXPECT_EQ(failures, 0);  // the network answers on its own thread, the listener in a later frame
  EXPECT_TRUE(AdManager::Instance()->isShowReward);
  Frames(3);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(rewards, 0);
  EXPECT_EQ(tips.size(), 1u);
  EXPECT_EQ(BrickADManager::Instance().noAdTipsCount, 1);
  EXPECT_FALSE(AdManager::Instance()->isShowReward);
  EXPECT_FALSE(DesktopAdNetwork::Instance().State().fullScreen);
  EXPECT_EQ(shows, std::vector<std::string>{"reward failed"});

  // The failed ad is used up; a new one loads and plays.
  DesktopAdSettings playing = DesktopAdNetwork::Instance().SettingsOf("max-reward");
  playing.displayFail = 0;
  DesktopAdNetwork::Instance().Configure("max-reward", playing);
  AdManager::Instance()->doPreloadReward(false);
  Frames(10);
  BrickADManager::Instance().ShowRewardVideo("freeBorn", [&] { ++rewards; }, [&] { ++failures; });
  Seconds(2.2);
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(failures, 1);
}

}  // namespace
