/*
 * Turns ad source configs into live adapters and routes each ad request to them. The composite
 * asks its sources in list order, the single-draw strategy forwards to the one picked at Init, the
 * per-request strategy filters its sources before it draws, and the queue walks placement lists
 * with a cursor. For the first three, Init has to run before a request, since it fills the state
 * that the other methods read. Readiness is asked of the sources at the moment of the call and
 * isn't cached here. The debug source at the end is a leaf: it logs and closes its shows at once.
 */
#include "ads/strategies.h"

#include <set>

#include "ads/ad_tracking.h"
#include "platform/log.h"
#include "reward/game_utils.h"

namespace {

using Log = engine::Log;

// A source's switch; a nested strategy (no config of its own) has none on.
bool Has(IAdAdapter& adapter, bool AdConfig::*flag) {
  // The pointer to member picks the switch, so one helper serves reward, banner, splash and the
  // rest. With an empty optional the && stops before the dereference and the answer is false.
  auto config = adapter.getConfig();
  return config && (*config).*flag;
}
bool HasImage(IAdAdapter& adapter) {
  // Tests the image ID and nothing else: a source with enableInterstitial off but an
  // imageInterstitialID set still passes, so callers that care about the switch have to add Has().
  auto config = adapter.getConfig();
  return config && !config->imageInterstitialID.empty();
}
// For logs and tracking, where a missing adID may read as empty; GetAdAdapter looks at the
// optional itself.
std::string AdIDOf(const AdConfig& config) { return config.adID.value_or(""); }

}  // namespace

// ---------------------------------------------------------------- composite

std::optional<std::vector<AdConfig>> CompositeAdAdapter::Init(const std::vector<AdConfig>& adConfigs) {
  // Drops the adapters of an earlier Init, so a second call replaces the sources instead of
  // doubling them.
  _adAdapters.clear();
  for (const AdConfig& config : adConfigs) {
    Log::Info("Initialize Ad:" + AdIDOf(config));
    // A config for which the registry gives null is left out, which is why the loops below
    // dereference without a check. The rest keep the config order, and that order is the priority:
    // with A, B, C configured and B not created, the list is A, C, and C serves when A can't.
    if (auto adapter = AdAdapterRegistry::CreateSourceAdapter(config)) _adAdapters.push_back(adapter);
  }
  // Hands back the whole input, including configs that got no adapter; adapters() tells which
  // sources exist.
  return adConfigs;
}

// Preloads go to each enabled source, not just the first, because a later show takes the first one
// that is ready and the others are its fallback. The same listener is passed to each of them.
void CompositeAdAdapter::preloadRewardVideoAd(bool vertical, AdLoadListenerPtr listener, bool isIgnoreReady) {
  for (auto& a : _adAdapters)
    if (Has(*a, &AdConfig::enableReward)) a->preloadRewardVideoAd(vertical, listener, isIgnoreReady);
}

void CompositeAdAdapter::preloadInterstitialAd(int width, int height, bool vertical, AdLoadListenerPtr listener,
                                               bool isIgnoreReady) {
  for (auto& a : _adAdapters)
    if (Has(*a, &AdConfig::enableInterstitial)) a->preloadInterstitialAd(width, height, vertical, listener, isIgnoreReady);
}

// Needs both the interstitial switch and an image ID, while showImageInterstitialAd checks the ID
// and readiness.
void CompositeAdAdapter::preloadImageInterstitialAd(bool isIgnoreReady) {
  for (auto& a : _adAdapters)
    if (Has(*a, &AdConfig::enableInterstitial) && HasImage(*a)) a->preloadImageInterstitialAd(isIgnoreReady);
}

// No record is kept of which source shows the banner, so the hide goes to each enabled one.
void CompositeAdAdapter::hideBanner() {
  for (auto& a : _adAdapters)
    if (Has(*a, &AdConfig::enableBanner)) a->hideBanner();
}

// Readiness isn't asked for banners: the first enabled source gets the call and the return ends
// the search.
void CompositeAdAdapter::showBannerAd(int width, int height, bool showAtTop, AdShowListenerPtr listener) {
  for (auto& a : _adAdapters)
    if (Has(*a, &AdConfig::enableBanner)) return a->showBannerAd(width, height, showAtTop, listener);
}

