/*
 * Runs the game's rewarded, interstitial, banner and native ads through an IMaxSdk, which is the
 * desktop ad network unless SetSdk put in another. init stores the configuration, creates the
 * callback objects for the enabled kinds and subscribes to the SDK's events; until then the
 * preload, show and hide calls do nothing. Events arrive on the SDK's thread, where they only log
 * and set flags, and go through OnMain to the main thread, where listeners, tracking and the
 * native state are handled. Load failures are counted per unit and message and sent in batches by
 * later preloads.
 */
#include "ads/max_ad_adapter.h"

#include <cmath>

#include "ads/ad_clock.h"
#include "ads/ad_manager.h"
#include "ads/ad_tracking.h"
#include "ads/desktop_ad_network.h"
#include "ads/native_ad_size_calc.h"
#include "platform/game_plugin.h"
#include "platform/log.h"
#include "platform/routine.h"
#include "reward/game_utils.h"
#include "ui/main_thread_dispatcher.h"

namespace {

using Log = engine::Log;
using Queue = OrviaGames::MainThreadDispatcher;

// The slots hand out references to statics made on first use, so the setters can assign through
// them before an adapter exists.
IMaxSdk*& SdkSlot() {
  static IMaxSdk* sdk = nullptr;
  return sdk;
}
std::function<bool()>& BannerWantedSlot() {
  static std::function<bool()> wanted;
  return wanted;
}
std::function<int(int)>& Dp2PxSlot() {
  static std::function<int(int)> f;
  return f;
}
std::function<int(int)>& Px2DpSlot() {
  static std::function<int(int)> f;
  return f;
}

}  // namespace

// ---------------------------------------------------------------- busy flags

void MaxBusyState::SetBusy(bool busy) {
  // The SDK's thread clears the flag while the main thread reads it, hence the lock. The start
  // time is taken only on the change from idle to busy: set at 1000 and again at 5000, it stays
  // 1000, so repeated calls cannot put off the timeout.
  std::lock_guard<std::mutex> hold(lock_);
  if (busy && !_isBusy) startBusyTime_ = AdClock::NowMillis();
  if (!busy) startBusyTime_ = 0;
  _isBusy = busy;
}

bool MaxBusyState::isBusy() const {
  std::lock_guard<std::mutex> hold(lock_);
  return _isBusy;
}

int64_t MaxBusyState::startBusyTime() const {
  std::lock_guard<std::mutex> hold(lock_);
  return startBusyTime_;
}

// Compares flag and time under one lock, so they belong together. It reads the fields directly
// because calling isBusy() here would lock the same non-recursive mutex twice.
bool MaxBusyState::isBusyTimeOut(int seconds) const {
  std::lock_guard<std::mutex> hold(lock_);
  // The limit itself counts as timed out: for 30 seconds, 29999 ms is false and 30000 ms is true.
  // The cast comes before the multiplication, which as int would overflow above 2147483 seconds.
  return _isBusy && startBusyTime_ != 0 &&
         AdClock::NowMillis() - startBusyTime_ >= static_cast<int64_t>(seconds) * 1000;
}

// ---------------------------------------------------------------- banner delays

MaxBannerCallbackObj* MaxBannerCallbackObj::Instance() {
  // Creates a game object on first use, so it belongs on the main thread; the banner's failure
  // handler gets here through OnMain.
  if (!instance_) {
    engine::GameObject* go = engine::GameObject::Create("MaxBannerCallback");
    go->persistent(true);
    instance_ = go->AddComponent<MaxBannerCallbackObj>();
  }
  return instance_;
}

void MaxBannerCallbackObj::OnDestroy() {
  // Lets Instance() create a new object later instead of handing out the destroyed one.
  if (instance_ == this) instance_ = nullptr;
}

namespace {
// Takes its parameters by value on purpose: they are kept in the coroutine's frame across the
// wait, where a reference to the caller's function would dangle.
engine::Routine InvokeAfter(std::function<void()> call, int seconds) {
  co_await engine::WaitForSeconds(static_cast<float>(seconds));
  if (call) call();
}
}  // namespace

void MaxBannerCallbackObj::StartInvoke(std::function<void()> call, int seconds) {
  engine::StartRoutine(this, InvokeAfter(std::move(call), seconds));
}

// ---------------------------------------------------------------- statics

