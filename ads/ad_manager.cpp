/*
 * Forwards the game's requests for preloading, checks, banners, full-screen ads, splash and native
 * ads to the strategy adapter that InitAd stores in adAdapterInstance. Until that adapter is set,
 * checks answer false, full-screen and native shows report a failure and preloads do nothing,
 * while a wanted banner is remembered and shown later. A full-screen show passes through Wrap,
 * which hooks the caller's listener so that the outcome is reported once, the close hooks run and
 * the showing flag clears. PreProcess has an effect only before the adapter is set: it can start a
 * splash from the record an earlier InitAd saved.
 */
#include "ads/ad_manager.h"

#include <cmath>

#include "ads/ad_clock.h"
#include "ads/ad_tracking.h"
#include "ads/native_ad_size_calc.h"
#include "ads/reward_ad_close_handler.h"
#include "ads/strategies.h"
#include "config/app_config.h"
#include "config/config_manager.h"
#include "platform/application.h"
#include "platform/json_map.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui/rect_transform.h"
#include "ui/main_thread_dispatcher.h"

namespace {

using Log = engine::Log;

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

// A function-local static, so the slot exists on first use, whichever static call comes first.
// While it is empty, show records are dropped.
std::function<void(const AdManager::ShowRecord&)>& Observer() {
  static std::function<void(const AdManager::ShowRecord&)> observer;
  return observer;
}

// Logs whatever fn throws and returns normally, so the steps after the guarded call still run.
// Wrap relies on this to clear the showing flag after a reward.
template <class Fn>
void Guard(const std::string& what, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Log::Error(what + " failed: " + e.what());
  } catch (...) {
    Log::Error(what + " failed");
  }
}

// NONE also lands in the default branch, but InitAd handles it before calling, because there
// isPercentADChose may still pick the percent strategy.
std::shared_ptr<IAdapterFactory> GetAdapterFactory(AdConstant::AdLoadType type) {
  switch (type) {
    case AdConstant::AdLoadType::Percent: return std::make_shared<PercentAdAdapter>();
    case AdConstant::AdLoadType::PercentEach: return std::make_shared<PercentEachAdAdapter>();
    default: return std::make_shared<CompositeAdAdapter>();
  }
}

}  // namespace

void AdManager::SetShowObserver(std::function<void(const ShowRecord&)> observer) { Observer() = std::move(observer); }

// Static because an answer to a native show can arrive after showNative has returned. showNative
// itself reports only when it has no adapter or no rectangle.
void AdManager::NativeResult(const std::string& position, bool filled) {
  if (Observer()) Observer()({"native", position, filled, filled ? "shown" : "failed"});
}

void AdManager::Report(const ShowRecord& record) {
  if (Observer()) Observer()(record);
}

// The routines run members of this object, so they must not outlive it.
void AdManager::OnDestroy() {
  engine::StopRoutine(rewardRoutine_);
  engine::StopRoutine(interstitialRoutine_);
}

// ---------------------------------------------------------------- set-up

void AdManager::InitAd(const std::optional<std::vector<AdConfig>>& adConfigs, const BrickConfig& config) {
  // Stored before anything else because the preload routines started below read their interval
  // from it. It is a copy, so later changes to the caller's record are not seen here.
  gameConfig = std::make_shared<BrickConfig>(config);
  AppConfig* app = AppConfig::Instance();
  const AdConstant::AdLoadType type = app ? app->GetAdLoadType() : AdConstant::AdLoadType::NONE;
  std::shared_ptr<IAdapterFactory> factory;
  if (type != AdConstant::AdLoadType::NONE)
    factory = GetAdapterFactory(type);
  else if (app && app->isPercentADChose)
    factory = std::make_shared<PercentAdAdapter>();
  else
    factory = std::make_shared<CompositeAdAdapter>();
  // An absent result leaves adAdapterInstance as it was and skips banner, preloading and splash.
  // An empty list still installs the adapter, but there is no first source to save or to take
  // splash settings from.
  auto inUse = factory->Init(adConfigs.value_or(std::vector<AdConfig>{}));
  if (!inUse) return;
  adAdapterInstance = factory->GetAdapter();
  // Replays a banner that was asked for before there was an adapter. This has to follow the
  // assignment above, or the request would again only be remembered.
  if (needShowBanner) showBannerAd();
  _preloadAd();
  if (!inUse->empty()) {
    firstAdConfig = inUse->front();
    // The saved record is what PreProcess reads on a later start, before InitAd has run.
    SaveConfig(*firstAdConfig);
    if (firstAdConfig->enableSplash) {
      // isFirstShowSplash is already true when PreProcess handed a splash to preSplashAction,
      // which keeps the start-up from showing two.
      if (!isFirstShowSplash) showSplash();
      if (firstAdConfig->enableReenterAd) ReenterAd::Instance();
    }
  }
}

