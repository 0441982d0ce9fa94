/*
 * Simulates an ad network: each load, show, close or click changes a unit's state under lock_ and
 * queues an event with a due time. Tick brings the game's time at the end of a frame and, when
 * something is due, wakes the network's thread and waits for it. The thread takes events in due
 * order, runs their apply step under the lock and then calls the subscribers with the lock
 * released. In an Emscripten build Tick does this work itself. UnitFor, Info, StartLoad,
 * ShowFullScreen and Schedule expect the caller to hold lock_, which is not recursive.
 */
#include "ads/desktop_ad_network.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <sstream>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"

namespace {

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  // Blank text has to be caught here: both searches then answer npos, and substr(npos) would
  // throw.
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

bool ToDouble(const std::string& text, double& out) {
  try {
    size_t used = 0;
    double v = std::stod(text, &used);
    // stod stops at the first character it cannot use, so "0.8x" would pass as 0.8 without this
    // check. Empty text makes it throw, which also ends in false; out is written just on success.
    if (used != text.size()) return false;
    out = v;
    return true;
  } catch (...) {
    return false;
  }
}

bool ToInt64(const std::string& text, int64_t& out) {
  // from_chars takes neither leading blanks nor a plus sign, so callers trim first. For "12a" it
  // stores 12 in out although the answer is false, so out means something only after true.
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

// FNV-1a: a unit's generator seed that does not depend on the library's hash.
uint64_t Fnv(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  // Reading the bytes as unsigned char gives bytes above 127 the same value on every platform; a
  // signed char would change the hash, and with it the seed. The product wraps modulo 2^64.
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace

DesktopAdSettings DesktopAdSettings::Parse(const std::string& text, std::vector<std::string>& errors) {
  // Starts from the defaults, and a key overwrites its field only when its value is valid. A bad
  // pair therefore costs just itself, and of two valid pairs with the same key the later wins.
  DesktopAdSettings s;
  std::stringstream in(text);
  for (std::string pair; std::getline(in, pair, ';');) {
    pair = Trim(pair);
    // Lets a trailing ";" or a doubled one pass without an error.
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    if (eq == std::string::npos) {
      errors.push_back("\"" + pair + "\": expected key=value");
      continue;
    }
    const std::string key = Trim(pair.substr(0, eq)), value = Trim(pair.substr(eq + 1));
    // Both bounds are allowed: fill=1 is taken, while fill=1.5 adds an error and leaves the field
    // as it was.
    auto number = [&](double& field, double min, double max) {
      double v = 0;
      if (!ToDouble(value, v) || v < min || v > max)
        errors.push_back(key + ": expected a number from " + std::to_string(min) + " to " + std::to_string(max) +
                         ", got \"" + value + "\"");
      else
        field = v;
    };
    if (key == "fill") {
      number(s.fill, 0, 1);
    } else if (key == "loadSeconds") {
      number(s.loadSeconds, 0, 1e9);
    } else if (key == "rewardSeconds") {
      number(s.rewardSeconds, 0, 3600);
    } else if (key == "interstitialSeconds") {
      number(s.interstitialSeconds, 0, 3600);
    } else if (key == "displayFail") {
      number(s.displayFail, 0, 1);
    } else if (key == "ecpm") {
      number(s.ecpm, 0, 1e6);
    } else if (key == "seed") {
      // Negative seeds are accepted and wrap in the cast: -1 becomes 2^64 - 1.
      int64_t v = 0;
      if (!ToInt64(value, v))
        errors.push_back("seed: expected an integer, got \"" + value + "\"");
      else
        s.seed = static_cast<uint64_t>(v);
    } else if (key == "errorCodes") {
      std::vector<int> codes;
      std::stringstream list(value);
      bool ok = true;
      // One bad entry refuses the whole list: "204,,-1009" fails on its empty middle entry. A
      // trailing comma, as in "204,", yields no further entry and passes.
      for (std::string c; std::getline(list, c, ',');) {
        int64_t v = 0;
        if (!ToInt64(Trim(c), v) || v < INT32_MIN || v > INT32_MAX) ok = false;
        codes.push_back(static_cast<int>(v));
      }
      // An empty list is refused too, because StartLoad picks an element from errorCodes and needs
      // at least one.
      if (!ok || codes.empty())
        errors.push_back("errorCodes: expected integers separated by commas, got \"" + value + "\"");
      else
        s.errorCodes = codes;
    } else {
      errors.push_back("unknown key \"" + key + "\"");
    }
  }
  return s;
}

DesktopAdNetwork& DesktopAdNetwork::Instance() {
  // The hooks are added inside the static's initialiser, so they are registered once however often
  // Instance is called. They keep the raw pointer, which stays valid because the object is never
  // deleted.
  static DesktopAdNetwork* network = [] {
    auto* n = new DesktopAdNetwork();
    engine::Engine::Instance().AddHook(engine::FramePhase::EndOfFrame,
                                       [n] { n->Tick(engine::Time::unscaledTimeAsDouble()); });
    engine::Engine::Instance().AddResetHook([n] { n->Reset(); });
    return n;
  }();
  return *network;
}

#ifdef __EMSCRIPTEN__
// A page has no threads to spare: Tick raises the events itself (below).
DesktopAdNetwork::DesktopAdNetwork() {}
#else
// The thread starts running during construction. This works because thread_ is the last member
// declared: the mutex, the conditions and the counters that Run uses already exist by then.
DesktopAdNetwork::DesktopAdNetwork() : thread_([this] { Run(); }) {}
#endif

void DesktopAdNetwork::ConfigureUnits(const AdConfig& source) {
  std::vector<std::string> errors;
  // All units of the source share these settings. Faulty pairs are logged, and the rest of the
  // text still applies.
  DesktopAdSettings s = DesktopAdSettings::Parse(source.extraInfo, errors);
  for (auto& e : errors) engine::Log::Error("Desktop ad network settings of " + source.adID.value_or("") + ": " + e);
  for (const std::string* unit : {&source.rewardID, &source.interstitialID, &source.bannerID, &source.nativeID})
    if (!unit->empty()) Configure(*unit, s);
}

void DesktopAdNetwork::Configure(const std::string& unit, const DesktopAdSettings& settings) {
  std::lock_guard<std::mutex> hold(lock_);
  settings_[unit] = settings;
  // Drops the generator so that the next draw starts afresh from the new seed instead of
  // continuing the old sequence. The unit's state stays, and a load already under way keeps the
  // settings it began with.
  if (auto it = units_.find(unit); it != units_.end()) it->second.rng.reset();
}

DesktopAdSettings DesktopAdNetwork::SettingsOf(const std::string& unit) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = settings_.find(unit);
  return it == settings_.end() ? DesktopAdSettings{} : it->second;
}

double DesktopAdNetwork::now() const {
  std::lock_guard<std::mutex> hold(lock_);
  return now_;
}

void DesktopAdNetwork::Reset() {
  std::lock_guard<std::mutex> hold(lock_);
  // Subscribers survive a reset, and the show ids go on counting, so an id the views still hold
  // from before cannot match a later show.
  ++generation_;
  settings_.clear();
  units_.clear();
  events_.clear();
  fullScreen_.reset();
  // Tick never moves now_ backwards, so without this a game clock that restarts at zero would
  // leave the network stuck at the old time.
  now_ = 0;
}

// ---------------------------------------------------------------- the thread

void DesktopAdNetwork::Tick(double now) {
  std::unique_lock<std::mutex> hold(lock_);
  now_ = std::max(now_, now);
  // Frames with nothing due skip the hand-over to the thread and its wait.
  const bool due = std::any_of(events_.begin(), events_.end(), [&](const Event& e) { return e.due <= now_; });
  if (!due) return;
#ifdef __EMSCRIPTEN__
  // On the main thread, between frames, as a browser SDK's callbacks come.
  RaiseDue(hold, now_);
  return;
#endif
  tickTarget_ = now_;
  // Requests are numbered so that the wait below ends only when this one is done, not an earlier
  // one that ran late. The wait releases lock_, which lets the thread work; a subscriber that
  // itself waits for the main thread would hold the frame up until the timeout.
  const uint64_t request = ++tickRequested_;
  wake_.notify_all();
  // Bounded: a stuck subscriber must not freeze the game.
  if (!done_.wait_for(hold, std::chrono::seconds(5), [&] { return tickDone_ >= request; }))
    engine::Log::Warning("Desktop ad network: events of this frame are late");
}

void DesktopAdNetwork::Run() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    wake_.wait(hold, [&] { return tickRequested_ > tickDone_; });
    // Read before the events are raised, because lock_ is released in between. If a late round
    // lets another Tick add a request meanwhile, tickRequested_ is still above tickDone_
    // afterwards and the loop goes round again.
    const uint64_t request = tickRequested_;
    RaiseDue(hold, tickTarget_.value_or(now_));
    tickDone_ = request;
    done_.notify_all();
  }
}