// Stops at the first source that is both enabled and ready. With A enabled but not ready and B
// ready, B shows. When none fits, the method returns without using the listener, so a caller that
// waits for a callback should ask canShowInterstitialAd first.
void CompositeAdAdapter::showInterstitialAd(AdShowListenerPtr listener, const std::string& position) {
  for (auto& a : _adAdapters)
    if (Has(*a, &AdConfig::enableInterstitial) && a->canShowInterstitialAd())
      return a->showInterstitialAd(listener, position);
}

void CompositeAdAdapter::showRewardVideo(AdShowListenerPtr listener, const std::string& position) {
  for (auto& a : _adAdapters)
    if (Has(*a, &AdConfig::enableReward) && a->canShowRewardAd()) return a->showRewardVideo(listener, position);
}

// The switch isn't consulted here. canShowImageInterstitialAd uses the same pair of tests, so the
// two agree on which source would serve.
void CompositeAdAdapter::showImageInterstitialAd(AdShowListenerPtr listener, const std::string& position) {
  for (auto& a : _adAdapters)
    if (HasImage(*a) && a->canShowImageInterstitialAd()) return a->showImageInterstitialAd(listener, position);
}

void CompositeAdAdapter::showNative(float x, float y, float width, float height, const std::string& position) {
  for (auto& a : _adAdapters)
    if (Has(*a, &AdConfig::enableNative)) return a->showNative(x, y, width, height, position);
}

// Stops at the first enabled source, as showNative does. Both walk the same list with the same
// test, so the hide reaches the source that was asked to show, as long as list and switches stay
// unchanged in between.
void CompositeAdAdapter::hideNative() {
  for (auto& a : _adAdapters)
    if (Has(*a, &AdConfig::enableNative)) return a->hideNative();
}

void CompositeAdAdapter::showSplash() {
  for (auto& a : _adAdapters)
    if (Has(*a, &AdConfig::enableSplash)) return a->showSplash();
}

// Same condition as showRewardVideo, so true means that a show made right after finds a source,
// provided readiness hasn't changed. Change the two together.
bool CompositeAdAdapter::canShowRewardAd() {
  for (auto& a : _adAdapters)
    if (Has(*a, &AdConfig::enableReward) && a->canShowRewardAd()) return true;
  return false;
}

bool CompositeAdAdapter::canShowInterstitialAd() {
  for (auto& a : _adAdapters)
    if (Has(*a, &AdConfig::enableInterstitial) && a->canShowInterstitialAd()) return true;
  return false;
}

bool CompositeAdAdapter::canShowImageInterstitialAd() {
  for (auto& a : _adAdapters)
    if (HasImage(*a) && a->canShowImageInterstitialAd()) return true;
  return false;
}

// True if at least one enabled source accepts the price; what counts as high is left to the
// source. The answer doesn't tell which one agreed, and showRewardVideo doesn't look at the price.
bool CompositeAdAdapter::canShowHighRewardAdPrice(float price) {
  for (auto& a : _adAdapters)
    if (Has(*a, &AdConfig::enableReward) && a->canShowHighRewardAdPrice(price)) return true;
  return false;
}

bool CompositeAdAdapter::canShowHighInterstitialAdPrice(float price) {
  for (auto& a : _adAdapters)
    if (Has(*a, &AdConfig::enableInterstitial) && a->canShowHighInterstitialAdPrice(price)) return true;
  return false;
}

std::shared_ptr<IAdAdapter> CompositeAdAdapter::GetAdAdapter(const std::string& adID) {
  // A source without a config or an adID is skipped rather than treated as having an empty ID.
  // With duplicate IDs the earlier one in the list wins.
  for (auto& a : _adAdapters)
    if (auto config = a->getConfig(); config && config->adID && *config->adID == adID) return a;
  return nullptr;
}

// ---------------------------------------------------------------- percentage

