/*
 * Drives the MAX adapter against the desktop network, from preload through show to close, and
 * checks what listeners, tracking events and busy flags report. The network raises its events on
 * its own thread and listeners run on the main thread in a later frame, so the tests step Frames
 * or Seconds before they look. Two clocks are in play: engine time moves loads and countdowns,
 * while clockMillis decides load timeouts and report intervals. ConfigureUnits has to come before
 * an adapter loads, or the unit would not yet have the test's settings.
 */
#include "ads/max_ad_adapter.h"

#include <atomic>
#include <thread>

#include "tests/ads/ad_fixture.h"

namespace {

class MaxAdAdapterTest : public AdFixture {
 protected:
  static AdConfig MaxSource(const std::string& extraInfo) {
    AdConfig c = Source("max");
    // Keeps the medium rectangle out of tests that are not about it; the placement test switches
    // it back on.
    c.enableNative = false;
    c.extraInfo = extraInfo;
    return c;
  }
  std::shared_ptr<MaxAdAdapter> MakeMax(const AdConfig& c) {
    DesktopAdNetwork::Instance().ConfigureUnits(c);
    // The cast gives null when the registry returns nothing or an adapter of another class.
    return std::dynamic_pointer_cast<MaxAdAdapter>(AdAdapterRegistry::CreateSourceAdapter(c));
  }
  static DesktopAdNetwork& Net() { return DesktopAdNetwork::Instance(); }
  // Closes the full-screen ad the way its close button does.
  static void CloseAd() {
    auto state = Net().State();
    // ASSERT leaves only this helper, so after a failure here the calling test still runs on.
    ASSERT_TRUE(state.fullScreen);
    Net().CloseFullScreen(state.fullScreen->showId);
  }
};

TEST_F(MaxAdAdapterTest, EventsArriveOnTheNetworkThreadAndListenersOnTheMainThread) {
  auto max = MakeMax(MaxSource("loadSeconds=0.5"));
  std::atomic<bool> loaded{false};
  std::thread::id eventThread;
  MaxSdkEvents watch;
  watch.onRewardedAdLoaded = [&](const std::string&, const MaxSdkAdInfo& info) {
    eventThread = std::this_thread::get_id();
    EXPECT_GT(info.revenue, 0);
    // Stored last and read first: eventThread is a plain variable, and the atomic flag is what
    // orders its write before the main thread's read.
    loaded = true;
  };
  const int token = Net().Subscribe(watch);
  max->preloadRewardVideoAd(true, std::make_shared<AdLoadListener>(), false);
  // At 60 frames a second, 20 frames are about 0.33 s, short of the 0.5 s load, and 40 are about
  // 0.67 s, past it.
  Frames(20);
  EXPECT_FALSE(loaded);  // a load takes its time
  Frames(20);
  EXPECT_TRUE(loaded);
  EXPECT_NE(eventThread, std::this_thread::get_id());
  EXPECT_EQ(eventThread, Net().threadId());
  EXPECT_TRUE(max->canShowRewardAd());

  auto listener = std::make_shared<AdShowListener>();
  std::vector<std::thread::id> listenerThreads;
  listener->onAdShowListener += [&](const std::string&) { listenerThreads.push_back(std::this_thread::get_id()); };
  max->showRewardVideo(listener, "freeBorn");
  Frames(3);
  ASSERT_EQ(listenerThreads.size(), 1u);
  EXPECT_EQ(listenerThreads[0], std::this_thread::get_id());
  EXPECT_EQ(tracked.back(), (TrackedEvent{"Max_RewardedVideo_Show", {{"position", "freeBorn"}}}));
  Net().Unsubscribe(token);
}

TEST_F(MaxAdAdapterTest, ARewardedVideoPaysOnlyWhenItsCountdownEnds) {
  struct Case {
    const char* name;
    double watchSeconds;  // before the close button is pressed
    std::vector<std::string> heard;
    int rewardedCloses;
  };
  // The close listener is the one that pays: it is heard only when the 10 s countdown has run out,
  // while dismiss follows either way. After 3 s there is no "close"; after 10.5 s it comes before
  // "dismiss".
  const Case cases[] = {
      {"closed early", 3, {"show", "dismiss"}, 0},
      {"watched to the end", 10.5, {"show", "close", "dismiss"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Engine::Instance().Reset();
    // The close count lives in PlayerPrefs and the handler is a singleton, so both are emptied to
    // let each case count from zero.
    engine::PlayerPrefs::UseMemoryStore();
    RewardAdCloseHandler::Instance().Reset();
    RewardAdCloseHandler::Instance().InitBase(std::make_shared<BrickConfig>(record));
    AdConfig source = MaxSource("loadSeconds=0.2;rewardSeconds=10");
    DesktopAdNetwork::Instance().ConfigureUnits(source);
    AdManager& ads = Init({source});
    Frames(30);
    ASSERT_TRUE(ads.canShowRewardAd(true));
    auto listener = std::make_shared<AdShowListener>();
    std::vector<std::string> heard;
    listener->onAdShowListener += [&](const std::string&) { heard.push_back("show"); };
    listener->onCloseListener += [&](const std::string&, const std::optional<AdInfo>& info) {
      EXPECT_FALSE(info);  // this adapter never passes revenue on
      heard.push_back("close");
    };
    listener->onDissmissListener += [&](const std::string&) { heard.push_back("dismiss"); };
    ads.ShowRewardBasedVideoWithKey(listener, "freeBorn");
    Seconds(c.watchSeconds);
    // The end of the countdown does not take the ad off the screen; that needs the close button.
    EXPECT_TRUE(Net().State().fullScreen);
    CloseAd();
    Frames(3);
    EXPECT_EQ(heard, c.heard);
    EXPECT_FALSE(ads.isShowReward);
    EXPECT_FALSE(Net().State().fullScreen);
    // A video dismissed early does not add to the stored count, which drives the SDK start and
    // registration.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("OpenRewardAdTimes", 0), c.rewardedCloses);
  }
}

TEST_F(MaxAdAdapterTest, AnInterstitialCannotBeClosedBeforeItsTimeAndEndsWithADismiss) {
  auto max = MakeMax(MaxSource("loadSeconds=0.1;interstitialSeconds=4"));
  max->preloadInterstitialAd(1080, 1920, true, std::make_shared<AdLoadListener>(), false);
  Frames(10);
  ASSERT_TRUE(max->canShowInterstitialAd());
  auto listener = std::make_shared<AdShowListener>();
  int dismisses = 0;
  listener->onDissmissListener += [&](const std::string&) { ++dismisses; };
  max->showInterstitialAd(listener, "PassLevelCP");
  Seconds(2);
  // Pressed at 2 s of 4, the button has no effect and the ad stays. The second press comes at
  // about 4.5 s and is accepted.
  CloseAd();
  Frames(3);
  EXPECT_EQ(dismisses, 0);
  EXPECT_TRUE(Net().State().fullScreen);
  Seconds(2.5);
  CloseAd();
  Frames(3);
  EXPECT_EQ(dismisses, 1);
  EXPECT_FALSE(max->canShowInterstitialAd());  // shown ads are used up
}

TEST_F(MaxAdAdapterTest, ALoadThatNeverAnswersIsReleasedOnlyAfterLoadTimeout) {
  struct Case {
    int loadTimeout;
    bool releasedAfter31s;
  };
  // The last call comes 10 + 21 = 31 s after the load began, just past a timeout of 30. A timeout
  // of 0 means the load is not given up at all.
  for (const Case& c : {Case{30, true}, Case{0, false}}) {
    SCOPED_TRACE(c.loadTimeout);
    engine::Engine::Instance().Reset();
    tracked.clear();
    AdConfig source = MaxSource("loadSeconds=1000000");
    source.loadTimeout = c.loadTimeout;
    auto max = MakeMax(source);
    max->preloadRewardVideoAd(true, std::make_shared<AdLoadListener>(), false);
    EXPECT_TRUE(max->_rewardCallback->isBusy());
    // Only the wall clock moves and no frame is stepped, so the timeout can be noticed nowhere but
    // in the next preload call.
    clockMillis += 10'000;
    log.Clear();
    max->preloadRewardVideoAd(true, std::make_shared<AdLoadListener>(), false);
    EXPECT_TRUE(log.Contains("max reward ad is busy, skip load!"));
    clockMillis += 21'000;
    log.Clear();
    max->preloadRewardVideoAd(true, std::make_shared<AdLoadListener>(), false);
    EXPECT_EQ(log.Contains("max reward load time out, clear busy state!"), c.releasedAfter31s);
    EXPECT_EQ(log.Contains("preload max reward Ad!"), c.releasedAfter31s);
    EXPECT_EQ(CountTracked("RewardBusyTimeout"), c.releasedAfter31s ? 1 : 0);
    EXPECT_TRUE(max->_rewardCallback->isBusy());  // busy again with the new load, or still
  }
}

TEST_F(MaxAdAdapterTest, ALoadedAdIsNotLoadedAgainUnlessReadinessIsIgnored) {
  AdConfig source = MaxSource("loadSeconds=0.1");
  auto max = MakeMax(source);
  max->preloadRewardVideoAd(true, std::make_shared<AdLoadListener>(), false);
  Frames(10);
  log.Clear();
  max->preloadRewardVideoAd(true, std::make_shared<AdLoadListener>(), false);
  EXPECT_TRUE(log.Contains("max reward ad is ready, skip load!"));
  log.Clear();
  // Ignoring readiness lifts only the first of two checks. The busy check still follows and stops
  // the load.
  max->preloadRewardVideoAd(true, std::make_shared<AdLoadListener>(), true);
  EXPECT_TRUE(log.Contains("max reward ad is ready, but isIgnoreReady!"));
  EXPECT_TRUE(log.Contains("max reward ad is busy, skip load!"));  // loaded, not shown: still busy
}

TEST_F(MaxAdAdapterTest, LoadFailuresAreCountedAndReportedOncePerInterval) {
  AdConfig source = MaxSource("fill=0;loadSeconds=0.1;errorCodes=204");
  source.enableErrorReport = true;
  source.reportInterval = 60;
  auto max = MakeMax(source);
  // A report goes out at the start of a preload, before that call's own load can fail, so each
  // report covers earlier calls only.
  auto failOnce = [&] {
    max->preloadRewardVideoAd(true, std::make_shared<AdLoadListener>(), false);
    Frames(10);
    clockMillis += 1000;
  };
  failOnce();  // nothing to report yet
  EXPECT_EQ(CountTracked("RewardError"), 0);
  failOnce();  // reports the first failure (never reported before)
  // The parameter name is the unit id and the error code run together; its value is the number of
  // failures.
  EXPECT_EQ(tracked.back(), (TrackedEvent{"RewardError", {{"max-reward204", "1"}}}));
  failOnce();
  failOnce();
  EXPECT_EQ(CountTracked("RewardError"), 1);  // within the interval
  clockMillis += 61'000;
  max->preloadRewardVideoAd(true, std::make_shared<AdLoadListener>(), false);
  EXPECT_EQ(CountTracked("RewardError"), 2);
  // Failures from calls two, three and four make 3. The first is missing because sending a report
  // restarts the count.
  EXPECT_EQ(tracked.back(), (TrackedEvent{"RewardError", {{"max-reward204", "3"}}}));
}

TEST_F(MaxAdAdapterTest, LoadFailuresReachTheLoadListenerOnTheMainThread) {
  auto max = MakeMax(MaxSource("fill=0;loadSeconds=0.1;errorCodes=-1009"));
  auto listener = std::make_shared<AdLoadListener>();
  std::vector<std::pair<std::string, std::thread::id>> errors;
  // The code arrives as text although the network raises it as a number.
  listener->onErrorListener += [&](const std::string&, const std::string& code) {
    errors.push_back({code, std::this_thread::get_id()});
  };
  max->preloadInterstitialAd(1080, 1920, true, listener, false);
  Frames(10);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].first, "-1009");
  EXPECT_EQ(errors[0].second, std::this_thread::get_id());
}

TEST_F(MaxAdAdapterTest, AFailedBannerIsRetriedNoSoonerThanTheFloorEvenWithoutLoadTimeout) {
  AdConfig source = MaxSource("fill=0;loadSeconds=0");
  // With a load that fails at once and no timeout to space the attempts, only the built-in minimum
  // keeps the banner from retrying in quick succession.
  source.loadTimeout = 0;
  // The predicate is static and so is shared by all MAX adapters, not tied to the one made below.
  MaxAdAdapter::SetBannerWanted([] { return true; });
  auto max = MakeMax(source);
  std::atomic<int> failures{0};
  MaxSdkEvents watch;
  watch.onBannerAdLoadFailed = [&](const std::string&, int) { ++failures; };
  const int token = Net().Subscribe(watch);
  max->showBannerAd(0, 0, false, nullptr);
  Frames(3);
  EXPECT_EQ(failures, 1);
  // Stops half a second short of the minimum; the extra second then passes it by about as much.
  Seconds(MaxBannerCallback::kMinRetrySeconds - 0.5);
  EXPECT_EQ(failures, 1);
  Seconds(1);
  EXPECT_EQ(failures, 2);
  MaxAdAdapter::SetBannerWanted([] { return false; });
  Seconds(MaxBannerCallback::kMinRetrySeconds + 1);
  EXPECT_EQ(failures, 2);  // not wanted any more: no retry
  Net().Unsubscribe(token);
}

TEST_F(MaxAdAdapterTest, ImageInterstitialsSplashAndHighPriceAreNotServed) {
  auto max = MakeMax(MaxSource(""));
  EXPECT_FALSE(max->canShowImageInterstitialAd());
  EXPECT_FALSE(max->canShowHighRewardAdPrice(1));
  EXPECT_FALSE(max->canShowHighInterstitialAdPrice(1));
  EXPECT_EQ(max->getConfig()->adID, "max");
}

}  // namespace

