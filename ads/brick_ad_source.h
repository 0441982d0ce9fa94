#pragma once
// The game's reward wrapper (BrickADManager) on top of the ad facade: its
// availability checks are the facade's tracked ones, and a shown video runs
// the caller's action when the video closes with its reward, its failure
// action when the show fails (the facade's onError).
#include "reward/brick_ad_manager.h"

class AdManagerRewardSource : public IRewardAdSource {
 public:
  bool CanShowRewardVideo() override;
  void ShowRewardVideo(const std::string& position, std::function<void()> onClose,
                       std::function<void()> onFailed) override;
  bool CanShowInterstitial() override;
  void ShowInterstitial(const std::string& position, std::function<void()> onClose,
                        std::function<void()> onFailed) override;
};