std::optional<std::vector<AdConfig>> PercentAdAdapter::Init(const std::vector<AdConfig>& adConfigs) {
  std::vector<int32_t> weights;
  // One weight per config in the same order, because the index drawn below is used straight on
  // adConfigs.
  for (const AdConfig& config : adConfigs) weights.push_back(config.PercentWeight());
  const int32_t index = GameUtils::WeightRandom(weights);
  // A negative index means that nothing could be drawn. nullopt tells the caller so, and
  // currAdConfig and currAdapter stay as they were, which is empty on a first Init.
  if (index < 0) {
    Log::Info("Initialize PercentAd failed");
    AdTracking::TrackEvent("InitializePercentAdError");
    return std::nullopt;
  }
  const AdConfig& chosen = adConfigs[static_cast<size_t>(index)];
  Log::Info("Initialize PercentAd success :" + AdIDOf(chosen));
  AdTracking::TrackEvent("InitializePercentAd", {{"ChoseAd", AdIDOf(chosen)}});
  // With() reads the switches from this copy, not from the adapter. A copy is needed because
  // chosen refers into the caller's vector.
  currAdConfig = chosen;
  // May give null when the source can't be built. Init still returns the config then, and the null
  // checks turn later requests into no-ops or false.
  currAdapter = AdAdapterRegistry::CreateSourceAdapter(chosen);
  return std::vector<AdConfig>{chosen};
}

// Gate for most requests below: one null test covers not initialised, not created and switched
// off. The raw pointer is borrowed from currAdapter, so use it at once and don't store it; another
// Init may free the object behind it.
IAdAdapter* PercentAdAdapter::With(bool AdConfig::*flag) {
  if (!currAdapter || !currAdConfig || !((*currAdConfig).*flag)) return nullptr;
  return currAdapter.get();
}

void PercentAdAdapter::preloadRewardVideoAd(bool vertical, AdLoadListenerPtr listener, bool isIgnoreReady) {
  if (auto* a = With(&AdConfig::enableReward)) a->preloadRewardVideoAd(vertical, listener, isIgnoreReady);
}

void PercentAdAdapter::preloadInterstitialAd(int width, int height, bool vertical, AdLoadListenerPtr listener,
                                             bool isIgnoreReady) {
  if (auto* a = With(&AdConfig::enableInterstitial))
    a->preloadInterstitialAd(width, height, vertical, listener, isIgnoreReady);
}

void PercentAdAdapter::preloadImageInterstitialAd(bool isIgnoreReady) {
  if (auto* a = With(&AdConfig::enableInterstitial); a && HasImage()) a->preloadImageInterstitialAd(isIgnoreReady);
}

void PercentAdAdapter::hideBanner() {
  if (auto* a = With(&AdConfig::enableBanner)) a->hideBanner();
}

void PercentAdAdapter::showBannerAd(int width, int height, bool showAtTop, AdShowListenerPtr listener) {
  if (auto* a = With(&AdConfig::enableBanner)) a->showBannerAd(width, height, showAtTop, listener);
}

// Readiness is checked here too, so a caller may skip canShowInterstitialAd. When the drawn source
// isn't ready no other source steps in, and this method doesn't call the listener.
void PercentAdAdapter::showInterstitialAd(AdShowListenerPtr listener, const std::string& position) {
  if (auto* a = With(&AdConfig::enableInterstitial); a && a->canShowInterstitialAd())
    a->showInterstitialAd(listener, position);
}

void PercentAdAdapter::showRewardVideo(AdShowListenerPtr listener, const std::string& position) {
  if (auto* a = With(&AdConfig::enableReward); a && a->canShowRewardAd()) a->showRewardVideo(listener, position);
}

void PercentAdAdapter::showImageInterstitialAd(AdShowListenerPtr listener, const std::string& position) {
  // Doesn't go through With(), so the interstitial switch has no say and currAdapter has to be
  // tested by hand before the call.
  if (currAdapter && HasImage() && currAdapter->canShowImageInterstitialAd())
    currAdapter->showImageInterstitialAd(listener, position);
}

bool PercentAdAdapter::canShowRewardAd() {
  auto* a = With(&AdConfig::enableReward);
  return a && a->canShowRewardAd();
}

bool PercentAdAdapter::canShowInterstitialAd() {
  auto* a = With(&AdConfig::enableInterstitial);
  return a && a->canShowInterstitialAd();
}

bool PercentAdAdapter::canShowImageInterstitialAd() {
  return currAdapter && HasImage() && currAdapter->canShowImageInterstitialAd();
}

// The drawn source alone judges the price; without a usable source the answer is false.
bool PercentAdAdapter::canShowHighRewardAdPrice(float price) {
  auto* a = With(&AdConfig::enableReward);
  return a && a->canShowHighRewardAdPrice(price);
}

bool PercentAdAdapter::canShowHighInterstitialAdPrice(float price) {
  auto* a = With(&AdConfig::enableInterstitial);
  return a && a->canShowHighInterstitialAdPrice(price);
}

