/*
 * Exercises AdManager from the outside, with the fake adapter below it and the tracked events,
 * stored preferences and log as evidence. A typical test changes `record` first, calls Init, takes
 * the newest fake, and clears `tracked` so that events from the initialisation do not mix with its
 * own. For a show, the manager hands the fake a listener, and the test ends the ad by firing a
 * callback on it, which must reach the caller's listener, the registered hooks and the manager's
 * flags. Preload counts are often compared with a value saved after Init, because Init itself
 * already preloads.
 */
#include "ads/ad_manager.h"

#include "tests/ads/ad_fixture.h"

namespace {

class AdManagerTest : public AdFixture {};

TEST_F(AdManagerTest, BeforeInitialisationEveryCheckAnswersFalseAndCountsNothing) {
  AdManager* ads = AdManager::Instance();
  EXPECT_FALSE(ads->canShowRewardAd(true));
  EXPECT_FALSE(ads->canShowInterstitialAd());
  EXPECT_FALSE(ads->canShowImageInterstitialAd());
  EXPECT_FALSE(ads->canShowHighRewardAdPrice(1, true));
  // Despite its name this counts rewarded checks with the same answer in a row; shows are counted
  // in the preference "RewardShowCount".
  EXPECT_EQ(ads->rewardShowCount, 0);
  EXPECT_TRUE(tracked.empty());
}

// numCount is the length of the current run of equal answers: true, true, false is reported as 1,
// 2, 1. The first answer starts a run at 1 whichever way it goes.
TEST_F(AdManagerTest, RunCountersGrowWithEqualAnswersAndRestartOnAChange) {
  struct Case {
    const char* name;
    std::vector<bool> answers;
    std::vector<std::string> numCounts;
  };
  const Case cases[] = {
      {"same twice", {true, true}, {"1", "2"}},
      {"change resets", {true, true, false}, {"1", "2", "1"}},
      {"false from the start", {false, false, false}, {"1", "2", "3"}},
      {"back and forth", {true, false, true}, {"1", "1", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh manager. "change resets" ends on false and the next case begins with
    // false, so a run carried over would report 2 where 1 is expected.
    engine::Engine::Instance().Reset();
    tracked.clear();
    AdManager& ads = Init({Source("fake")});
    FakeAdAdapter* fake = FakeAdAdapter::made.back();
    // Drops what Init sent, leaving only events caused by the checks.
    tracked.clear();
    std::vector<std::string> counts;
    for (bool answer : c.answers) {
      fake->rewardReady = answer;
      EXPECT_EQ(ads.canShowRewardAd(true), answer);
      ASSERT_EQ(tracked.back().name, "CanShowReward");
      EXPECT_EQ(tracked.back().params.at("canShow"), answer ? "True" : "False");
      counts.push_back(tracked.back().params.at("numCount"));
    }
    EXPECT_EQ(counts, c.numCounts);
  }
}

TEST_F(AdManagerTest, InterstitialAndImageInterstitialChecksShareOneRun) {
  AdConfig source = Source("fake");
  // Source leaves this ID unset, so the image check needs it filled in here.
  source.imageInterstitialID = "fake-image";
  AdManager& ads = Init({source});
  FakeAdAdapter* fake = FakeAdAdapter::made.back();
  fake->interstitialReady = true;
  fake->imageReady = true;
  tracked.clear();
  ads.canShowInterstitialAd();
  ads.canShowImageInterstitialAd();
  ads.canShowInterstitialAd();
  // An assertion rather than an expectation, because the lines below index into the list.
  ASSERT_EQ(tracked.size(), 3u);
  EXPECT_EQ(tracked[0], (TrackedEvent{"CanShowInterstitial", {{"canShow", "True"}, {"numCount", "1"}}}));
  EXPECT_EQ(tracked[1], (TrackedEvent{"CanShowImageInterstitial", {{"canShow", "True"}, {"numCount", "2"}}}));
  EXPECT_EQ(tracked[2].params.at("numCount"), "3");
  // The rewarded check keeps its own run.
  ads.canShowRewardAd(true);
  EXPECT_EQ(tracked.back().params.at("numCount"), "1");
}

// isRewardReady asks the same question as canShowRewardAd but stays silent. It still advances the
// run, so the tracked check that follows, also answered false, reports 2 instead of 1.
TEST_F(AdManagerTest, ACheckWithoutTrackingCountsButSendsNothingAndPreloadsNothing) {
  record.preloadBeforeCheck = true;
  AdManager& ads = Init({Source("fake")});
  FakeAdAdapter* fake = FakeAdAdapter::made.back();
  fake->rewardReady = false;
  // Init has preloaded already, so the checks below compare against this number and not against
  // zero.
  const int preloads = fake->rewardPreloads;
  tracked.clear();
  EXPECT_FALSE(ads.isRewardReady());
  EXPECT_TRUE(tracked.empty());
  EXPECT_EQ(fake->rewardPreloads, preloads);
  EXPECT_EQ(ads.rewardShowCount, 1);
  EXPECT_FALSE(ads.canShowRewardAd(true));
  EXPECT_EQ(fake->rewardPreloads, preloads + 1);  // not available: preload first, then the event
  EXPECT_EQ(tracked.back().params.at("numCount"), "2");
}

// The reward routine is started four times: by Init, twice directly and once through _preloadAd.
// If a repeated start were not ignored, both the immediate preloads and those at every interval
// would multiply.
TEST_F(AdManagerTest, OnePreloadRoutinePerKindHoweverOftenItIsStarted) {
  record.adLoadInterval = 4;
  AdManager& ads = Init({Source("fake")});
  FakeAdAdapter* fake = FakeAdAdapter::made.back();
  fake->rewardReady = fake->interstitialReady = false;
  EXPECT_EQ(fake->rewardPreloads, 1);  // at once
  ads.preloadRewardAd();
  ads.preloadRewardAd();
  ads._preloadAd();
  EXPECT_TRUE(ads.isRewardPreloadRunning());
  EXPECT_TRUE(ads.isInterstitialPreloadRunning());
  // Slightly more than two intervals of 4 s, so that the preload due at 8 s falls inside the
  // stepped time.
  Seconds(8.05);
  // t = 0, 4 and 8: one routine, not four stacked ones.
  EXPECT_EQ(fake->rewardPreloads, 3);
  EXPECT_EQ(fake->interstitialPreloads, 3);
}

TEST_F(AdManagerTest, WithNoIntervalEachRoutinePreloadsOnceAndEnds) {
  record.adLoadInterval = 0;
  AdManager& ads = Init({Source("fake")});
  FakeAdAdapter* fake = FakeAdAdapter::made.back();
  Seconds(10);
  EXPECT_EQ(fake->rewardPreloads, 1);
  EXPECT_EQ(fake->interstitialPreloads, 1);
  EXPECT_FALSE(ads.isRewardPreloadRunning());
  // No frame is stepped before the next check, so a restarted routine must make its first preload
  // within the call.
  ads.preloadRewardAd();  // a finished routine may be started again
  EXPECT_EQ(fake->rewardPreloads, 2);
}

// The adapter receives a listener through which a close has three effects: the caller's own
// listener hears it, the reward close action runs, and isShowReward is cleared.
TEST_F(AdManagerTest, RewardedShowCountsTracksAndWrapsTheListener) {
  AdManager& ads = Init({Source("fake")});
  FakeAdAdapter* fake = FakeAdAdapter::made.back();
  auto listener = std::make_shared<AdShowListener>();
  std::vector<std::string> heard;
  listener->onCloseListener += [&](const std::string& id, const std::optional<AdInfo>&) { heard.push_back("close " + id); };
  int closeActions = 0;
  ads.SetRewardCloseAction([&] { ++closeActions; });
  tracked.clear();
  ads.ShowRewardBasedVideoWithKey(listener, "freeBorn");
  // Still set here because the fake only stores the listener; the flag stays up until a callback
  // ends the show.
  EXPECT_TRUE(ads.isShowReward);
  EXPECT_EQ(fake->rewardShows, 1);
  // Comparing the whole list also proves that the show sends no second event.
  EXPECT_EQ(TrackedNames(), std::vector<std::string>{"RewardVideo_ReqeustShow"});
  EXPECT_EQ(engine::PlayerPrefs::GetInt("RewardShowCount", 0), 1);
  fake->lastListener->onClose("unit", AdInfo(12, 0.012, "src"));
  EXPECT_EQ(heard, std::vector<std::string>{"close unit"});
  EXPECT_EQ(closeActions, 1);
  EXPECT_FALSE(ads.isShowReward);
}

TEST_F(AdManagerTest, ADismissedRewardedVideoRunsOnlyTheDismissWrapper) {
  record.OpenRedTimes = 1;
  // The close handler gets its own copy of the record, so it is set up and the zero preferences at
  // the end show that a dismiss did not reach it.
  RewardAdCloseHandler::Instance().InitBase(std::make_shared<BrickConfig>(record));
  AdManager& ads = Init({Source("fake")});
  FakeAdAdapter* fake = FakeAdAdapter::made.back();
  int closeActions = 0, dismisses = 0;
  ads.SetRewardCloseAction([&] { ++closeActions; });
  auto listener = std::make_shared<AdShowListener>();
  listener->onDissmissListener += [&](const std::string&) { ++dismisses; };
  ads.ShowRewardBasedVideoWithKey(listener, "freeBorn");
  fake->lastListener->onDissmiss("unit");
  EXPECT_EQ(dismisses, 1);
  EXPECT_EQ(closeActions, 0);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("OpenRewardAdTimes", 0), 0);  // no CloseHandler
  EXPECT_EQ(engine::PlayerPrefs::GetInt("TrackingRegister", 0), 0);
  EXPECT_FALSE(ads.isShowReward);
}

// A refused show must not leave the caller waiting: the error callback gets kNoAdMessage, both
// flags are down, the adapter is not asked to show, and the observer still gets exactly one
// record, marked as failed.
TEST_F(AdManagerTest, AShowNoSourceCanServeTellsTheCallerAndClearsTheFlag) {
  struct Case {
    const char* name;
    bool reward;
  };
  for (const Case& c : {Case{"rewarded", true}, Case{"interstitial", false}}) {
    SCOPED_TRACE(c.name);
    engine::Engine::Instance().Reset();
    AdManager& ads = Init({Source("fake")});
    FakeAdAdapter* fake = FakeAdAdapter::made.back();
    fake->rewardReady = fake->interstitialReady = false;
    std::vector<AdManager::ShowRecord> records;
    // The observer is set on the class and refers to `records`, a local of this pass. The next
    // pass installs its own, and TearDown removes the last one.
    AdManager::SetShowObserver([&](const AdManager::ShowRecord& r) { records.push_back(r); });
    auto listener = std::make_shared<AdShowListener>();
    std::string error;
    listener->onErrorListener += [&](const std::string&, const std::string& message) { error = message; };
    if (c.reward)
      ads.ShowRewardBasedVideoWithKey(listener, "freeBorn");
    else
      ads.ShowInterstitialWithKey(listener, "PassLevelCP");
    EXPECT_EQ(error, AdManager::kNoAdMessage);
    EXPECT_FALSE(ads.isShowReward);
    EXPECT_FALSE(ads.isShowInterstitial);
    EXPECT_EQ(fake->rewardShows + fake->interstitialShows, 0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].served);
    EXPECT_EQ(records[0].result, "failed");
  }
}

TEST_F(AdManagerTest, InterstitialShowPreloadsBothKindsFirstWhenAskedAndCloseRunsItsHooks) {
  record.preloadAdBeforeShow = true;
  record.preloadAdAfterClose = true;
  AdManager& ads = Init({Source("fake")});
  FakeAdAdapter* fake = FakeAdAdapter::made.back();
  const int rewardBefore = fake->rewardPreloads, interBefore = fake->interstitialPreloads;
  int shows = 0, closes = 0;
  ads.SetInterstitialShowAction([&] { ++shows; });
  // Setting a close action adds to those already set. The throwing one is registered first on
  // purpose: the counter after it reaches 1 only if the exception is caught and the remaining
  // hooks still run.
  ads.SetInterstitialCloseAction([&] { throw std::runtime_error("faulty hook"); });
  ads.SetInterstitialCloseAction([&] { ++closes; });
  // The caller's listener may be null; the manager's own bookkeeping and hooks must work without
  // it.
  ads.ShowInterstitialWithKey(nullptr, "PassLevelCP");
  EXPECT_EQ(fake->rewardPreloads, rewardBefore + 1);
  EXPECT_EQ(fake->interstitialPreloads, interBefore + 1);
  EXPECT_EQ(shows, 1);
  EXPECT_TRUE(ads.isShowInterstitial);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("InterstitialShowCount", 0), 1);
  fake->lastListener->onDissmiss("unit");
  EXPECT_EQ(closes, 0);  // the close hooks are not run on a dismiss
  // One preload came before the show and one after the dismiss, hence 2 above the saved count. A
  // dismiss therefore preloads like a close although it skips the close hooks.
  EXPECT_EQ(fake->interstitialPreloads, interBefore + 2);  // preload after close
  EXPECT_FALSE(ads.isShowInterstitial);
  ads.ShowInterstitialWithKey(nullptr, "PassLevelCP");
  fake->lastListener->onClose("unit", std::nullopt);
  EXPECT_EQ(closes, 1);  // after the faulty one, which is logged
  EXPECT_FALSE(ads.isShowInterstitial);
}

