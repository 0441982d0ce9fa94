#pragma once
// The catalogue of block type ids and every trait the game reads from them.
// Types are plain ints because the level files store them as numbers and a
// file may hold ids this build does not know (those take the defaults).
#include <string>
#include <vector>

// Extent of a block type. The names are historical: `rowOffset` is the width
// in columns (growing right from the anchor) and `columnOffset` the height in
// rows (growing upward from the anchor); the anchor is the bottom-left cell.
struct BlockOffset {
  int rowOffset = 1;
  int columnOffset = 1;

  bool operator==(const BlockOffset&) const = default;
};

// How a type's initial life follows from the level file's life value L.
enum class BlockLifeRule {
  FromFile,   // L
  DoubleFile, // 2 x L
  Zero,       // 0 (rays, add-ball, random direction, empty)
  One,        // 1 (fixed obstacles)
};

// Traits of one type id; ids missing from the catalogue get the defaults.
struct BlockTraits {
  bool isCalcAllLife = false;  // counts toward the level's total life
  bool canReflect = true;      // balls bounce off it (false: they pass through)
  bool canMove = true;         // moves when the board advances
  bool isMoveSkip = false;     // blocks moving down jump over it
  bool isAllLife = false;      // cannot be damaged
  BlockLifeRule life = BlockLifeRule::FromFile;
};

struct BlockType {
  static constexpr int _0_Null = 0;
  static constexpr int _1_Normal = 1;
  static constexpr int _2_NormalDoubleLife = 2;
  static constexpr int _3_Triangle1 = 3;
  static constexpr int _4_Triangle2 = 4;
  static constexpr int _5_Triangle3 = 5;
  static constexpr int _6_Triangle4 = 6;
  static constexpr int _7_HorizontalRay = 7;
  static constexpr int _8_VerticalRay = 8;
  static constexpr int HorizontalDestroy = 9;
  static constexpr int _10_CantMove = 10;
  static constexpr int _11_CantMoveDoubleLife = 11;
  static constexpr int _12_OddCantMove = 12;
  static constexpr int _13_EvenCantMove = 13;
  static constexpr int Bomb = 14;
  static constexpr int _16_Odd = 16;
  static constexpr int _17_Even = 17;
  static constexpr int ShiZiDestroy = 18;
  static constexpr int ShiZiRay = 19;
  static constexpr int _20_Dead = 20;
  static constexpr int _21_AddOneBall = 21;
  static constexpr int _22_AddTwoBall = 22;
  static constexpr int _23_AddThreeBall = 23;
  static constexpr int _24_RandomDirBall = 24;
  static constexpr int _25_DiamondReward = 25;
  static constexpr int _26_RedPacketReward = 26;
  static constexpr int ShiZiRotateWood = 51;
  static constexpr int YiZiRotateWood = 52;
  static constexpr int Rotate360Shoot = 56;
  static constexpr int SanJiaoRotateWood = 57;
  static constexpr int OneMissile = 58;
  static constexpr int ThreeMissile = 59;
  static constexpr int BlackHoleIn = 60;
  static constexpr int BlackHoleOut = 61;
  static constexpr int Flash = 62;
  static constexpr int Block1x2 = 102;
  static constexpr int Block1x3 = 103;
  static constexpr int Block1x4 = 104;
  static constexpr int Block1x5 = 105;
  static constexpr int Block1x6 = 106;
  static constexpr int Block1x7 = 107;
  static constexpr int Block2x1 = 201;
  static constexpr int Block2x2 = 202;
  static constexpr int Block2x3 = 203;
  static constexpr int Block3x1 = 301;
  static constexpr int Block3x3 = 303;
  static constexpr int Block4x1 = 401;
  static constexpr int Block4x4 = 404;
  static constexpr int Block5x1 = 501;
  static constexpr int Block6x1 = 601;
  static constexpr int Block7x1 = 701;
  static constexpr int Block8x1 = 801;
  static constexpr int Block9x1 = 901;
  static constexpr int Block10x1 = 1001;

  // A new extent for the type (1 x 1 for ids without an entry, 0 x 0 for empty).
  static BlockOffset GetBlockOffsetByType(int type);
  static BlockTraits Traits(int type);
  // Whether the id is in the catalogue, and its name there ("" otherwise);
  // the level tools use these to flag unknown ids in map files.
  static bool IsDefined(int type);
  // Every defined type from `first` to `last`, in increasing order (what
  // IsDefined() says of each number between them, without asking a
  // thousand numbers).
  static std::vector<int> DefinedBetween(int first, int last);
  static std::string Name(int type);
  // The multi-cell blocks (ids 102 to 1001).
  static bool IsMultiCell(int type);
};