void PercentAdAdapter::showNative(float x, float y, float width, float height, const std::string& position) {
  if (auto* a = With(&AdConfig::enableNative)) a->showNative(x, y, width, height, position);
}

void PercentAdAdapter::hideNative() {
  if (auto* a = With(&AdConfig::enableNative)) a->hideNative();
}

void PercentAdAdapter::showSplash() {
  if (auto* a = With(&AdConfig::enableSplash)) a->showSplash();
}

// ---------------------------------------------------------------- per-request percentage

std::optional<std::vector<AdConfig>> PercentEachAdAdapter::Init(const std::vector<AdConfig>& adConfigs) {
  _adAdapters.clear();
  // Cleared together with the adapters, since weights[i] belongs to _adAdapters[i].
  weights.clear();
  for (const AdConfig& config : adConfigs) {
    Log::Info("Initialize PEAd:" + AdIDOf(config));
    if (auto adapter = AdAdapterRegistry::CreateSourceAdapter(config)) {
      _adAdapters.push_back(adapter);
      // Pushed just when the adapter exists, which keeps both vectors aligned. With weights 50,
      // 30, 20 and no adapter for the second config, the weights are 50, 20, and index 1 means the
      // third config in both.
      weights.push_back(config.PercentWeight());
    }
  }
  return adConfigs;
}

// Returns a shared pointer, which keeps the source alive during the caller's request. The show
// methods pass a list filtered by Where(); the price queries and canShowImageInterstitialAd pass
// null and draw over the whole set. The tag just labels the log lines.
std::shared_ptr<IAdAdapter> PercentEachAdAdapter::getRandomAdAdapter(const Adapters* candidates,
                                                                     const std::string& tag) {
  // Both branches are existing lists, so this binds a reference and copies nothing. The index
  // drawn below has to refer to this same list.
  const Adapters& pool = candidates ? *candidates : _adAdapters;
  int32_t index;
  if (candidates) {
    std::vector<int32_t> own;
    for (auto& a : *candidates) {
      auto config = a->getConfig();
      // A source without a config still gets an entry, with weight 0, because leaving it out would
      // shift the indices of those after it.
      own.push_back(config ? config->PercentWeight() : 0);
    }
    // The draw covers just the candidates: of sources weighted 50, 30, 20 with the first one
    // filtered out, it runs over 30, 20, and index 0 means the second source.
    index = GameUtils::WeightRandom(own);
    Log::Info(tag + "availCount" + std::to_string(candidates->size()));
  } else {
    index = GameUtils::WeightRandom(weights);
  }
  // Catches a failed draw and also an empty list, where even index 0 is out of range. A show with
  // no suitable source ends here: the event is tracked and the caller gets null.
  if (index < 0 || static_cast<size_t>(index) >= pool.size()) {
    AdTracking::TrackEvent("InitializePercentEachAdError");
    return nullptr;
  }
  Log::Info(tag + "Random" + std::to_string(index));
  return pool[static_cast<size_t>(index)];
}

// Collects the sources that pass the test, as copies of their shared pointers. Their order is no
// priority here, as the weights decide in getRandomAdAdapter; it just has to stay put between
// filter and draw.
template <class Pred>
PercentEachAdAdapter::Adapters PercentEachAdAdapter::Where(Pred pred) {
  Adapters out;
  for (auto& a : _adAdapters)
    if (pred(*a)) out.push_back(a);
  return out;
}

// Loads each source that isn't ready, since it isn't known which one a later show will draw. A
// source that reports ready is skipped whatever isIgnoreReady says; the flag is merely passed on
// to the others.
void PercentEachAdAdapter::preloadRewardVideoAd(bool vertical, AdLoadListenerPtr listener, bool isIgnoreReady) {
  for (auto& a : _adAdapters)
    if (!a->canShowRewardAd()) a->preloadRewardVideoAd(vertical, listener, isIgnoreReady);
}

void PercentEachAdAdapter::preloadInterstitialAd(int width, int height, bool vertical, AdLoadListenerPtr listener,
                                                 bool isIgnoreReady) {
  for (auto& a : _adAdapters)
    if (!a->canShowInterstitialAd()) a->preloadInterstitialAd(width, height, vertical, listener, isIgnoreReady);
}

