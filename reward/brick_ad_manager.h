#pragma once
// The rewarded-ad wrapper every reward of the game goes through: it asks the
// ad source whether a video (or interstitial) can be shown, shows it under a
// placement key and runs the caller's action when it closes; when none can be
// shown it tells the player why. The failure count survives between
// placements, so repeated misses anywhere escalate the Chinese message.
//
// The ad facade plugs in through IRewardAdSource: the game scene installs
// the facade's source (ads/brick_ad_source.h). Without one (tests and tools
// that build no ads) the built-in source is used: a video is always
// available and finishes at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IRewardAdSource {
 public:
  virtual ~IRewardAdSource() = default;
  // Whether a rewarded video can be shown now (the facade also tracks the check).
  virtual bool CanShowRewardVideo() = 0;
  // Shows it under `position`; `onClose` runs when it closes.
  virtual void ShowRewardVideo(const std::string& position, std::function<void()> onClose) = 0;
  virtual bool CanShowInterstitial() = 0;
  virtual void ShowInterstitial(const std::string& position, std::function<void()> onClose) = 0;
};

// No ad network: every ad is available and closes at once.
class ImmediateRewardAdSource : public IRewardAdSource {
 public:
  bool CanShowRewardVideo() override { return true; }
  void ShowRewardVideo(const std::string&, std::function<void()> onClose) override {
    if (onClose) onClose();
  }
  bool CanShowInterstitial() override { return true; }
  void ShowInterstitial(const std::string&, std::function<void()> onClose) override {
    if (onClose) onClose();
  }
};

class BrickADManager {
 public:
  // The messages shown when no ad can be shown.
  static inline const std::string kRestartTip = "视频还没准备好，请尝试重启游戏";
  static inline const std::string kLaterTip = "视频还没准备好，请稍后再试";
  static inline const std::string kNoNetworkTip = "连接失败，请检查您的网络";
  static inline const std::string kOtherLanguageKey = "shipinshibai";

  // Made on first use, lives for the whole run.
  static BrickADManager& Instance();

  void ShowRewardVideo(const std::string& position, std::function<void()> callback);
  void ShowInterstitialWithKey(const std::string& position, bool needTips, std::function<void()> callback);

  int32_t noAdTipsCount = 0;

  // The ad source; null restores the built-in one.
  void SetAdSource(std::shared_ptr<IRewardAdSource> source);
  IRewardAdSource& adSource();

  // What the wrapper needs from the screens tier; each empty entry falls back
  // to what is written beside it.
  struct Hooks {
    std::function<void(const std::string&)> showTips;        // empty: log only
    std::function<std::string(const std::string&)> localize;  // empty: the key
    std::function<bool()> isNetworkReachable;                 // empty: reachable
  };
  Hooks hooks;

 private:
  void ShowNoAdTips();
  std::shared_ptr<IRewardAdSource> source_;
};
