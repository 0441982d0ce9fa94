#pragma once
// Our own ad network for the desktop build. It answers the mediation SDK's
// calls (IMaxSdk) the way a real network does: loads take time, fail with
// error codes or fill at a configured rate, and every event is raised on the
// network's own thread. The ads themselves are the game's house ads, drawn by
// DesktopAdViews from the state answered by Snapshot().
//
// Settings come per ad unit from the ad source's extraInfo text, as
// "key=value" pairs separated by ";" (ConfigureUnits):
//   fill=0.8               share of loads that fill (0..1), default 1
//   loadSeconds=1.5        time a load takes, default 1
//   errorCodes=204,-1009   codes an unfilled load fails with, default 204
//   rewardSeconds=15       countdown of a rewarded video, default 15
//   interstitialSeconds=5  time before an interstitial can be closed, default 5
//   displayFail=0.5        share of shows of a loaded ad that fail to play, default 0
//   ecpm=8                 revenue per thousand impressions, default 8
//   seed=7                 seed of the fill and error draws, default 1
//
// Determinism: time is the game's unscaled time, handed over by Tick() at the
// end of every frame; Tick waits (bounded) until the network's thread has
// raised every event due by then. Draws are made in call order from one
// seeded generator per unit. So a seeded run sees the same loads, failures
// and events at the same frames on any machine.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ads/max_sdk.h"
#include "config/game_config.h"

struct DesktopAdSettings {
  double fill = 1.0;
  double loadSeconds = 1.0;
  std::vector<int> errorCodes{204};
  double rewardSeconds = 15.0;
  double interstitialSeconds = 5.0;
  double displayFail = 0.0;
  double ecpm = 8.0;
  uint64_t seed = 1;

  // Parses extraInfo; problems are collected in `errors` and the default
  // stays for the key concerned.
  static DesktopAdSettings Parse(const std::string& text, std::vector<std::string>& errors);
};

class DesktopAdNetwork : public IMaxSdk {
 public:
  enum class Kind { Rewarded, Interstitial, Banner, MRec };

  // What the views draw.
  struct FullScreen {
    int showId = 0;
    Kind kind = Kind::Rewarded;
    std::string unit;
    double remaining = 0;  // [s] of the countdown
    bool rewarded = false;  // the countdown of a rewarded video ran out
  };
  struct Snapshot {
    std::optional<FullScreen> fullScreen;
    std::vector<std::string> banners;  // units shown at the bottom
    struct Rect {
      std::string unit;
      float xDp = 0, yDp = 0;
    };
    std::vector<Rect> mrecs;  // medium rectangles shown
  };

  // The process's network (never destroyed: its thread may still be raising
  // events while the process exits).
  static DesktopAdNetwork& Instance();

  // Settings of the units of an ad source, from its extraInfo.
  void ConfigureUnits(const AdConfig& source);
  void Configure(const std::string& unit, const DesktopAdSettings& settings);
  DesktopAdSettings SettingsOf(const std::string& unit) const;

  // Hands over the game's time and waits until every event due by then has
  // been raised on the network's thread. Called at every end of frame.
  void Tick(double now);
  double now() const;
  // Forgets every unit, load and show (engine reset).
  void Reset();

  Snapshot State() const;
  // From the views (main thread): the player closed the full-screen ad, or
  // tapped the ad.
  void CloseFullScreen(int showId);
  void ClickFullScreen(int showId);
  void ClickBanner(const std::string& unit);

  std::thread::id threadId() const { return thread_.get_id(); }

  // IMaxSdk
  int Subscribe(MaxSdkEvents events) override;
  void Unsubscribe(int token) override;
  void SetSdkKey(const std::string& key) override;
  void InitializeSdk() override;
  void ShowMediationDebugger() override;
  void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
  void SetBannerBackgroundColor(const std::string& adUnitId, float r, float g, float b, float a) override;
  void ShowBanner(const std::string& adUnitId) override;
  void HideBanner(const std::string& adUnitId) override;
  void CreateMRec(const std::string& adUnitId, float xDp, float yDp) override;
  void UpdateMRecPosition(const std::string& adUnitId, float xDp, float yDp) override;
  void ShowMRec(const std::string& adUnitId) override;
  void HideMRec(const std::string& adUnitId) override;
  void LoadRewardedAd(const std::string& adUnitId) override;
  bool IsRewardedAdReady(const std::string& adUnitId) override;
  void ShowRewardedAd(const std::string& adUnitId) override;
  void LoadInterstitial(const std::string& adUnitId) override;
  bool IsInterstitialReady(const std::string& adUnitId) override;
  void ShowInterstitial(const std::string& adUnitId) override;

 private:
  DesktopAdNetwork();
  enum class LoadState { Idle, Loading, Ready, Showing };
  struct Unit {
    Kind kind = Kind::Rewarded;
    LoadState state = LoadState::Idle;
    int loadId = 0;  // a newer load (or a re-create) makes older events stale
    bool wanted = false;  // banner / medium rectangle asked to show
    float xDp = 0, yDp = 0;
    std::optional<std::mt19937_64> rng;
  };
  struct Event {
    double due = 0;
    uint64_t seq = 0;
    std::function<void(std::vector<MaxSdkEvents>&)> raise;  // runs on the thread, lock released
    std::function<bool()> apply;  // runs on the thread under the lock first; false drops the event
  };

  Unit& UnitFor(const std::string& unit, Kind kind);
  MaxSdkAdInfo Info(const std::string& unit) const;
  void StartLoad(const std::string& unit, Kind kind);
  void ShowFullScreen(const std::string& unit, Kind kind);
  void Schedule(double due, std::function<bool()> apply, std::function<void(std::vector<MaxSdkEvents>&)> raise);
  void Run();
  // Raises the events due by `target`, in order; `hold` is released while
  // the subscribers run.
  void RaiseDue(std::unique_lock<std::mutex>& hold, double target);

  mutable std::mutex lock_;
  std::condition_variable wake_, done_;
  std::map<std::string, DesktopAdSettings> settings_;
  std::map<std::string, Unit> units_;
  std::vector<Event> events_;
  std::map<int, MaxSdkEvents> subscribers_;
  int nextToken_ = 1;
  uint64_t nextSeq_ = 1;
  double now_ = 0;
  std::optional<FullScreen> fullScreen_;
  double fullScreenEnd_ = 0;
  int nextShowId_ = 1;
  uint64_t generation_ = 0;  // bumped by Reset: events of an older world are dropped
  // Tick hand-over: the thread raises events up to tickTarget_ and reports tickDone_.
  std::optional<double> tickTarget_;
  uint64_t tickRequested_ = 0, tickDone_ = 0;
  std::thread thread_;
};