void MaxAdAdapter::SetSdk(IMaxSdk* sdk) { SdkSlot() = sdk; }
// Looked up at every call and not kept by the adapter, so SetSdk belongs before init: the
// subscription and its token are good only for the SDK they came from.
IMaxSdk& MaxAdAdapter::Sdk() { return SdkSlot() ? *SdkSlot() : DesktopAdNetwork::Instance(); }
void MaxAdAdapter::SetBannerWanted(std::function<bool()> wanted) { BannerWantedSlot() = std::move(wanted); }

void MaxAdAdapter::SetDpConversion(std::function<int(int)> dp2px, std::function<int(int)> px2dp) {
  // An empty function brings GamePlugin's conversion back. The two directions are tested
  // separately, so set them as a pair that agrees.
  Dp2PxSlot() = std::move(dp2px);
  Px2DpSlot() = std::move(px2dp);
}

int MaxAdAdapter::Dp2Px(int dp) { return Dp2PxSlot() ? Dp2PxSlot()(dp) : GamePlugin::Dp2Px(dp); }

int MaxAdAdapter::Px2Dp(int px) { return Px2DpSlot() ? Px2DpSlot()(px) : GamePlugin::Px2Dp(px); }

// ---------------------------------------------------------------- adapter

MaxAdAdapter::MaxAdAdapter() = default;

MaxAdAdapter::~MaxAdAdapter() {
  // A zero token means that init never got as far as subscribing.
  if (sdkToken_) Sdk().Unsubscribe(sdkToken_);
}

// Runs `fn` on the main thread with the adapter as its argument, or drops it if the adapter is
// gone by then. The adapter must be owned by a shared_ptr: without one the weak pointer is empty
// and everything passed here would be lost without a word.
void MaxAdAdapter::OnMain(std::function<void(MaxAdAdapter&)> fn) {
  std::weak_ptr<MaxAdAdapter> weak = weak_from_this();
  Queue::Enqueue([weak, fn = std::move(fn)] {
    if (auto self = weak.lock()) fn(*self);
  });
}

// Call this on the main thread. The first parameter is not used.
void MaxAdAdapter::init(const std::string&, const std::string& appKey, const AdConfig& config) {
  // Wakes the queue before an SDK event can reach it from another thread.
  Queue::Enqueue([] {});
  Queue::Instance();  // the queue's component lives on the main thread
  _adConfig = config;
  IMaxSdk& sdk = Sdk();
  sdk.SetSdkKey(appKey);
  sdk.InitializeSdk();
  if (config.debug) sdk.ShowMediationDebugger();
  initialized = true;
  // A callback object exists only for an enabled kind, so the handlers' null tests also stop
  // events of kinds that are switched off.
  if (config.enableReward) _rewardCallback = std::make_shared<MaxRewardCallback>();
  if (config.enableInterstitial) _interstitialCallback = std::make_shared<MaxInterstitialCallback>();
  if (config.enableBanner) {
    _bannerCallback = std::make_shared<MaxBannerCallback>(config.loadTimeout);
    sdk.CreateBanner(config.bannerID, IMaxSdk::BannerPosition::BottomCenter);
    sdk.SetBannerBackgroundColor(config.bannerID, 0, 0, 0, 0);
  }
  if (config.enableNative) {
    float x = 0, y = 0;
    NativePosition(x, y);
    sdk.CreateMRec(config.nativeID, x, y);
  }
  // Comes last because the handlers copy the unit ids out of _adConfig and look at the callback
  // objects made above.
  Subscribe();
}

// The calculator works in pixels, the SDK in dp, so the medium rectangle's width of 300 dp is
// converted on the way in and the result on the way out. At 2 pixels per dp it is asked with 600,
// and an answer of 240 becomes 120 dp. Without a calculator the position is 0, 0.
void MaxAdAdapter::NativePosition(float& xDp, float& yDp) const {
  NativeADSizeCalc* calc = NativeADSizeCalc::Instance();
  xDp = static_cast<float>(Px2Dp(calc ? calc->GetNativeLeft(static_cast<float>(Dp2Px(300))) : 0));
  yDp = static_cast<float>(Px2Dp(calc ? calc->GetNativeTop() : 0));
}