void AdManager::PreProcess() {
  if (adAdapterInstance) return;
  std::optional<AdConfig> config = LoadStoredConfig();
  // The local config serves a first start, when nothing is stored yet, and also a stored text that
  // no longer parses.
  if (!config) config = GameConfigHelper::GetLocalAdConfig();
  firstAdConfig = config;
  if (!config || isFirstShowSplash || !config->enableSplash) return;
  // Without an action the flag stays false, so InitAd can still show the splash once its adapter
  // exists.
  if (preSplashAction) {
    isFirstShowSplash = true;
    preSplashAction(config->splashID, config->app_id.value_or(""), config->slot_id.value_or(""),
                    config->adsourceId.value_or(""));
  }
}

void AdManager::SetPreSplashAction(
    std::function<void(const std::string&, const std::string&, const std::string&, const std::string&)> action) {
  preSplashAction = std::move(action);
}

void AdManager::SaveConfig(const AdConfig& config) {
  engine::PlayerPrefs::SetString(SAVE_CONFIG_NAME, engine::json::WriteText(config));
}

std::optional<AdConfig> AdManager::LoadStoredConfig() {
  const std::string text = engine::PlayerPrefs::GetString(SAVE_CONFIG_NAME, "");
  // Empty text means that nothing was saved. It is treated as absent without logging a parse
  // error.
  if (text.empty()) return std::nullopt;
  AdConfig config;
  auto result = engine::json::Parse(text, config);
  if (!result) {
    Log::Info("解析本地广告配置出错" + result.error);
    return std::nullopt;
  }
  return config;
}

// ---------------------------------------------------------------- banner

void AdManager::showBannerAd() {
  // Set even without an adapter, because InitAd looks at it to decide whether to show the banner.
  // hideBanner clears it, so a banner hidden before InitAd does not appear.
  needShowBanner = true;
  isShowBanner = true;
  if (adAdapterInstance) {
    adAdapterInstance->showBannerAd(0, 0, false, std::make_shared<AdShowListener>());
  }
}

void AdManager::hideBanner() {
  needShowBanner = false;
  isShowBanner = false;
  if (adAdapterInstance) adAdapterInstance->hideBanner();
}

// ---------------------------------------------------------------- preloading

engine::Routine AdManager::PreloadRoutine(bool interstitial) {
  // Each pass preloads first and waits afterwards, so an interval of 0 or less still gives one
  // preload before the routine ends. The interval is read again on every pass: with 30, the next
  // preload comes about 30 real seconds later, and a record replaced by InitAd takes effect from
  // the next pass on.
  for (;;) {
    if (interstitial) {
      Log::Info("preload Interstitial video!");
      doPreloadInterstitial(false);
    } else {
      Log::Info("preload reward video!");
      doPreloadReward(false);
    }
    const int interval = gameConfig ? gameConfig->getAdLoadInterval() : 0;
    if (interval <= 0) co_return;
    // Unscaled: ads keep loading while play is paused.
    co_await engine::WaitForSecondsRealtime(static_cast<float>(interval));
  }
}

