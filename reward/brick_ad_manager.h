#pragma once
// The rewarded-ad wrapper every reward of the game goes through: it asks the
// ad source whether a video (or interstitial) can be shown, shows it under a
// placement key and runs the caller's action when it closes; when none can be
// shown, or one that was ready fails to play, it tells the player why (and a
// caller that waits hears the failure). The failure count survives between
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
  // Shows it under `position`; `onClose` runs when it closes with its
  // reward, `onFailed` when it could not be played after all (the ad failed
  // to display, or no source could serve it). A dismissed video runs neither.
  virtual void ShowRewardVideo(const std::string& position, std::function<void()> onClose,
                               std::function<void()> onFailed) = 0;
  virtual bool CanShowInterstitial() = 0;
  virtual void ShowInterstitial(const std::string& position, std::function<void()> onClose,
                                std::function<void()> onFailed) = 0;
};

// No ad network: every ad is available and closes at once.
class ImmediateRewardAdSource : public IRewardAdSource {
 public:
  bool CanShowRewardVideo() override { return true; }
  void ShowRewardVideo(const std::string&, std::function<void()> onClose, std::function<void()>) override {
    if (onClose) onClose();
  }
  bool CanShowInterstitial() override { return true; }
  void ShowInterstitial(const std::string&, std::function<void()> onClose, std::function<void()>) override {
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

  // `callback` runs when the video closes with its reward. A video that was
  // ready but fails to play shows the player the no-video message, as an
  // unavailable one does, and then runs `onFailed`: a caller that holds
  // something for the video gets it back.
  void ShowRewardVideo(const std::string& position, std::function<void()> callback,
                       std::function<void()> onFailed = {});
  // The same for an interstitial; the message only with `needTips`.
  void ShowInterstitialWithKey(const std::string& position, bool needTips, std::function<void()> callback,
                               std::function<void()> onFailed = {});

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
  // The source's failure callback for a show that passed its check.
  std::function<void()> FailureOf(const std::string& position, bool needTips, int missesBefore,
                                  std::function<void()> onFailed);
  std::shared_ptr<IRewardAdSource> source_;
};