// Two sources are given and only the first must come back, equal in every compared field,
// including the timeout set here.
TEST_F(AdManagerTest, TheFirstSourceIsStoredAndReadBack) {
  AdConfig first = Source("fake");
  first.loadTimeout = 17;
  Init({first, Source("debug")});
  auto stored = AdManager::LoadStoredConfig();
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, first);
  // Broken JSON must give an empty result and a log entry, whose text says that parsing the local
  // ad configuration failed.
  engine::PlayerPrefs::SetString(AdManager::SAVE_CONFIG_NAME, "{not json");
  EXPECT_FALSE(AdManager::LoadStoredConfig());
  EXPECT_TRUE(log.ContainsSubstring("解析本地广告配置出错"));
}

// ReenterAdTime is counted in minutes of the wall clock. After the splash at initialisation, 5
// minutes are too few and 5 + 6 = 11 are enough. The refused call in between must not restart the
// gap, or the last 6 minutes alone would fall short of 10.
TEST_F(AdManagerTest, TheSplashGapComesFromTheLoadedRecord) {
  record.ReenterAdTime = 10;
  AdConfig source = Source("fake");
  source.enableSplash = true;
  source.enableReenterAd = false;
  AdManager& ads = Init({source});
  FakeAdAdapter* fake = FakeAdAdapter::made.back();
  EXPECT_EQ(fake->splashes, 1);  // at initialisation
  EXPECT_TRUE(ads.isFirstShowSplash);
  clockMillis += 5 * 60'000;
  ads.showSplash();
  EXPECT_EQ(fake->splashes, 1);  // 5 of 10 minutes
  clockMillis += 6 * 60'000;
  ads.showSplash();
  EXPECT_EQ(fake->splashes, 2);
}