void MaxAdAdapter::Subscribe() {
  // Everything here runs on the SDK's thread: log, flags, then the queue.
  std::weak_ptr<MaxAdAdapter> weak = weak_from_this();
  // The SDK keeps the handlers, so they must not own the adapter. Each one locks it first and
  // gives up if it has gone.
  auto self = [weak] { return weak.lock(); };
  // Copied into the handlers, which can then sort out other units' events without reading the
  // configuration from the SDK's thread.
  const std::string rewardUnit = _adConfig.rewardID, interUnit = _adConfig.interstitialID,
                    bannerUnit = _adConfig.bannerID;
  MaxSdkEvents e;

  // The busy flag stays set here: for a rewarded ad it covers the load and the showing, and falls
  // on a failure, the reward, the dismissal or the timeout in preloadRewardVideoAd.
  e.onRewardedAdLoaded = [rewardUnit](const std::string& unit, const MaxSdkAdInfo&) {
    if (unit == rewardUnit) Log::Info("MaxRewardCallback onRewardedVideoAdLoaded");
  };
  e.onRewardedAdLoadFailed = [self, rewardUnit](const std::string& unit, int code) {
    auto a = self();
    if (!a || unit != rewardUnit || !a->_rewardCallback) return;
    Log::Info("MaxRewardCallback onRewardedVideoAdLoadFail " + std::to_string(code));
    // Cleared right here and not in the queued part, so the kind is free for a new preload before
    // the listener hears of the error.
    a->_rewardCallback->SetBusy(false);
    a->OnMain([unit, code](MaxAdAdapter& m) {
      if (m.rewardLoadListener) m.rewardLoadListener->onError(unit, std::to_string(code));
    });
  };
  e.onRewardedAdFailedToDisplay = [self, rewardUnit](const std::string& unit, int code) {
    auto a = self();
    if (!a || unit != rewardUnit || !a->_rewardCallback) return;
    Log::Info("MaxRewardCallback onRewardedVideoAdPlayFail " + unit + " " + std::to_string(code));
    a->_rewardCallback->SetBusy(false);
    a->OnMain([unit, code](MaxAdAdapter& m) {
      if (m.rewardShowListener) m.rewardShowListener->onError(unit, std::to_string(code));
    });
  };
  e.onRewardedAdDisplayed = [self, rewardUnit](const std::string& unit, const MaxSdkAdInfo&) {
    auto a = self();
    if (!a || unit != rewardUnit) return;
    Log::Info("MaxRewardCallback OnRewardedAdDisplayedEvent");
    a->OnMain([unit](MaxAdAdapter& m) {
      // The position is read on the main thread, where showRewardVideo wrote it.
      AdTracking::TrackEvent("Max_RewardedVideo_Show", {{"position", m.lastRewardPosition}});
      if (m.rewardShowListener) m.rewardShowListener->onAdShow(unit);
    });
  };
  e.onRewardedAdClicked = [self, rewardUnit](const std::string& unit, const MaxSdkAdInfo&) {
    auto a = self();
    if (!a || unit != rewardUnit) return;
    Log::Info("MaxRewardCallback onRewardedVideoAdPlayClicked");
    a->OnMain([](MaxAdAdapter& m) {
      AdTracking::TrackEvent("Max_RewardedVideo_Click", {{"position", m.lastRewardPosition}});
    });
  };
  e.onRewardedAdHidden = [self, rewardUnit](const std::string& unit, const MaxSdkAdInfo&) {
    auto a = self();
    if (!a || unit != rewardUnit) return;
    Log::Info("MaxRewardCallback OnRewardedAdDismissedEvent");
    a->OnMain([unit](MaxAdAdapter& m) {
      AdTracking::TrackEvent("Max_RewardedVideo_ismiss", {{"position", m.lastRewardPosition}});
      // Before the listener is told, so that a preload started from onDissmiss is not turned away
      // as busy.
      if (m._rewardCallback) m._rewardCallback->SetBusy(false);
      if (m.rewardShowListener) m.rewardShowListener->onDissmiss(unit);
    });
  };
  // The reward reaches the listener as onClose, the closing of the ad as onDissmiss. An ad watched
  // to its end can bring both, one left early only the dismissal.
  e.onRewardedAdReceivedReward = [self, rewardUnit](const std::string& unit, const MaxSdkReward& reward,
                                                   const MaxSdkAdInfo&) {
    auto a = self();
    if (!a || unit != rewardUnit || !a->_rewardCallback) return;
    // Set at once on the SDK's thread, ahead of the queued part; the next preload or show resets
    // it.
    a->_rewardCallback->isRewarded = true;
    Log::Info("MaxRewardCallback OnRewardedAdReceivedRewardEvent isReward:" + reward.label + " " +
              std::to_string(reward.amount));
    a->OnMain([unit](MaxAdAdapter& m) {
      if (m._rewardCallback) m._rewardCallback->SetBusy(false);
      if (m.rewardShowListener) m.rewardShowListener->onClose(unit, std::nullopt);
    });
  };

  e.onInterstitialLoaded = [interUnit](const std::string& unit, const MaxSdkAdInfo&) {
    if (unit == interUnit) Log::Info("MaxInterstitialCallback OnInterstitialLoadedEvent unitID:" + unit);
  };
  // From here on the interstitial's events follow the rewarded ones, with their own flag,
  // listeners and position, but without a reward.
  e.onInterstitialLoadFailed = [self, interUnit](const std::string& unit, int code) {
    auto a = self();
    if (!a || unit != interUnit || !a->_interstitialCallback) return;
    Log::Info("MaxInterstitialCallback OnInterstitialFailedEvent " + unit + " " + std::to_string(code));
    a->_interstitialCallback->SetBusy(false);
    a->OnMain([unit, code](MaxAdAdapter& m) {
      if (m.interstitialLoadListener) m.interstitialLoadListener->onError(unit, std::to_string(code));
    });
  };
  e.onInterstitialFailedToDisplay = [self, interUnit](const std::string& unit, int code) {
    auto a = self();
    if (!a || unit != interUnit || !a->_interstitialCallback) return;
    Log::Info("MaxInterstitialCallback InterstitialFailedToDisplayEvent " + unit + " " + std::to_string(code));
    a->_interstitialCallback->SetBusy(false);
    a->OnMain([unit, code](MaxAdAdapter& m) {
      if (m.interstitialShowListener) m.interstitialShowListener->onError(unit, std::to_string(code));
    });
  };
  e.onInterstitialDisplayed = [self, interUnit](const std::string& unit, const MaxSdkAdInfo&) {
    auto a = self();
    if (!a || unit != interUnit) return;
    Log::Info("MaxInterstitialCallback OnInterstitialDisplayedEvent");
    a->OnMain([unit](MaxAdAdapter& m) {
      AdTracking::TrackEvent("Max_Interstitial_Show", {{"position", m.lastInterstitialPosition}});
      if (m.interstitialShowListener) m.interstitialShowListener->onAdShow(unit);
    });
  };
  e.onInterstitialClicked = [self, interUnit](const std::string& unit, const MaxSdkAdInfo&) {
    auto a = self();
    if (!a || unit != interUnit) return;
    Log::Info("MaxInterstitialCallback onInterstitialAdClick");
    a->OnMain([](MaxAdAdapter& m) {
      AdTracking::TrackEvent("Max_Interstitial_Click", {{"position", m.lastInterstitialPosition}});
    });
  };
  e.onInterstitialHidden = [self, interUnit](const std::string& unit, const MaxSdkAdInfo&) {
    auto a = self();
    if (!a || unit != interUnit || !a->_interstitialCallback) return;
    Log::Info("MaxInterstitialCallback OnInterstitialDismissedEvent " + unit);
    a->_interstitialCallback->SetBusy(false);
    a->OnMain([unit](MaxAdAdapter& m) {
      if (m.interstitialShowListener) m.interstitialShowListener->onDissmiss(unit);
    });
  };

  e.onBannerAdLoaded = [self, bannerUnit](const std::string& unit, const MaxSdkAdInfo&) {
    auto a = self();
    if (!a || unit != bannerUnit) return;
    Log::Info("MaxBannerCallback OnBannerAdLoadedEvent");
    if (a->_bannerCallback) a->_bannerCallback->SetBusy(false);
    // Counted for every load the SDK reports, so a banner that reloads while it is up counts
    // again.
    a->OnMain([](MaxAdAdapter&) { AdTracking::TrackEvent("Max_Banner_Show"); });
  };
  e.onBannerAdLoadFailed = [self, bannerUnit](const std::string& unit, int code) {
    auto a = self();
    if (!a || unit != bannerUnit || !a->_bannerCallback) return;
    Log::Info("MaxBannerCallback OnBannerAdLoadFailedEvent " + std::to_string(code));
    a->_bannerCallback->SetBusy(false);
    // The retry needs a game object and a routine, so it is started from the main thread.
    a->OnMain([](MaxAdAdapter& m) {
      // The wait can outlast the adapter, so the delayed call holds it weakly as well.
      std::weak_ptr<MaxAdAdapter> weakSelf = m.weak_from_this();
      MaxBannerCallbackObj::Instance()->StartInvoke(
          [weakSelf] {
            if (auto s = weakSelf.lock()) s->BannerReload();
          },
          m._bannerCallback->RetrySeconds());
    });
  };
  e.onBannerAdClicked = [self, bannerUnit](const std::string& unit, const MaxSdkAdInfo&) {
    auto a = self();
    if (!a || unit != bannerUnit) return;
    Log::Info("MaxBannerCallback OnBannerAdClickedEvent");
    a->OnMain([](MaxAdAdapter&) { AdTracking::TrackEvent("Max_Banner_Click"); });
  };
  // These two only log, so they need the unit id and not the adapter.
  e.onBannerAdExpanded = [bannerUnit](const std::string& unit, const MaxSdkAdInfo&) {
    if (unit == bannerUnit) Log::Info("MaxBannerCallback OnBannerAdExpandedEvent");
  };
  e.onBannerAdCollapsed = [bannerUnit](const std::string& unit, const MaxSdkAdInfo&) {
    if (unit == bannerUnit) Log::Info("MaxBannerCallback OnBannerAdCollapsedEvent");
  };
  const std::string nativeUnit = _adConfig.nativeID;
  // The native ad is the SDK's medium rectangle (MRec). Its outcome is handled wholly on the main
  // thread because nativeLoad_ and pendingNative_ have no lock.
  e.onMRecAdLoaded = [self, nativeUnit](const std::string& unit, const MaxSdkAdInfo&) {
    auto a = self();
    if (!a || unit != nativeUnit) return;
    a->OnMain([](MaxAdAdapter& m) { m.NativeOutcome(true); });
  };
  e.onMRecAdLoadFailed = [self, nativeUnit](const std::string& unit, int code) {
    auto a = self();
    if (!a || unit != nativeUnit) return;
    Log::Info("Max native ad load failed " + std::to_string(code));
    a->OnMain([](MaxAdAdapter& m) { m.NativeOutcome(false); });
  };
  sdkToken_ = Sdk().Subscribe(std::move(e));
}

