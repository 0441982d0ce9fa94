#include "sim/person_bot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/ball_manager.h"
#include "game/block_data.h"
#include "game/block_manager.h"
#include "game/draw_ray.h"
#include "platform/random.h"
#include "sim/game_session.h"
#include "sim/scenario.h"

namespace sim {

namespace {

// How a person weighs what the line shows: a block is worth more the nearer
// it is to the losing row (1 at the top of the screen, 3 next to the floor);
// a clear line to the top wall sends the balls behind the blocks, where they
// do the most; a bank is thought through less surely than a straight line.
constexpr double kBehindValue = 3.5;
constexpr double kBankFactor = 0.85;
constexpr double kBareWallValue = 0.2;
constexpr int kSweepDegrees = 80;
constexpr int kSmoothDegrees = 2;

double Urgency(int rowsToFloor) {
  const int visible = BlockManager::kRows;
  const double nearness = 1.0 - std::clamp(rowsToFloor, 0, visible) / static_cast<double>(visible);
  return 1.0 + 2.0 * nearness;
}

enum class Touch { None, Block, Top, Side };

Touch Classify(const engine::RaycastHit2D& hit, int& rowsToFloor) {
  if (const BlockData* block = DrawRay::BlockOf(hit.collider)) {
    const BlockManager* board = BlockManager::Instance();
    const int rows = board ? static_cast<int>(board->AllBlockDatas.size()) : 0;
    rowsToFloor = rows - 1 - block->rowIndex();
    return Touch::Block;
  }
  return hit.normal.y < -0.5f ? Touch::Top : Touch::Side;
}

engine::Vec2 Direction(double degrees) {
  const double r = degrees * engine::kDeg2Rad;
  return engine::Vec2(static_cast<float>(std::sin(r)), static_cast<float>(std::cos(r)));
}

}  // namespace

AimLook LookAt(double angleDegrees) {
  AimLook look;
  BallManager* balls = BallManager::Instance();
  if (!balls) return look;
  DrawRay& ray = DrawRay::instance();
  const engine::Vec2 from = balls->ballStartPos();
  const engine::Vec2 dir = Direction(angleDegrees);
  engine::RaycastHit2D first;
  if (!ray.FirstContact(from, dir, first)) return look;
  int rows = 0;
  const Touch touch = Classify(first, rows);
  if (touch == Touch::Block) return {AimSight::Block, rows, Urgency(rows)};
  if (touch == Touch::None) return look;
  // One more bounce, thought through: off the top wall a ball that comes
  // down onto blocks is behind them; straight up it only comes straight
  // back down its empty column. Off a side wall it is a bank shot.
  const engine::Vec2 bounced = engine::Vec2::Reflect(dir, first.normal).Normalized();
  engine::RaycastHit2D second;
  const Touch next = ray.FirstContact(first.centroid, bounced, second) ? Classify(second, rows) : Touch::None;
  if (touch == Touch::Top)
    return next == Touch::Block ? AimLook{AimSight::Behind, rows, kBehindValue} : AimLook{AimSight::Wall, 0, kBareWallValue};
  if (next == Touch::Block) return {AimSight::BankBlock, rows, kBankFactor * Urgency(rows)};
  if (next == Touch::Top) {
    // A bank up to the top wall is behind the blocks only when the ball then
    // comes down onto one, as straight up: over empty columns (a few last
    // blocks far aside) it only falls back to the floor.
    const engine::Vec2 down = engine::Vec2::Reflect(bounced, second.normal).Normalized();
    engine::RaycastHit2D third;
    if (ray.FirstContact(second.centroid, down, third) && Classify(third, rows) == Touch::Block)
      return {AimSight::Behind, rows, kBankFactor * kBehindValue};
  }
  return {AimSight::Wall, 0, kBareWallValue};
}

double PersonAim() {
  std::vector<double> raw;
  for (int a = -kSweepDegrees - kSmoothDegrees; a <= kSweepDegrees + kSmoothDegrees; ++a)
    raw.push_back(std::abs(a) <= static_cast<int>(kMaxAimDegrees) ? LookAt(a).value : 0.0);
  double best = -1, bestAngle = 0;
  for (int a = -kSweepDegrees; a <= kSweepDegrees; ++a) {
    double sum = 0;
    for (int d = -kSmoothDegrees; d <= kSmoothDegrees; ++d)
      sum += raw[static_cast<size_t>(a + d + kSweepDegrees + kSmoothDegrees)];
    // Ties go to the steeper aim (strictly better, or as good and nearer upright).
    if (sum > best + 1e-9 || (std::abs(sum - best) <= 1e-9 && std::abs(a) < std::abs(bestAngle))) {
      best = sum;
      bestAngle = a;
    }
  }
  return bestAngle;
}

double HandError(std::mt19937_64& gen, double sigma) {
  if (sigma <= 0) return 0;
  // 1 - u keeps the logarithm's argument in (0, 1].
  const double u = 1.0 - engine::UniformUnit(gen);
  const double v = engine::UniformUnit(gen);
  return sigma * std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * v);
}