// Unlike the two preloads above, this loads one drawn source per call.
void PercentEachAdAdapter::preloadImageInterstitialAd(bool isIgnoreReady) {
  auto candidates = Where([](IAdAdapter& a) { return Has(a, &AdConfig::enableInterstitial) && HasImage(a); });
  // Without this return an empty list would reach getRandomAdAdapter and be tracked as a draw
  // error.
  if (candidates.empty()) return;
  if (auto a = getRandomAdAdapter(&candidates, "preloadImageInterstitialAd")) a->preloadImageInterstitialAd(isIgnoreReady);
}

// Each show makes its own draw and the result isn't remembered, so the hide goes to each source
// with banners on. hideNative works the same way.
void PercentEachAdAdapter::hideBanner() {
  for (auto& a : _adAdapters)
    if (Has(*a, &AdConfig::enableBanner)) a->hideBanner();
}

void PercentEachAdAdapter::hideNative() {
  for (auto& a : _adAdapters)
    if (Has(*a, &AdConfig::enableNative)) a->hideNative();
}

void PercentEachAdAdapter::showBannerAd(int width, int height, bool showAtTop, AdShowListenerPtr listener) {
  // The filter comes before the draw, so a source with banners off takes no share of it.
  auto candidates = Where([](IAdAdapter& a) { return Has(a, &AdConfig::enableBanner); });
  if (auto a = getRandomAdAdapter(&candidates, "showBannerAd"); a && Has(*a, &AdConfig::enableBanner))
    a->showBannerAd(width, height, showAtTop, listener);
}

// Ready sources are gathered first and one of them is drawn, so the draw can't land on a source
// that has just said it can't show. With an empty list the draw gives null and the listener stays
// unused.
void PercentEachAdAdapter::showInterstitialAd(AdShowListenerPtr listener, const std::string& position) {
  auto candidates = Where([](IAdAdapter& a) { return a.canShowInterstitialAd(); });
  if (auto a = getRandomAdAdapter(&candidates, "showInterstitialAd")) a->showInterstitialAd(listener, position);
}

void PercentEachAdAdapter::showRewardVideo(AdShowListenerPtr listener, const std::string& position) {
  auto candidates = Where([](IAdAdapter& a) { return a.canShowRewardAd(); });
  if (auto a = getRandomAdAdapter(&candidates, "showRewardVideo")) a->showRewardVideo(listener, position);
}

void PercentEachAdAdapter::showNative(float x, float y, float width, float height, const std::string& position) {
  auto candidates = Where([](IAdAdapter& a) { return Has(a, &AdConfig::enableNative); });
  if (auto a = getRandomAdAdapter(&candidates, "showNative")) a->showNative(x, y, width, height, position);
}

void PercentEachAdAdapter::showSplash() {
  auto candidates = Where([](IAdAdapter& a) { return Has(a, &AdConfig::enableSplash); });
  if (auto a = getRandomAdAdapter(&candidates, "showSplash")) a->showSplash();
}

void PercentEachAdAdapter::showImageInterstitialAd(AdShowListenerPtr listener, const std::string& position) {
  auto candidates = Where([](IAdAdapter& a) { return a.canShowImageInterstitialAd(); });
  // The filter asks for readiness alone, so the image ID is tested here, on the drawn source.
  if (auto a = getRandomAdAdapter(&candidates, "showImageInterstitialAd");
      a && HasImage(*a) && a->canShowImageInterstitialAd())
    a->showImageInterstitialAd(listener, position);
}

// Asks the sources in turn without a draw and is true as soon as one is ready. That is the filter
// of showRewardVideo, so both must use the same test.
bool PercentEachAdAdapter::canShowRewardAd() {
  for (auto& a : _adAdapters)
    if (a->canShowRewardAd()) return true;
  return false;
}

bool PercentEachAdAdapter::canShowInterstitialAd() {
  for (auto& a : _adAdapters)
    if (a->canShowInterstitialAd()) return true;
  return false;
}

// Unlike canShowInterstitialAd, this asks one source drawn by the stored weights. Each call draws
// again, so two calls in a row may ask different sources, and a later show makes its own draw.
bool PercentEachAdAdapter::canShowHighInterstitialAdPrice(float price) {
  auto a = getRandomAdAdapter(nullptr, "canShowHighInterstitialAdPrice");
  return a && Has(*a, &AdConfig::enableInterstitial) && a->canShowHighInterstitialAdPrice(price);
}

