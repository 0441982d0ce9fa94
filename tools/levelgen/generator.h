#pragma once
// Turns the level plan into boards, ball counts and star multipliers, and
// writes the files the game ships.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/levelgen/board.h"
#include "tools/levelgen/plan.h"

namespace levelgen {

constexpr uint64_t kDefaultSeed = 20261222;
// Hits an average ball of a good volley lands before it is home: the unit of
// the life budget and of the par estimate (the simulated bot will measure it).
constexpr double kHitsPerBall = 4.0;

struct StarEstimate {
  int countedCells = 0;   // the loader's blockAllCount
  int effectiveLife = 0;  // life after load scaling and doubling
  int turnsToReach = 1;   // volleys before the top block can even be hit
  int turnsByLife = 1;    // volleys the life needs at kHitsPerBall hits per ball
  int parTurns = 1;       // volleys a good clear takes
  int starMultiple = 5;
};

struct GeneratedLevel {
  int level = 0;
  LevelPlan plan;
  LevelBoard board;
  int balls = 0;  // configuration line's ball count (before the extra balls)
  StarEstimate stars;
  int attempts = 0;
};

StarEstimate EstimateStars(const LevelBoard& board, int balls);
// Life of the board as loaded: file lives scaled by kBlockLifeRecent, double
// for the double-life types.
double EffectiveLife(const LevelBoard& board);
// The most effective life a level of `rows` file rows may carry: a share of
// what its balls deal at kHitsPerBall in one volley per row, the share
// growing from 45 % to 90 % over the levels, times a tuning factor above 1.
double LifeBudget(const LevelPlan& plan, int rows);

// Per-level factors on the mean block life, measured against the
// person-like bot (docs/difficulty.md); a level without one keeps the
// designed life. Only lives change, so every other level stays as it was.
using LifeTuning = std::map<int, double>;
constexpr double kMinLifeFactor = 0.05, kMaxLifeFactor = 20;

// Every level from the seed, in order (a level that repeats an earlier
// board is drawn again, so the result depends on the levels before it).
std::vector<GeneratedLevel> GenerateAll(uint64_t seed, const std::function<void(int)>& progress = {},
                                        const LifeTuning& tuning = {});

// Life factors per level: lines "level factor", "#" starts a comment;
// nothing, with the reason in `error`, for a line it cannot read or a factor
// outside kMinLifeFactor..kMaxLifeFactor.
std::optional<LifeTuning> ReadLifeTuning(const std::filesystem::path& path, std::string& error);

// Three stars need this share of the validation bot's score on the level.
// The bot sees each shot's outcome before it takes it, so near its score is
// good play; a player aiming at random reaches it on about two in five of
// the levels it wins (the estimate alone gave three stars for any clear).
constexpr double kThreeStarShare = 0.9;

// Reference scores per level: lines "level score", "#" starts a comment.
// Answers nothing with the reason in `error` for a line it cannot read, a
// level outside 1..kLevelCount or a score below 1.
std::optional<std::map<int, int>> ReadStarScores(const std::filesystem::path& path, std::string& error);
// Sets the multiplier of every level with a reference score so that three
// stars take kThreeStarShare of it (never below the estimate's floor of 5);
// levels without one keep the estimate.
void ApplyStarScores(std::vector<GeneratedLevel>& levels, const std::map<int, int>& scores);

// One line about a level's design: chapter, shapes, features, size, balls, stars.
std::string Describe(const GeneratedLevel& level);

std::string ConfigText(const std::vector<GeneratedLevel>& levels);

// Writes `dir`/map/mapdata<N>.txt and `dir`/map/gamedata_savelv.txt. Answers
// false with the reason in `error` when a file cannot be written.
bool WriteLevels(const std::filesystem::path& dir, const std::vector<GeneratedLevel>& levels,
                 const std::function<void(int)>& progress, std::string* error);

// FNV-1a of the type layer: two levels with the same value look alike.
uint64_t TypeLayerHash(const Layer& types);

}  // namespace levelgen