TEST_F(AdManagerTest, ReturningToTheForegroundShowsTheSplashThroughTheQueue) {
  record.ReenterAdTime = 3;
  AdConfig source = Source("fake");
  source.enableSplash = true;
  AdManager& ads = Init({source});
  FakeAdAdapter* fake = FakeAdAdapter::made.back();
  ASSERT_TRUE(ReenterAd::IsInstantiated());
  Frames(2);
  // Frames does not move the wall clock, so the 4 minutes, more than the gap of 3, are added by
  // hand.
  clockMillis += 4 * 60'000;
  engine::Application::NotifyFocus(false);
  engine::Application::NotifyFocus(true);
  EXPECT_EQ(fake->splashes, 1);  // queued, not run by the notification itself
  EXPECT_TRUE(log.Contains("SplashApplicationStateListener onForeground"));
  // The queued splash runs only when the engine steps.
  Frames(2);
  EXPECT_EQ(fake->splashes, 2);
  (void)ads;
}

// The vertical position handed to the adapter is measured from the top of the screen to the top
// edge of the rectangle, while the layout works from the centre with y pointing up.
TEST_F(AdManagerTest, NativeAdsArePlacedOverTheRectangleAndOffScreenPlacesAreLogged) {
  AdManager& ads = Init({Source("fake")});
  FakeAdAdapter* fake = FakeAdAdapter::made.back();
  engine::GameObject* root = engine::CreateUIObject("Root", nullptr);
  auto* canvas = root->AddComponent<engine::Canvas>();
  root->AddComponent<engine::CanvasScaler>();
  engine::GameObject* area = engine::CreateUIObject("Area", root);
  auto* rect = area->GetComponent<engine::RectTransform>();
  rect->sizeDelta({820, 170});
  rect->anchoredPosition({0, -370});
  ads.showNative(rect, 0, 0, "GameWin", nullptr);
  // The list is empty until the adapter has been asked, so its size is settled before indexing.
  ASSERT_EQ(fake->nativeArgs.size(), 4u);
  // 1080 x 1920 at scale 1: the centre is 960 - 370 = 590 from the bottom.
  EXPECT_FLOAT_EQ(fake->nativeArgs[1], 1920 - 590 - 85);
  EXPECT_TRUE(ads.isShowingNative);
  // Has to be checked before the second placement, which logs this very message.
  EXPECT_FALSE(log.ContainsSubstring(NativeADSizeCalc::kPositionError));
  // The centre is now 960 - 1500 = -540, below the bottom edge, which puts the top edge at 1920 +
  // 540 - 85 = 2375. The error is only logged; the request still goes out.
  rect->anchoredPosition({0, -1500});
  ads.showNative(rect, 0, 0, "GameWin", canvas);
  EXPECT_TRUE(log.ContainsSubstring(NativeADSizeCalc::kPositionError));
  EXPECT_GT(fake->nativeArgs[1], 1920);  // still requested
  ads.hideNative();
  EXPECT_FALSE(ads.isShowingNative);
}

}  // namespace
