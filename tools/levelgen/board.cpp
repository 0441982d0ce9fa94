/*
 * Holds a level as two parallel grids, block types and lives, writes them out as map text, and
 * checks a board for layouts that break the game. BoardProblems works in passes: shape first, then
 * each cell alone, then the area of multi-cell blocks, and last the columns and black holes. The
 * third pass records in a shared owner grid which block covers each cell, and the column checks
 * read it, so that order matters. A wrong shape ends the check at once, because later passes index
 * both grids freely; other findings pile up as messages.
 */
#include "tools/levelgen/board.h"

#include <algorithm>

#include "game/block_data.h"
#include "game/block_type.h"

namespace levelgen {

// Discards the old cells and gives both grids the same number of rows, which the checks rely on.
void LevelBoard::Resize(int rows) {
  types.assign(static_cast<size_t>(rows), Row{});
  lives.assign(static_cast<size_t>(rows), Row{});
}

// Goes by life alone, whatever the type of the cell.
int LevelBoard::CountedCells() const {
  int count = 0;
  for (const Row& row : lives)
    for (int life : row)
      if (life != 0) ++count;
  return count;
}

namespace {

Layer ToLayer(const std::vector<Row>& rows) {
  Layer layer;
  for (const Row& row : rows) layer.emplace_back(row.begin(), row.end());
  return layer;
}

// Every value is followed by a comma, the last in a row too: 3 and 0 give "3,0," and a line break.
std::string LayerText(const std::vector<Row>& rows) {
  std::string text;
  for (const Row& row : rows) {
    for (int value : row) {
      text += std::to_string(value);
      text += ',';
    }
    text += '\n';
  }
  return text;
}

// Rows and columns in messages count from 0, row 0 being the top.
std::string Cell(int row, int column) {
  return "row " + std::to_string(row) + " column " + std::to_string(column);
}

}  // namespace

Layer LevelBoard::TypeLayer() const { return ToLayer(types); }
Layer LevelBoard::LifeLayer() const { return ToLayer(lives); }

// The header's width is fixed at 11, so the rows must have that many cells to agree with it.
std::string MapText(const LevelBoard& board) {
  return "[header]\nwidth=11\n[layer] type=\n" + LayerText(board.types) + "[layer]\nname=life\ndata=\n" +
         LayerText(board.lives);
}

std::string ConfigLine(int level, int balls, int starMultiple) {
  return std::to_string(level) + ", " + std::to_string(balls) + ", " + std::to_string(starMultiple);
}

// True for a block that keeps its cell while others move down. Empty cells are ruled out first, so
// they never count as obstacles.
bool Stays(int type) { return type != BlockType::_0_Null && !BlockType::Traits(type).canMove; }

// An empty result means no problem was found. Pass withFloorRow when the layers still carry the
// floor as their last row; it is dropped from local copies, so the caller's layers stay unchanged.
std::vector<std::string> BoardProblems(const Layer& typesIn, const Layer& livesIn, bool withFloorRow) {
  std::vector<std::string> problems;
  Layer types = typesIn;
  Layer lives = livesIn;
  // Layers of unequal size are left as they are, so that the size check below reports them.
  if (withFloorRow && !types.empty() && types.size() == lives.size()) {
    types.pop_back();
    lives.pop_back();
  }
  const int rows = static_cast<int>(types.size());
  if (rows == 0 || lives.size() != types.size()) {
    problems.push_back("the two layers differ in size or are empty");
    return problems;
  }
  for (int r = 0; r < rows; ++r) {
    if (types[r].size() != kColumns || lives[r].size() != kColumns) {
      problems.push_back("row " + std::to_string(r) + " is not 11 cells wide");
      return problems;
    }
  }
  // First level-board row on screen at the start; rows above it arrive later.
  const int firstVisible = std::max(0, rows + 1 - kVisibleRows);

  // Multi-cell rectangles: which anchor owns each cell.
  std::vector<std::vector<int>> owner(rows, std::vector<int>(kColumns, -1));
  int counted = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const int type = types[r][c];
      const int life = lives[r][c];
      if (life != 0) ++counted;
      if (!BlockType::IsDefined(type)) {
        problems.push_back(Cell(r, c) + ": unknown block type " + std::to_string(type));
        continue;
      }
      // Three cases follow: an empty cell must have life 0, a type whose life is fixed by its rule
      // must have 0 as well, and the rest need a positive life, except ShiZiRay, which may have
      // any value.
      const BlockLifeRule rule = BlockType::Traits(type).life;
      if (type == BlockType::_0_Null) {
        if (life != 0) problems.push_back(Cell(r, c) + ": empty cell with life " + std::to_string(life));
      } else if (rule == BlockLifeRule::Zero || rule == BlockLifeRule::One) {
        // Such a cell gets its life from its type; a file value would only
        // raise the three-star score with a cell that never scores.
        if (life != 0)
          problems.push_back(Cell(r, c) + ": type " + std::to_string(type) + " takes no life from the file, has " +
                             std::to_string(life));
      } else if (type != BlockType::ShiZiRay && life <= 0) {
        problems.push_back(Cell(r, c) + ": type " + std::to_string(type) + " without life");
      }
    }
  }
  if (counted == 0) problems.push_back("no cell with life: the level is won before it starts");

  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const int type = types[r][c];
      if (!BlockType::IsMultiCell(type)) continue;
      // The cell holding the type is the block's bottom left corner; the block reaches right and
      // up from it. A 2 x 2 block at row 5, column 3 covers rows 4 to 5 and columns 3 to 4. At
      // column 10 it would need 12 columns, and at row 0 its top would be row -1.
      const BlockOffset extent = BlockType::GetBlockOffsetByType(type);
      const int width = extent.rowOffset;
      const int height = extent.columnOffset;
      if (c + width > kColumns || r - height + 1 < 0) {
        problems.push_back(Cell(r, c) + ": block " + std::to_string(type) + " reaches off the board");
        continue;
      }
      for (int rr = r - height + 1; rr <= r; ++rr) {
        for (int cc = c; cc < c + width; ++cc) {
          // The block scanned first keeps a contested cell, and the cell gets one overlap message
          // per later block.
          if (owner[rr][cc] >= 0) {
            problems.push_back(Cell(rr, cc) + ": covered by two multi-cell blocks");
            continue;
          }
          // The anchor is packed into one number: row 5, column 3 becomes 5 * 11 + 3 = 58. It
          // cannot be confused with the -1 of an uncovered cell.
          owner[rr][cc] = r * kColumns + c;
          // Only the anchor carries type and life; the block's other cells must be zero in both
          // layers.
          if ((rr != r || cc != c) && (types[rr][cc] != 0 || lives[rr][cc] != 0))
            problems.push_back(Cell(rr, cc) + ": covered by block " + std::to_string(type) + " at " + Cell(r, c) +
                               " but not empty");
        }
      }
    }
  }

  int exits = 0;
  int exitRow = -1;
  std::vector<CellPos> entries;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const int type = types[r][c];
      if (type == BlockType::BlackHoleOut) {
        ++exits;
        // With several exits this keeps the last one, so it is compared with the entries only when
        // there is exactly one.
        exitRow = r;
      }
      if (type == BlockType::BlackHoleIn) entries.push_back({r, c});
      if (type == BlockType::BlackHoleIn || type == BlockType::BlackHoleOut)
        for (int below = r + 1; below < rows; ++below)
          if (Stays(types[below][c]))
            problems.push_back(Cell(r, c) + ": black hole above a block that never moves; entry and exit must "
                                            "move together");
      // Either a life from the file or an undamageable type makes a cell count for the bottom row
      // check.
      const bool fixedOrLive = lives[r][c] != 0 || (type != 0 && BlockType::Traits(type).isAllLife);
      if (r == rows - 1 && fixedOrLive)
        problems.push_back(Cell(r, c) + ": a block in the row above the floor warns from the first turn");
      // The remaining checks concern blocks that stay put. In the owner test, a block's own upper
      // cells are skipped by comparing with this cell's packed anchor.
      if (!Stays(type)) continue;
      if (r < firstVisible)
        problems.push_back(Cell(r, c) + ": type " + std::to_string(type) +
                           " never moves and starts above the screen, so it is never reached");
      // Blocks moving down rest on it; a multi-cell block would move into it.
      for (int above = 0; above < r; ++above)
        if (owner[above][c] >= 0 && owner[above][c] != r * kColumns + c)
          problems.push_back(Cell(r, c) + ": type " + std::to_string(type) +
                             " below a multi-cell block, which would move into it");
      const BlockTraits traits = BlockType::Traits(type);
      if (traits.isAllLife && !traits.isMoveSkip) {
        // Nothing passes an undamageable block: what falls onto it must fit
        // on screen or the level can never be cleared.
        int pile = 0;
        // Counts the movable blocks in the whole column above, even those beyond another fixed
        // block.
        for (int above = 0; above < r; ++above)
          if (types[above][c] != 0 && !Stays(types[above][c])) ++pile;
        // The pile fills the rows directly above the block: with r = 10 and a pile of 3 its top is
        // row 7, and that row less the spare rows must not lie above the first visible one.
        if (r - pile - kDeadBlockSpareRows < firstVisible)
          problems.push_back(Cell(r, c) + ": " + std::to_string(pile) +
                             " blocks pile up above an undamageable block, some of them off screen for good "
                             "(or once the game drops a gift or two onto the pile)");
      }
    }
  }
  if (exits > 1) problems.push_back("more than one black hole exit (type 61)");
  if (exits == 1 && entries.empty()) problems.push_back("a black hole exit without an entry");
  if (exits == 0 && !entries.empty()) problems.push_back("a black hole entry without an exit");
  // Several entries may share the one exit, but each must start in its row.
  for (const CellPos& entry : entries)
    if (exits == 1 && entry.row != exitRow)
      problems.push_back(Cell(entry.row, entry.column) + ": black hole entry not in the row of its exit");
  return problems;
}

}  // namespace levelgen
