#pragma once
// The game core's view of the player's progress (PlayerStore) on the
// persistent player data store. The app installs it at start-up, before the
// first game: PlayerDataStore::Install().
#include "game/player_store.h"

class PlayerDataStore : public PlayerStore {
 public:
  static void Install();

  int PlayerDiamond() const override;
  void AddDiamond(int value, bool isBroadEvent) override;
  bool BuySth(int num) override;
  int GetPropsNum(PropsType type) const override;
  void AddProps(PropsType type, int num) override;
  PlayerLevelRecord GetPlayerLevelData(int level) const override;
  void SavePlayerLevelData(const PlayerLevelRecord& record) override;
  int PlayerMaxLevel() const override;
  void PlayerMaxLevel(int value) override;
  int PlayerTotalStar() const override;
  void PlayerTotalStar(int value) override;
  int PlayerHundredMaxScore() const override;
  void PlayerHundredMaxScore(int value) override;
  int PlayerInfiniteMaxRound() const override;
  void PlayerInfiniteMaxRound(int value) override;
};
