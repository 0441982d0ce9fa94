/*
 * Answers every question about a block type from one constant table, sorted by id, that pairs each
 * id with its name, traits and extent. The single-type queries share one binary search and differ
 * only in what they return for an id the table lacks, while the range query walks the table in
 * order. Nothing here changes at run time, so calls may come in any order. Adding a type means
 * adding a row at its sorted place, plus the matching constant in the header.
 */
#include "game/block_type.h"

#include <algorithm>
#include <array>

namespace {

using R = BlockLifeRule;

// The catalogue rows fill these fields by position, so reordering them breaks every row. The
// extent is width in columns, then height in rows: {1, 2} is one column wide and two rows tall.
struct Entry {
  int id;
  const char* name;
  BlockTraits traits;
  BlockOffset extent;
};

// Trait shorthands, so each catalogue line reads like the design table.
constexpr BlockTraits Traits(bool total, bool pass, bool stays, bool skip, bool fixed, R life) {
  BlockTraits t;
  t.isCalcAllLife = total;
  // The arguments name the exceptions (passes through, stays put), so these two are stored
  // inverted. For kRay, pass = true gives canReflect = false, and stays = false gives canMove =
  // true.
  t.canReflect = !pass;
  t.canMove = !stays;
  t.isMoveSkip = skip;
  t.isAllLife = fixed;
  t.life = life;
  return t;
}
constexpr BlockTraits kCounted = Traits(true, false, false, false, false, R::FromFile);
constexpr BlockTraits kRay = Traits(false, true, false, false, false, R::Zero);
constexpr BlockTraits kAddBall = Traits(false, true, false, false, false, R::Zero);
constexpr BlockTraits kRotateWood = Traits(false, false, true, true, true, R::One);
// Cannot be damaged, yet still moves when the board advances, unlike kRotateWood, which stays and
// is jumped over.
constexpr BlockTraits kFixedMover = Traits(false, false, false, false, true, R::One);
// Takes its life from the level file but adds nothing to the level's total. These values equal the
// BlockTraits defaults, so an id missing from the table behaves the same way.
constexpr BlockTraits kUncounted = Traits(false, false, false, false, false, R::FromFile);
constexpr BlockOffset kOne{1, 1};

// Sorted by id for the binary search below.
constexpr std::array kCatalogue = {
    Entry{0, "_0_Null", Traits(false, false, false, false, false, R::Zero), {0, 0}},
    Entry{1, "_1_Normal", kCounted, kOne},
    Entry{2, "_2_NormalDoubleLife", Traits(true, false, false, false, false, R::DoubleFile), kOne},
    Entry{3, "_3_Triangle1", kCounted, kOne},
    Entry{4, "_4_Triangle2", kCounted, kOne},
    Entry{5, "_5_Triangle3", kCounted, kOne},
    Entry{6, "_6_Triangle4", kCounted, kOne},
    Entry{7, "_7_HorizontalRay", kRay, kOne},
    Entry{8, "_8_VerticalRay", kRay, kOne},
    Entry{9, "HorizontalDestroy", kCounted, kOne},
    Entry{10, "_10_CantMove", Traits(true, false, true, false, false, R::FromFile), kOne},
    Entry{11, "_11_CantMoveDoubleLife", Traits(true, false, true, false, false, R::DoubleFile), kOne},
    Entry{12, "_12_OddCantMove", Traits(true, false, true, false, false, R::FromFile), kOne},
    Entry{13, "_13_EvenCantMove", kCounted, kOne},
    Entry{14, "Bomb", kCounted, kOne},
    Entry{16, "_16_Odd", kCounted, kOne},
    Entry{17, "_17_Even", kCounted, kOne},
    Entry{18, "ShiZiDestroy", kUncounted, kOne},
    Entry{19, "ShiZiRay", Traits(false, true, false, false, false, R::FromFile), kOne},
    Entry{20, "_20_Dead", Traits(false, false, true, false, true, R::One), kOne},
    Entry{21, "_21_AddOneBall", kAddBall, kOne},
    Entry{22, "_22_AddTwoBall", kAddBall, kOne},
    Entry{23, "_23_AddThreeBall", kAddBall, kOne},
    Entry{24, "_24_RandomDirBall", Traits(false, false, false, false, false, R::Zero), kOne},
    Entry{25, "_25_DiamondReward", kCounted, kOne},
    Entry{26, "_26_RedPacketReward", kCounted, kOne},
    Entry{51, "ShiZiRotateWood", kRotateWood, kOne},
    Entry{52, "YiZiRotateWood", kRotateWood, kOne},
    Entry{56, "Rotate360Shoot", kFixedMover, kOne},
    Entry{57, "SanJiaoRotateWood", kRotateWood, kOne},
    Entry{58, "OneMissile", kUncounted, kOne},
    Entry{59, "ThreeMissile", kUncounted, kOne},
    Entry{60, "BlackHoleIn", kFixedMover, kOne},
    Entry{61, "BlackHoleOut", kFixedMover, kOne},
    Entry{62, "Flash", kCounted, kOne},
    // Multi-cell blocks act like a normal block; only their size differs.
    Entry{102, "Block1x2", kCounted, {1, 2}},
    Entry{103, "Block1x3", kCounted, {1, 3}},
    Entry{104, "Block1x4", kCounted, {1, 4}},
    Entry{105, "Block1x5", kCounted, {1, 5}},
    Entry{106, "Block1x6", kCounted, {1, 6}},
    Entry{107, "Block1x7", kCounted, {1, 7}},
    Entry{201, "Block2x1", kCounted, {2, 1}},
    // Shipped levels are laid out for a 202 that is three rows tall.
    Entry{202, "Block2x2", kCounted, {2, 3}},
    Entry{203, "Block2x3", kCounted, {2, 3}},
    Entry{301, "Block3x1", kCounted, {3, 1}},
    Entry{303, "Block3x3", kCounted, {3, 3}},
    Entry{401, "Block4x1", kCounted, {4, 1}},
    Entry{404, "Block4x4", kCounted, {4, 4}},
    Entry{501, "Block5x1", kCounted, {5, 1}},
    Entry{601, "Block6x1", kCounted, {6, 1}},
    Entry{701, "Block7x1", kCounted, {7, 1}},
    Entry{801, "Block8x1", kCounted, {8, 1}},
    Entry{901, "Block9x1", kCounted, {9, 1}},
    Entry{1001, "Block10x1", kCounted, {10, 1}},
};

// A row out of order stops the build here; otherwise the binary search could miss ids that are
// present.
static_assert(std::is_sorted(kCatalogue.begin(), kCatalogue.end(),
                             [](const Entry& a, const Entry& b) { return a.id < b.id; }));

// Returns the row of the id, or null. The search stops at the first id not below the wanted one,
// so it must still be compared: 15 lands on 16 and gives null. Past 1001 it reaches the end, which
// is tested before the iterator is read.
const Entry* Find(int type) {
  auto it = std::lower_bound(kCatalogue.begin(), kCatalogue.end(), type,
                             [](const Entry& e, int id) { return e.id < id; });
  return (it != kCatalogue.end() && it->id == type) ? &*it : nullptr;
}

}  // namespace

BlockOffset BlockType::GetBlockOffsetByType(int type) {
  const Entry* e = Find(type);
  return e ? e->extent : BlockOffset{};
}

BlockTraits BlockType::Traits(int type) {
  const Entry* e = Find(type);
  return e ? e->traits : BlockTraits{};
}

bool BlockType::IsDefined(int type) { return Find(type) != nullptr; }

// Both ends are included, and first > last gives an empty list. For example, 14 to 17 gives 14,
// 16, 17. The block prefab code runs its own binary search on the result, so the order matters.
std::vector<int> BlockType::DefinedBetween(int first, int last) {
  std::vector<int> out;
  for (const Entry& e : kCatalogue)
    if (e.id >= first && e.id <= last) out.push_back(e.id);
  return out;
}

std::string BlockType::Name(int type) {
  const Entry* e = Find(type);
  return e ? e->name : "";
}

bool BlockType::IsMultiCell(int type) {
  const Entry* e = Find(type);
  return e && type >= Block1x2 && (e->extent.rowOffset > 1 || e->extent.columnOffset > 1);
}
