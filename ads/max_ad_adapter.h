#pragma once
// The source adapter for the MAX mediation SDK (adID "max"): rewarded
// videos, interstitials, the banner and the medium-rectangle native ad.
//
// SDK events arrive on the SDK's thread. The callback objects below log
// there and keep their busy flags (locked), and hand everything that reaches
// game code - listener calls, tracking events, the banner's delayed reload -
// to the SDK layer's main-thread queue, failures included.
//
// Busy rule: a preload marks its kind busy until the SDK reports back (load
// failure, display failure, hide, reward). With loadTimeout > 0 a load that
// never reports is released by the first preload loadTimeout seconds later.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ads/ad_adapter.h"
#include "ads/max_sdk.h"
#include "platform/scene.h"

class MaxAdAdapter;

// The busy flag of one kind, shared by the main thread and the SDK thread.
class MaxBusyState {
 public:
  void SetBusy(bool busy);
  bool isBusy() const;
  int64_t startBusyTime() const;
  // Busy, with a recorded start, for at least `seconds`.
  bool isBusyTimeOut(int seconds) const;

 private:
  mutable std::mutex lock_;
  bool _isBusy = false;
  int64_t startBusyTime_ = 0;
};

class MaxRewardCallback : public MaxBusyState {
 public:
  std::atomic<bool> isRewarded{false};
};
class MaxInterstitialCallback : public MaxBusyState {};
class MaxBannerCallback : public MaxBusyState {
 public:
  explicit MaxBannerCallback(int timeout) : loadTimeout(timeout) {}
  int loadTimeout;
  // A failed banner is tried again no sooner than this, even with
  // loadTimeout 0 (which would otherwise retry every frame).
  static constexpr int kMinRetrySeconds = 5;
  int RetrySeconds() const { return loadTimeout > kMinRetrySeconds ? loadTimeout : kMinRetrySeconds; }
};

// Runs the banner's delayed reloads; a persistent scene object.
class MaxBannerCallbackObj : public engine::Component {
 public:
  static MaxBannerCallbackObj* Instance();
  void StartInvoke(std::function<void()> call, int seconds);
  void OnDestroy() override;

 private:
  static inline MaxBannerCallbackObj* instance_ = nullptr;
};

class MaxAdAdapter : public IAdAdapter, public std::enable_shared_from_this<MaxAdAdapter> {
 public:
  MaxAdAdapter();
  ~MaxAdAdapter() override;

  void init(const std::string& appID, const std::string& appKey, const AdConfig& config) override;
  void preloadRewardVideoAd(bool vertical, AdLoadListenerPtr listener, bool isIgnoreReady) override;
  void preloadInterstitialAd(int width, int height, bool vertical, AdLoadListenerPtr listener,
                             bool isIgnoreReady) override;
  void hideBanner() override;
  void showBannerAd(int width, int height, bool showAtTop, AdShowListenerPtr listener) override;
  void showInterstitialAd(AdShowListenerPtr listener, const std::string& position) override;
  void showRewardVideo(AdShowListenerPtr listener, const std::string& position) override;
  bool canShowRewardAd() override;
  bool canShowInterstitialAd() override;
  void showNative(float x, float y, float width, float height, const std::string& position) override;
  void hideNative() override;
  void showSplash() override {}
  bool canShowHighInterstitialAdPrice(float) override { return false; }
  bool canShowHighRewardAdPrice(float) override { return false; }
  std::optional<AdConfig> getConfig() override { return _adConfig; }
  bool canShowImageInterstitialAd() override { return false; }
  void showImageInterstitialAd(AdShowListenerPtr, const std::string&) override {}
  void preloadImageInterstitialAd(bool) override {}

  // Load-failure reporting (enableErrorReport).
  void ErrorReport();
  void RewardErrorReport(const std::string& id, const std::string& message);
  void InterstitialErrorReport(const std::string& id, const std::string& message);

  // The SDK every MAX adapter talks to (default: the desktop ad network).
  static void SetSdk(IMaxSdk* sdk);
  static IMaxSdk& Sdk();
  // Whether the facade still wants a banner (the banner reload asks it).
  static void SetBannerWanted(std::function<bool()> wanted);
  // dp <-> pixels of the screen: the native bridge's conversion (GamePlugin,
  // the display's density), unless a test sets its own.
  static void SetDpConversion(std::function<int(int)> dp2px, std::function<int(int)> px2dp);
  static int Dp2Px(int dp);
  static int Px2Dp(int px);

  AdConfig _adConfig;
  bool initialized = false;
  AdShowListenerPtr rewardShowListener, interstitialShowListener;
  AdLoadListenerPtr rewardLoadListener, interstitialLoadListener;
  std::shared_ptr<MaxRewardCallback> _rewardCallback;
  std::shared_ptr<MaxInterstitialCallback> _interstitialCallback;
  std::shared_ptr<MaxBannerCallback> _bannerCallback;
  std::string lastRewardPosition, lastInterstitialPosition;
  std::map<std::string, int> rewardErrorDic, interstitialErrorDic;
  int64_t lastSendErrorTime = 0;  // never: the earliest time

 private:
  void Subscribe();
  void NativePosition(float& xDp, float& yDp) const;
  void BannerReload();
  // Runs `fn` on the main thread with this adapter, if it still exists.
  void OnMain(std::function<void(MaxAdAdapter&)> fn);

  int sdkToken_ = 0;
  // The medium rectangle's load, seen from the main thread, and the
  // placement of a native show still waiting for it.
  enum class NativeLoad { Loading, Loaded, Failed } nativeLoad_ = NativeLoad::Loading;
  std::optional<std::string> pendingNative_;
  void NativeOutcome(bool filled);
};