namespace {

// The prop a person reaches for when the danger warning shows.
bool Rescue(GameSession& session) {
  const size_t errors = session.errors().size();
  Action prop;
  prop.name = "prop";
  prop.prop = "DestroyLastRow";
  prop.where = "person";
  session.Do(prop);
  if (session.errors().size() != errors) return false;
  Action wait;  // the prop's effect plays before the board changes
  wait.name = "seconds";
  wait.seconds = 3;
  wait.where = "person";
  session.Do(wait);
  return true;
}

}  // namespace

LevelResult PlayAsPerson(int level, const PersonOptions& options, int attempt, int& rescues,
                         const std::function<void(const TurnReport&)>& onTurn) {
  LevelResult result;
  result.level = level;
  rescues = 0;
  Scenario scenario = options.scenario ? *options.scenario : Scenario{};
  // Each attempt meets other game draws (gifts, diamonds) as well as another hand.
  scenario.seed = options.seed + 7919LL * attempt;
  if (options.extraBalls) scenario.config["startExtraBall"] = *options.extraBalls;
  GameSession session(scenario);
  if (!session.SetUp(result.error) || !session.StartLevel(level, result.error)) return result;
  std::mt19937_64 hand(static_cast<uint64_t>(options.seed) * 0xD1B54A32D192ED03ull +
                       static_cast<uint64_t>(level) * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(attempt));
  BoardState state = session.State();
  for (int turn = 1; turn <= options.turnLimit && state.started && !state.won; ++turn) {
    if (state.lifeNearFloor[0] > 0 && rescues < options.rescueProps && Rescue(session)) {
      ++rescues;
      state = session.State();
      if (!state.started || state.won) break;
    }
    const double aim = std::clamp(PersonAim() + HandError(hand, options.aimNoiseDegrees), -kMaxAimDegrees,
                                  kMaxAimDegrees);
    const BoardState before = state;
    const bool shot = session.Shoot(aim, result.error);
    if (session.LastFlightSeconds() > kLongVolleySeconds)
      result.longVolleys.push_back({turn, aim, session.LastFlightSeconds(), false});
    if (!shot) break;
    state = session.State();
    result.turns = turn;
    if (onTurn) onTurn(TurnAfter(turn, aim, before, state));
  }
  Finish(result, session.State());
  return result;
}

PersonTally PlayLevelAsPerson(int level, const PersonOptions& options, int attempts,
                              const std::function<void(int, const TurnReport&)>& onTurn) {
  PersonTally tally;
  tally.level = level;
  for (int k = 0; k < attempts; ++k) {
    int rescues = 0;
    LevelResult r = PlayAsPerson(level, options, k, rescues, [&](const TurnReport& t) {
      if (onTurn) onTurn(k, t);
    });
    if (!r.error.empty()) {
      std::strncpy(tally.error, r.error.c_str(), sizeof tally.error - 1);
      break;
    }
    ++tally.attempts;
    tally.rescues += rescues;
    if (r.won) {
      ++tally.wins;
      tally.winTurns += r.turns;
      if (r.stars >= 3) ++tally.threeStars;
    }
  }
  return tally;
}

}  // namespace sim
