#pragma once
// A bot that plays like a person rather than a perfect player: it never tries
// a shot before making it. Each turn it slides its aim over the field and
// reads only what the game's own aim line shows (the first wall or block the
// ball would touch), picks the aim whose line looks best to it (the lowest
// blocks first, a clear line past the blocks to the top wall better still,
// one bank off a side wall thought through in its head), and its hand then
// misses that aim by a few degrees at random. When a block is about to reach
// the losing row it uses a rescue prop, as long as it has one left.
// Its first-try win rate is the difficulty measure the level generator is
// tuned against; the validation bot (sim/bot.h) shows what perfect play can do.
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "sim/bot.h"
#include "sim/scenario.h"

namespace sim {

struct PersonOptions {
  std::optional<int> extraBalls;  // unset: the configuration record's default
  long long seed = 1;
  int turnLimit = 150;
  // Standard deviation of the hand's error, degrees.
  double aimNoiseDegrees = 3;
  // Destroy-last-row props the person spends per attempt when a block with
  // life stands in the row next to the losing one (a fresh player holds 3).
  int rescueProps = 1;
  // The scenario each attempt starts from (maps, configuration); null: the
  // shipped levels and record. Its seed is replaced per attempt.
  const Scenario* scenario = nullptr;
};

// How a person reads the aim line at one angle.
enum class AimSight {
  Nothing,     // the line meets nothing (never on a closed field)
  Block,       // it ends on a block
  BankBlock,   // it ends on a side wall, and the bounce (thought through) meets a block
  Behind,      // it reaches the top wall past the blocks (directly or after one bank) and comes down onto one
  Wall,        // a wall, and the bounce meets nothing better (the top wall over empty columns included)
};

struct AimLook {
  AimSight sight = AimSight::Nothing;
  int rowsToFloor = 0;  // for a block: rows between it and the losing row
  double value = 0;     // how good the person thinks the aim is
};

// What a person sees at `angleDegrees` on the board as it stands now (the
// live scene's aim line and board), with its rating.
AimLook LookAt(double angleDegrees);

// The aim a person picks before the hand's error: the best-looking angle of
// -80..80 in whole degrees, each rated over its neighbours up to 2 degrees
// either side (a person prefers a target that is easy to hit); ties go to
// the steeper aim.
double PersonAim();

// A normally distributed error with standard deviation `sigma` from the raw
// generator (Box-Muller on the library-independent unit draw), so an
// attempt replays the same everywhere.
double HandError(std::mt19937_64& gen, double sigma);

// One attempt at `level` from its start (attempt 0, 1, ... give different
// hands and game draws). A loss ends the attempt (no second chance).
// `rescues`: the props it spent.
LevelResult PlayAsPerson(int level, const PersonOptions& options, int attempt, int& rescues,
                         const std::function<void(const TurnReport&)>& onTurn = {});

// A level played `attempts` times as a person.
struct PersonTally {
  int level = 0;
  int attempts = 0;
  int wins = 0;
  int threeStars = 0;   // attempts that ended won with 3 stars
  int winTurns = 0;     // turns over the won attempts
  int rescues = 0;      // props spent over all attempts
  char error[160] = {}; // set when the level could not be played
};
// `onTurn` (optional) sees every turn with its attempt number.
PersonTally PlayLevelAsPerson(int level, const PersonOptions& options, int attempts,
                              const std::function<void(int, const TurnReport&)>& onTurn = {});

}  // namespace sim
