/*
 * Checks the strategies that spread ad requests over several sources: fallback in list order, one
 * weighted draw for the whole run, a weighted draw per request, and a queue of single placements.
 * The registry that makes source adapters and the debug source are covered as well. Strategies
 * build their own adapters, so a test reaches the fakes through FakeAdAdapter::made, a shared list
 * in creation order that SetUp empties. It then changes their readiness or switches and counts the
 * shows each one received.
 */
#include "ads/strategies.h"

#include "tests/ads/ad_fixture.h"

namespace {

class StrategiesTest : public AdFixture {
 protected:
  void SetUp() override {
    AdFixture::SetUp();
    FakeAdAdapter::made.clear();
  }
};

TEST_F(StrategiesTest, SourceAdaptersAreMadeByTheCapitalisedAdID) {
  struct Case {
    std::string adID;
    bool made;
  };
  // Only the first letter is raised before the class name is looked up: "max" and "Max" both lead
  // to MaxAdAdapter, while "MAX" gives MAXAdAdapter, which is not registered.
  const Case cases[] = {{"max", true}, {"Max", true}, {"debug", true}, {"MAX", false}, {"", false}, {"unknown", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adID);
    log.Clear();
    auto adapter = AdAdapterRegistry::CreateSourceAdapter(Source(c.adID));
    EXPECT_EQ(adapter != nullptr, c.made);
    if (!c.made) EXPECT_TRUE(log.Contains("AdAdapter is Null![adID=" + c.adID + "]"));
  }
  // The adapter is a temporary that lives to the end of this expression, long enough to test its
  // type but not to keep the pointer.
  EXPECT_NE(dynamic_cast<MaxAdAdapter*>(AdAdapterRegistry::CreateSourceAdapter(Source("max")).get()), nullptr);
  EXPECT_EQ(AdAdapterRegistry::ClassNameFor("MAX"), "MAXAdAdapter");
}

TEST_F(StrategiesTest, CompositeFallsBackToTheNextSourceThatCanServe) {
  CompositeAdAdapter composite;
  composite.Init({Source("fake"), Source("fake")});
  ASSERT_EQ(FakeAdAdapter::made.size(), 2u);
  FakeAdAdapter &first = *FakeAdAdapter::made[0], &second = *FakeAdAdapter::made[1];
  first.rewardReady = false;
  EXPECT_TRUE(composite.canShowRewardAd());
  composite.showRewardVideo(nullptr, "freeBorn");
  EXPECT_EQ(first.rewardShows, 0);
  EXPECT_EQ(second.rewardShows, 1);
  second.rewardReady = false;
  EXPECT_FALSE(composite.canShowRewardAd());
  composite.showRewardVideo(nullptr, "freeBorn");
  EXPECT_EQ(first.rewardShows + second.rewardShows, 1);  // nobody could: nothing shown
  // A source whose switch is off never serves, ready or not.
  first.rewardReady = true;
  // The switch is changed after Init, so the composite has to consult the adapter's current config
  // on each check.
  first.config.enableReward = false;
  EXPECT_FALSE(composite.canShowRewardAd());
}

TEST_F(StrategiesTest, CompositeSkipsSourcesWithoutAnAdapterClass) {
  CompositeAdAdapter composite;
  auto inUse = composite.Init({Source("nosuch"), Source("fake")});
  ASSERT_TRUE(inUse);
  // The returned list keeps the source that got no adapter, so its positions need not match those
  // in adapters().
  EXPECT_EQ(inUse->size(), 2u);
  EXPECT_EQ(composite.adapters().size(), 1u);
  EXPECT_TRUE(composite.canShowInterstitialAd());
}

TEST_F(StrategiesTest, WeightsOneAndThreeChooseTheSecondSourceThreeTimesInFour) {
  int second = 0;
  const int runs = 4000;
  engine::Random::InitState(42);
  for (int i = 0; i < runs; ++i) {
    PercentAdAdapter percent;
    // Different ids let the result tell which source was drawn. The weights add up to 4, so the
    // second should win 3 / 4 of the runs.
    auto inUse = percent.Init({Source("fake", 1), Source("debug", 3)});
    ASSERT_TRUE(inUse);
    ASSERT_EQ(inUse->size(), 1u);
    second += inUse->front().adID == "debug";
  }
  // The standard deviation over 4000 runs is about 0.007, so 0.02 allows nearly three of them.
  EXPECT_NEAR(static_cast<double>(second) / runs, 0.75, 0.02);
}

TEST_F(StrategiesTest, PercentChoiceLastsTheRunAndAllZeroWeightsLeaveNoAds) {
  auto percent = std::make_shared<PercentAdAdapter>();
  // A weight of 0 cannot be drawn, which makes the outcome certain without a seed.
  auto inUse = percent->Init({Source("fake", 0), Source("fake", 5)});
  ASSERT_TRUE(inUse);
  EXPECT_EQ(FakeAdAdapter::made.size(), 1u);  // only the chosen source gets an adapter
  EXPECT_EQ(percent->getConfig()->percentWeight, 5);
  EXPECT_EQ(tracked.back(), (TrackedEvent{"InitializePercentAd", {{"ChoseAd", "fake"}}}));

  auto none = std::make_shared<PercentAdAdapter>();
  // Weights that add up to 0 leave nothing to draw from: Init returns no list, and the manager
  // below ends up without an adapter and answers no.
  EXPECT_FALSE(none->Init({Source("fake", 0), Source("fake", 0)}));
  EXPECT_EQ(tracked.back().name, "InitializePercentAdError");
  UseLoadType(AdConstant::AdLoadType::Percent);
  AdConfig zero = Source("fake", 0);
  AdManager& ads = Init({zero});
  EXPECT_EQ(ads.adAdapterInstance, nullptr);
  EXPECT_FALSE(ads.canShowRewardAd(true));
}

TEST_F(StrategiesTest, PerRequestDrawPicksAmongTheReadySourcesOnEveryShow) {
  PercentEachAdAdapter each;
  each.Init({Source("fake", 1), Source("fake", 1)});
  FakeAdAdapter &a = *FakeAdAdapter::made[0], &b = *FakeAdAdapter::made[1];
  for (int i = 0; i < 200; ++i) each.showRewardVideo(nullptr, "p");
  EXPECT_EQ(a.rewardShows + b.rewardShows, 200);
  // Each source expects 100 of 200 shows with a deviation of about 7, so a bound of 70 is some
  // four deviations away.
  EXPECT_GT(a.rewardShows, 70);
  EXPECT_GT(b.rewardShows, 70);
  a.rewardReady = false;
  const int aBefore = a.rewardShows;
  for (int i = 0; i < 50; ++i) each.showRewardVideo(nullptr, "p");
  EXPECT_EQ(a.rewardShows, aBefore);  // the one not ready is never drawn
  EXPECT_EQ(a.rewardShows + b.rewardShows, 250);
  a.rewardReady = b.rewardReady = false;
  // Drops the events of the earlier shows, so the list below holds just what a request with no
  // ready source reports.
  tracked.clear();
  each.showRewardVideo(nullptr, "p");
  EXPECT_EQ(TrackedNames(), std::vector<std::string>{"InitializePercentEachAdError"});
}

TEST_F(StrategiesTest, PerRequestHighPriceChecksDrawAFreshSourceEachCall) {
  PercentEachAdAdapter each;
  each.Init({Source("fake", 1), Source("fake", 1)});
  FakeAdAdapter::made[0]->rewardReady = true;
  FakeAdAdapter::made[1]->rewardReady = false;
  int yes = 0;
  // The price check asks one drawn source, not all of them. With one of two ready about 100 of 200
  // calls say yes, and two calls in a row may disagree.
  for (int i = 0; i < 200; ++i) yes += each.canShowHighRewardAdPrice(5);
  EXPECT_GT(yes, 70);
  EXPECT_LT(yes, 130);
  EXPECT_TRUE(each.canShowRewardAd());  // any source answers for the plain check
}

// A source that serves single placements; only its placement preloads matter.
class QueueSource : public IQueueAdAdapter {
 public:
  // Static because the registry makes the instance and the test holds no pointer to it at that
  // point. It outlives a test, so it is cleared before use.
  static inline std::vector<std::string> visited;
  AdConfig config;
  void init(const std::string&, const std::string&, const AdConfig& c) override { config = c; }
  bool canShowReward(const std::string&) override { return false; }
  bool canShowInterstitial(const std::string&) override { return false; }
  // Only the overloads that take a placement id record a visit; a call to the general preloads
  // further down would leave no trace and fail the comparison.
  void preloadRewardVideoAd(const std::string& id, AdLoadListenerPtr) override { visited.push_back(id); }
  void preloadInterstitialAd(const std::string& id, AdLoadListenerPtr) override { visited.push_back(id); }
  void showInterstitialAd(const std::string&, AdShowListenerPtr, const std::string&) override {}
  void showRewardVideo(const std::string&, AdShowListenerPtr, const std::string&) override {}
  void preloadRewardVideoAd(bool, AdLoadListenerPtr, bool) override {}
  void preloadInterstitialAd(int, int, bool, AdLoadListenerPtr, bool) override {}
  void hideBanner() override {}
  void showBannerAd(int, int, bool, AdShowListenerPtr) override {}
  void showInterstitialAd(AdShowListenerPtr, const std::string&) override {}
  void showRewardVideo(AdShowListenerPtr, const std::string&) override {}
  bool canShowRewardAd() override { return false; }
  bool canShowInterstitialAd() override { return false; }
  void showNative(float, float, float, float, const std::string&) override {}
  void hideNative() override {}
  void showSplash() override {}
  bool canShowHighInterstitialAdPrice(float) override { return false; }
  bool canShowHighRewardAdPrice(float) override { return false; }
  std::optional<AdConfig> getConfig() override { return config; }
  bool canShowImageInterstitialAd() override { return false; }
  void showImageInterstitialAd(AdShowListenerPtr, const std::string&) override {}
  void preloadImageInterstitialAd(bool) override {}
};

TEST_F(StrategiesTest, TheQueueVisitsItsPlacementsInTurnAndWraps) {
  // The name follows the registry's rule: "queueSource" with its first letter raised, plus
  // AdAdapter.
  AdAdapterRegistry::Register("QueueSourceAdAdapter", [] { return std::make_shared<QueueSource>(); });
  QueueSource::visited.clear();
  QueueAdAdapter queue;
  queue.init(1, 1,
             {{"queueSource", "r0", AdType::REWARD_AD},
              {"queueSource", "i0", AdType::INTERSTITIAL},
              {"queueSource", "r1", AdType::REWARD_AD},
              {"queueSource", "r2", AdType::REWARD_AD}});
  // Rewards and interstitials take turns separately. Four reward calls pass over i0 and give r0,
  // r1, r2 and then r0 again; the interstitial call starts at i0.
  for (int i = 0; i < 4; ++i) queue.preloadRewardVideoAd(true, nullptr, false);
  queue.preloadInterstitialAd(0, 0, true, nullptr, false);
  EXPECT_EQ(QueueSource::visited, (std::vector<std::string>{"r0", "r1", "r2", "r0", "i0"}));
  auto source = queue.getAdAdapter("queueSource");
  ASSERT_NE(source, nullptr);
  // Placements of one source share a single adapter, whose config lists their reward ids joined by
  // commas.
  EXPECT_EQ(source->getConfig()->rewardID, "r0,r1,r2");
  // QueueSource answers no to every readiness check, so this yes is the queue's own and not the
  // source's.
  EXPECT_TRUE(queue.canShowRewardAd());
  EXPECT_FALSE(queue.canShowImageInterstitialAd());
}

TEST_F(StrategiesTest, TheDebugSourceClosesAtOnceWithItsUnitId) {
  AdTracking::SetOwnTrackerSender([this](const std::string& n, const AdTracking::Params&) { tracked.push_back({"own:" + n, {}}); });
  DebugAdAdapter debug;
  AdConfig c = Source("debug");
  debug.init("", "", c);
  auto listener = std::make_shared<AdShowListener>();
  std::vector<std::string> closes;
  listener->onCloseListener += [&](const std::string& id, const std::optional<AdInfo>& info) {
    // The suffix makes a passed AdInfo visible; the bare ids expected below show that the debug
    // source passes none.
    closes.push_back(id + (info ? " info" : ""));
  };
  EXPECT_TRUE(debug.canShowRewardAd());
  // No frame is stepped before the closes are compared, so the listener must be called within the
  // show call itself.
  debug.showRewardVideo(listener, "p");
  debug.showInterstitialAd(listener, "p");
  EXPECT_EQ(closes, (std::vector<std::string>{"debug-reward", "debug-inter"}));
  EXPECT_EQ(TrackedNames(), (std::vector<std::string>{"own:DebugReward", "own:DebugInterstitial"}));
}

}  // namespace
