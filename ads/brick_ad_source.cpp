#include "ads/brick_ad_source.h"

#include "ads/ad_manager.h"

bool AdManagerRewardSource::CanShowRewardVideo() { return AdManager::Instance()->canShowRewardAd(true); }

namespace {
// A show that fails (a display failure, or no source could serve it after
// all) reaches the listener as onError; the facade has cleared its flag.
void OnFailure(AdShowListener& listener, std::function<void()> onFailed) {
  if (onFailed) listener.onErrorListener += [onFailed](const std::string&, const std::string&) { onFailed(); };
}
}  // namespace

void AdManagerRewardSource::ShowRewardVideo(const std::string& position, std::function<void()> onClose,
                                            std::function<void()> onFailed) {
  auto listener = std::make_shared<AdShowListener>();
  // Only a video that ran to its end pays: a dismiss runs nothing.
  if (onClose) listener->onCloseListener += [onClose](const std::string&, const std::optional<AdInfo>&) { onClose(); };
  OnFailure(*listener, std::move(onFailed));
  AdManager::Instance()->ShowRewardBasedVideoWithKey(listener, position);
}

bool AdManagerRewardSource::CanShowInterstitial() { return AdManager::Instance()->canShowInterstitialAd(); }

void AdManagerRewardSource::ShowInterstitial(const std::string& position, std::function<void()> onClose,
                                             std::function<void()> onFailed) {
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
  OnFailure(*listener, std::move(onFailed));
  AdManager::Instance()->ShowInterstitialWithKey(listener, position);
}