void AdManager::StartPreload(bool interstitial) {
  // One routine per kind: starting it again while it runs would stack
  // routines that all preload, forever.
  engine::RoutineHandle& handle = interstitial ? interstitialRoutine_ : rewardRoutine_;
  // A routine that ended because of its interval no longer counts as running, so a later call
  // starts a new one and preloads again.
  if (engine::IsRoutineRunning(handle)) return;
  handle = engine::StartRoutine(this, PreloadRoutine(interstitial));
}

bool AdManager::isRewardPreloadRunning() const { return engine::IsRoutineRunning(rewardRoutine_); }
bool AdManager::isInterstitialPreloadRunning() const { return engine::IsRoutineRunning(interstitialRoutine_); }

void AdManager::_preloadAd() {
  preloadInterstitialAd();
  preloadRewardAd();
}

void AdManager::preloadInterstitialAd() { StartPreload(true); }
void AdManager::preloadRewardAd() { StartPreload(false); }

// Covers both interstitial kinds: the normal one and the image one are loaded by the same call, so
// one routine and one retry path serve both.
void AdManager::doPreloadInterstitial(bool isIgnoreReady) {
  if (!adAdapterInstance) return;
  if (isIgnoreReady) Log::Info("doPreloadInterstitial isIgnoreReady");
  adAdapterInstance->preloadInterstitialAd(1080, 1920, true, std::make_shared<AdLoadListener>(), isIgnoreReady);
  adAdapterInstance->preloadImageInterstitialAd(isIgnoreReady);
}

void AdManager::doPreloadReward(bool isIgnoreReady) {
  if (!adAdapterInstance) return;
  if (isIgnoreReady) Log::Info("doPreloadReward isIgnoreReady");
  adAdapterInstance->preloadRewardVideoAd(true, std::make_shared<AdLoadListener>(), isIgnoreReady);
}

// Asks for the banner with no listener and leaves needShowBanner and isShowBanner alone, unlike
// showBannerAd.
void AdManager::doPreloadBanner() {
  if (adAdapterInstance) adAdapterInstance->showBannerAd(0, 0, false, nullptr);
}

// A manual load on request, allowed only when the record enables it. The routines call the
// doPreload methods directly and do not depend on that setting.
void AdManager::preloadAd(bool ignoreReady) {
  if (!adAdapterInstance || !gameConfig || !gameConfig->shouldOpenADManualLoad()) return;
  doPreloadReward(ignoreReady);
  doPreloadInterstitial(ignoreReady);
}

void AdManager::PreloadBeforeShow() {
  if (gameConfig && gameConfig->shouldPreloadAdBeforeShow()) {
    doPreloadInterstitial(false);
    doPreloadReward(false);
  }
}

// ---------------------------------------------------------------- checks

void AdManager::Count(bool answer, bool& last, int& count) {
  count = answer == last ? count + 1 : 1;
  last = answer;
}

bool AdManager::canShowRewardAd(bool trackingEvent) {
  if (!adAdapterInstance) return false;
  const bool answer = adAdapterInstance->canShowRewardAd();
  // Counted before the trackingEvent test, so silent checks such as isRewardReady also lengthen or
  // break the run that the next tracked event reports.
  Count(answer, isLastRewardCanShow, rewardShowCount);
  if (!trackingEvent) return answer;
  // A refused check can start a load so that a later one may succeed. The answer returned is still
  // the one taken before that load.
  if (!answer && gameConfig && gameConfig->shouldPreLoadBeforeCheck()) doPreloadReward(false);
  AdTracking::TrackEvent("CanShowReward", {{"canShow", TrueFalse(answer)}, {"numCount", std::to_string(rewardShowCount)}});
  return answer;
}

