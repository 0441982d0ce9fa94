#include "ads/brick_ad_source.h"

#include "ads/ad_manager.h"

bool AdManagerRewardSource::CanShowRewardVideo() { return AdManager::Instance()->canShowRewardAd(true); }

void AdManagerRewardSource::ShowRewardVideo(const std::string& position, std::function<void()> onClose) {
  auto listener = std::make_shared<AdShowListener>();
  // Only a video that ran to its end pays: a dismiss or a failure runs nothing.
  if (onClose) listener->onCloseListener += [onClose](const std::string&, const std::optional<AdInfo>&) { onClose(); };
  AdManager::Instance()->ShowRewardBasedVideoWithKey(listener, position);
}

bool AdManagerRewardSource::CanShowInterstitial() { return AdManager::Instance()->canShowInterstitialAd(); }

void AdManagerRewardSource::ShowInterstitial(const std::string& position, std::function<void()> onClose) {
  auto listener = std::make_shared<AdShowListener>();
  if (onClose) {
    // Interstitials end with a dismiss (or a close, from the debug source).
    auto once = std::make_shared<bool>(false);
    auto run = [onClose, once] {
      if (*once) return;
      *once = true;
      onClose();
    };
    listener->onDissmissListener += [run](const std::string&) { run(); };
    listener->onCloseListener += [run](const std::string&, const std::optional<AdInfo>&) { run(); };
  }
  AdManager::Instance()->ShowInterstitialWithKey(listener, position);
}