namespace {

// The medium rectangle is placed in dp at the display's density (the native
// bridge's conversion): centred for its 300 dp width, at the y it is shown at.
TEST_F(MaxAdAdapterTest, TheMediumRectangleIsPlacedInDpAtTheDisplaysDensity) {
  struct Case {
    float dpi;
    float xDp, yDp;  // 1080 px wide screen, shown at y = 600 px
  };
  // Density is dpi / 160. At 320 it is 2: the screen is 540 dp wide, so x = (540 - 300) / 2 = 120
  // and y = 600 / 2 = 300. At 480 it is 3, giving (360 - 300) / 2 = 30 and 200.
  const Case cases[] = {{160, 390, 600}, {320, 120, 300}, {480, 30, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    engine::Engine::Instance().Reset();
    engine::Screen::SetDpi(c.dpi);
    AdConfig source = MaxSource("loadSeconds=0.1");
    source.enableNative = true;
    auto max = MakeMax(source);
    ASSERT_TRUE(max);
    // The x passed is 0, yet the slot is expected centred: x comes from the screen width, and only
    // y from the call.
    max->showNative(0, 600, 0, 0, "GameWin");
    Frames(10);
    auto mrecs = Net().State().mrecs;
    ASSERT_EQ(mrecs.size(), 1u);
    EXPECT_EQ(mrecs[0].xDp, c.xDp);
    EXPECT_EQ(mrecs[0].yDp, c.yDp);
  }
  // The dpi is global, so a leftover 480 would shift placements in later tests.
  engine::Screen::SetDpi(engine::Screen::kDefaultDpi);
}

}  // namespace
