#pragma once
// The director: starts the game, starts and ends a game mode, owns the flags
// the game core reads (through TurnState) and sends the game's own tracking
// events. The actual work goes to the level loader, the board, the balls and
// the score; windows, localization, player data, music, ads and tracking
// live in higher tiers and are reached through DirectorHooks, which the app
// wiring fills.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/game_types.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "tracking/mlp_key.h"

struct DirectorHooks {
  using Params = std::map<std::string, std::string>;
  // Window manager, by window class name ("MainGameWindow", "MapPreviewWindow", "ChoseLevelWindow").
  std::function<void(const std::string&)> openWindow;
  std::function<void(const std::string&)> closeWindow;
  std::function<void(const std::string&)> setUIResourcePrefix;
  // Configuration loader start; empty: GameConfigManager::Init (tests stub it).
  std::function<void()> startConfigLoad;
  // Localization (the game's texts); empty: the key itself.
  std::function<std::string(const std::string&)> localize;
  // Player data: the highest unlocked level; empty: 1.
  std::function<int()> playerMaxLevel;
  // Score manager: a new level's score.
  std::function<void()> levelStart;
  // Sound manager.
  std::function<void()> playRandomBGMusic;
  // Ad facade: the pass-level interstitial.
  std::function<bool()> canShowInterstitialAd;
  std::function<void(const std::string&)> showInterstitialWithKey;
  // Tracking manager; empty: the call is recorded in BrickManager::trackedEvents.
  std::function<void(const std::string&, const Params&)> trackEvent;
};

class BrickManager : public engine::Component {
 public:
  using Params = DirectorHooks::Params;
  static constexpr const char* kLevelCpCountKey = "levelCpCount";

  static BrickManager* Instance();
  static DirectorHooks& hooks();
  // While set, the start-up choice (level 1 or the selection) waits for
  // RunStartUpChoice(): the scenario runner starts it with its `launch` action.
  static inline bool holdStartUpChoice = false;
  void RunStartUpChoice();

  // The flags live in TurnState, which balls and aiming read.
  GameMode gameMode() const;
  void gameMode(GameMode mode);
  bool isGameStart() const;
  void isGameStart(bool on);
  bool isPause() const;
  bool isPauseBy888Window = false;
  bool mapInitOver = false;

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

  void StartLevel(int level);
  void StartGame();
  void EndGame();
  void OpenChoseLevel();
  void On888WindowOpen();
  void On888WindowClose();
  void CheckLevelCp();
  std::string GetCurrGameModeName() const;

  static void TrackEvent(const std::string& eventName, const Params* parameters = nullptr);
  static void trackMLP(MLPKEY eventKey, bool isNew, const Params* parameters = nullptr);

  // What TrackEvent sent while no tracking manager was wired (tests, the runner).
  struct TrackedEvent {
    std::string name;
    Params parameters;
  };
  static std::vector<TrackedEvent>& trackedEvents();

  engine::Routine LoadGame();

 private:
  bool startedOnce_ = false;
  engine::RoutineHandle loading_;
};