bool PercentEachAdAdapter::canShowHighRewardAdPrice(float price) {
  auto a = getRandomAdAdapter(nullptr, "canShowHighRewardAdPrice");
  return a && Has(*a, &AdConfig::enableReward) && a->canShowHighRewardAdPrice(price);
}

// Draws over the whole set as the price queries do; if the drawn source has no image ID the answer
// is false.
bool PercentEachAdAdapter::canShowImageInterstitialAd() {
  auto a = getRandomAdAdapter(nullptr, "canShowImageInterstitialAd");
  return a && HasImage(*a) && a->canShowImageInterstitialAd();
}

// ---------------------------------------------------------------- queue

std::optional<std::vector<AdConfig>> QueueAdAdapter::Init(const std::vector<AdConfig>& adConfigs) {
  // Builds nothing: adapters and placement lists come from the init below that takes placements.
  // Until that has run the lists are empty and PreloadNext returns at once.
  return adConfigs;
}

// Groups a flat placement list by source and creates one adapter per adID. Placements A/r1
// (reward), B/r2 (reward) and A/i1 (interstitial) give two adapters: A with rewardID r1 and
// interstitialID i1, and B with rewardID r2.
void QueueAdAdapter::init(int interstitialCache, int rewardCache, const std::vector<AdPlacementConfig>& placements) {
  interstitialCacheSize = interstitialCache;
  rewardCacheSize = rewardCache;
  rewardConfigs.clear();
  interstitialConfigs.clear();
  _adAdapters.clear();
  std::map<std::string, AdConfig> sources;
  // Remembers the first appearance of each source, as the map iterates by key. Placements of B, A,
  // B create the adapters in the order B, A.
  std::vector<std::string> order;
  for (const AdPlacementConfig& p : placements) {
    AdPlacementInstance instance{p, false, false};
    // The first placement of a source starts its config. appID takes the adID as well, and
    // _adAdapters is keyed by appID, so PreloadNext can look a source up by the adID of a
    // placement.
    if (!sources.count(p.adID)) {
      order.push_back(p.adID);
      AdConfig c;
      c.adID = p.adID;
      c.appID = p.adID;
      sources[p.adID] = c;
    }
    AdConfig& c = sources[p.adID];
    // Joins IDs with commas and no leading one: r1 followed by r3 gives r1,r3. The source thus
    // gets its units of one kind in a single string.
    auto append = [&](std::string& ids) { ids += (ids.empty() ? "" : ",") + p.placementID; };
    if (p.type == AdType::REWARD_AD) {
      rewardConfigs.push_back(p);
      _rewardInstances[p.placementID] = instance;
      append(c.rewardID);
      c.enableReward = true;
    } else {
      // Whatever isn't REWARD_AD ends up here and is handled as an interstitial.
      interstitialConfigs.push_back(p);
      _interstitialInstances[p.placementID] = instance;
      append(c.interstitialID);
      c.enableInterstitial = true;
    }
  }
  // Runs after the loop because a source's ID strings aren't complete until the last placement has
  // been read.
  for (const std::string& id : order)
    if (auto adapter = AdAdapterRegistry::CreateSourceAdapter(sources[id])) _adAdapters[sources[id].appID] = adapter;
  // Both cursors restart, as an old position could lie beyond the end of the new lists.
  currentRewardLoadIndex = currentInterstitialLoadIndex = 0;
}

// Handles one placement per call and moves the cursor on: with three placements the calls take
// index 0, 1, 2 and then 0 again.
void QueueAdAdapter::PreloadNext(std::vector<AdPlacementConfig>& configs, int& cursor, bool reward,
                                 AdLoadListenerPtr listener) {
  // Also covers the empty list, where cursor 0 already equals the size.
  if (cursor < 0 || cursor >= static_cast<int>(configs.size())) return;
  const AdPlacementConfig& p = configs[static_cast<size_t>(cursor)];
  // Loading by placement ID needs the IQueueAdAdapter interface. For a source that doesn't
  // implement it the cast gives null and nothing is loaded.
  if (auto it = _adAdapters.find(p.adID); it != _adAdapters.end())
    if (auto* queued = dynamic_cast<IQueueAdAdapter*>(it->second.get())) {
      if (reward)
        queued->preloadRewardVideoAd(p.placementID, listener);
      else
        queued->preloadInterstitialAd(p.placementID, listener);
    }
  // Moves on even when no adapter took the placement, so a source that is missing or can't queue
  // doesn't hold up the entries behind it.
  cursor = cursor + 1 >= static_cast<int>(configs.size()) ? 0 : cursor + 1;
}

