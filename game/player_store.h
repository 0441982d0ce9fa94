#pragma once
// The player's persistent progress as the game core sees it: diamonds, prop
// stock, level records, total stars and the bests of the two endless modes.
// The store itself lives with the screens (PlayerDataManager), which build on
// the game core, so the core reaches it through this small interface and the
// screens install their implementation at start-up (Install). Until one is
// installed the core keeps a fresh-install store in memory, so play goes on
// without persistence (a warning is logged once).
#include <map>
#include <memory>
#include <string>

#include "game/game_types.h"

// One level's best result.
struct PlayerLevelRecord {
  int level = 0;
  int starNum = 0;
  int maxScore = 0;
  bool operator==(const PlayerLevelRecord&) const = default;
};

class PlayerStore {
 public:
  virtual ~PlayerStore() = default;

  virtual int PlayerDiamond() const = 0;
  virtual void AddDiamond(int value, bool isBroadEvent) = 0;
  // Spends num diamonds if there are that many; otherwise shows the
  // "宝石不足" tip, changes nothing and answers false.
  virtual bool BuySth(int num) = 0;

  virtual int GetPropsNum(PropsType type) const = 0;
  virtual void AddProps(PropsType type, int num) = 0;

  // The stored record, or a fresh one with only `level` set.
  virtual PlayerLevelRecord GetPlayerLevelData(int level) const = 0;
  virtual void SavePlayerLevelData(const PlayerLevelRecord& record) = 0;

  // Highest unlocked level, kept within 1..1240.
  virtual int PlayerMaxLevel() const = 0;
  virtual void PlayerMaxLevel(int value) = 0;
  virtual int PlayerTotalStar() const = 0;
  virtual void PlayerTotalStar(int value) = 0;
  virtual int PlayerHundredMaxScore() const = 0;
  virtual void PlayerHundredMaxScore(int value) = 0;
  virtual int PlayerInfiniteMaxRound() const = 0;
  virtual void PlayerInfiniteMaxRound(int value) = 0;

  // The installed store (the in-memory one while none is installed).
  static PlayerStore& Current();
  // Replaces the store; null goes back to a fresh in-memory store.
  static void Install(std::unique_ptr<PlayerStore> store);
};

// Fresh-install values and the store's limits, kept in memory. Used until the
// persistent store is installed, and by tests.
class MemoryPlayerStore : public PlayerStore {
 public:
  static constexpr int kDefaultDiamond = 100;
  static constexpr int kMaxDiamond = 99999;
  static constexpr int kDefaultPropsNum = 3;
  static constexpr int kMaxTotalStar = 1240 * 3;

  int PlayerDiamond() const override { return diamond_; }
  void AddDiamond(int value, bool isBroadEvent) override;
  bool BuySth(int num) override;
  int GetPropsNum(PropsType type) const override;
  void AddProps(PropsType type, int num) override;
  PlayerLevelRecord GetPlayerLevelData(int level) const override;
  void SavePlayerLevelData(const PlayerLevelRecord& record) override;
  int PlayerMaxLevel() const override { return maxLevel_; }
  void PlayerMaxLevel(int value) override;
  int PlayerTotalStar() const override { return totalStar_; }
  void PlayerTotalStar(int value) override;
  int PlayerHundredMaxScore() const override { return hundredMax_; }
  void PlayerHundredMaxScore(int value) override { hundredMax_ = value < 0 ? 0 : value; }
  int PlayerInfiniteMaxRound() const override { return infiniteMax_; }
  void PlayerInfiniteMaxRound(int value) override { infiniteMax_ = value < 0 ? 0 : value; }

  // Records saved so far, by level (tests read it).
  int savedRecordCount() const { return static_cast<int>(records_.size()); }

 private:
  int diamond_ = kDefaultDiamond;
  int props_[6] = {kDefaultPropsNum, kDefaultPropsNum, kDefaultPropsNum,
                   kDefaultPropsNum, kDefaultPropsNum, kDefaultPropsNum};
  std::map<int, PlayerLevelRecord> records_;
  int maxLevel_ = 1;
  int totalStar_ = 0;
  int hundredMax_ = 0;
  int infiniteMax_ = 0;
};
