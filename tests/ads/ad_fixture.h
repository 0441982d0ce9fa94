/*
 * Gives each ad test the same starting state and a fake ad source that the test steers from both
 * ends. SetUp resets the engine and the other shared state, then routes tracking events and clock
 * reads into members of the fixture. A test adjusts `record`, calls Init with configurations built
 * by Source, and picks up the created adapter from FakeAdAdapter::made. From there it sets the
 * fake's readiness flags, steps time with Frames or Seconds, and reads the counters and the
 * collected events. TearDown takes the fixture's callbacks out again, because they point into an
 * object that is about to be destroyed.
 */
#pragma once
// A clean world for ad tests: fresh engine and in-memory preferences, the
// tracking events collected, a wall clock the test moves, the desktop ad
// network emptied, and a scripted source adapter ("fake") whose answers the
// test sets.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ads/ad_clock.h"
#include "ads/ad_manager.h"
#include "ads/ad_tracking.h"
#include "ads/desktop_ad_network.h"
#include "ads/max_ad_adapter.h"
#include "ads/native_ad_size_calc.h"
#include "ads/strategies.h"
#include "platform/application.h"
#include "platform/ui/rect_transform.h"
#include "ads/reward_ad_close_handler.h"
#include "config/app_config.h"
#include "config/config_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"

// Answers what the test says; counts what it was asked to do.
class FakeAdAdapter : public IAdAdapter {
 public:
  // An adapter adds itself when constructed and removes itself when destroyed, so the list holds
  // living adapters only and made.back() right after Init is the newest one.
  static inline std::vector<FakeAdAdapter*> made;  // in creation order (owned by the strategies)
  FakeAdAdapter() { made.push_back(this); }
  ~FakeAdAdapter() override { std::erase(made, this); }

  void init(const std::string&, const std::string&, const AdConfig& c) override { config = c; }
  void preloadRewardVideoAd(bool, AdLoadListenerPtr, bool) override { ++rewardPreloads; }
  void preloadInterstitialAd(int, int, bool, AdLoadListenerPtr, bool) override { ++interstitialPreloads; }
  void hideBanner() override {}
  void showBannerAd(int, int, bool, AdShowListenerPtr) override { ++bannerShows; }
  void showInterstitialAd(AdShowListenerPtr l, const std::string&) override {
    ++interstitialShows;
    lastListener = l;
  }
  void showRewardVideo(AdShowListenerPtr l, const std::string&) override {
    ++rewardShows;
    lastListener = l;
  }
  bool canShowRewardAd() override { return rewardReady; }
  bool canShowInterstitialAd() override { return interstitialReady; }
  void showNative(float x, float y, float w, float h, const std::string&) override {
    nativeArgs = {x, y, w, h};
  }
  void hideNative() override {}
  void showSplash() override { ++splashes; }
  bool canShowHighInterstitialAdPrice(float) override { return interstitialReady; }
  bool canShowHighRewardAdPrice(float) override { return rewardReady; }
  std::optional<AdConfig> getConfig() override { return config; }
  bool canShowImageInterstitialAd() override { return imageReady; }
  void showImageInterstitialAd(AdShowListenerPtr l, const std::string&) override { lastListener = l; }
  void preloadImageInterstitialAd(bool) override {}

  AdConfig config;
  // Plain switches read at each question; the price variants ignore the price and give the same
  // answer as the ordinary check.
  bool rewardReady = true, interstitialReady = true, imageReady = false;
  int rewardPreloads = 0, interstitialPreloads = 0, rewardShows = 0, interstitialShows = 0, bannerShows = 0,
      splashes = 0;
  std::vector<float> nativeArgs;
  // The fake never calls a listener itself, so a show stays open until the test fires onClose or
  // onDissmiss here. Rewarded, interstitial and image shows share this one slot, and a later show
  // overwrites it.
  AdShowListenerPtr lastListener;
};

