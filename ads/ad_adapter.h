#pragma once
// The interface every ad source and every strategy implements, the factory
// side of a strategy, and the registry that makes a source adapter from the
// adID of an ad source ("max" -> MaxAdAdapter, "debug" -> DebugAdAdapter).
//
// All calls are made on the main thread.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/ad_types.h"
#include "config/game_config.h"

class IAdAdapter {
 public:
  virtual ~IAdAdapter() = default;
  virtual void init(const std::string& appID, const std::string& appKey, const AdConfig& config) = 0;
  virtual void preloadRewardVideoAd(bool vertical, AdLoadListenerPtr listener, bool isIgnoreReady) = 0;
  virtual void preloadInterstitialAd(int width, int height, bool vertical, AdLoadListenerPtr listener,
                                     bool isIgnoreReady) = 0;
  virtual void hideBanner() = 0;
  virtual void showBannerAd(int width, int height, bool showAtTop, AdShowListenerPtr listener) = 0;
  virtual void showInterstitialAd(AdShowListenerPtr listener, const std::string& position) = 0;
  virtual void showRewardVideo(AdShowListenerPtr listener, const std::string& position) = 0;
  virtual bool canShowRewardAd() = 0;
  virtual bool canShowInterstitialAd() = 0;
  virtual void showNative(float x, float y, float width, float height, const std::string& position) = 0;
  virtual void hideNative() = 0;
  virtual void showSplash() = 0;
  virtual bool canShowHighInterstitialAdPrice(float price) = 0;
  virtual bool canShowHighRewardAdPrice(float price) = 0;
  // Absent for strategies that hold several sources.
  virtual std::optional<AdConfig> getConfig() = 0;
  virtual bool canShowImageInterstitialAd() = 0;
  virtual void showImageInterstitialAd(AdShowListenerPtr listener, const std::string& position) = 0;
  virtual void preloadImageInterstitialAd(bool isIgnoreReady) = 0;
};

class IAdapterFactory {
 public:
  virtual ~IAdapterFactory() = default;
  // The ad sources in use; absent when the strategy could not start.
  virtual std::optional<std::vector<AdConfig>> Init(const std::vector<AdConfig>& adConfigs) = 0;
  virtual std::shared_ptr<IAdAdapter> GetAdapter() = 0;
};

// A source adapter that understands single placements (queue strategy).
class IQueueAdAdapter : public IAdAdapter {
 public:
  virtual bool canShowReward(const std::string& placementID) = 0;
  virtual bool canShowInterstitial(const std::string& placementID) = 0;
  virtual void preloadRewardVideoAd(const std::string& placementID, AdLoadListenerPtr listener) = 0;
  virtual void preloadInterstitialAd(const std::string& placementID, AdLoadListenerPtr listener) = 0;
  virtual void showInterstitialAd(const std::string& placementID, AdShowListenerPtr listener,
                                  const std::string& position) = 0;
  virtual void showRewardVideo(const std::string& placementID, AdShowListenerPtr listener,
                               const std::string& position) = 0;
  using IAdAdapter::preloadInterstitialAd;
  using IAdAdapter::preloadRewardVideoAd;
  using IAdAdapter::showInterstitialAd;
  using IAdAdapter::showRewardVideo;
};

// Adapter classes by name. The built-in ones (MaxAdAdapter, DebugAdAdapter
// and the strategies) are registered on first use.
class AdAdapterRegistry {
 public:
  using Maker = std::function<std::shared_ptr<IAdAdapter>()>;
  static void Register(const std::string& className, Maker maker);
  // A new instance, or null when no class has that name.
  static std::shared_ptr<IAdAdapter> Create(const std::string& className);
  // adID with its first character upper-cased, followed by "AdAdapter".
  static std::string ClassNameFor(const std::string& adID);
  // The source adapter of an ad source, initialised with the entry's values;
  // null (and the error logged) when its class does not exist.
  static std::shared_ptr<IAdAdapter> CreateSourceAdapter(const AdConfig& config);

 private:
  static std::map<std::string, Maker>& Makers();
};
