#include "screens/player_data_manager.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "game/game_setting.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "screens/local_language_localization_manager.h"

using engine::PlayerPrefs;

namespace {

PlayerDataManager::BallSkinCountProvider& SkinCountSlot() {
  static PlayerDataManager::BallSkinCountProvider provider;
  return provider;
}

int ClampToInt(int64_t value, int64_t low, int64_t high) {
  return static_cast<int>(std::clamp(value, low, high));
}

constexpr int64_t kIntMax = std::numeric_limits<int>::max();

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A decimal integer, optionally signed and padded with blanks; anything else
// (including a number past the int range) counts as 0.
int ParseBallIndex(std::string_view piece) {
  while (!piece.empty() && IsBlank(piece.front())) piece.remove_prefix(1);
  while (!piece.empty() && IsBlank(piece.back())) piece.remove_suffix(1);
  if (!piece.empty() && piece.front() == '+') {
    piece.remove_prefix(1);
    if (!piece.empty() && piece.front() == '-') return 0;
  }
  if (piece.empty()) return 0;
  int value = 0;
  const char* last = piece.data() + piece.size();
  const auto [end, ec] = std::from_chars(piece.data(), last, value);
  if (ec != std::errc() || end != last) return 0;
  return value;
}

}  // namespace

PlayerDataManager& PlayerDataManager::Instance() {
  static PlayerDataManager instance;
  return instance;
}

// Clamped on reading too: an edited store could hold any int, and the level
// list and selection count up to it (and past it by one).
int PlayerDataManager::PlayerMaxLevel() const {
  return std::clamp(PlayerPrefs::GetInt(PLAYER_MAX_LEVEL, kDefaultMaxLevel), kMinLevel, kMaxLevel);
}

void PlayerDataManager::PlayerMaxLevel(int value) {
  // Level 0 or below would lock level 1 and empty the level list, so every
  // value under the first level is stored as the first level.
  PlayerPrefs::SetInt(PLAYER_MAX_LEVEL, std::clamp(value, kMinLevel, kMaxLevel));
}

int PlayerDataManager::PlayerTotalStar() const { return PlayerPrefs::GetInt(PLAYER_TOTAL_STAR, kDefaultTotalStar); }

void PlayerDataManager::PlayerTotalStar(int value) {
  PlayerPrefs::SetInt(PLAYER_TOTAL_STAR, std::clamp(value, 0, kMaxTotalStar));
}

int PlayerDataManager::PlayerStarRewardProgress() const {
  return PlayerPrefs::GetInt(PLAYER_STAR_REWARD_PROGRESS, kDefaultStarRewardProgress);
}

void PlayerDataManager::PlayerStarRewardProgress(int value) { PlayerPrefs::SetInt(PLAYER_STAR_REWARD_PROGRESS, value); }

int PlayerDataManager::PlayerInfiniteMaxRound() const { return PlayerPrefs::GetInt(PLAYER_INFINITE_MAX_ROUND_KEY, 0); }

void PlayerDataManager::PlayerInfiniteMaxRound(int value) {
  PlayerPrefs::SetInt(PLAYER_INFINITE_MAX_ROUND_KEY, std::max(value, 0));
}

int PlayerDataManager::PlayerHundredMaxScore() const { return PlayerPrefs::GetInt(PLAYER_HUNDRED_MAX_SCORE_KEY, 0); }

void PlayerDataManager::PlayerHundredMaxScore(int value) {
  PlayerPrefs::SetInt(PLAYER_HUNDRED_MAX_SCORE_KEY, std::max(value, 0));
}

int PlayerDataManager::PlayerDiamond() const {
  // The store is only ever written within range; a value edited into it from
  // outside is still shown and spent within range.
  return std::clamp(PlayerPrefs::GetInt(PLAYER_DIAMOND_KEY, kDefaultDiamond), 0, kMaxDiamond);
}

void PlayerDataManager::AddDiamond(int value, bool isBroadEvent) {
  // Summed in 64 bits: a huge grant must clamp, not wrap into a negative total.
  const int64_t total = static_cast<int64_t>(PlayerDiamond()) + value;
  PlayerPrefs::SetInt(PLAYER_DIAMOND_KEY, ClampToInt(total, 0, kMaxDiamond));
  if (isBroadEvent) GameSetting::PlayerDiamondChangeFEvent().BroadCastEvent();
}

