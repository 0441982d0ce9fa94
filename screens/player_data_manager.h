#pragma once
// The player's persistent progress. Every value lives in the preferences
// store under a fixed key and is read from it on every access; the only cache
// is the per-level array that RefreshPlayerHaveData() rebuilds for the level
// list and the ball shop. Writers of what the HUD shows raise the matching
// global event of GameSetting.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/props_type.h"
#include "screens/player_level_data.h"

class PlayerDataManager {
 public:
  // Preference keys. The lower-case l in PLAYER_TOTAl_STAR is part of the
  // stored data.
  static inline const std::string PLAYER_MAX_LEVEL = "PLAYER_MAX_LEVEL";
  static inline const std::string PLAYER_TOTAL_STAR = "PLAYER_TOTAl_STAR";
  static inline const std::string PLAYER_STAR_REWARD_PROGRESS = "PLAYER_STAR_REWARD_PROGRESS";
  static inline const std::string PLAYER_DIAMOND_KEY = "PLAYER_DIAMOND_KEY";
  static inline const std::string PLAYER_BALL_DATA = "PLAYER_BALL_DATA";
  static inline const std::string PLAYER_CURR_BALL_KEY = "PLAYER_CURR_BALL_KEY";
  static inline const std::string PLAYER_INFINITE_MAX_ROUND_KEY = "PLAYER_INFINITE_MAX_ROUND_KEY";
  static inline const std::string PLAYER_HUNDRED_MAX_SCORE_KEY = "PLAYER_HUNDRED_MAX_SCORE_KEY";
  static inline const std::string PLAYER_LEVEL_DATA = "PLAYER_LEVEL_DATA";  // + level number
  static inline const std::string PLAYER_PROPS_DATA = "PLAYER_PROPS_DATA";  // + PropsType name

  // Defaults of a fresh install.
  static constexpr int kDefaultMaxLevel = 1;
  static constexpr int kDefaultTotalStar = 0;
  static constexpr int kDefaultStarRewardProgress = 5;
  static constexpr int kDefaultDiamond = 100;
  static inline const std::string kDefaultBallData = "1";
  static constexpr int kDefaultCurrBall = 1;
  static constexpr int kDefaultPropsNum = 3;

  // Limits.
  static constexpr int kMinLevel = 1;
  static constexpr int kMaxLevel = 1240;
  static constexpr int kMaxTotalStar = kMaxLevel * 3;
  static constexpr int kMaxDiamond = 99999;

  // The "宝石不足" tip key shown when a purchase is refused.
  static inline const std::string kNotEnoughDiamondKey = "宝石不足";

  // A plain object made on first use.
  static PlayerDataManager& Instance();

  PlayerDataManager() = default;

  // Highest unlocked level, stored within 1..1240.
  int PlayerMaxLevel() const;
  void PlayerMaxLevel(int value);
  // Stars over all levels, stored within 0..3720.
  int PlayerTotalStar() const;
  void PlayerTotalStar(int value);
  // Star total at which the next star reward is due; stored as given.
  int PlayerStarRewardProgress() const;
  void PlayerStarRewardProgress(int value);
  // Best turn count in Infinite mode; negative writes are stored as 0.
  int PlayerInfiniteMaxRound() const;
  void PlayerInfiniteMaxRound(int value);
  // Best score in Hundred mode; negative writes are stored as 0.
  int PlayerHundredMaxScore() const;
  void PlayerHundredMaxScore(int value);

  // Diamonds, always within 0..99999; changed only through AddDiamond.
  int PlayerDiamond() const;
  // Adds a signed amount, clamped into 0..99999; raises the diamond event
  // when isBroadEvent.
  void AddDiamond(int value, bool isBroadEvent);
  // Spends num diamonds when the player has that many; otherwise shows the
  // "宝石不足" tip, changes nothing and answers false.
  bool BuySth(int num);

  // Ball skin in use (1-based); setting it raises the ball event.
  int currUseBall() const;
  void currUseBall(int value);
  // Owned skins in order of purchase, parsed anew on every read. Pieces that
  // are not numbers count as 0 and are left out; duplicates and indices past
  // the skin count stay.
  std::vector<int> playerHaveBallList() const;
  bool isPlayerHaveBall(int index) const;
  // Appends a newly owned skin and raises the ball event; an index outside
  // 1..skin count or already owned changes nothing.
  void AddPlayerHaveBall(int index);

  int GetPropsNum(PropsType propsType) const;
  // Adds a signed amount; the stock never goes below 0 and has no upper limit.
  void AddProps(PropsType propsType, int num);

  // The stored record, or a fresh one (this level, no stars, no score) when
  // there is none. A record that is not valid JSON is logged and read as no
  // record; its text is left as stored.
  PlayerLevelData GetPlayerLevelData(int level) const;
  // Writes the record under its own level's key; null is ignored.
  void SavePlayerLevelData(const PlayerLevelData* record);
  void SavePlayerLevelData(const PlayerLevelData& record) { SavePlayerLevelData(&record); }
  void ClearPlayerLevelData(int level);
  // Clears the records of levels 1..PlayerMaxLevel; other keys stay.
  void ClearAllPlayerData();

  // Rebuilds the per-level array: one entry per level 1..PlayerMaxLevel.
  void RefreshPlayerHaveData();
  // The refreshed entry of that level; null before the first refresh or
  // outside the refreshed range.
  const PlayerLevelData* GetPlayerHaveLevelData(int level) const;
  const std::vector<PlayerLevelData>& playerLevelDatas() const { return _playerLevelDatas; }

  // The number of ball skins (the upper bound of a valid index), supplied by
  // the image catalogue. Without a provider no skin index is valid.
  using BallSkinCountProvider = std::function<int()>;
  static void SetBallSkinCountProvider(BallSkinCountProvider provider);
  static int GetBallSkinLength();

  static std::string LevelDataKey(int level) { return PLAYER_LEVEL_DATA + std::to_string(level); }
  static std::string PropsKey(PropsType type) { return PLAYER_PROPS_DATA + PropsTypeName(type); }

  // Remaining lucky-wheel spins as last reported by the reward server; in
  // memory only.
  int surplusTurntableNum = 0;

 private:
  std::vector<PlayerLevelData> _playerLevelDatas;
};