// Works like canShowRewardAd with a price passed on to the adapter. It keeps its own previous
// answer and counter, so the two runs do not disturb each other.
bool AdManager::canShowHighRewardAdPrice(float price, bool trackingEvent) {
  if (!adAdapterInstance) return false;
  const bool answer = adAdapterInstance->canShowHighRewardAdPrice(price);
  Count(answer, isLastHighRewardCanShow, rewardHighShowCount);
  if (!trackingEvent) return answer;
  if (!answer && gameConfig && gameConfig->shouldPreLoadBeforeCheck()) doPreloadReward(false);
  AdTracking::TrackEvent("canShowHighReward",
                         {{"canShowHighReward", TrueFalse(answer)}, {"numCount", std::to_string(rewardHighShowCount)}});
  return answer;
}

bool AdManager::canShowHighInterstitialAdPrice(float price, bool trackingEvent) {
  if (!adAdapterInstance) return false;
  const bool answer = adAdapterInstance->canShowHighInterstitialAdPrice(price);
  Count(answer, isLastHighInterstitialCanShow, interstitialHighShowCount);
  if (!trackingEvent) return answer;
  AdTracking::TrackEvent("canShowHighInterstitial", {{"canShowHighInterstitial", TrueFalse(answer)},
                                                     {"numCount", std::to_string(interstitialHighShowCount)}});
  if (!answer && gameConfig && gameConfig->shouldPreLoadBeforeCheck()) doPreloadInterstitial(false);
  return answer;
}

// Takes no trackingEvent switch: with an adapter present, each call sends an event.
// ShowInterstitialWithKey therefore asks the adapter directly, which keeps its own test out of the
// counter and the events.
bool AdManager::canShowInterstitialAd() {
  if (!adAdapterInstance) return false;
  const bool answer = adAdapterInstance->canShowInterstitialAd();
  Count(answer, isLastInterstitialCanShow, interstitialShowCount);
  AdTracking::TrackEvent("CanShowInterstitial",
                         {{"canShow", TrueFalse(answer)}, {"numCount", std::to_string(interstitialShowCount)}});
  if (!answer && gameConfig && gameConfig->shouldPreLoadBeforeCheck()) doPreloadInterstitial(false);
  return answer;
}

bool AdManager::canShowImageInterstitialAd() {
  if (!adAdapterInstance) return false;
  const bool answer = adAdapterInstance->canShowImageInterstitialAd();
  // Shares the previous answer and the counter with canShowInterstitialAd, so numCount runs across
  // both kinds of check. A true from each in turn gives 1, then 2.
  Count(answer, isLastInterstitialCanShow, interstitialShowCount);
  AdTracking::TrackEvent("CanShowImageInterstitial",
                         {{"canShow", TrueFalse(answer)}, {"numCount", std::to_string(interstitialShowCount)}});
  if (!answer && gameConfig && gameConfig->shouldPreLoadBeforeCheck()) doPreloadInterstitial(false);
  return answer;
}

// ---------------------------------------------------------------- shows

