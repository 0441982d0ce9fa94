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
  std::vector<std::string> tips;
};

TEST_F(BrickAdSourceTest, TheRewardRunsOnlyForAVideoWatchedToItsEnd) {
  AdConfig source = Source("max");
  source.extraInfo = "loadSeconds=0.1;rewardSeconds=5";
  DesktopAdNetwork::Instance().ConfigureUnits(source);
  Init({source});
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
  AdConfig source = Source("max");
  source.extraInfo = "fill=0;loadSeconds=0.1";
  DesktopAdNetwork::Instance().ConfigureUnits(source);
  Init({source});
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

}  // namespace