void DesktopAdNetwork::RaiseDue(std::unique_lock<std::mutex>& hold, double target) {
  for (;;) {
    // The earliest event is searched anew each round, since subscribers may queue more while the
    // lock is free; one they schedule for now_ is still raised in this call. Equal times go by
    // seq: with rewardSeconds=0 the displayed event still comes before the reward.
    auto next = std::min_element(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    if (next == events_.end() || next->due > target) break;
    // Moved out and erased before anything runs, because a subscriber's call can grow events_ and
    // invalidate the iterator.
    Event event = std::move(*next);
    events_.erase(next);
    // The state change happens before subscribers hear of it, so a handler that asks
    // IsRewardedAdReady on a load event sees the new state. An event whose apply answers false
    // vanishes silently.
    if (event.apply && !event.apply()) continue;
    // Works on a copy so that subscribers may subscribe or unsubscribe during the call. One
    // removed meanwhile can still receive this event.
    std::vector<MaxSdkEvents> subscribers;
    for (auto& [token, s] : subscribers_) subscribers.push_back(s);
    // Subscribers call back into the network, for instance to load the next ad, and those calls
    // take lock_; holding it here would deadlock.
    hold.unlock();
    try {
      event.raise(subscribers);
    } catch (const std::exception& e) {
      // An exception ends this event for the subscribers after the one that threw; later events
      // are still raised.
      engine::Log::Error(std::string("Desktop ad network subscriber failed: ") + e.what());
    }
    hold.lock();
  }
}

void DesktopAdNetwork::Schedule(double due, std::function<bool()> apply,
                                std::function<void(std::vector<MaxSdkEvents>&)> raise) {
  // Remembers the current generation and compares it when the event comes up. A null apply counts
  // as true.
  const uint64_t generation = generation_;
  auto guarded = [this, generation, apply = std::move(apply)] {
    return generation == generation_ && (!apply || apply());
  };
  events_.push_back({due, nextSeq_++, std::move(raise), std::move(guarded)});
}

// ---------------------------------------------------------------- units

DesktopAdNetwork::Unit& DesktopAdNetwork::UnitFor(const std::string& unit, Kind kind) {
  Unit& u = units_[unit];
  u.kind = kind;
  if (!u.rng) {
    auto it = settings_.find(unit);
    const uint64_t seed = it == settings_.end() ? DesktopAdSettings{}.seed : it->second.seed;
    // Mixing in the unit's name gives units with the same seed setting different sequences, each
    // of them repeatable.
    u.rng.emplace(seed ^ Fnv(unit));
  }
  return u;
}

MaxSdkAdInfo DesktopAdNetwork::Info(const std::string& unit) const {
  auto it = settings_.find(unit);
  const double ecpm = it == settings_.end() ? DesktopAdSettings{}.ecpm : it->second.ecpm;
  // ecpm is per thousand impressions and the record holds the revenue of one: 8 becomes 0.008.
  return {unit, "BrickVolleyHouseAds", ecpm / 1000.0};
}

void DesktopAdNetwork::StartLoad(const std::string& unit, Kind kind) {
  Unit& u = UnitFor(unit, kind);
  if (u.state != LoadState::Idle) return;  // loading, loaded or showing: the same ad answers
  u.state = LoadState::Loading;
  const int loadId = ++u.loadId;
  auto it = settings_.find(unit);
  const DesktopAdSettings s = it == settings_.end() ? DesktopAdSettings{} : it->second;
  const bool filled = engine::UniformUnit(*u.rng) < s.fill;  // our reduction: the same with every library
  // Drawn even when the load fills, so each load makes the same two draw calls and the random
  // sequence does not depend on the outcome.
  const int code = s.errorCodes[engine::UniformBelow(*u.rng, s.errorCodes.size())];
  const MaxSdkAdInfo info = Info(unit);
  auto apply = [this, unit, loadId, filled] {
    auto found = units_.find(unit);
    // Drops a result that has been overtaken. Creating a new medium rectangle twice in a row gives
    // its loads the ids 2 and 4, since CreateMRec and StartLoad both count up; the event carrying
    // 2 no longer matches and is ignored.
    if (found == units_.end() || found->second.loadId != loadId || found->second.state != LoadState::Loading) return false;
    // An unfilled load returns to Idle, so a failure handler can start the next attempt at once.
    found->second.state = filled ? LoadState::Ready : LoadState::Idle;
    return true;
  };
  auto raise = [unit, kind, filled, code, info](std::vector<MaxSdkEvents>& subs) {
    for (auto& e : subs) {
      switch (kind) {
        case Kind::Rewarded:
          if (filled && e.onRewardedAdLoaded) e.onRewardedAdLoaded(unit, info);
          if (!filled && e.onRewardedAdLoadFailed) e.onRewardedAdLoadFailed(unit, code);
          break;
        case Kind::Interstitial:
          if (filled && e.onInterstitialLoaded) e.onInterstitialLoaded(unit, info);
          if (!filled && e.onInterstitialLoadFailed) e.onInterstitialLoadFailed(unit, code);
          break;
        case Kind::Banner:
          if (filled && e.onBannerAdLoaded) e.onBannerAdLoaded(unit, info);
          if (!filled && e.onBannerAdLoadFailed) e.onBannerAdLoadFailed(unit, code);
          break;
        case Kind::MRec:
          if (filled && e.onMRecAdLoaded) e.onMRecAdLoaded(unit, info);
          if (!filled && e.onMRecAdLoadFailed) e.onMRecAdLoadFailed(unit, code);
          break;
      }
    }
  };
  // With loadSeconds=1.5 at time 10 the event is due at 11.5 and goes out with the first Tick at
  // or after that.
  Schedule(now_ + s.loadSeconds, std::move(apply), std::move(raise));
}

void DesktopAdNetwork::ShowFullScreen(const std::string& unit, Kind kind) {
  const MaxSdkAdInfo info = Info(unit);
  auto found = units_.find(unit);
  const bool ready = found != units_.end() && found->second.state == LoadState::Ready && !fullScreen_;
  auto failToDisplay = [&](int code) {
    // Queued rather than raised directly, because the caller holds lock_; the failure arrives with
    // a later Tick, even though it is due now.
    Schedule(now_, nullptr, [unit, kind, code](std::vector<MaxSdkEvents>& subs) {
      for (auto& e : subs) {
        if (kind == Kind::Rewarded && e.onRewardedAdFailedToDisplay) e.onRewardedAdFailedToDisplay(unit, code);
        if (kind == Kind::Interstitial && e.onInterstitialFailedToDisplay) e.onInterstitialFailedToDisplay(unit, code);
      }
    });
  };
  // Shown while nothing is loaded (or another ad is up): MAX's code -23 ("not ready").
  if (!ready) return failToDisplay(-23);
  // From here on found is valid, since ready required the unit to exist.
  auto it = settings_.find(unit);
  const DesktopAdSettings s = it == settings_.end() ? DesktopAdSettings{} : it->second;
  // A loaded ad that fails to play is used up, as a real SDK's is: MAX's
  // code -4205 ("display failed"). No draw without the setting, so other
  // runs see the same draws as before it existed.
  if (s.displayFail > 0 && engine::UniformUnit(*UnitFor(unit, kind).rng) < s.displayFail) {
    found->second.state = LoadState::Idle;
    return failToDisplay(-4205);
  }
  found->second.state = LoadState::Showing;
  const int showId = nextShowId_++;
  const double seconds = kind == Kind::Rewarded ? s.rewardSeconds : s.interstitialSeconds;
  // The seconds stored here are the starting value; State works out what is left at each call.
  fullScreen_ = FullScreen{showId, kind, unit, seconds, false};
  fullScreenEnd_ = now_ + seconds;
  Schedule(now_, nullptr, [unit, kind, info](std::vector<MaxSdkEvents>& subs) {
    for (auto& e : subs) {
      if (kind == Kind::Rewarded && e.onRewardedAdDisplayed) e.onRewardedAdDisplayed(unit, info);
      if (kind == Kind::Interstitial && e.onInterstitialDisplayed) e.onInterstitialDisplayed(unit, info);
    }
  });
  if (kind == Kind::Rewarded) {
    // The reward is queued now for the end of the countdown: a 15 s video shown at 10 pays at 25.
    // An interstitial needs no such event, because CloseFullScreen compares the time itself.
    Schedule(
        fullScreenEnd_,
        [this, showId] {
          if (!fullScreen_ || fullScreen_->showId != showId) return false;  // closed early: no reward
          fullScreen_->rewarded = true;
          return true;
        },
        [unit, info](std::vector<MaxSdkEvents>& subs) {
          for (auto& e : subs)
            if (e.onRewardedAdReceivedReward) e.onRewardedAdReceivedReward(unit, MaxSdkReward{"coins", 1}, info);
        });
  }
}

DesktopAdNetwork::Snapshot DesktopAdNetwork::State() const {
  std::lock_guard<std::mutex> hold(lock_);
  Snapshot s;
  if (fullScreen_) {
    s.fullScreen = fullScreen_;
    // Stays at 0 after the countdown, while the ad waits to be closed.
    s.fullScreen->remaining = std::max(0.0, fullScreenEnd_ - now_);
  }
  for (auto& [name, u] : units_) {
    // A banner or rectangle is listed only when it is both loaded and asked for, so ShowBanner
    // before the load ends shows nothing until the ad is ready.
    if (u.state != LoadState::Ready || !u.wanted) continue;
    if (u.kind == Kind::Banner) s.banners.push_back(name);
    if (u.kind == Kind::MRec) s.mrecs.push_back({name, u.xDp, u.yDp});
  }
  return s;
}

void DesktopAdNetwork::CloseFullScreen(int showId) {
  std::lock_guard<std::mutex> hold(lock_);
  // A second tap on close, or an id from an earlier show, does nothing.
  if (!fullScreen_ || fullScreen_->showId != showId) return;
  const Kind kind = fullScreen_->kind;
  // An interstitial's close button appears only once its time is up.
  if (kind == Kind::Interstitial && fullScreenEnd_ > now_) return;
  // Copied because the reset below destroys the record. A rewarded video may be closed early: its
  // pending reward event then finds no matching show and is dropped, so only the hidden event
  // follows.
  const std::string unit = fullScreen_->unit;
  fullScreen_.reset();
  if (auto it = units_.find(unit); it != units_.end()) it->second.state = LoadState::Idle;
  const MaxSdkAdInfo info = Info(unit);
  Schedule(now_, nullptr, [unit, kind, info](std::vector<MaxSdkEvents>& subs) {
    for (auto& e : subs) {
      if (kind == Kind::Rewarded && e.onRewardedAdHidden) e.onRewardedAdHidden(unit, info);
      if (kind == Kind::Interstitial && e.onInterstitialHidden) e.onInterstitialHidden(unit, info);
    }
  });
}

void DesktopAdNetwork::ClickFullScreen(int showId) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!fullScreen_ || fullScreen_->showId != showId) return;
  const Kind kind = fullScreen_->kind;
  const std::string unit = fullScreen_->unit;
  const MaxSdkAdInfo info = Info(unit);
  // The ad stays up and its state is unchanged, so several taps queue several click events.
  Schedule(now_, nullptr, [unit, kind, info](std::vector<MaxSdkEvents>& subs) {
    for (auto& e : subs) {
      if (kind == Kind::Rewarded && e.onRewardedAdClicked) e.onRewardedAdClicked(unit, info);
      if (kind == Kind::Interstitial && e.onInterstitialClicked) e.onInterstitialClicked(unit, info);
    }
  });
}