// Remembers the outcome even when nobody waits for it: an ad loaded ahead of time lets showNative
// answer at once. A waiting position gets one answer and is then cleared, so later reloads do not
// report it again.
void MaxAdAdapter::NativeOutcome(bool filled) {
  nativeLoad_ = filled ? NativeLoad::Loaded : NativeLoad::Failed;
  if (!pendingNative_) return;
  AdManager::NativeResult(*pendingNative_, filled);
  pendingNative_.reset();
}

// Runs when the retry wait is over and asks only then whether a banner is still wanted. With no
// such function set the answer is no, and the retries end here.
void MaxAdAdapter::BannerReload() {
  const bool wanted = BannerWantedSlot() ? BannerWantedSlot()() : false;
  if (wanted) showBannerAd(0, 0, false, nullptr);
}

void MaxAdAdapter::preloadRewardVideoAd(bool, AdLoadListenerPtr listener, bool isIgnoreReady) {
  if (!initialized || !_adConfig.enableReward || !_rewardCallback) return;
  // Preloads are what drives the failure reports, so this comes before the ready and busy checks
  // that may return early.
  ErrorReport();
  IMaxSdk& sdk = Sdk();
  // With either switch on, a ready ad is only logged and the load goes ahead; otherwise it ends
  // the call.
  if (isIgnoreReady || _adConfig.isIgnoreReady) {
    if (sdk.IsRewardedAdReady(_adConfig.rewardID)) Log::Info("max reward ad is ready, but isIgnoreReady!");
  } else if (sdk.IsRewardedAdReady(_adConfig.rewardID)) {
    Log::Info("max reward ad is ready, skip load!");
    return;
  }
  // Must come before the busy check: a load the SDK never answered would otherwise block every
  // later preload.
  if (_adConfig.checkLoadTimeout() && _rewardCallback->isBusyTimeOut(_adConfig.loadTimeout)) {
    Log::Info("max reward load time out, clear busy state!");
    _rewardCallback->SetBusy(false);
    AdTracking::TrackEvent("RewardBusyTimeout");
  }
  if (_rewardCallback->isBusy() && !_adConfig.isIgnoreBusy) {
    Log::Info("max reward ad is busy, skip load!");
    return;
  }
  // Replaced only once the load is certain. A skipped preload leaves the earlier listener in
  // place, and the new one hears nothing.
  rewardLoadListener = listener;
  if (listener && _adConfig.enableErrorReport) {
    std::weak_ptr<MaxAdAdapter> weak = weak_from_this();
    listener->onErrorListener += [weak](const std::string& id, const std::string& message) {
      if (auto s = weak.lock()) s->RewardErrorReport(id, message);
    };
  }
  Log::Info("preload max reward Ad!");
  // Flags first, then the load: a failure may come back at once on the SDK's thread, and setting
  // busy after it would leave the kind blocked with nothing loading.
  _rewardCallback->SetBusy(true);
  _rewardCallback->isRewarded = false;
  sdk.LoadRewardedAd(_adConfig.rewardID);
}