AdShowListenerPtr AdManager::Wrap(AdShowListenerPtr listener, bool reward, const std::string& kind,
                                  const std::string& position) {
  // The listener is changed in place and returned, so each show needs its own: passing one again
  // would stack a second set of hooks on the first. A null listener gets a fresh one, because the
  // hooks are needed even when the caller does not care.
  if (!listener) listener = std::make_shared<AdShowListener>();
  const bool preloadAfterClose = gameConfig && gameConfig->shouldPreloadAdAfterClose();
  Log::Info(std::string("shouldPreloadAfterClose:") + TrueFalse(preloadAfterClose));
  // One outcome per show, whichever callback comes first.
  struct Outcome {
    bool shown = false, settled = false;
  };
  auto outcome = std::make_shared<Outcome>();
  // Callbacks can arrive long after the show was requested, so the lambdas hold a Ref and test it
  // before they touch the manager.
  engine::Ref<AdManager> self(this);
  // The first outcome wins. If a dismiss is followed by a close, the record says "dismissed" and
  // the close adds no second record, though its hooks still run.
  auto settle = [self, outcome, kind, position](bool served, const std::string& result) {
    if (outcome->settled || !self) return;
    outcome->settled = true;
    self->Report({kind, position, served, result});
  };
  auto clearFlag = [self, reward] {
    if (!self) return;
    (reward ? self->isShowReward : self->isShowInterstitial) = false;
  };
  // Uses the setting as it was when the show was requested, not when the ad closes.
  auto preloadAgain = [self, reward, preloadAfterClose] {
    if (!self || !preloadAfterClose) return;
    Log::Info("preload after close!");
    reward ? self->doPreloadReward(false) : self->doPreloadInterstitial(false);
  };

  // The caller's callbacks are copied out before the fields are overwritten. The new lambdas call
  // these copies; reading the fields later would make them call themselves.
  TTListenerParams3 oldClose = listener->onCloseListener;
  TTListenerParams1 oldDismiss = listener->onDissmissListener;
  TTListenerParams2 oldError = listener->onErrorListener;
  listener->onCloseListener = TTListenerParams3(
      [self, reward, oldClose, settle, clearFlag, preloadAgain](const std::string& codeID,
                                                                 const std::optional<AdInfo>& info) {
        // The order matters to the hooks: the caller hears first, then the outcome is reported,
        // then the close actions run, and the showing flag clears last. Code in any of those steps
        // still sees isShowReward or isShowInterstitial as true.
        oldClose.Invoke("ad close callback", codeID, info);
        settle(true, reward ? "rewarded" : "closed");
        if (reward) {
          // An exception from CloseHandler skips rewardCloseAction but is caught here, so
          // preloading and clearing the flag still follow.
          Guard("reward close handling", [&] {
            RewardAdCloseHandler::Instance().CloseHandler(info);
            if (self) self->rewardCloseAction.Invoke("rewardCloseAction");
          });
        } else if (self) {
          self->interstitialCloseAction.Invoke("interstitialCloseAction");
        }
        preloadAgain();
        clearFlag();
      });
  listener->onDissmissListener = TTListenerParams1(
      [oldDismiss, settle, clearFlag, preloadAgain](const std::string& codeID) {
        oldDismiss.Invoke("ad dismiss callback", codeID);
        settle(true, "dismissed");
        preloadAgain();
        clearFlag();
      });
  // A show that fails also ends it: the flag must not stay set.
  listener->onErrorListener = TTListenerParams2(
      [oldError, settle, clearFlag](const std::string& codeID, const std::string& message) {
        oldError.Invoke("ad error callback", codeID, message);
        settle(false, "failed");
        clearFlag();
      });
  listener->onAdShowListener += [outcome](const std::string&) { outcome->shown = true; };
  return listener;
}

// The part common to both interstitial kinds. Wrapping comes before the adapter is asked, so that
// a refusal reported through onError passes the hooks and clears the flag set here.
AdShowListenerPtr AdManager::ShowInterstitialReady(AdShowListenerPtr listener, const std::string& position) {
  PreloadBeforeShow();
  listener = Wrap(std::move(listener), false, "interstitial", position);
  isShowInterstitial = true;
  interstitialShowAction.Invoke("interstitialShowAction");
  return listener;
}

namespace {
// No source at all: the caller still hears that nothing will play.
void Unserved(const AdShowListenerPtr& listener) {
  // Reaches the caller's own listener, not a wrapped one. No flag has been set at this point and
  // no hook runs, which is why the callers write the failure record themselves.
  if (listener) listener->onError("", AdManager::kNoAdMessage);
}
}  // namespace

