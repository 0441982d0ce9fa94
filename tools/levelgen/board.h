#pragma once
// A level board as the map files hold it (file rows only, top first, without
// the row of zeros the loader appends), its text forms, and the placement
// rules that keep a board playable under the game's board rules.
#include <array>
#include <string>
#include <vector>

namespace levelgen {

constexpr int kColumns = 11;
// Rows of the level board on screen at once; the last one is the floor row.
constexpr int kVisibleRows = 12;
// On-screen rows above an undamageable block left free beyond what piles onto
// it: the game drops gifts (rays, add-ball cells) into empty cells on screen
// during play, and each one in that column lifts the pile by a row.
constexpr int kDeadBlockSpareRows = 2;

using Row = std::array<int, kColumns>;
using Layer = std::vector<std::vector<int>>;

struct LevelBoard {
  std::vector<Row> types;
  std::vector<Row> lives;

  int rows() const { return static_cast<int>(types.size()); }
  void Resize(int rows);
  // Cells whose life value is not 0: the loader's `blockAllCount`.
  int CountedCells() const;
  Layer TypeLayer() const;
  Layer LifeLayer() const;
};

// The map text in the framing the loader expects: "=" pieces 2 and 4 are the
// type and life layers, every value followed by a comma, 11 a line.
std::string MapText(const LevelBoard& board);
// One line of the level configuration: "level, balls, starMultiple".
std::string ConfigLine(int level, int balls, int starMultiple);

// Everything that makes a board unplayable or misleading under the game's
// board rules, one text per problem naming the cell. `types` and `lives` are
// the file rows, or the loaded layers with the floor row the loader appends
// when `withFloorRow` is set.
std::vector<std::string> BoardProblems(const Layer& types, const Layer& lives, bool withFloorRow = false);

// Block types whose cell does not move when the board advances.
bool Stays(int type);

}  // namespace levelgen