// Orientation and isIgnoreReady are dropped; the cursor alone decides what is loaded next.
void QueueAdAdapter::preloadRewardVideoAd(bool, AdLoadListenerPtr listener, bool) {
  PreloadNext(rewardConfigs, currentRewardLoadIndex, true, listener);
}

void QueueAdAdapter::preloadInterstitialAd(int, int, bool, AdLoadListenerPtr listener, bool) {
  PreloadNext(interstitialConfigs, currentInterstitialLoadIndex, false, listener);
}

bool QueueAdAdapter::canShowHighInterstitialAdPrice(float) {
  Log::Info("can show high price");
  return true;
}

bool QueueAdAdapter::canShowHighRewardAdPrice(float) {
  Log::Info("can show high price");
  return true;
}

void QueueAdAdapter::showHighPrice() { Log::Info("show high price"); }

std::shared_ptr<IAdAdapter> QueueAdAdapter::getAdAdapter(const std::string& adID) {
  // find() rather than [], which would insert a null entry for an unknown ID.
  auto it = _adAdapters.find(adID);
  return it == _adAdapters.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- debug source

void DebugAdAdapter::init(const std::string&, const std::string&, const AdConfig& config) {
  // Kept because getConfig() and the onClose calls read it back; the first two arguments play no
  // part.
  _adConfig = config;
  Log::Info("init debug ad!");
}

void DebugAdAdapter::preloadRewardVideoAd(bool, AdLoadListenerPtr, bool) { Log::Info("preload debug reward ad!"); }
void DebugAdAdapter::preloadInterstitialAd(int, int, bool, AdLoadListenerPtr, bool) {
  Log::Info("preload debug interstitial ad!");
}
void DebugAdAdapter::hideBanner() { Log::Info("hide debug banner!"); }
void DebugAdAdapter::showBannerAd(int, int, bool, AdShowListenerPtr) { Log::Info("show debug banner!"); }
void DebugAdAdapter::showNative(float, float, float, float, const std::string&) { Log::Info("show debug native"); }
void DebugAdAdapter::hideNative() { Log::Info("hide debug native"); }
void DebugAdAdapter::showSplash() { Log::Info("show debug splash"); }

// Ready at any time, so with enableReward on it ends the composite's search: sources listed behind
// it get no reward shows.
bool DebugAdAdapter::canShowRewardAd() {
  Log::Info("canShowRewardAd debug!");
  return true;
}
bool DebugAdAdapter::canShowInterstitialAd() {
  Log::Info("canShowInterstitialAd debug!");
  return true;
}
// The price is ignored, so a caller's threshold has no effect on this source.
bool DebugAdAdapter::canShowHighInterstitialAdPrice(float) {
  Log::Info("can show high price");
  return true;
}
bool DebugAdAdapter::canShowHighRewardAdPrice(float) {
  Log::Info("can show high price");
  return true;
}

// Calls onClose inside this call, so the caller's close handling has already run when the show
// returns. A null listener is accepted. init has to come first, as the ID passed on is the one
// from its config.
void DebugAdAdapter::showRewardVideo(AdShowListenerPtr listener, const std::string&) {
  Log::Info("show debug reward ad!");
  AdTracking::TrackOwnEvent("DebugReward");
  if (listener) listener->onClose(_adConfig.rewardID, std::nullopt);
}

// Same sequence with the interstitial ID. Code that starts a show must finish its own bookkeeping
// before the call, because the listener runs before it returns.
void DebugAdAdapter::showInterstitialAd(AdShowListenerPtr listener, const std::string&) {
  Log::Info("show debug interstitial ad!");
  AdTracking::TrackOwnEvent("DebugInterstitial");
  if (listener) listener->onClose(_adConfig.interstitialID, std::nullopt);
}

void DebugAdAdapter::showImageInterstitialAd(AdShowListenerPtr listener, const std::string&) {
  Log::Info("show debug iamgeInterstitial ad!");
  AdTracking::TrackOwnEvent("DebugImageInterstitial");
  if (listener) listener->onClose(_adConfig.imageInterstitialID, std::nullopt);
}
