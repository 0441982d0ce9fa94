/*
 * Ties the game to the ad code mostly by storing callbacks, so little ad work happens here beyond
 * the first setup. Install starts the ad helpers and leaves small lambdas in the hooks that the
 * configuration loader, the director and the windows call later. A loaded record then comes back
 * through InitAds, while interstitial and native requests go on to AdManager.
 */
#include "screens/ad_wiring.h"

#include "ads/ad_manager.h"
#include "ads/brick_ad_source.h"
#include "ads/desktop_ad_network.h"
#include "ads/desktop_ad_views.h"
#include "ads/max_ad_adapter.h"
#include "ads/native_ad_size_calc.h"
#include "ads/reward_ad_close_handler.h"
#include "config/game_config_manager.h"
#include "game/brick_manager.h"
#include "platform/ui/rect_transform.h"
#include "reward/brick_ad_manager.h"
#include "screens/end_windows.h"
#include "screens/gold_windows.h"
#include "screens/local_language_localization_manager.h"

namespace ad_wiring {

void InitAds(const std::optional<std::vector<AdConfig>>& adConfigs, const BrickConfig& config) {
  // Units are configured before InitAd runs. Sources with no adID, or whose id maps to another
  // adapter, are passed over here but still reach InitAd inside adConfigs.
  if (adConfigs)
    for (const AdConfig& source : *adConfigs)
      if (source.adID && AdAdapterRegistry::ClassNameFor(*source.adID) == "MaxAdAdapter")
        DesktopAdNetwork::Instance().ConfigureUnits(source);
  // The handler gets its own copy, so the caller's config need not outlive this call.
  RewardAdCloseHandler::Instance().InitBase(std::make_shared<BrickConfig>(config));
  AdManager::Instance()->InitAd(adConfigs, config);
}

void Install() {
  DesktopAdViews::Install();
  DesktopAdViews::SetLocalizer([](const std::string& key) { return LocalLanguageLocalizationManager::Localize(key); });
  NativeADSizeCalc::Init();
  RewardAdCloseHandler::Instance().Start();
  // IsInstantiated comes first, so asking about the banner never reaches Instance() while no
  // manager exists.
  MaxAdAdapter::SetBannerWanted([] { return AdManager::IsInstantiated() && AdManager::Instance()->isShowBanner; });
  // Every video of the game goes through the facade.
  BrickADManager::Instance().SetAdSource(std::make_shared<AdManagerRewardSource>());
  // The banner is wanted from the start; it shows once a source exists.
  AdManager::Instance()->NeedShowBanner(true);

  // Each record the configuration loader loads initialises the ads.
  GameConfigManager::hooks().initAds = InitAds;

  DirectorHooks& d = BrickManager::hooks();
  d.canShowInterstitialAd = [] { return AdManager::Instance()->canShowInterstitialAd(); };
  d.showInterstitialWithKey = [](const std::string& position) {
    AdManager::Instance()->ShowInterstitialWithKey(nullptr, position);
  };

  // The native ads of the win, lose and gold windows.
  auto showNative = [](engine::RectTransform* area, const std::string& key, engine::Canvas* surface) {
    AdManager::Instance()->showNative(area, 0, 0, key, surface);
    // The area stays hidden until an ad fills it.
    if (DesktopAdViews* views = DesktopAdViews::Instance()) views->SetNativeArea(area ? area->gameObject() : nullptr);
  };
  // The view lets go of the area before the ad is hidden, the reverse of the order in showNative.
  auto hideNative = [] {
    if (DesktopAdViews* views = DesktopAdViews::Instance()) views->SetNativeArea(nullptr);
    AdManager::Instance()->hideNative();
  };
  EndFlowGame& g = EndFlowGame::Get();
  g.showNative = showNative;
  g.hideNative = hideNative;
  ReceiveGoldWindow::nativeAd() = {showNative, hideNative};
}

void Clear() {
  BrickADManager::Instance().SetAdSource(nullptr);
  MaxAdAdapter::SetBannerWanted({});
  DesktopAdViews::SetLocalizer({});
  AdManager::SetShowObserver({});
  ReceiveGoldWindow::nativeAd() = {};
}

}  // namespace ad_wiring