// Takes the same steps as the rewarded preload; the first three parameters are not used.
void MaxAdAdapter::preloadInterstitialAd(int, int, bool, AdLoadListenerPtr listener, bool isIgnoreReady) {
  if (!initialized || !_adConfig.enableInterstitial || !_interstitialCallback) return;
  ErrorReport();
  IMaxSdk& sdk = Sdk();
  if (isIgnoreReady || _adConfig.isIgnoreReady) {
    if (sdk.IsInterstitialReady(_adConfig.interstitialID)) Log::Info("max interstitial ad is ready, but isIgnoreReady!");
  } else if (sdk.IsInterstitialReady(_adConfig.interstitialID)) {
    Log::Info("max interstitial ad is ready, skip load!");
    return;
  }
  if (_adConfig.checkLoadTimeout() && _interstitialCallback->isBusyTimeOut(_adConfig.loadTimeout)) {
    Log::Info("max interstitial load time out, clear busy state!");
    _interstitialCallback->SetBusy(false);
    AdTracking::TrackEvent("InterstitialBusyTimeout");
  }
  if (_interstitialCallback->isBusy() && !_adConfig.isIgnoreBusy) {
    Log::Info("max interstitial ad is busy, skip load!");
    return;
  }
  interstitialLoadListener = listener;
  if (listener && _adConfig.enableErrorReport) {
    std::weak_ptr<MaxAdAdapter> weak = weak_from_this();
    listener->onErrorListener += [weak](const std::string& id, const std::string& message) {
      if (auto s = weak.lock()) s->InterstitialErrorReport(id, message);
    };
  }
  Log::Info("preload max interstitial Ad!");
  // The interstitial kind is not marked busy: a second preload while one is
  // loading asks the network again, which answers it as the same load.
  sdk.LoadInterstitial(_adConfig.interstitialID);
}