void AdManager::ShowInterstitialWithKey(AdShowListenerPtr listener, const std::string& position) {
  if (!adAdapterInstance) {
    Unserved(listener);
    return Report({"interstitial", position, false, "failed"});
  }
  listener = ShowInterstitialReady(std::move(listener), position);
  AdTracking::TrackEvent("Interstitial_RequestShow");
  // With an adapter but no ready ad, the wrapped onError reports "failed" and resets
  // isShowInterstitial.
  if (adAdapterInstance->canShowInterstitialAd())
    adAdapterInstance->showInterstitialAd(listener, position);
  else
    listener->onError("", kNoAdMessage);
  // Counts requests that reached an adapter, including those refused for want of an ad. Requests
  // made without an adapter returned earlier and are not counted.
  engine::PlayerPrefs::SetInt("InterstitialShowCount", engine::PlayerPrefs::GetInt("InterstitialShowCount", 0) + 1);
}

void AdManager::ShowImageInterstitialWithKey(AdShowListenerPtr listener, const std::string& position) {
  if (!adAdapterInstance) {
    Unserved(listener);
    return Report({"imageInterstitial", position, false, "failed"});
  }
  listener = ShowInterstitialReady(std::move(listener), position);
  AdTracking::TrackEvent("ImageInterstitial_RequestShow");
  if (adAdapterInstance->canShowImageInterstitialAd())
    adAdapterInstance->showImageInterstitialAd(listener, position);
  else
    listener->onError("", kNoAdMessage);
  engine::PlayerPrefs::SetInt("ImageInterstitialShowCount",
                              engine::PlayerPrefs::GetInt("ImageInterstitialShowCount", 0) + 1);
}

void AdManager::ShowRewardBasedVideoWithKey(AdShowListenerPtr listener, const std::string& position) {
  if (!adAdapterInstance) {
    Unserved(listener);
    return Report({"reward", position, false, "failed"});
  }
  // Mirrors ShowInterstitialReady for rewards: preload, wrap, set the flag, then run the show
  // action, all before the adapter is asked.
  PreloadBeforeShow();
  listener = Wrap(std::move(listener), true, "reward", position);
  isShowReward = true;
  rewardShowAction.Invoke("rewardShowAction");
  AdTracking::TrackEvent("RewardVideo_ReqeustShow");
  if (adAdapterInstance->canShowRewardAd())
    adAdapterInstance->showRewardVideo(listener, position);
  else
    listener->onError("", kNoAdMessage);
  engine::PlayerPrefs::SetInt("RewardShowCount", engine::PlayerPrefs::GetInt("RewardShowCount", 0) + 1);
}

// ---------------------------------------------------------------- splash