bool PlayerDataManager::BuySth(int num) {
  if (PlayerDiamond() < num) {
    GameSetting::ShowTips(LocalLanguageLocalizationManager::Localize(kNotEnoughDiamondKey));
    return false;
  }
  AddDiamond(-num, true);
  return true;
}

int PlayerDataManager::currUseBall() const { return PlayerPrefs::GetInt(PLAYER_CURR_BALL_KEY, kDefaultCurrBall); }

void PlayerDataManager::currUseBall(int value) {
  PlayerPrefs::SetInt(PLAYER_CURR_BALL_KEY, value);
  GameSetting::PlayerBallChangeFEvent().BroadCastEvent();
}

std::vector<int> PlayerDataManager::playerHaveBallList() const {
  const std::string text = PlayerPrefs::GetString(PLAYER_BALL_DATA, kDefaultBallData);
  std::vector<int> balls;
  if (text.empty()) return balls;
  std::string_view rest(text);
  while (true) {
    const size_t cut = rest.find('#');
    const int index = ParseBallIndex(rest.substr(0, cut));
    if (index != 0) balls.push_back(index);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return balls;
}

bool PlayerDataManager::isPlayerHaveBall(int index) const {
  if (index < 1 || index > GetBallSkinLength()) return false;
  const std::vector<int> balls = playerHaveBallList();
  return std::find(balls.begin(), balls.end(), index) != balls.end();
}

void PlayerDataManager::AddPlayerHaveBall(int index) {
  if (index < 1 || index > GetBallSkinLength() || isPlayerHaveBall(index)) return;
  const std::string text = PlayerPrefs::GetString(PLAYER_BALL_DATA, kDefaultBallData);
  PlayerPrefs::SetString(PLAYER_BALL_DATA, text + "#" + std::to_string(index));
  GameSetting::PlayerBallChangeFEvent().BroadCastEvent();
}

int PlayerDataManager::GetPropsNum(PropsType propsType) const {
  return PlayerPrefs::GetInt(PropsKey(propsType), kDefaultPropsNum);
}

void PlayerDataManager::AddProps(PropsType propsType, int num) {
  // No upper limit, but a stock must not wrap around past the int range.
  const int64_t stock = static_cast<int64_t>(GetPropsNum(propsType)) + num;
  PlayerPrefs::SetInt(PropsKey(propsType), ClampToInt(stock, 0, kIntMax));
}

PlayerLevelData PlayerDataManager::GetPlayerLevelData(int level) const {
  const std::string key = LevelDataKey(level);
  const std::string text = PlayerPrefs::GetString(key, "");
  PlayerLevelData fresh;
  fresh.level = level;
  if (text.empty()) return fresh;
  PlayerLevelData record;
  const engine::json::Result read = engine::json::Parse(text, record);
  if (!read) {
    // A damaged record must not take the level list down with it; the text
    // stays as stored for inspection until the level is played better.
    engine::Log::Error("PlayerDataManager: level record " + key + " is not valid: " + read.error);
    return fresh;
  }
  return record;
}

void PlayerDataManager::SavePlayerLevelData(const PlayerLevelData* record) {
  if (record == nullptr) return;
  PlayerPrefs::SetString(LevelDataKey(record->level), engine::json::WriteText(*record));
}

void PlayerDataManager::ClearPlayerLevelData(int level) { PlayerPrefs::SetString(LevelDataKey(level), ""); }

void PlayerDataManager::ClearAllPlayerData() {
  for (int level = 1; level <= PlayerMaxLevel(); ++level) ClearPlayerLevelData(level);
}

void PlayerDataManager::RefreshPlayerHaveData() {
  // Bounded by the level range, so an edited store cannot ask for millions.
  const int count = std::clamp(PlayerMaxLevel(), 0, kMaxLevel);
  std::vector<PlayerLevelData> datas;
  datas.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) datas.push_back(GetPlayerLevelData(i + 1));
  _playerLevelDatas = std::move(datas);
}

const PlayerLevelData* PlayerDataManager::GetPlayerHaveLevelData(int level) const {
  if (level < 1 || static_cast<size_t>(level) > _playerLevelDatas.size()) return nullptr;
  return &_playerLevelDatas[static_cast<size_t>(level - 1)];
}

void PlayerDataManager::SetBallSkinCountProvider(BallSkinCountProvider provider) {
  SkinCountSlot() = std::move(provider);
}

int PlayerDataManager::GetBallSkinLength() {
  const BallSkinCountProvider& provider = SkinCountSlot();
  return provider ? provider() : 0;
}