// The order matters: before init, or with the kind switched off, the SDK is not asked at all.
bool MaxAdAdapter::canShowRewardAd() {
  return initialized && _adConfig.enableReward && Sdk().IsRewardedAdReady(_adConfig.rewardID);
}

bool MaxAdAdapter::canShowInterstitialAd() {
  return initialized && _adConfig.enableInterstitial && Sdk().IsInterstitialReady(_adConfig.interstitialID);
}

void MaxAdAdapter::showRewardVideo(AdShowListenerPtr listener, const std::string& position) {
  // Nothing ready means no show and no call to the listener, so callers that need an answer ask
  // canShowRewardAd first.
  if (!canShowRewardAd()) return;
  // Position and listener are stored before the SDK is called because the events of this showing
  // use them.
  lastRewardPosition = position;
  rewardShowListener = std::move(listener);
  // Forgets the reward of an earlier ad. The pointer needs no test: init made the object if the
  // kind is enabled, which canShowRewardAd has just checked.
  _rewardCallback->isRewarded = false;
  Sdk().ShowRewardedAd(_adConfig.rewardID);
}

void MaxAdAdapter::showInterstitialAd(AdShowListenerPtr listener, const std::string& position) {
  if (!canShowInterstitialAd()) return;
  lastInterstitialPosition = position;
  interstitialShowListener = std::move(listener);
  Sdk().ShowInterstitial(_adConfig.interstitialID);
}

