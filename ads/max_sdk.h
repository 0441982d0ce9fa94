#pragma once
// The mediation SDK as the MAX adapter sees it: the calls it makes and the
// events it subscribes to. Calls are made on the main thread; events arrive
// on the SDK's own thread, so subscribers must hand anything game-facing to
// the main-thread queue.
//
// On the desktop the SDK is our own ad network (ads/desktop_ad_network.h).
#include <functional>
#include <string>

// What the SDK tells about a shown ad; our adapter does not pass it on.
struct MaxSdkAdInfo {
  std::string adUnitIdentifier;
  std::string networkName;
  double revenue = 0;  // [currency units] of this impression
};

struct MaxSdkReward {
  std::string label;
  int amount = 0;
};

// One set of event callbacks; any slot may stay empty.
struct MaxSdkEvents {
  using Unit = std::function<void(const std::string& adUnitId, const MaxSdkAdInfo&)>;
  using Failed = std::function<void(const std::string& adUnitId, int errorCode)>;

  Unit onRewardedAdLoaded;
  Failed onRewardedAdLoadFailed;
  Failed onRewardedAdFailedToDisplay;
  Unit onRewardedAdDisplayed;
  Unit onRewardedAdClicked;
  Unit onRewardedAdHidden;
  std::function<void(const std::string& adUnitId, const MaxSdkReward&, const MaxSdkAdInfo&)> onRewardedAdReceivedReward;

  Unit onInterstitialLoaded;
  Failed onInterstitialLoadFailed;
  Failed onInterstitialFailedToDisplay;
  Unit onInterstitialDisplayed;
  Unit onInterstitialClicked;
  Unit onInterstitialHidden;

  Unit onBannerAdLoaded;
  Failed onBannerAdLoadFailed;
  Unit onBannerAdClicked;
  Unit onBannerAdExpanded;
  Unit onBannerAdCollapsed;

  Unit onMRecAdLoaded;
  Failed onMRecAdLoadFailed;
};

class IMaxSdk {
 public:
  enum class BannerPosition { BottomCenter, TopCenter };

  virtual ~IMaxSdk() = default;
  // Returns a token for Unsubscribe.
  virtual int Subscribe(MaxSdkEvents events) = 0;
  virtual void Unsubscribe(int token) = 0;

  virtual void SetSdkKey(const std::string& key) = 0;
  virtual void InitializeSdk() = 0;
  virtual void ShowMediationDebugger() = 0;

  virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
  virtual void SetBannerBackgroundColor(const std::string& adUnitId, float r, float g, float b, float a) = 0;
  virtual void ShowBanner(const std::string& adUnitId) = 0;
  virtual void HideBanner(const std::string& adUnitId) = 0;

  // Medium rectangle (300 x 250 dp), its top-left corner at x, y dp from the
  // screen's top-left.
  virtual void CreateMRec(const std::string& adUnitId, float xDp, float yDp) = 0;
  virtual void UpdateMRecPosition(const std::string& adUnitId, float xDp, float yDp) = 0;
  virtual void ShowMRec(const std::string& adUnitId) = 0;
  virtual void HideMRec(const std::string& adUnitId) = 0;

  virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
  virtual bool IsRewardedAdReady(const std::string& adUnitId) = 0;
  virtual void ShowRewardedAd(const std::string& adUnitId) = 0;

  virtual void LoadInterstitial(const std::string& adUnitId) = 0;
  virtual bool IsInterstitialReady(const std::string& adUnitId) = 0;
  virtual void ShowInterstitial(const std::string& adUnitId) = 0;
};
