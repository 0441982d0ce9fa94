/*
 * Declares four interchangeable ad strategies and one debug source behind the same IAdAdapter
 * interface. A strategy is used in two steps: Init with the source configs, then GetAdapter, whose
 * result takes the ad requests. Apart from the queue, a strategy holds a request against a
 * source's switches, its readiness or both, and then passes it on or drops it. The init() override
 * in the strategies is empty, since setting up one source from one config is a source's job; don't
 * mix it up with Init. DebugAdAdapter is such a source and builds nothing.
 */
#pragma once
// The strategies that stand between the facade and the ad sources. Each is an
// IAdapterFactory (Init builds the source adapters) and the IAdAdapter the
// facade talks to (GetAdapter answers the strategy itself):
//  - CompositeAdAdapter: every source; the first suitable one serves.
//  - PercentAdAdapter: one source drawn by weight at start, kept for the run.
//  - PercentEachAdAdapter: a source drawn by weight for every request, among
//    those that can serve it.
//  - QueueAdAdapter: preloads cycle over a list of placements.
// Weighted draws go through GameUtils::WeightRandom (the engine's seeded
// random source), so a seeded run draws the same sources.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/ad_adapter.h"

// Makes a strategy's shared self available to GetAdapter.
template <class Self>
class StrategyBase : public IAdAdapter, public IAdapterFactory, public std::enable_shared_from_this<Self> {
 public:
  // Needs an owning shared_ptr: on a strategy that lives on the stack or in a unique_ptr,
  // shared_from_this throws std::bad_weak_ptr. The result shares that ownership, so the strategy
  // lives as long as its user holds the pointer. this-> is required because the base class depends
  // on Self.
  std::shared_ptr<IAdAdapter> GetAdapter() override { return this->shared_from_this(); }
};

// A priority list: the order of the configs given to Init decides who is asked first. Reward and
// interstitial preloads go to the enabled sources together, a show to one of them.
class CompositeAdAdapter : public StrategyBase<CompositeAdAdapter> {
 public:
  std::optional<std::vector<AdConfig>> Init(const std::vector<AdConfig>& adConfigs) override;

  void init(const std::string&, const std::string&, const AdConfig&) override {}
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
  void showSplash() override;
  bool canShowHighInterstitialAdPrice(float price) override;
  bool canShowHighRewardAdPrice(float price) override;
  // Several sources can stand behind this object, so there is no one config to report. Callers
  // have to test the optional before reading it.
  std::optional<AdConfig> getConfig() override { return std::nullopt; }
  bool canShowImageInterstitialAd() override;
  void showImageInterstitialAd(AdShowListenerPtr listener, const std::string& position) override;
  void preloadImageInterstitialAd(bool isIgnoreReady) override;

  // Null when no source carries that adID; the result shares ownership with the list.
  std::shared_ptr<IAdAdapter> GetAdAdapter(const std::string& adID);
  // A reference to the live list, not a copy. The next Init clears and refills it, so copy the
  // shared pointers if they have to outlast that.
  const std::vector<std::shared_ptr<IAdAdapter>>& adapters() const { return _adAdapters; }

 private:
  // Holds no null entries, as Init skips sources that couldn't be created.
  std::vector<std::shared_ptr<IAdAdapter>> _adAdapters;
};

// There is no fallback: if the drawn source is switched off or not ready, the request ends there
// and no other source is tried.
class PercentAdAdapter : public StrategyBase<PercentAdAdapter> {
 public:
  // nullopt when the draw fails, otherwise a list with just the drawn config.
  std::optional<std::vector<AdConfig>> Init(const std::vector<AdConfig>& adConfigs) override;

  void init(const std::string&, const std::string&, const AdConfig&) override {}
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
  void showSplash() override;
  bool canShowHighInterstitialAdPrice(float price) override;
  bool canShowHighRewardAdPrice(float price) override;
  // Unlike the other strategies this one has a config to report, that of the drawn source. Empty
  // until an Init has succeeded.
  std::optional<AdConfig> getConfig() override { return currAdConfig; }
  bool canShowImageInterstitialAd() override;
  void showImageInterstitialAd(AdShowListenerPtr listener, const std::string& position) override;
  void preloadImageInterstitialAd(bool isIgnoreReady) override;

  std::optional<AdConfig> currAdConfig;
  // Can be null while currAdConfig is set, when the draw worked but the source couldn't be
  // created. Test both before use, as With() does.
  std::shared_ptr<IAdAdapter> currAdapter;

 private:
  // The chosen source when it exists and its switch for the operation is on.
  IAdAdapter* With(bool AdConfig::*flag);
  // Looks at the stored config and doesn't tell whether the adapter exists; callers test that
  // themselves.
  bool HasImage() const { return currAdConfig && !currAdConfig->imageInterstitialID.empty(); }
};

// Remembers no choice between requests. Since the next draw isn't known in advance, reward and
// interstitial preloads go to each source that isn't ready, and a show then draws among the
// suitable ones.
class PercentEachAdAdapter : public StrategyBase<PercentEachAdAdapter> {
 public:
  std::optional<std::vector<AdConfig>> Init(const std::vector<AdConfig>& adConfigs) override;

  void init(const std::string&, const std::string&, const AdConfig&) override {}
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
  void showSplash() override;
  bool canShowHighInterstitialAdPrice(float price) override;
  bool canShowHighRewardAdPrice(float price) override;
  std::optional<AdConfig> getConfig() override { return std::nullopt; }
  bool canShowImageInterstitialAd() override;
  void showImageInterstitialAd(AdShowListenerPtr listener, const std::string& position) override;
  void preloadImageInterstitialAd(bool isIgnoreReady) override;

