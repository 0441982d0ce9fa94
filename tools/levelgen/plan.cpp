/*
 * Decides what each level is made of before any cell is placed: its special block families, its
 * shapes, its height, its ball count and the mean life of its blocks. The feature and chapter
 * tables are built once, on first use, and PlanLevel combines them with the level's difficulty and
 * draws from the caller's Rng. Levels up to 10 follow a fixed list, the next ones introduce one
 * feature at a time, and the rest mix features known by then. Since the draws come from one
 * stream, adding, dropping or reordering one changes what follows it in the plan and so the
 * generated levels.
 */
#include "tools/levelgen/plan.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "game/block_type.h"

namespace levelgen {

namespace {

// Introductions start at level 11 and follow every third level: the new
// feature alone, then alone again, then one level mixing it with the known.
constexpr int kFirstIntro = 11;
// Feature number i, counted from 0, starts at 11 + 3 * i. The last of the 28 starts at 11 + 27 * 3
// = 92, so all are known before level 100; a longer list or wider spacing has to keep that in
// view.
constexpr int kIntroSpacing = 3;

// The entries must stand in the order of the Feature enum, because Info uses the enum value as an
// index into the result. The order also sets the introduction levels, so moving an entry moves its
// feature to other levels.
std::vector<FeatureInfo> BuildFeatures() {
  struct Entry {
    Feature f;
    const char* name;
    std::vector<int> types;
  };
  const std::vector<Entry> entries = {
      {Feature::DoubleLife, "double life", {2}},
      {Feature::AddBall, "add one ball", {21}},
      {Feature::Triangle, "triangles", {3, 4, 5, 6}},
      {Feature::AddMoreBalls, "add two or three balls", {22, 23}},
      {Feature::HorizontalRay, "horizontal ray", {7}},
      {Feature::VerticalRay, "vertical ray", {8}},
      {Feature::Bomb, "bomb", {14}},
      {Feature::LineDestroy, "row destroyer", {9}},
      {Feature::TallBlocks, "tall blocks", {102, 103, 104, 105, 106, 107}},
      {Feature::WideBlocks, "wide blocks", {201, 301, 401, 501, 601, 701, 801, 901, 1001}},
      {Feature::CantMove, "unmovable block", {10}},
      {Feature::RandomDir, "random direction", {24}},
      {Feature::CrossDestroy, "cross destroyer", {18}},
      {Feature::CrossRay, "cross ray", {19}},
      {Feature::CantMoveDouble, "unmovable double life", {11}},
      {Feature::Masked, "masked blocks", {16, 17}},
      {Feature::OneMissile, "missile", {58}},
      {Feature::BigBlocks, "big blocks", {202, 203, 303, 404}},
      {Feature::Dead, "dead block", {20}},
      {Feature::CrossWood, "rotating cross", {51}},
      {Feature::BarWood, "rotating bar", {52}},
      {Feature::TriangleWood, "rotating triangle", {57}},
      {Feature::ThreeMissile, "three missiles", {59}},
      {Feature::Flash, "flash", {62}},
      {Feature::OddCantMove, "masked unmovable", {12}},
      {Feature::EvenCantMove, "masked moving", {13}},
      {Feature::Launcher, "launcher", {56}},
      {Feature::BlackHole, "black hole", {60, 61}},
  };
  std::vector<FeatureInfo> out;
  for (size_t i = 0; i < entries.size(); ++i)
    out.push_back({entries[i].f, entries[i].name, entries[i].types, kFirstIntro + static_cast<int>(i) * kIntroSpacing});
  return out;
}

using S = Shape;
using F = Feature;

// Shapes are drawn by index, so reordering or extending this list changes the generated levels
// even for the same seed.
const std::vector<S> kAllShapes = {S::Bands,   S::Figure, S::Walls,  S::Corridors, S::Diamonds, S::Pyramids,
                                   S::Checker, S::Spiral, S::Text,   S::Picture,   S::Waves,    S::Frames,
                                   S::Crosses, S::Stairs, S::Clusters, S::Maze,    S::Pocket};
const std::vector<S> kSimpleShapes = {S::Bands, S::Pyramids, S::Diamonds, S::Checker, S::Figure, S::Walls, S::Crosses};

}  // namespace

// The table is built on the first call and not changed afterwards, so references and pointers to
// its entries stay valid; PlanLevel keeps one in `introduced`.
const std::vector<FeatureInfo>& Features() {
  static const std::vector<FeatureInfo> kFeatures = BuildFeatures();
  return kFeatures;
}

// Needs a real feature: kCount would index one past the end.
const FeatureInfo& Info(Feature feature) { return Features()[static_cast<size_t>(feature)]; }

// Works because no type is listed under two features; with a shared type the earlier feature would
// win.
int FeatureOfType(int type) {
  for (const FeatureInfo& info : Features())
    if (std::find(info.types.begin(), info.types.end(), type) != info.types.end()) return static_cast<int>(info.feature);
  return -1;
}

std::vector<int> MapContentTypes() {
  std::vector<int> types{BlockType::_1_Normal};
  for (const FeatureInfo& info : Features()) types.insert(types.end(), info.types.begin(), info.types.end());
  return types;
}

// The ranges must join without gaps from 1 to kLevelCount, or ChapterIndex throws for a level in
// between. An empty shape list means all shapes and an empty theme list means no favourites. A
// shape listed twice is drawn twice as often: S::Picture fills two of the four places in
// "Pictures".
const std::vector<Chapter>& Chapters() {
  static const std::vector<Chapter> kChapters = {
      {1, 10, "First shots", {}, {}, 0},
      {11, 100, "New blocks", kSimpleShapes, {}, 0},
      {101, 200, "Mixing", kAllShapes, {}, 1},
      {201, 300, "Walls and corridors", {S::Walls, S::Corridors, S::Maze, S::Pocket, S::Frames},
       {F::HorizontalRay, F::VerticalRay, F::LineDestroy, F::CrossRay}, 1},
      {301, 400, "Pictures", {S::Picture, S::Text, S::Picture, S::Figure},
       {F::Triangle, F::DoubleLife, F::AddMoreBalls}, 1},
      {401, 500, "Fortresses", {S::Frames, S::Walls, S::Figure, S::Pocket},
       {F::CantMove, F::CantMoveDouble, F::OddCantMove, F::Dead}, 2},
      {501, 600, "Chain reactions", {S::Checker, S::Clusters, S::Bands, S::Crosses},
       {F::Bomb, F::LineDestroy, F::CrossDestroy, F::OneMissile}, 2},
      {601, 700, "Giants", {S::Clusters, S::Bands, S::Stairs, S::Walls},
       {F::TallBlocks, F::WideBlocks, F::BigBlocks}, 2},
      {701, 800, "Portals", {S::Corridors, S::Spiral, S::Crosses, S::Frames},
       {F::BlackHole, F::Launcher, F::RandomDir, F::CrossWood, F::BarWood, F::TriangleWood}, 2},
      {801, 900, "Masks", {S::Checker, S::Waves, S::Diamonds, S::Stairs},
       {F::Masked, F::OddCantMove, F::EvenCantMove}, 3},
      {901, 1000, "Storm", {S::Figure, S::Crosses, S::Pyramids, S::Waves},
       {F::Flash, F::ThreeMissile, F::OneMissile, F::CrossRay}, 3},
      {1001, 1100, "Towers", {S::Corridors, S::Stairs, S::Pyramids, S::Maze},
       {F::TallBlocks, F::CantMove, F::VerticalRay}, 6},
      {1101, 1200, "Gauntlet", kAllShapes, {}, 7},
      {1201, 1240, "Finale", {S::Picture, S::Text, S::Figure, S::Frames, S::Diamonds}, {}, 8},
  };
  return kChapters;
}

// Level 250 gives 3, the fourth chapter. A level outside the table throws rather than falling into
// a neighbouring chapter.
int ChapterIndex(int level) {
  const auto& chapters = Chapters();
  for (size_t i = 0; i < chapters.size(); ++i)
    if (level >= chapters[i].first && level <= chapters[i].last) return static_cast<int>(i);
  throw std::out_of_range("level " + std::to_string(level) + " outside 1.." + std::to_string(kLevelCount));
}

// Rises in equal steps of 1/1239 per level; the clamp keeps levels outside the range at 0 or 1, so
// the powers taken of it stay valid.
double Difficulty(int level) { return std::clamp((level - 1) / double(kLevelCount - 1), 0.0, 1.0); }

LevelPlan PlanLevel(int level, Rng& rng) {
  LevelPlan plan;
  plan.level = level;
  plan.chapter = ChapterIndex(level);
  const Chapter& chapter = Chapters()[static_cast<size_t>(plan.chapter)];
  const double d = Difficulty(level);
  // Levels 10, 20, 30 and so on are the hard ones, with more rows, balls and life; the level right
  // after each gets lower life.
  const bool boss = level % 10 == 0;
  const bool breather = level % 10 == 1 && level > 1;

  // Features known at this level, the newest last.
  std::vector<Feature> known;
  const FeatureInfo* introduced = nullptr;
  int introAge = -1;
  // Introduction levels rise along the table, so the last match is the newest feature. For levels
  // 1 to 10 nothing matches and `introduced` stays null.
  for (const FeatureInfo& info : Features()) {
    if (info.introLevel <= level) {
      known.push_back(info.feature);
      introduced = &info;
      introAge = level - info.introLevel;
    }
  }

  if (level <= 10) {
    // Aiming school: straight shots first, then shots off the walls.
    static const S kSchool[] = {S::Bands,    S::Pyramids, S::Figure, S::Pocket, S::Diamonds,
                                S::Corridors, S::Checker, S::Walls,  S::Picture, S::Text};
    static const int kRows[] = {4, 5, 5, 6, 6, 6, 7, 7, 8, 8};
    plan.shapes = {kSchool[level - 1]};
    plan.contentRows = kRows[level - 1];
  } else if (introduced && introAge >= 0 && introAge <= 1 && level < kHundredLevel) {
    // Ages 0 and 1 land here: levels 11 and 12 for the first feature, while level 13, at age 2,
    // falls to the mix below.
    plan.intro = true;
    plan.features = {introduced->feature};
    plan.shapes = {kSimpleShapes[static_cast<size_t>(rng.Int(0, static_cast<int>(kSimpleShapes.size()) - 1))]};
    plan.contentRows = 6 + rng.Int(0, 2);
  } else {
    // A mix: the chapter's themes (or the newest feature) plus known ones.
    int count = std::min<int>(static_cast<int>(known.size()), 2 + static_cast<int>(std::floor(3.5 * d)) + rng.Int(0, 1));
    if (level < kHundredLevel) count = std::min(count, 3);
    std::vector<Feature> pool = known;
    std::vector<Feature> chosen;
    // Adds a feature only if it is already known and not yet chosen, so the callers below may
    // offer the same one repeatedly.
    auto take = [&](Feature f) {
      if (std::find(known.begin(), known.end(), f) == known.end()) return;
      if (std::find(chosen.begin(), chosen.end(), f) != chosen.end()) return;
      chosen.push_back(f);
    };
    // Age 3 occurs only for the last feature, at level 95; for the others the next introduction
    // has begun by then.
    if (level < kHundredLevel && introduced && introAge <= 3) take(introduced->feature);
    if (!chapter.themes.empty()) {
      std::vector<Feature> themes = chapter.themes;
      rng.Shuffle(themes);
      // One or two themes go in before the random fill, so they are sure of a place within
      // `count`.
      const int themed = std::min<int>(static_cast<int>(themes.size()), 1 + rng.Int(0, 1));
      for (int i = 0; i < themed; ++i) take(themes[static_cast<size_t>(i)]);
    }
    rng.Shuffle(pool);
    for (Feature f : pool) {
      if (static_cast<int>(chosen.size()) >= count) break;
      take(f);
    }
    plan.features = chosen;
    const std::vector<S>& shapes = chapter.shapes.empty() ? kAllShapes : chapter.shapes;
    // Level 1240 gives 5 + 24 + 8 extra rows + 3 for a tenth level, so 40, and the draw makes it
    // 39 to 42.
    plan.contentRows = 5 + static_cast<int>(std::lround(24.0 * std::pow(d, 0.75))) + chapter.extraRows +
                       (boss ? 3 : 0) + rng.Int(-1, 2);
    if (level < kHundredLevel) plan.contentRows = std::min(plan.contentRows, 9);
    // Rounds to about one shape per ten rows: 13 rows give one section, 14 give two, 42 give four.
    const int sections = std::max(1, (plan.contentRows + 6) / 10);
    for (int i = 0; i < sections; ++i) {
      // Sections mostly follow the chapter; a few borrow any shape.
      const std::vector<S>& from = rng.Chance(0.75) ? shapes : kAllShapes;
      plan.shapes.push_back(from[static_cast<size_t>(rng.Int(0, static_cast<int>(from.size()) - 1))]);
    }
  }
  plan.contentRows = std::max(plan.contentRows, 4);
  plan.gapRows = level <= 30 ? 5 : 4;

  // Level 1 gets 5 balls, level 11 gets 5 + 0 + 2 = 7 as an introduction, and level 1240 gets 5 +
  // 55 + 2 = 62.
  plan.configBalls = 5 + static_cast<int>(std::floor(55.0 * d)) + (boss ? 2 : 0) + (plan.intro ? 2 : 0);
  const int balls = plan.configBalls + kStartExtraBall;
  // Life follows the balls really in play, extra ones included: level 1 has 20 balls * 0.15 = 3.
  // The factors below multiply, so level 11, both breather and introduction, gets about 0.18 * 0.9
  // * 0.85 * 22 = 3.02, and level 1240 gets 1.25 * 1.15 * 77, about 110.7.
  double ratio = 0.15 + 1.1 * std::pow(d, 0.75);
  if (boss) ratio *= 1.15;
  if (breather) ratio *= 0.9;
  if (plan.intro) ratio *= 0.85;
  plan.lifeMean = std::max(1.0, balls * ratio);
  return plan;
}

}  // namespace levelgen
