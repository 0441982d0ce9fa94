#pragma once
// The one entry point through which the game preloads and shows ads. It owns
// no network code: InitAd builds one strategy from the record's ad sources
// and every request goes to it. Around the forwarding it adds periodic
// preloading (one routine per kind), open and close hooks, preloading after a
// close, show counters in the preferences store, tracking events for show
// requests and availability checks, the splash with its gap and its re-show
// on return to the foreground, and native ads placed over a UI rectangle.
//
// The show operations do not test availability for the caller: callers ask
// the matching check first. A show that no source can serve still answers:
// the listener hears onError and the showing flag clears.
//
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/ad_adapter.h"
#include "config/game_config.h"
#include "platform/native/application_state.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "ui/orvia_games_singleton.h"

namespace engine {
class Canvas;
class RectTransform;
}  // namespace engine

class AdManager : public OrviaGames::Singleton::SingletonComponent<AdManager> {
 public:
  static std::string ClassName() { return "AdManager"; }
  static inline const std::string SAVE_CONFIG_NAME = "ADManagerConfig";
  static inline const std::string kNoAdMessage = "no ad available";

  // One show as the runner reports it, once its outcome is known.
  struct ShowRecord {
    std::string kind;  // "reward", "interstitial", "imageInterstitial", "native"
    std::string position;
    bool served = false;
    std::string result;  // "rewarded", "dismissed", "closed", "failed", "shown"
  };
  static void SetShowObserver(std::function<void(const ShowRecord&)> observer);
  // A source's answer to a native show: an ad filled the place, or none came.
  static void NativeResult(const std::string& position, bool filled);

  void InitAd(const std::optional<std::vector<AdConfig>>& adConfigs, const BrickConfig& gameConfig);
  void PreProcess();
  void SetPreSplashAction(std::function<void(const std::string&, const std::string&, const std::string&,
                                             const std::string&)> action);
  void SetRewardShowAction(std::function<void()> action) { rewardShowAction.Add(std::move(action)); }
  void SetRewardCloseAction(std::function<void()> action) { rewardCloseAction.Add(std::move(action)); }
  void SetInterstitialShowAction(std::function<void()> action) { interstitialShowAction.Add(std::move(action)); }
  void SetInterstitialCloseAction(std::function<void()> action) { interstitialCloseAction.Add(std::move(action)); }

  static void SaveConfig(const AdConfig& config);
  static std::optional<AdConfig> LoadStoredConfig();

  bool NeedShowBanner() const { return needShowBanner; }
  void NeedShowBanner(bool value) { needShowBanner = value; }
  void showBannerAd();
  void hideBanner();

  void _preloadAd();
  void preloadInterstitialAd();
  void preloadRewardAd();
  void preloadAd(bool ignoreReady);
  void preloadADIngoreReady() { preloadAd(true); }
  void doPreloadInterstitial(bool isIgnoreReady);
  void doPreloadReward(bool isIgnoreReady);
  void doPreloadBanner();

  void ShowInterstitialWithKey(AdShowListenerPtr listener, const std::string& position);
  void ShowImageInterstitialWithKey(AdShowListenerPtr listener, const std::string& position);
  void ShowRewardBasedVideoWithKey(AdShowListenerPtr listener, const std::string& position);
  AdShowListenerPtr ShowInterstitialReady(AdShowListenerPtr listener, const std::string& position);

  bool canShowRewardAd(bool trackingEvent);
  bool isRewardReady() { return canShowRewardAd(false); }
  bool canShowInterstitialAd();
  bool canShowImageInterstitialAd();
  bool canShowHighRewardAdPrice(float price, bool trackingEvent);
  bool canShowHighInterstitialAdPrice(float price, bool trackingEvent);

  void showSplash();

  void showNative(engine::RectTransform* rect, int bound, int style, const std::string& position,
                  engine::Canvas* uiRoot);
  void showLastNative();
  void hideNative();
  static engine::Canvas* GetCancas(engine::RectTransform* rect);

  // Whether one preload routine of that kind is running.
  bool isRewardPreloadRunning() const;
  bool isInterstitialPreloadRunning() const;

  std::shared_ptr<IAdAdapter> adAdapterInstance;
  std::shared_ptr<const BrickConfig> gameConfig;
  bool needShowBanner = false;
  bool isShowBanner = false;
  bool isShowReward = false;
  bool isShowInterstitial = false;
  bool isLastRewardCanShow = false;
  bool isLastHighRewardCanShow = false;
  int rewardShowCount = 0;
  int rewardHighShowCount = 0;
  bool isLastInterstitialCanShow = false;
  int interstitialShowCount = 0;
  bool isLastHighInterstitialCanShow = false;
  int interstitialHighShowCount = 0;
  bool isFirstShowSplash = false;
  std::optional<AdConfig> firstAdConfig;
  std::function<void(const std::string&, const std::string&, const std::string&, const std::string&)> preSplashAction;
  Multicast<> rewardShowAction, rewardCloseAction, interstitialShowAction, interstitialCloseAction;
  int64_t lastShowSplashTime = INT64_MIN;  // [ms since 1970] the earliest time: no splash yet
  bool isShowingNative = false;
  engine::Ref<engine::RectTransform> lastNativeRect;
  int _bound = 0;
  int _style = 0;
  std::string _pos;
  engine::Ref<engine::Canvas> lastNativeCanvas;

  void OnDestroy() override;

 private:
  // Updates a check's run counter and previous answer.
  static void Count(bool answer, bool& last, int& count);
  engine::Routine PreloadRoutine(bool interstitial);
  void StartPreload(bool interstitial);
  // Wraps a show listener; `reward` picks the rewarded wrappers.
  AdShowListenerPtr Wrap(AdShowListenerPtr listener, bool reward, const std::string& kind, const std::string& position);
  void PreloadBeforeShow();
  void Report(const ShowRecord& record);

  engine::RoutineHandle rewardRoutine_, interstitialRoutine_;
};

// Shows the splash again when the app returns to the foreground; a single
// scene object that survives scene changes. It registers its listener with
// the native application class (on the desktop: the window's focus).
class ReenterAd : public OrviaGames::Singleton::SingletonComponent<ReenterAd> {
 public:
  static std::string ClassName() { return "ReenterAd"; }
  void Start() override;
  void OnDestroy() override;

 private:
  std::shared_ptr<engine::native::ApplicationStateListener> listener_;
};