  using Adapters = std::vector<std::shared_ptr<IAdAdapter>>;
  // A weighted draw among `candidates` (their own percentWeight), or over
  // every adapter when none is given; null when the draw fails.
  std::shared_ptr<IAdAdapter> getRandomAdAdapter(const Adapters* candidates, const std::string& tag);

  // weights[i] is the weight of _adAdapters[i], used for draws without a candidate list. Both
  // members are public, so code that changes one has to change the other in step.
  std::vector<int32_t> weights;
  Adapters _adAdapters;

 private:
  // Pred takes an IAdAdapter& and returns bool. The body sits in strategies.cpp, which works
  // because the callers are there too; a use from another source file would find no definition to
  // instantiate.
  template <class Pred>
  Adapters Where(Pred pred);
};

// Works on placements rather than whole sources: the reward and interstitial lists each have their
// own cursor, and a preload call deals with one entry.
class QueueAdAdapter : public StrategyBase<QueueAdAdapter> {
 public:
  // Passes the configs through unchanged and creates no adapters.
  std::optional<std::vector<AdConfig>> Init(const std::vector<AdConfig>& adConfigs) override;
  // The placement-list form; nothing in the game calls it.
  void init(int interstitialCache, int rewardCache, const std::vector<AdPlacementConfig>& placementConfigs);

  void init(const std::string&, const std::string&, const AdConfig&) override {}
  void preloadRewardVideoAd(bool vertical, AdLoadListenerPtr listener, bool isIgnoreReady) override;
  void preloadInterstitialAd(int width, int height, bool vertical, AdLoadListenerPtr listener,
                             bool isIgnoreReady) override;
  void hideBanner() override {}
  void showBannerAd(int, int, bool, AdShowListenerPtr) override {}
  void showInterstitialAd(AdShowListenerPtr, const std::string&) override {}
  void showRewardVideo(AdShowListenerPtr, const std::string&) override {}
  bool canShowRewardAd() override { return true; }
  bool canShowInterstitialAd() override { return true; }
  void showNative(float, float, float, float, const std::string&) override {}
  void hideNative() override {}
  void showSplash() override {}
  bool canShowHighInterstitialAdPrice(float price) override;
  bool canShowHighRewardAdPrice(float price) override;
  std::optional<AdConfig> getConfig() override { return std::nullopt; }
  bool canShowImageInterstitialAd() override { return false; }
  void showImageInterstitialAd(AdShowListenerPtr, const std::string&) override {}
  void preloadImageInterstitialAd(bool) override {}
  void showHighPrice();
  void onInterstitialAdError(const std::string&) {}
  void onInterstitialAdClose(const std::string&) {}
  void onRewardAdError(const std::string&) {}
  void onRewardAdClose(const std::string&) {}
  // Null for an adID that no placement named or whose source couldn't be created.
  std::shared_ptr<IAdAdapter> getAdAdapter(const std::string& adID);

  int interstitialCacheSize = 0;
  int rewardCacheSize = 0;
  // Keyed by the source's appID, which init sets equal to the adID.
  std::map<std::string, std::shared_ptr<IAdAdapter>> _adAdapters;
  // Keyed by placement ID; if a placement is listed twice the later entry replaces the earlier
  // one.
  std::map<std::string, AdPlacementInstance> _rewardInstances, _interstitialInstances;
  // In the order given to init, which is also the load order. The cursors below index into these
  // lists.
  std::vector<AdPlacementConfig> rewardConfigs, interstitialConfigs;
  // Next entry to load, from 0 to size - 1; PreloadNext sets it back to 0 after the last one.
  int currentRewardLoadIndex = 0;
  int currentInterstitialLoadIndex = 0;

 private:
  // The cursor comes by reference because the step has to persist in the member. The reward flag
  // selects which preload of the source is called and must match the list passed in.
  void PreloadNext(std::vector<AdPlacementConfig>& configs, int& cursor, bool reward, AdLoadListenerPtr listener);
};

// A source for trying the game without a network: every ad is available and
// a show closes at once.
class DebugAdAdapter : public IAdAdapter {
 public:
  void init(const std::string& appID, const std::string& appKey, const AdConfig& config) override;
  void preloadRewardVideoAd(bool, AdLoadListenerPtr, bool) override;
  void preloadInterstitialAd(int, int, bool, AdLoadListenerPtr, bool) override;
  void hideBanner() override;
  void showBannerAd(int, int, bool, AdShowListenerPtr) override;
  void showInterstitialAd(AdShowListenerPtr listener, const std::string& position) override;
  void showRewardVideo(AdShowListenerPtr listener, const std::string& position) override;
  bool canShowRewardAd() override;
  bool canShowInterstitialAd() override;
  void showNative(float, float, float, float, const std::string&) override;
  void hideNative() override;
  void showSplash() override;
  bool canShowHighInterstitialAdPrice(float) override;
  bool canShowHighRewardAdPrice(float) override;
  // Strategies still apply the switches in this config: with enableReward off, the composite
  // passes this source over although canShowRewardAd is true.
  std::optional<AdConfig> getConfig() override { return _adConfig; }
  // True alone doesn't bring up an image ad through the strategies above, which also want an
  // imageInterstitialID in the config.
  bool canShowImageInterstitialAd() override { return true; }
  void showImageInterstitialAd(AdShowListenerPtr listener, const std::string& position) override;
  void preloadImageInterstitialAd(bool) override {}

 private:
  // Source of the IDs handed to onClose; set by init.
  AdConfig _adConfig;
};