struct TrackedEvent {
  std::string name;
  std::map<std::string, std::string> params;
  bool operator==(const TrackedEvent&) const = default;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to print events in
// failure messages.
inline void PrintTo(const TrackedEvent& e, std::ostream* os) {
  *os << e.name << " {";
  for (auto& [k, v] : e.params) *os << k << "=" << v << " ";
  *os << "}";
}

class AdFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Engine::Instance().Reset();
    engine::PlayerPrefs::UseMemoryStore();
    engine::Random::InitState(7);
    GameConfigHelper::Reset();
    AdAdapterRegistry::Register("FakeAdAdapter", [] { return std::make_shared<FakeAdAdapter>(); });
    // Captures `this`, as does the clock below, so both must be removed in TearDown before the
    // fixture goes away.
    AdTracking::SetSender([this](const std::string& name, const AdTracking::Params& p) { tracked.push_back({name, p}); });
    AdTracking::SetOwnTrackerSender({});
    // Reads the member at every call, so a test moves the wall clock just by changing clockMillis.
    AdClock::Set([this] { return clockMillis; });
    UseLoadType(AdConstant::AdLoadType::NONE);
    RewardAdCloseHandler::Instance().Reset();
    RewardAdCloseHandler::hooks() = {};
    MaxAdAdapter::SetSdk(nullptr);
    MaxAdAdapter::SetBannerWanted({});
    record.adLoadInterval = 0;  // no repeating preloads unless a test asks
    // Comes last so that nothing logged during the setup can satisfy or break a test's log check.
    log.Clear();
  }
  void TearDown() override {
    engine::Engine::Instance().Reset();
    AdTracking::SetSender({});
    AdClock::Set({});
    AdManager::SetShowObserver({});
    AppConfig::Reset();
    MaxAdAdapter::SetBannerWanted({});
  }

  // Installs a new AppConfig each time, so settings other than these two go back to their
  // defaults.
  static void UseLoadType(AdConstant::AdLoadType type, bool percentChose = false) {
    auto app = std::make_unique<AppConfig>();
    app->adLoadTypeEnum = type;
    app->isPercentADChose = percentChose;
    AppConfig::Install(std::move(app));
  }

  // The ad unit names derive from the ID: "fake" gives "fake-reward", "fake-inter" and so on. No
  // image interstitial ID is set; a test that needs one adds it.
  static AdConfig Source(const std::string& adID, int weight = 1) {
    AdConfig c;
    c.adID = adID;
    c.enableReward = c.enableInterstitial = c.enableBanner = c.enableNative = true;
    c.rewardID = adID + "-reward";
    c.interstitialID = adID + "-inter";
    c.bannerID = adID + "-banner";
    c.nativeID = adID + "-native";
    c.percentWeight = weight;
    return c;
  }

  AdManager& Init(const std::vector<AdConfig>& sources) {
    AdManager* ads = AdManager::Instance();
    ads->InitAd(sources, record);
    return *ads;
  }

  // Advances game time only; clockMillis stays where it is.
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Instance().Step(1.0 / 60.0);
  }
  // Game time and the wall clock together.
  void Seconds(double s) {
    // Adding a half rounds to the nearest frame: 8.05 s gives 483 frames even if the product lands
    // slightly below 483.
    const int frames = static_cast<int>(s * 60 + 0.5);
    for (int i = 0; i < frames; ++i) {
      // Moved before the step, so code run by that frame already sees the new time.
      clockMillis += 1000 / 60;
      engine::Engine::Instance().Step(1.0 / 60.0);
    }
  }

  std::vector<std::string> TrackedNames() const {
    std::vector<std::string> names;
    for (auto& e : tracked) names.push_back(e.name);
    return names;
  }
  int CountTracked(const std::string& name) const {
    int n = 0;
    for (auto& e : tracked) n += e.name == name;
    return n;
  }

  BrickConfig record;
  std::vector<TrackedEvent> tracked;
  int64_t clockMillis = 1'700'000'000'000;
  engine::LogCapture log;
};
