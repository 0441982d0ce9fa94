#pragma once
// The game's configuration starter: one scene object that hosts the loader's
// routines and turns a loaded record into ads and the reward economy.
//
// The ad facade, the reward-economy component, the game settings' events and
// the ball manager live in higher tiers; they reach this starter through
// GameHooks, which the game installs at start-up. A hook left empty means the
// part is absent and is skipped.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/game_config.h"
#include "ui/orvia_games_singleton.h"

class GameConfigManager : public OrviaGames::Singleton::SingletonComponent<GameConfigManager> {
 public:
  static std::string ClassName() { return "GameConfigManager"; }

  struct GameHooks {
    // Ad facade initialisation with the record's ad sources and the record.
    std::function<void(const std::optional<std::vector<AdConfig>>&, const BrickConfig&)> initAds;
    // Initialises the reward-economy component with the switches, a new
    // game-side red-packet listener, and the panel's open and close actions.
    // Empty while that component does not exist.
    std::function<void(const RedPacketConfig&, std::function<void()> onOpen, std::function<void()> onClose)>
        initRedEnvelope;
    // Broadcasts the game settings' ConfigLoadOverEvent.
    std::function<void()> configLoadOver;
    // The ball manager: whether play is paused, and pausing and resuming all balls.
    std::function<bool()> isPaused;
    std::function<void()> pauseAllBalls;
    std::function<void()> resumeAllBalls;
  };
  static void SetGameHooks(GameHooks hooks) { Hooks() = std::move(hooks); }
  // The hooks in place, for wiring that fills one hook at a time.
  static GameHooks& hooks() { return Hooks(); }

  // Starts the loader with the configuration address of the device's
  // language, or with `url` when one is given (the scenario runner's server).
  // "{localServer}" in the address stands for the game's own server.
  void Init(const std::string& url = "");

  void OnConfigLoaded(const BrickConfig& config);
  void OnConfigThirdLoad(const BrickConfig& config);
  // Without a record, the loader's current one is used.
  void InitRedPacket(const BrickConfig* config = nullptr);
  void OnRedPacketPlaneOpen();
  void OnRedPacketPlaneClose();

  // Set once a record has been loaded; windows test it before wiring their red-packet views.
  bool isLoadConfig() const { return isLoadConfig_; }
  bool isPauseBeforeOpen() const { return isPauseBeforeOpen_; }

 private:
  static GameHooks& Hooks() {
    static GameHooks hooks;
    return hooks;
  }

  bool isLoadConfig_ = false;
  bool isPauseBeforeOpen_ = false;
};