void DesktopAdNetwork::ClickBanner(const std::string& unit) {
  std::lock_guard<std::mutex> hold(lock_);
  const MaxSdkAdInfo info = Info(unit);
  Schedule(now_, nullptr, [unit, info](std::vector<MaxSdkEvents>& subs) {
    for (auto& e : subs)
      if (e.onBannerAdClicked) e.onBannerAdClicked(unit, info);
  });
}

// ---------------------------------------------------------------- SDK calls

int DesktopAdNetwork::Subscribe(MaxSdkEvents events) {
  std::lock_guard<std::mutex> hold(lock_);
  // Tokens are not reused, and the map is ordered by them, so subscribers are called in the order
  // they subscribed.
  const int token = nextToken_++;
  subscribers_[token] = std::move(events);
  return token;
}

void DesktopAdNetwork::Unsubscribe(int token) {
  std::lock_guard<std::mutex> hold(lock_);
  subscribers_.erase(token);
}

void DesktopAdNetwork::SetSdkKey(const std::string&) {}
void DesktopAdNetwork::InitializeSdk() { engine::Log::Info("Desktop ad network initialised"); }
void DesktopAdNetwork::ShowMediationDebugger() {
  std::lock_guard<std::mutex> hold(lock_);
  std::string text = "Desktop ad network units:";
  for (auto& [unit, s] : settings_)
    text += " " + unit + " (fill " + std::to_string(s.fill) + ", load " + std::to_string(s.loadSeconds) + " s)";
  engine::Log::Info(text);
}

