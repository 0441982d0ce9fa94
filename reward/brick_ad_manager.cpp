/*
 * Puts each request for an ad through one check on the installed source, and turns both a refusal
 * and a later playback failure into the same message and the same miss count. A passed check
 * clears noAdTipsCount and hands the source a callback from FailureOf, which restores the count if
 * the ad fails. ShowNoAdTips picks its text from that shared count, so it has to run before the
 * count goes up.
 */
#include "reward/brick_ad_manager.h"

#include <algorithm>

#include "config/config_manager.h"
#include "config/game_config.h"
#include "platform/log.h"
#include "platform/system_language.h"

BrickADManager& BrickADManager::Instance() {
  static BrickADManager instance;
  return instance;
}

void BrickADManager::SetAdSource(std::shared_ptr<IRewardAdSource> source) { source_ = std::move(source); }

IRewardAdSource& BrickADManager::adSource() {
  if (!source_) source_ = std::make_shared<ImmediateRewardAdSource>();
  return *source_;
}

void BrickADManager::ShowRewardVideo(const std::string& position, std::function<void()> callback,
                                     std::function<void()> onFailed) {
  IRewardAdSource& ads = adSource();
  if (ads.CanShowRewardVideo()) {
    // The old count is saved because a ready ad may still fail. With 3 misses so far the count
    // drops to 0 here; a failure lifts it back to 3, shows the message for 3 and leaves 4.
    const int missesBefore = noAdTipsCount;
    noAdTipsCount = 0;
    ads.ShowRewardVideo(position, std::move(callback), FailureOf(position, true, missesBefore, std::move(onFailed)));
    return;
  }
  ShowNoAdTips();
  ++noAdTipsCount;
}

void BrickADManager::ShowInterstitialWithKey(const std::string& position, bool needTips,
                                             std::function<void()> callback, std::function<void()> onFailed) {
  IRewardAdSource& ads = adSource();
  if (ads.CanShowInterstitial()) {
    const int missesBefore = noAdTipsCount;
    noAdTipsCount = 0;
    ads.ShowInterstitial(position, std::move(callback),
                         FailureOf(position, needTips, missesBefore, std::move(onFailed)));
    return;
  }
  if (needTips) ShowNoAdTips();
  ++noAdTipsCount;
}

std::function<void()> BrickADManager::FailureOf(const std::string& position, bool needTips, int missesBefore,
                                                std::function<void()> onFailed) {
  // Once per show, however the source reports it.
  auto once = std::make_shared<bool>(false);
  // The flag is shared, so copies of this callback count as one. It captures `this` bare, so the
  // manager must outlive any ad in progress.
  return [this, position, needTips, missesBefore, once, onFailed = std::move(onFailed)] {
    if (*once) return;
    *once = true;
    engine::Log::Info("The ad at " + position + " was ready but could not be played");
    // A miss like an unavailable ad: the count the positive check cleared
    // goes on, so ads that keep failing escalate the message too.
    noAdTipsCount = std::max(noAdTipsCount, missesBefore);
    if (needTips) ShowNoAdTips();
    ++noAdTipsCount;
    if (onFailed) onFailed();
  };
}

void BrickADManager::ShowNoAdTips() {
  std::string text;
  if (engine::SystemLanguage::EngineLanguage() == "Chinese") {
    const int limit = GameConfigHelper::GetConfig<BrickConfig>()->noAdTipsNum;
    const bool online = !hooks.isNetworkReachable || hooks.isNetworkReachable();
    // The limit wins over the network state: with a limit of 2, the third miss in a row asks for a
    // restart.
    text = noAdTipsCount >= limit ? kRestartTip : online ? kLaterTip : kNoNetworkTip;
  } else {
    text = hooks.localize ? hooks.localize(kOtherLanguageKey) : kOtherLanguageKey;
  }
  if (hooks.showTips) {
    hooks.showTips(text);
  } else {
    engine::Log::Info(text);
  }
}
