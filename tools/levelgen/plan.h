#pragma once
// The level plan: which special features exist, when each is introduced,
// the chapters with their themes, and the per-level numbers (board height,
// balls, life) that the generator turns into a board.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/levelgen/rng.h"
#include "tools/levelgen/shapes.h"

namespace levelgen {

constexpr int kLevelCount = 1240;
constexpr int kHundredLevel = 100;
// The game's default extra balls and life scale; the generator balances
// against them and the checker loads with them.
constexpr int kStartExtraBall = 15;
constexpr float kBlockLifeRecent = 0.8f;

// A special block family that a map may contain. Each is introduced on its
// own board before it is mixed with others.
enum class Feature {
  DoubleLife,      // 2
  AddBall,         // 21
  Triangle,        // 3 to 6
  AddMoreBalls,    // 22, 23
  HorizontalRay,   // 7
  VerticalRay,     // 8
  Bomb,            // 14
  LineDestroy,     // 9
  TallBlocks,      // 102 to 107
  WideBlocks,      // 201, 301, 401, 501 ... 1001
  CantMove,        // 10
  RandomDir,       // 24
  CrossDestroy,    // 18
  CrossRay,        // 19
  CantMoveDouble,  // 11
  Masked,          // 16, 17
  OneMissile,      // 58
  BigBlocks,       // 202, 203, 303, 404
  Dead,            // 20
  CrossWood,       // 51
  BarWood,         // 52
  TriangleWood,    // 57
  ThreeMissile,    // 59
  Flash,           // 62
  OddCantMove,     // 12
  EvenCantMove,    // 13
  Launcher,        // 56
  BlackHole,       // 60 with 61
  kCount
};

struct FeatureInfo {
  Feature feature;
  const char* name;
  std::vector<int> types;
  int introLevel;  // first level that shows it, alone
};

const std::vector<FeatureInfo>& Features();
const FeatureInfo& Info(Feature feature);
// The feature a block type belongs to; -1 for empty, plain (1) and the
// diamond blocks the loader seeds (25).
int FeatureOfType(int type);
// Every block type the generator writes into maps.
std::vector<int> MapContentTypes();

struct Chapter {
  int first;
  int last;
  const char* name;
  std::vector<Shape> shapes;        // shapes this chapter favours
  std::vector<Feature> themes;      // features it favours
  int extraRows;                    // added to the board height
};

const std::vector<Chapter>& Chapters();
int ChapterIndex(int level);

struct LevelPlan {
  int level = 1;
  int chapter = 0;
  bool intro = false;                 // the level shows one new feature alone
  std::vector<Feature> features;      // special families on the board
  std::vector<Shape> shapes;          // sections from the top down
  int contentRows = 6;                // rows that may hold blocks
  int gapRows = 4;                    // empty rows below them
  int configBalls = 5;                // ball count of the configuration line
  double lifeMean = 3;                // mean file life of a plain block
  double lifeFactor = 1;              // the tuning's factor in lifeMean (1: as designed)
};

// Difficulty 0 (level 1) .. 1 (level 1240).
double Difficulty(int level);
LevelPlan PlanLevel(int level, Rng& rng);

}  // namespace levelgen