void DesktopAdNetwork::CreateBanner(const std::string& unit, BannerPosition) {
  std::lock_guard<std::mutex> hold(lock_);
  // Only registers the unit; ShowBanner starts the load.
  UnitFor(unit, Kind::Banner);
}

void DesktopAdNetwork::SetBannerBackgroundColor(const std::string&, float, float, float, float) {}

void DesktopAdNetwork::ShowBanner(const std::string& unit) {
  std::lock_guard<std::mutex> hold(lock_);
  UnitFor(unit, Kind::Banner).wanted = true;
  StartLoad(unit, Kind::Banner);
}

void DesktopAdNetwork::HideBanner(const std::string& unit) {
  std::lock_guard<std::mutex> hold(lock_);
  // The loaded banner is kept, so a later ShowBanner brings it back without a new load or load
  // event.
  UnitFor(unit, Kind::Banner).wanted = false;
}

void DesktopAdNetwork::CreateMRec(const std::string& unit, float xDp, float yDp) {
  std::lock_guard<std::mutex> hold(lock_);
  Unit& u = UnitFor(unit, Kind::MRec);
  // Idle first, or StartLoad would return early for a rectangle already loading or loaded. It
  // loads right away but stays hidden until ShowMRec sets wanted.
  u.state = LoadState::Idle;
  ++u.loadId;  // a re-created view forgets the old one's load
  u.wanted = false;
  u.xDp = xDp;
  u.yDp = yDp;
  StartLoad(unit, Kind::MRec);
}

