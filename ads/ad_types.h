#pragma once
// The records the ad facade hands down to its adapters and that adapters call
// back through: revenue information of a shown ad (AdInfo), the show and load
// listeners with their multicast callbacks, and the placement records of the
// queue strategy.
//
// Listener callbacks are always invoked on the main thread: adapters whose
// network answers on another thread bring the call over through the SDK
// layer's main-thread queue first.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/game_config.h"

// Revenue information of one shown ad.
struct AdInfo {
  double ecpm = 0;
  double price = 0;
  std::string ad_source_id;
  AdInfo() = default;
  AdInfo(double ecpmValue, double priceValue, std::string sourceId)
      : ecpm(ecpmValue), price(priceValue), ad_source_id(std::move(sourceId)) {}
};

// A list of subscribers called in the order they were added. One that throws
// is logged and the rest still run, so a faulty game hook cannot cut the
// chain that clears the facade's flags.
template <class... Args>
class Multicast {
 public:
  using Fn = std::function<void(Args...)>;
  Multicast() = default;
  Multicast(Fn fn) { Add(std::move(fn)); }  // NOLINT: a single callback converts
  Multicast& operator+=(Fn fn) {
    Add(std::move(fn));
    return *this;
  }
  void Add(Fn fn) {
    if (fn) subscribers_.push_back(std::move(fn));
  }
  void Clear() { subscribers_.clear(); }
  bool empty() const { return subscribers_.empty(); }
  explicit operator bool() const { return !subscribers_.empty(); }
  // Runs every subscriber; answers false when one of them threw (and logs it).
  bool Invoke(const std::string& where, Args... args) const;
  void operator()(Args... args) const { Invoke("callback", args...); }

 private:
  std::vector<Fn> subscribers_;
};

using TTListenerParams1 = Multicast<const std::string&>;
using TTListenerParams2 = Multicast<const std::string&, const std::string&>;
using TTListenerParams3 = Multicast<const std::string&, const std::optional<AdInfo>&>;

namespace ads_detail {
void LogCallbackError(const std::string& where, const std::string& what);
}

template <class... Args>
bool Multicast<Args...>::Invoke(const std::string& where, Args... args) const {
  bool ok = true;
  // A copy: a subscriber may replace the list it is called from.
  auto subscribers = subscribers_;
  for (auto& fn : subscribers) {
    try {
      fn(args...);
    } catch (const std::exception& e) {
      ads_detail::LogCallbackError(where, e.what());
      ok = false;
    } catch (...) {
      ads_detail::LogCallbackError(where, "unknown error");
      ok = false;
    }
  }
  return ok;
}

// What a show tells its caller. For a rewarded video onClose means the video
// ran to its end and the reward was earned (with the AdInfo when the adapter
// has one); onDissmiss means the ad went away. Interstitials end with
// onDissmiss. onError means the ad could not be shown at all.
class AdShowListener {
 public:
  TTListenerParams1 onAdClickedListener;
  TTListenerParams1 onAdShowListener;
  TTListenerParams1 onDissmissListener;
  TTListenerParams2 onErrorListener;
  TTListenerParams1 onCompleteListener;
  TTListenerParams3 onCloseListener;

  void onAdClicked(const std::string& codeID);
  void onAdShow(const std::string& codeID);
  void onDissmiss(const std::string& codeID);
  void onError(const std::string& codeID, const std::string& message);
  void onComplete(const std::string& codeID);
  void onClose(const std::string& codeID, const std::optional<AdInfo>& info);
};

class AdLoadListener {
 public:
  TTListenerParams1 onSuccessListener;
  TTListenerParams2 onErrorListener;

  void onSuccess(const std::string& codeID);
  void onError(const std::string& codeID, const std::string& message);
};

using AdShowListenerPtr = std::shared_ptr<AdShowListener>;
using AdLoadListenerPtr = std::shared_ptr<AdLoadListener>;

enum class AdType { INTERSTITIAL = 0, REWARD_AD = 1 };

struct AdPlacementConfig {
  std::string adID;
  std::string placementID;
  AdType type = AdType::INTERSTITIAL;
};

struct AdPlacementInstance {
  AdPlacementConfig config;
  bool loaded = false;
  bool loading = false;
};