// The SDK decides place and size from CreateBanner, so the parameters are not used. Busy lasts
// until the banner's load succeeds or fails.
void MaxAdAdapter::showBannerAd(int, int, bool, AdShowListenerPtr) {
  if (!initialized || !_adConfig.enableBanner) return;
  if (_bannerCallback) _bannerCallback->SetBusy(true);
  Sdk().ShowBanner(_adConfig.bannerID);
}

// A retry already waiting is not cancelled; BannerReload finds out at its end whether the banner
// is still wanted.
void MaxAdAdapter::hideBanner() {
  if (!initialized || !_adConfig.enableBanner) return;
  Sdk().HideBanner(_adConfig.bannerID);
}

// Of the numbers only y is used, in pixels; x comes from NativePosition.
void MaxAdAdapter::showNative(float, float y, float, float, const std::string& position) {
  if (!initialized || !_adConfig.enableNative) return;
  // What the player gets is known once the medium rectangle has loaded.
  if (nativeLoad_ == NativeLoad::Loaded) {
    AdManager::NativeResult(position, true);
  } else {
    // NativeOutcome answers for this position when the load ends. Only one can wait, so a newer
    // request takes the place of an older one.
    pendingNative_ = position;
    nativeLoad_ = NativeLoad::Loading;  // showing a failed one loads it again
  }
  float x = 0, unusedY = 0;
  NativePosition(x, unusedY);
  IMaxSdk& sdk = Sdk();
  // At 2 pixels per dp a y of 600 is sent as 300.
  sdk.UpdateMRecPosition(_adConfig.nativeID, x, static_cast<float>(Px2Dp(static_cast<int>(y))));
  sdk.ShowMRec(_adConfig.nativeID);
  sdk.ShowMRec(_adConfig.nativeID);
  AdTracking::TrackEvent("Max_Native_Show");
}

void MaxAdAdapter::hideNative() {
  if (!initialized || !_adConfig.enableNative) return;
  IMaxSdk& sdk = Sdk();
  sdk.HideMRec(_adConfig.nativeID);
  // The view is gone, so a load that ends later must not report a result for it.
  pendingNative_.reset();
  // Goes with the CreateMRec below, which asks for the next ad in advance: the old outcome no
  // longer holds, and showNative has to wait for the new one.
  nativeLoad_ = NativeLoad::Loading;
  float x = 0, y = 0;
  NativePosition(x, y);
  sdk.CreateMRec(_adConfig.nativeID, x, y);
}

// ---------------------------------------------------------------- failure report

void MaxAdAdapter::RewardErrorReport(const std::string& id, const std::string& message) {
  // A new key starts at 0, so this counts equal failures: unit "a" with message "204" twice gives
  // "a204" = 2.
  ++rewardErrorDic[id + message];
}

void MaxAdAdapter::InterstitialErrorReport(const std::string& id, const std::string& message) {
  ++interstitialErrorDic[id + message];
}

void MaxAdAdapter::ErrorReport() {
  if (!_adConfig.enableErrorReport) return;
  const int64_t now = AdClock::NowMillis();
  // A time of 0 means nothing has been sent yet, so the first report goes out at once. With an
  // interval of 60 a call after 60000 ms still waits, one after 60001 ms sends.
  if (lastSendErrorTime != 0 && now - lastSendErrorTime <= static_cast<int64_t>(_adConfig.reportInterval) * 1000)
    return;
  if (!rewardErrorDic.empty()) {
    // The time moves only when something is sent; a call with nothing to report does not start a
    // new interval.
    lastSendErrorTime = now;
    for (auto& [key, count] : rewardErrorDic) AdTracking::TrackEvent("RewardError", {{key, std::to_string(count)}});
    // Sent counts are dropped, so each report holds only the failures since the one before.
    rewardErrorDic.clear();
  }
  // Uses the same check and the same `now`, so both kinds go out in one call and share one
  // interval.
  if (!interstitialErrorDic.empty()) {
    lastSendErrorTime = now;
    for (auto& [key, count] : interstitialErrorDic)
      AdTracking::TrackEvent("InterstitialError", {{key, std::to_string(count)}});
    interstitialErrorDic.clear();
  }
}