void AdManager::showSplash() {
  // The gap comes from the loaded record (3 minutes by default).
  const int minutes = gameConfig ? gameConfig->getReenterAdTime()
                                 : GameConfigHelper::GetConfig<BrickConfig>()->getReenterAdTime();
  const int64_t now = AdClock::NowMillis();
  // With a gap of 3 minutes the limit is 180,000 ms: a call 170,000 ms after the last splash
  // returns, one at 180,000 ms goes on. INT64_MIN is tested first because subtracting it from the
  // current time would overflow.
  if (lastShowSplashTime != INT64_MIN && now - lastShowSplashTime < static_cast<int64_t>(minutes) * 60'000) return;
  lastShowSplashTime = now;
  isFirstShowSplash = true;
  if (adAdapterInstance) adAdapterInstance->showSplash();
}

namespace {
class SplashApplicationStateListener : public engine::native::ApplicationStateListener {
 public:
  // Raised by the native side, possibly off the main thread: only queue.
  void onForeground() override {
    Log::Info("SplashApplicationStateListener onForeground");
    OrviaGames::MainThreadDispatcher::Enqueue([] {
      // Tested when the queued task runs, since the manager may have gone by then. Without one,
      // the return to the foreground is ignored.
      if (AdManager::IsInstantiated()) AdManager::Instance()->showSplash();
    });
  }
};
}  // namespace

void ReenterAd::Start() {
  // The dispatcher is touched here before the listener is registered, because onForeground depends
  // on it and may be raised on another thread.
  OrviaGames::MainThreadDispatcher::Enqueue([] {});
  OrviaGames::MainThreadDispatcher::Instance();
  if (!listener_) listener_ = std::make_shared<SplashApplicationStateListener>();
  engine::native::MyApplication::setStateListener(listener_);
}

// Removes only the listener registered by this object; it is null if Start never ran.
void ReenterAd::OnDestroy() {
  if (listener_) engine::native::MyApplication::removeStateListener(listener_.get());
}

// ---------------------------------------------------------------- native

engine::Canvas* AdManager::GetCancas(engine::RectTransform* rect) {
  engine::Canvas* canvas = rect ? engine::Canvas::Of(rect->gameObject()) : nullptr;
  return canvas ? canvas->rootCanvas() : nullptr;
}

void AdManager::showNative(engine::RectTransform* rect, int bound, int style, const std::string& position,
                           engine::Canvas* uiRoot) {
  // The arguments are kept before any test, so showLastNative can repeat a request that failed for
  // want of an adapter. The canvas is stored as passed: a null stays null and is looked up again
  // on the repeat.
  lastNativeRect = engine::Ref<engine::RectTransform>(rect);
  _bound = bound;
  _style = style;
  _pos = position;
  lastNativeCanvas = engine::Ref<engine::Canvas>(uiRoot);
  isShowingNative = true;
  if (!adAdapterInstance || !rect) {
    Report({"native", position, false, "failed"});
    return;
  }
  if (!uiRoot) uiRoot = GetCancas(rect);
  // Canvases are updated before the bounds are read, so that the position is not taken from an
  // outdated layout.
  engine::Canvas::ForceUpdateCanvases();
  const engine::Vec2 world = rect->WorldBounds().center();
  // Without any canvas the world position is used as the screen position and the scale is 1. A
  // centre outside the screen is only logged; the ad is still requested.
  const engine::Vec2 p = uiRoot ? uiRoot->WorldToScreen(world) : world;
  const std::string where = "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
  if (p.x < 0 || p.x > engine::Screen::width() || p.y < 0 || p.y > engine::Screen::height())
    Log::Error(NativeADSizeCalc::kPositionError + where);
  const float scale = uiRoot ? uiRoot->scaleFactor() : 1.0f;
  const int pixelHeight = static_cast<int>(std::floor(rect->size().y * scale));
  // Turns the centre, measured from the bottom, into the distance of the upper edge from the top
  // of the screen. For a screen height of 1920, p.y 960, a rectangle height of 200 and scale 1.5,
  // pixelHeight is 300 and top is 1920 - 960 - 150 = 810.
  const int top = static_cast<int>(std::floor(engine::Screen::height() - p.y - (pixelHeight / 2)));
  NativeADSizeCalc* calc = NativeADSizeCalc::Instance();
  const int left = calc->GetNativeLeft(), width = calc->GetNaiveWidth(), height = calc->GetNativeHeight();
  Log::Info(">>>>>top" + std::to_string(top) + ">>>>>left" + std::to_string(left) + ">>>>>width" +
            std::to_string(width) + ">>>>>height" + std::to_string(height) + "\n>>>>>screenPos" + where);
  // The bound moves the left and top edges inwards while the right and bottom edges stay: left 40,
  // width 1000 and bound 10 give x 50 and width 990, still ending at 1040.
  adAdapterInstance->showNative(static_cast<float>(left + bound), static_cast<float>(top + bound),
                                static_cast<float>(width - bound), static_cast<float>(height - bound), position);
}

void AdManager::showLastNative() {
  // Does nothing once the rectangle is gone. _pos is passed by reference and assigned to itself in
  // showNative, which leaves a std::string unchanged.
  if (lastNativeRect) showNative(lastNativeRect.get(), _bound, _style, _pos, lastNativeCanvas.get());
}

void AdManager::hideNative() {
  if (adAdapterInstance) adAdapterInstance->hideNative();
  // Only the flag is cleared. The remembered rectangle and position stay, so showLastNative can
  // bring the ad back.
  isShowingNative = false;
}
