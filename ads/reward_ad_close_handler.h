#pragma once
// Counts the rewarded videos the player finished and decides, from that count
// or from the record's trackIOInitEval condition (over the ad's ecpm and the
// hours since the first run), when to start the manually started
// attribution SDK and when to send the one-time registration call.
//
// "TrackIOFirstTime" is written in one fixed format, local time
// "YYYY-MM-DD HH:MM:SS", whatever the device's culture; a stored text in any
// other form is replaced by the current time.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ads/ad_types.h"
#include "config/game_config.h"

class RewardAdCloseHandler {
 public:
  static RewardAdCloseHandler& Instance();

  // Start routine: subscribe to the configuration's loaded events, start the
  // SDK when it was started before on this install, note the first run.
  void Start();
  void Init(const IGameConfig& config);
  void RemoteInit(const IGameConfig& config);
  void InitBase(std::shared_ptr<const IGameConfig> config);
  // A rewarded video closed with its reward.
  void CloseHandler(const std::optional<AdInfo>& adInfo);
  const IGameConfig* GameConfig();
  void ShowTips(const std::string& tips);

  bool JudgeHandler(const std::optional<AdInfo>& adInfo);
  void trackingInit(const std::optional<AdInfo>& adInfo);
  void trackingIOInit();
  void trackingIO();
  void FirstTimeInit();
  void trackingRegister();
  // Whole hours since "TrackIOFirstTime" (0 when it is missing or unreadable).
  int64_t HoursSinceFirstTime();

  // The fixed text form of a local time.
  static std::string FormatLocal(int64_t millis);
  static std::optional<int64_t> ParseLocal(const std::string& text);

  // The tracking manager's side; the analytics code fills them.
  struct Hooks {
    std::function<void()> trackingIOManualInit;
    std::function<void()> trackingRegister;
  };
  static Hooks& hooks();

  // Back to a fresh run (tests, engine reset).
  void Reset();

  int OpenRewardAdTimes = 0;
  static inline bool trackingIOIsInit = false;
  long FirstTime = 0;

 private:
  std::shared_ptr<const IGameConfig> gameConfig_;
  bool started_ = false;
};
