/*
 * Forwards the PlayerStore calls to the single PlayerDataManager and keeps no state of its own, so
 * the rules for balances and records are the manager's. Only the level records need work here,
 * because the two sides use different structs and the fields are copied across.
 */
#include "screens/player_data_store.h"

#include <memory>

#include "screens/player_data_manager.h"

namespace {

// Looked up inside each call, so the store holds no pointer to the manager.
PlayerDataManager& Data() { return PlayerDataManager::Instance(); }

}  // namespace

void PlayerDataStore::Install() { PlayerStore::Install(std::make_unique<PlayerDataStore>()); }

int PlayerDataStore::PlayerDiamond() const { return Data().PlayerDiamond(); }
void PlayerDataStore::AddDiamond(int value, bool isBroadEvent) { Data().AddDiamond(value, isBroadEvent); }
bool PlayerDataStore::BuySth(int num) { return Data().BuySth(num); }
int PlayerDataStore::GetPropsNum(PropsType type) const { return Data().GetPropsNum(type); }
void PlayerDataStore::AddProps(PropsType type, int num) { Data().AddProps(type, num); }

PlayerLevelRecord PlayerDataStore::GetPlayerLevelData(int level) const {
  const PlayerLevelData data = Data().GetPlayerLevelData(level);
  // Filled by position, so the order must follow PlayerLevelRecord's: level, starNum, maxScore.
  return {data.level, data.starNum, data.maxScore};
}

// Passes the record on as given; this layer does not compare it with the stored result.
void PlayerDataStore::SavePlayerLevelData(const PlayerLevelRecord& record) {
  PlayerLevelData data;
  data.level = record.level;
  data.starNum = record.starNum;
  data.maxScore = record.maxScore;
  Data().SavePlayerLevelData(data);
}

int PlayerDataStore::PlayerMaxLevel() const { return Data().PlayerMaxLevel(); }
void PlayerDataStore::PlayerMaxLevel(int value) { Data().PlayerMaxLevel(value); }
int PlayerDataStore::PlayerTotalStar() const { return Data().PlayerTotalStar(); }
void PlayerDataStore::PlayerTotalStar(int value) { Data().PlayerTotalStar(value); }
int PlayerDataStore::PlayerHundredMaxScore() const { return Data().PlayerHundredMaxScore(); }
void PlayerDataStore::PlayerHundredMaxScore(int value) { Data().PlayerHundredMaxScore(value); }
int PlayerDataStore::PlayerInfiniteMaxRound() const { return Data().PlayerInfiniteMaxRound(); }
void PlayerDataStore::PlayerInfiniteMaxRound(int value) { Data().PlayerInfiniteMaxRound(value); }