void DesktopAdNetwork::UpdateMRecPosition(const std::string& unit, float xDp, float yDp) {
  std::lock_guard<std::mutex> hold(lock_);
  Unit& u = UnitFor(unit, Kind::MRec);
  u.xDp = xDp;
  u.yDp = yDp;
}

void DesktopAdNetwork::ShowMRec(const std::string& unit) {
  std::lock_guard<std::mutex> hold(lock_);
  UnitFor(unit, Kind::MRec).wanted = true;
  StartLoad(unit, Kind::MRec);  // a failed one tries again
}

void DesktopAdNetwork::HideMRec(const std::string& unit) {
  std::lock_guard<std::mutex> hold(lock_);
  UnitFor(unit, Kind::MRec).wanted = false;
}

void DesktopAdNetwork::LoadRewardedAd(const std::string& unit) {
  std::lock_guard<std::mutex> hold(lock_);
  // Does nothing, and raises no event, while this unit is already loading, loaded or showing.
  StartLoad(unit, Kind::Rewarded);
}

bool DesktopAdNetwork::IsRewardedAdReady(const std::string& unit) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = units_.find(unit);
  // Looks at this unit alone: it can be true while another ad fills the screen, and a show would
  // then fail with -23.
  return it != units_.end() && it->second.state == LoadState::Ready;
}

void DesktopAdNetwork::ShowRewardedAd(const std::string& unit) {
  std::lock_guard<std::mutex> hold(lock_);
  ShowFullScreen(unit, Kind::Rewarded);
}

void DesktopAdNetwork::LoadInterstitial(const std::string& unit) {
  std::lock_guard<std::mutex> hold(lock_);
  StartLoad(unit, Kind::Interstitial);
}

bool DesktopAdNetwork::IsInterstitialReady(const std::string& unit) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = units_.find(unit);
  return it != units_.end() && it->second.state == LoadState::Ready;
}

void DesktopAdNetwork::ShowInterstitial(const std::string& unit) {
  std::lock_guard<std::mutex> hold(lock_);
  ShowFullScreen(unit, Kind::Interstitial);
}
