/*
 * Turns a seed into the full set of level boards and writes them as map files plus one
 * configuration text. For each level GenerateAll draws a plan, lets Builder place the blocks and
 * lives in a fixed order, and accepts the board only if BoardProblems finds nothing and its type
 * layer is new. EstimateStars then derives the star multiplier, which ApplyStarScores may replace
 * with one from measured scores before WriteLevels saves it. The life budget, the star estimate
 * and the tuning share the same hits-per-ball model, so a change to one shifts the others.
 */
#include "tools/levelgen/generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <set>
#include <stdexcept>

#include "game/block_data.h"
#include "game/block_type.h"
#include "game/level_data.h"

namespace levelgen {

namespace {

// A cell with its relative chance in a draw; weights need not add up to anything.
struct Candidate {
  CellPos cell;
  double weight;
};

// Fills one board for one plan. Row 0 is the top of the file and arrives last; the content rows
// come first and the empty gap rows lie below them. The random draws happen in call order, so
// moving or adding a step changes the board a seed gives.
class Builder {
 public:
  Builder(Rng& rng, const LevelPlan& plan) : rng_(rng), plan_(plan) {}

  bool Build(LevelBoard& out) {
    hc_ = plan_.contentRows;
    rows_ = hc_ + plan_.gapRows;
    // The extra 1 is the floor row the loader appends. With 20 file rows this is 9: rows 9 to 19
    // and the floor make the 12 on screen. A board of 11 rows or fewer starts wholly visible.
    firstVisible_ = std::max(0, rows_ + 1 - kVisibleRows);
    mask_ = plan_.shapes.empty() ? MakeShape(Shape::Bands, rng_, hc_) : MakeStack(plan_.shapes, rng_, hc_);
    if (FilledCells(mask_) < 6) {
      // A sparse draw gets a band so every board has something to aim at.
      for (int c = 0; c < kColumns; ++c) mask_[static_cast<size_t>(hc_ / 2)][c] = 1;
    }
    board_.Resize(rows_);
    accent_.assign(static_cast<size_t>(rows_), std::vector<char>(kColumns, 0));
    locked_.assign(static_cast<size_t>(rows_), std::vector<char>(kColumns, 0));
    multi_.assign(static_cast<size_t>(rows_), std::vector<char>(kColumns, 0));
    // Only content rows are filled; the gap rows keep type 0. A mask value of 2 still gives a
    // plain block, but AssignLives makes it tougher.
    for (int r = 0; r < hc_; ++r)
      for (int c = 0; c < kColumns; ++c) {
        if (mask_[r][c]) board_.types[r][c] = BlockType::_1_Normal;
        accent_[r][c] = mask_[r][c] == 2;
      }
    // Measured once, before anything is placed, so the feature counts below follow the size of the
    // shape and not what earlier features left of it.
    area_ = FilledCells(mask_);

    auto has = [&](Feature f) {
      return std::find(plan_.features.begin(), plan_.features.end(), f) != plan_.features.end();
    };
    // Order matters: multi-cell blocks first (unmovable blocks may not sit
    // below them), then the unmovable ones, the black hole (kept clear of
    // unmovable blocks), the rest, and the undamageable dead block last,
    // once everything that could pile onto it is in place.
    if (has(Feature::TallBlocks)) PlaceMulti({102, 103, 104, 105, 106, 107}, Count(1 + hc_ / 8, 4, 3));
    if (has(Feature::WideBlocks)) PlaceMulti({201, 301, 401, 501, 601, 701, 801, 901, 1001}, Count(1 + hc_ / 8, 4, 3));
    if (has(Feature::BigBlocks)) PlaceMulti({202, 203, 303, 404}, Count(1 + hc_ / 12, 3, 2));
    if (has(Feature::CantMove)) PlaceStays({10}, Count(2 + area_ / 30, 6, 4), true);
    if (has(Feature::CantMoveDouble)) PlaceStays({11}, Count(1 + area_ / 40, 4, 3), true);
    if (has(Feature::OddCantMove)) PlaceStays({12}, Count(1 + area_ / 40, 4, 3), true);
    if (has(Feature::CrossWood)) PlaceStays({51}, Count(1, 2, 2), false);
    if (has(Feature::BarWood)) PlaceStays({52}, Count(1, 2, 2), false);
    if (has(Feature::TriangleWood)) PlaceStays({57}, Count(1, 2, 2), false);
    if (has(Feature::BlackHole)) PlaceBlackHole();
    // From here on features mostly take over plain blocks. Put locks each cell it fills, so a
    // later feature cannot overwrite an earlier one. With area_ 64 this asks for 8 blocks, and for
    // 14 at most on larger shapes.
    if (has(Feature::DoubleLife)) PlaceReplace({2}, Count(area_ / 8, 14, 6), Weight::Any);
    if (has(Feature::Triangle)) PlaceReplace({3, 4, 5, 6}, Count(area_ / 10, 12, 6), Weight::Edge);
    if (has(Feature::Masked)) PlaceReplace({16, 17}, Count(area_ / 7, 10, 6), Weight::Any);
    if (has(Feature::EvenCantMove)) PlaceReplace({13}, Count(2 + area_ / 30, 6, 4), Weight::Any);
    if (has(Feature::Bomb)) PlaceReplace({14}, Count(1 + area_ / 40, 4, 3), Weight::Crowd);
    if (has(Feature::LineDestroy)) PlaceReplace({9}, Count(1 + area_ / 50, 3, 3), Weight::Row);
    if (has(Feature::CrossDestroy)) PlaceReplace({18}, Count(1 + area_ / 60, 2, 2), Weight::Cross);
    if (has(Feature::OneMissile)) PlaceReplace({58}, Count(1 + area_ / 50, 3, 3), Weight::Any);
    if (has(Feature::ThreeMissile)) PlaceReplace({59}, Count(1 + area_ / 70, 2, 2), Weight::Any);
    if (has(Feature::Flash)) PlaceReplace({62}, Count(1 + area_ / 50, 3, 3), Weight::Any);
    if (has(Feature::HorizontalRay)) PlaceRay({7}, Count(1 + hc_ / 12, 3, 2), Weight::Row);
    if (has(Feature::VerticalRay)) PlaceRay({8}, Count(1 + hc_ / 12, 3, 2), Weight::Column);
    if (has(Feature::CrossRay)) PlaceRay({19}, Count(1 + hc_ / 16, 2, 2), Weight::Cross);
    if (has(Feature::AddBall)) PlaceEmpty({21}, Count(1 + hc_ / 6, 5, 4));
    if (has(Feature::AddMoreBalls)) PlaceEmpty({22, 23}, Count(1 + hc_ / 12, 3, 3));
    if (has(Feature::RandomDir)) PlaceEmpty({24}, Count(1 + hc_ / 12, 3, 3));
    if (has(Feature::Launcher)) PlaceEmpty({56}, Count(1, 2, 2));
    if (has(Feature::Dead)) PlaceDead(Count(1 + area_ / 50, 3, 3));

    AssignLives();
    // Nothing on the board would have a life to shoot down, so the caller moves on to its next
    // attempt.
    if (board_.CountedCells() == 0) return false;
    FitLivesToBalls();
    out = board_;
    return true;
  }

 private:
  enum class Weight { Any, Edge, Crowd, Row, Column, Cross };

  // An introduction shows its feature plainly: at least `intro` of it.
  int Count(int wanted, int cap, int intro) const {
    // Bombs on an area of 30 want 1 + 30 / 40 = 1; an introduction raises that to 3. The result is
    // a request, as the placing methods stop early when legal cells run out.
    int n = std::clamp(wanted, 1, cap);
    if (plan_.intro) n = std::max(n, intro);
    return n;
  }

  bool InContent(int r) const { return r >= 0 && r < hc_; }
  // The lock test matters because a feature may already have claimed the cell.
  bool Plain(int r, int c) const { return board_.types[r][c] == BlockType::_1_Normal && !locked_[r][c]; }
  // Cells covered by a multi-cell block also hold type 0; only their lock keeps them from passing
  // as empty.
  bool FreeEmpty(int r, int c) const { return board_.types[r][c] == 0 && !locked_[r][c]; }
  // Cells outside the board count as not filled, so callers may ask about neighbours without
  // checking bounds. multi_ adds the covered cells whose type is 0.
  bool Filled(int r, int c) const {
    return r >= 0 && r < rows_ && c >= 0 && c < kColumns && (board_.types[r][c] != 0 || multi_[r][c]);
  }
  int RowFill(int r) const {
    int n = 0;
    for (int c = 0; c < kColumns; ++c) n += Filled(r, c);
    return n;
  }
  int ColumnFill(int c) const {
    int n = 0;
    for (int r = 0; r < rows_; ++r) n += Filled(r, c);
    return n;
  }
  int Neighbours(int r, int c) const {
    int n = 0;
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc)
        if ((dr || dc) && Filled(r + dr, c + dc)) ++n;
    return n;
  }
  // Border cells always count as open.
  bool OpenSide(int r, int c) const {
    return !Filled(r - 1, c) || !Filled(r + 1, c) || c == 0 || c == kColumns - 1 || !Filled(r, c - 1) ||
           !Filled(r, c + 1);
  }
  // Squaring makes crowded places win clearly: a row with 9 filled cells weighs 82, one with 3
  // weighs 10. Cross multiplies row and column fill, so a cell needs both to score high. Edge
  // favours an open cell 16 to 1 over an enclosed one.
  double WeightOf(Weight w, int r, int c) const {
    switch (w) {
      case Weight::Any: return 1.0;
      case Weight::Edge: return OpenSide(r, c) ? 4.0 : 0.25;
      case Weight::Crowd: return 1.0 + Neighbours(r, c) * Neighbours(r, c);
      case Weight::Row: return 1.0 + RowFill(r) * RowFill(r);
      case Weight::Column: return 1.0 + ColumnFill(c) * ColumnFill(c);
      case Weight::Cross: return 1.0 + RowFill(r) * ColumnFill(c);
    }
    return 1.0;
  }

  // Weighted draw of up to `count` distinct cells.
  std::vector<CellPos> Choose(std::vector<Candidate> candidates, int count) {
    std::vector<CellPos> chosen;
    while (static_cast<int>(chosen.size()) < count && !candidates.empty()) {
      // Rebuilt on every turn so that the drawn index still matches the shrinking candidate list.
      std::vector<double> weights;
      for (const Candidate& cand : candidates) weights.push_back(cand.weight);
      int at = rng_.Weighted(weights);
      if (at < 0) break;
      chosen.push_back(candidates[static_cast<size_t>(at)].cell);
      // Taking the cell out is what keeps the chosen cells distinct.
      candidates.erase(candidates.begin() + at);
    }
    return chosen;
  }

  // Locking goes with every placement; a type written without it could be replaced by a later
  // feature.
  void Put(CellPos p, int type) {
    board_.types[p.row][p.column] = type;
    locked_[p.row][p.column] = 1;
  }

  void PlaceReplace(const std::vector<int>& types, int count, Weight weight) {
    std::vector<Candidate> cands;
    for (int r = 0; r < hc_; ++r)
      for (int c = 0; c < kColumns; ++c)
        if (Plain(r, c)) cands.push_back({{r, c}, WeightOf(weight, r, c)});
    for (CellPos p : Choose(cands, count)) Put(p, rng_.Pick(types));
  }

  // Rays sit in empty cells of busy lines when there are some, else in a block's place.
  void PlaceRay(const std::vector<int>& types, int count, Weight weight) {
    // All weights are taken before the first ray is put down, so rays of one call do not raise
    // each other's chances.
    std::vector<Candidate> cands;
    for (int r = 0; r < hc_; ++r)
      for (int c = 0; c < kColumns; ++c)
        if (FreeEmpty(r, c) || Plain(r, c)) cands.push_back({{r, c}, WeightOf(weight, r, c) * (FreeEmpty(r, c) ? 2 : 1)});
    for (CellPos p : Choose(cands, count)) Put(p, rng_.Pick(types));
  }

  // Favours holes inside the shape: an empty cell with 8 filled neighbours weighs 17, an isolated
  // one 1. Plain blocks are given up only when the content rows have no free empty cell at all.
  void PlaceEmpty(const std::vector<int>& types, int count) {
    std::vector<Candidate> cands;
    for (int r = 0; r < hc_; ++r)
      for (int c = 0; c < kColumns; ++c)
        if (FreeEmpty(r, c)) cands.push_back({{r, c}, 1.0 + 2.0 * Neighbours(r, c)});
    if (cands.empty())
      for (int r = 0; r < hc_; ++r)
        for (int c = 0; c < kColumns; ++c)
          if (Plain(r, c)) cands.push_back({{r, c}, 1.0});
    for (CellPos p : Choose(cands, count)) Put(p, rng_.Pick(types));
  }

  // Unmovable blocks: on the first screen (they never come down), above the
  // row that warns, and never below a multi-cell block (which would move
  // into them).
  bool StaysAllowed(int r, int c) const {
    // The upper limit keeps the last two file rows free even when the plan has fewer than two gap
    // rows. With 20 rows, 19 of them content, the allowed rows are 9 to 17.
    if (r < firstVisible_ || r > std::min(hc_ - 1, rows_ - 3)) return false;
    for (int above = 0; above < r; ++above)
      if (multi_[above][c]) return false;
    return true;
  }

  // With onBlocks set, plain blocks are replaced, crowded ones first. Otherwise empty cells are
  // used, lonely ones first: weight 25 with no neighbours, 1 with eight.
  void PlaceStays(const std::vector<int>& types, int count, bool onBlocks) {
    std::vector<Candidate> cands;
    for (int r = 0; r < hc_; ++r)
      for (int c = 0; c < kColumns; ++c) {
        if (!StaysAllowed(r, c)) continue;
        // Obstacles that spin want room around them; unmovable blocks stand in the shape.
        if (onBlocks && Plain(r, c)) cands.push_back({{r, c}, 1.0 + Neighbours(r, c)});
        if (!onBlocks && FreeEmpty(r, c)) cands.push_back({{r, c}, 1.0 + 3.0 * (8 - Neighbours(r, c))});
      }
    // Only the obstacles fall back to another kind of cell; unmovable blocks are left out when no
    // plain block qualifies.
    if (!onBlocks && cands.empty())
      for (int r = 0; r < hc_; ++r)
        for (int c = 0; c < kColumns; ++c)
          if (StaysAllowed(r, c) && Plain(r, c)) cands.push_back({{r, c}, 1.0});
    for (CellPos p : Choose(cands, count)) Put(p, rng_.Pick(types));
  }

  // An undamageable block holds up everything above it for good: only where
  // what falls onto it stays on screen. On a tall board that means carving a
  // shaft: plain blocks above it are taken out, top first, until the rest fits.
  void PlaceDead(int count) {
    // Candidates are worked out anew for each block, since the one before may have emptied cells
    // and taken one itself.
    for (int k = 0; k < count; ++k) {
      std::vector<Candidate> cands;
      for (int r = 0; r < hc_; ++r)
        for (int c = 0; c < kColumns; ++c) {
          if (!StaysAllowed(r, c) || !(Plain(r, c) || FreeEmpty(r, c))) continue;
          // pile counts the moving blocks above the cell, fixedPile those among them that may not
          // be carved away. Covered multi-cell cells need no count here, because StaysAllowed
          // already refuses a column with one above.
          int pile = 0, fixedPile = 0;
          bool underHole = false;
          for (int above = 0; above < r; ++above) {
            const int type = board_.types[above][c];
            if (type == BlockType::BlackHoleIn || type == BlockType::BlackHoleOut) underHole = true;
            if (type == 0 || Stays(type)) continue;
            ++pile;
            if (!Plain(above, c)) ++fixedPile;
          }
          // For row 16 with firstVisible_ 9 the room is 16 - 9 - 2 = 5 blocks. In the top two
          // visible rows it is negative, which rules them out even with nothing above.
          const int room = r - firstVisible_ - kDeadBlockSpareRows;
          if (underHole || fixedPile > room) continue;
          // Cells that need no carving come first.
          cands.push_back({{r, c}, (pile <= room ? 8.0 : 1.0) + Neighbours(r, c)});
        }
      std::vector<CellPos> chosen = Choose(cands, 1);
      if (chosen.empty()) return;
      const CellPos p = chosen[0];
      int pile = 0;
      for (int above = 0; above < p.row; ++above)
        if (board_.types[above][p.column] != 0 && !Stays(board_.types[above][p.column])) ++pile;
      // With a pile of 8 and room for 5, the three topmost plain blocks go. Locked blocks are
      // skipped, and the loop can still reach its goal because candidates whose fixedPile exceeds
      // the room were refused.
      for (int above = 0; above < p.row && pile > p.row - firstVisible_ - kDeadBlockSpareRows; ++above) {
        if (!Plain(above, p.column)) continue;
        board_.types[above][p.column] = 0;
        --pile;
      }
      Put(p, BlockType::_20_Dead);
    }
  }

  // Places both ends in one row or neither. Each end needs an empty or plain cell with no staying
  // block anywhere below it in its column.
  void PlaceBlackHole() {
    auto columnFree = [&](int r, int c) {
      for (int below = r + 1; below < rows_; ++below)
        if (Stays(board_.types[below][c])) return false;
      return FreeEmpty(r, c) || Plain(r, c);
    };
    struct Pair {
      int row, in, out;
    };
    std::vector<Pair> pairs;
    std::vector<double> weights;
    for (int r = 0; r < hc_; ++r)
      for (int a = 0; a < kColumns; ++a)
        for (int b = 0; b < kColumns; ++b) {
          // The ends stand at least three columns apart. Both orders of a and b are tried, so the
          // entry may lie on either side of the exit.
          if (std::abs(a - b) < 3 || !columnFree(r, a) || !columnFree(r, b)) continue;
          pairs.push_back({r, a, b});
          weights.push_back(1.0 + (FreeEmpty(r, a) ? 1 : 0) + (FreeEmpty(r, b) ? 1 : 0));
        }
    // A negative index means no pair could be drawn, and the board goes without a black hole.
    int at = rng_.Weighted(weights);
    if (at < 0) return;
    const Pair& p = pairs[static_cast<size_t>(at)];
    Put({p.row, p.in}, BlockType::BlackHoleIn);
    Put({p.row, p.out}, BlockType::BlackHoleOut);
  }

  // The anchor is the bottom left cell, and the block reaches up and to the right from it. Only
  // the anchor stores the type. Each turn picks its own type, and a turn that finds no room is not
  // made up for.
  void PlaceMulti(const std::vector<int>& types, int count) {
    for (int k = 0; k < count; ++k) {
      const int type = rng_.Pick(types);
      const BlockOffset extent = BlockType::GetBlockOffsetByType(type);
      // rowOffset serves as the width in columns, columnOffset as the height in rows.
      const int w = extent.rowOffset;
      const int h = extent.columnOffset;
      if (h > hc_) continue;
      std::vector<Candidate> cands;
      // Starting at h - 1 keeps the upper part on the board: a block 3 high has its first anchor
      // in row 2.
      for (int r = h - 1; r < hc_; ++r)
        for (int c = 0; c + w <= kColumns; ++c) {
          bool free = true;
          int filled = 0;
          for (int rr = r - h + 1; rr <= r && free; ++rr)
            for (int cc = c; cc < c + w; ++cc) {
              if (locked_[rr][cc]) free = false;
              // Counting the blocks it would swallow draws the block into the shape: a 2 by 2 spot
              // over four blocks weighs 13, over empty cells 1.
              filled += board_.types[rr][cc] != 0;
            }
          if (free) cands.push_back({{r, c}, 1.0 + 3.0 * filled});
        }
      std::vector<CellPos> chosen = Choose(cands, 1);
      if (chosen.empty()) continue;
      const CellPos anchor = chosen[0];
      for (int rr = anchor.row - h + 1; rr <= anchor.row; ++rr)
        for (int cc = anchor.column; cc < anchor.column + w; ++cc) {
          // Covered cells must be emptied, or the plain blocks would remain underneath and get
          // lives of their own.
          board_.types[rr][cc] = 0;
          locked_[rr][cc] = 1;
          multi_[rr][cc] = 1;
        }
      board_.types[anchor.row][anchor.column] = type;
    }
  }

  // Needs all types in their final places, since life depends on type, row and accent. Each cell
  // with a life takes one random draw.
  void AssignLives() {
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < kColumns; ++c) {
        const int type = board_.types[r][c];
        board_.lives[r][c] = 0;
        if (type == 0) continue;
        const BlockLifeRule rule = BlockType::Traits(type).life;
        // These types keep 0 in the life layer, so CountedCells and the star estimate pass over
        // them.
        if (rule == BlockLifeRule::Zero || rule == BlockLifeRule::One || type == BlockType::ShiZiRay) continue;
        // Later rows (higher up) arrive later and carry a little more.
        double height = hc_ > 1 ? 1.0 - static_cast<double>(r) / (hc_ - 1) : 0.5;
        // With a mean of 10 and a random factor of 1, the top row gets 11.5 and the lowest content
        // row 8.5, or about 11.5 there with an accent.
        double life = plan_.lifeMean * (0.85 + 0.3 * height) * (accent_[r][c] ? 1.35 : 1.0) * rng_.Real(0.8, 1.2);
        // EffectiveLife counts these blocks twice, so 0.6 leaves them at 1.2 times a plain block.
        if (rule == BlockLifeRule::DoubleFile) life *= 0.6;
        if (BlockType::IsMultiCell(type)) {
          const BlockOffset e = BlockType::GetBlockOffsetByType(type);
          // Life grows more slowly than size: a 2 by 2 block gets 2.2 times the life of one cell,
          // not 4 times.
          life *= 1.0 + 0.4 * (e.rowOffset * e.columnOffset - 1);
        }
        if (BlockData::HasDestroyAction(type)) life *= 0.8;
        // At least 1, because a 0 would drop the cell from the counted blocks.
        board_.lives[r][c] = std::max(1, static_cast<int>(std::lround(life)));
      }
  }

  // The board's whole life must fit what the balls can deal before its top
  // row reaches the floor, with a margin that shrinks as levels get harder.
  void FitLivesToBalls() {
    // Lives are only ever lowered here. A budget of 600 against a life of 800 gives a scale of
    // 0.75, and a 10 becomes 8. Rounding and the minimum of 1 mean the new total comes near the
    // budget without matching it exactly.
    const double budget = LifeBudget(plan_, rows_);
    const double life = EffectiveLife(board_);
    if (life <= budget) return;
    const double scale = budget / life;
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < kColumns; ++c)
        if (board_.lives[r][c] > 0)
          board_.lives[r][c] = std::max(1, static_cast<int>(std::lround(board_.lives[r][c] * scale)));
  }

  // Both are references, so the generator and the plan must outlive the builder.
  Rng& rng_;
  const LevelPlan& plan_;
  LevelBoard board_;
  Mask mask_;
  // One flag per cell: accent_ marks tougher cells, locked_ cells no later feature may take,
  // multi_ the whole footprint of multi-cell blocks.
  std::vector<std::vector<char>> accent_, locked_, multi_;
  int hc_ = 0, rows_ = 0, firstVisible_ = 0, area_ = 0;
};

// Level 100 doubles as the board of the hundred-ball mode, whose single
// volley must be able to clear it: every block on the first screen, cheap
// lives, "100" cut out of a dense wall so balls get inside, and rays, a cross
// ray and bombs that turn a hundred balls into chain damage.
LevelBoard HundredBoard() {
  // '#' block, '.' hole, H/V/X rays, B bomb, + / * add one / two balls.
  static const char* kArt[] = {
      "#####H#####",  //
      "##B#####B##",  //
      "#.##...#...",  //
      "..##.#.#.#.",  //
      "#.##.B.#.#.",  //
      "#.##.#.#.#.",  //
      "...#...#...",  //
      "#H#####V###",  //
      "*##X###X##+",  //
      "...........",  //
      "...........",  //
  };
  LevelBoard board;
  // Eleven rows plus the loader's floor row just fill the screen. The two empty rows at the bottom
  // match the gapRows that GenerateAll sets for this level.
  board.Resize(11);
  for (int r = 0; r < 11; ++r)
    for (int c = 0; c < kColumns; ++c) {
      int type = 0, life = 0;
      switch (kArt[r][c]) {
        case '#': type = BlockType::_1_Normal; life = r <= 1 ? 3 : r <= 6 ? 2 : 1; break;
        case 'B': type = BlockType::Bomb; life = 2; break;
        case 'H': type = BlockType::_7_HorizontalRay; break;
        case 'V': type = BlockType::_8_VerticalRay; break;
        case 'X': type = BlockType::ShiZiRay; break;
        case '+': type = BlockType::_21_AddOneBall; break;
        case '*': type = BlockType::_22_AddTwoBall; break;
        default: break;
      }
      board.types[r][c] = type;
      board.lives[r][c] = life;
    }
  return board;
}

}  // namespace

// Sums the lives as the game will hold them, not as the file states them: each goes through
// ScaleLife, or stays as it is when that yields no value, and double-life types count twice.
double EffectiveLife(const LevelBoard& board) {
  double total = 0;
  for (int r = 0; r < board.rows(); ++r)
    for (int c = 0; c < kColumns; ++c) {
      const int life = board.lives[r][c];
      if (life == 0) continue;
      int scaled = level_text::ScaleLife(life, kBlockLifeRecent).value_or(life);
      if (BlockType::Traits(board.types[r][c]).life == BlockLifeRule::DoubleFile) scaled *= 2;
      total += scaled;
    }
  return total;
}

// Share of the hits, times hits per ball, balls and turns. A difficulty of 0.5 gives a share of
// 0.675. Without the last factor, FitLivesToBalls would scale a level tuned harder straight back
// down; factors below 1 leave the budget alone.
double LifeBudget(const LevelPlan& plan, int rows) {
  const double share = 0.45 + 0.45 * Difficulty(plan.level);
  // A level tuned harder may carry more than the designed margin: the
  // validation bot's run is what shows it can still be won.
  return share * kHitsPerBall * (plan.configBalls + kStartExtraBall) * (rows + 1) * std::max(1.0, plan.lifeFactor);
}

StarEstimate EstimateStars(const LevelBoard& board, int balls) {
  StarEstimate est;
  const int rows = board.rows();
  const int firstVisible = std::max(0, rows + 1 - kVisibleRows);
  int top = -1;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      if (board.lives[r][c] == 0) continue;
      ++est.countedCells;
      if (top < 0) top = r;
    }
  est.effectiveLife = static_cast<int>(EffectiveLife(board));
  // Turns until the highest counted row is on screen. With 30 rows firstVisible is 19, so a top
  // row of 4 gives 16; a board already in view gives 1.
  est.turnsToReach = std::max(0, firstVisible - std::max(top, 0)) + 1;
  const double perVolley = kHitsPerBall * (balls + kStartExtraBall);
  est.turnsByLife = std::max(1, static_cast<int>(std::ceil(est.effectiveLife / perVolley)));
  // The slower of the two limits decides, plus two turns of slack, so par is at least 3 and can be
  // divided by. For example, 60 cells at par 12 give a multiplier of 5 * 72 / 12 = 30.
  est.parTurns = std::max(est.turnsToReach, est.turnsByLife) + 2;
  // Clearing in par turns with an even share of blocks per turn scores
  // 5 x (cells / par + 1) per cell: the combo makes quick clears pay.
  est.starMultiple = std::max(5, 5 * (est.countedCells + est.parTurns) / est.parTurns);
  return est;
}

// Covers types only, so boards differing just in lives count as the same. Shifting the bytes out
// gives the same hash on any byte order. The checker's layers include the floor row, so compare
// its hashes only with each other.
uint64_t TypeLayerHash(const Layer& types) {
  uint64_t h = 1469598103934665603ull;
  for (const auto& row : types) {
    for (int v : row) {
      for (int k = 0; k < 4; ++k) {
        h ^= static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
        h *= 1099511628211ull;
      }
    }
    // Marks the end of a row, so the same values split into rows differently hash differently.
    h ^= 0xFF;
    h *= 1099511628211ull;
  }
  return h;
}

std::vector<GeneratedLevel> GenerateAll(uint64_t seed, const std::function<void(int)>& progress,
                                        const LifeTuning& tuning) {
  std::vector<GeneratedLevel> levels;
  // Shared by all levels; a board enters only once accepted, so a rejected attempt blocks nothing.
  std::set<uint64_t> seen;
  constexpr int kMaxAttempts = 200;
  for (int level = 1; level <= kLevelCount; ++level) {
    GeneratedLevel out;
    out.level = level;
    bool done = false;
    for (int attempt = 0; attempt < kMaxAttempts && !done; ++attempt) {
      // Seeding from seed, level and attempt alone makes a run repeatable and keeps one level's
      // extra attempts from shifting the draws of the next.
      Rng rng = Rng::For(seed, static_cast<uint64_t>(level), static_cast<uint64_t>(attempt));
      LevelPlan plan = PlanLevel(level, rng);
      // The factor must be set before the board is built, as both the drawn lives and the budget
      // read it. A mean of 8 with factor 0.1 would be 0.8 and is raised to 1.
      if (auto factor = tuning.find(level); factor != tuning.end() && level != kHundredLevel) {
        plan.lifeFactor = factor->second;
        plan.lifeMean = std::max(1.0, plan.lifeMean * factor->second);
      }
      LevelBoard board;
      if (level == kHundredLevel) {
        // The drawn plan is overwritten to describe the fixed board. That board is the same on
        // every attempt, so an edit that breaks a placement rule ends in the exception below, not
        // in a redraw.
        plan.features = {Feature::HorizontalRay, Feature::VerticalRay, Feature::CrossRay, Feature::Bomb,
                         Feature::AddBall, Feature::AddMoreBalls};
        plan.contentRows = 9;
        plan.gapRows = 2;
        plan.configBalls = 30;
        plan.shapes.clear();
        board = HundredBoard();
      } else {
        Builder builder(rng, plan);
        if (!builder.Build(board)) continue;
      }
      if (!BoardProblems(board.TypeLayer(), board.LifeLayer()).empty()) continue;
      const uint64_t hash = TypeLayerHash(board.TypeLayer());
      if (seen.count(hash)) continue;
      seen.insert(hash);
      out.plan = plan;
      out.board = board;
      out.balls = plan.configBalls;
      out.stars = EstimateStars(board, out.balls);
      out.attempts = attempt + 1;
      done = true;
    }
    if (!done) throw std::runtime_error("level " + std::to_string(level) + ": no playable board in " +
                                        std::to_string(kMaxAttempts) + " attempts");
    levels.push_back(std::move(out));
    if (progress) progress(level);
  }
  return levels;
}

namespace {

// "level value" lines, '#' starting a comment; `what` names the line
// ("level score") and `range` the values allowed, for the message.
template <class Value>
std::optional<std::map<int, Value>> ReadLevelTable(const std::filesystem::path& path, std::string& error,
                                                   const std::string& what, const std::string& range,
                                                   bool (*allowed)(Value)) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path.string();
    return std::nullopt;
  }
  std::map<int, Value> table;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    // Without a '#', find returns npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::istringstream fields(line);
    long long level = 0;
    Value value{};
    std::string rest;
    // Exactly two fields are accepted; a third one makes the line an error. The level is
    // range-checked while still a long long, so the cast below cannot cut it short.
    if (!(fields >> level >> value) || (fields >> rest) || level < 1 || level > kLevelCount || !allowed(value)) {
      error = path.string() + ":" + std::to_string(number) + ": expected \"" + what + "\" (level 1-" +
              std::to_string(kLevelCount) + ", " + range + "), got \"" + line + "\"";
      return std::nullopt;
    }
    // When a level is listed twice, the later line wins.
    table[static_cast<int>(level)] = value;
  }
  return table;
}

}  // namespace

std::optional<std::map<int, int>> ReadStarScores(const std::filesystem::path& path, std::string& error) {
  // Read as long long and capped at 1000000000, so the score fits the int it is cast to.
  auto read = ReadLevelTable<long long>(path, error, "level score", "score above 0",
                                        [](long long score) { return score >= 1 && score <= 1000000000; });
  if (!read) return std::nullopt;
  std::map<int, int> scores;
  for (const auto& [level, score] : *read) scores[level] = static_cast<int>(score);
  return scores;
}

std::optional<LifeTuning> ReadLifeTuning(const std::filesystem::path& path, std::string& error) {
  // The range in the message is plain text, so a change to kMinLifeFactor or kMaxLifeFactor has to
  // be repeated there.
  return ReadLevelTable<double>(path, error, "level factor",
                                "factor 0.05 to 20",
                                [](double f) { return f >= kMinLifeFactor && f <= kMaxLifeFactor; });
}

void ApplyStarScores(std::vector<GeneratedLevel>& levels, const std::map<int, int>& scores) {
  for (GeneratedLevel& level : levels) {
    auto it = scores.find(level.level);
    // Levels without a score keep their estimated multiplier, and a board with no counted cells
    // would mean dividing by zero.
    if (it == scores.end() || level.stars.countedCells <= 0) continue;
    const double perCell = kThreeStarShare * it->second / level.stars.countedCells;
    // If the share of the score is 1000 over 60 cells, 16.67 becomes 16. Rounding down keeps the
    // demand within that share, unless the minimum of 5 applies.
    level.stars.starMultiple = std::max(5, static_cast<int>(std::floor(perCell)));
  }
}

std::string Describe(const GeneratedLevel& level) {
  std::string text = std::to_string(level.level) + " [" + Chapters()[static_cast<size_t>(level.plan.chapter)].name + "]";
  if (level.plan.intro) text += " intro";
  text += " shapes:";
  // GenerateAll clears this level's shapes, so the word stands in for them.
  if (level.level == kHundredLevel) text += " hundred";
  for (Shape s : level.plan.shapes) text += std::string(" ") + ShapeName(s);
  // What the board holds; a planned feature may have found no legal cell.
  std::vector<int> shown;
  for (const Row& row : level.board.types)
    for (int type : row)
      if (int f = FeatureOfType(type); f >= 0 && std::find(shown.begin(), shown.end(), f) == shown.end())
        shown.push_back(f);
  // Sorted by position in Features(), so the text does not depend on where the blocks lie.
  std::sort(shown.begin(), shown.end());
  text += " features:";
  if (shown.empty()) text += " none";
  for (int f : shown) text += std::string(" ") + Features()[static_cast<size_t>(f)].name + ",";
  if (!shown.empty()) text.pop_back();
  text += " rows: " + std::to_string(level.board.rows()) + " cells: " + std::to_string(level.stars.countedCells) +
          " life: " + std::to_string(level.stars.effectiveLife) + " balls: " + std::to_string(level.balls) +
          " par: " + std::to_string(level.stars.parTurns) + " multiplier: " + std::to_string(level.stars.starMultiple);
  if (level.plan.lifeFactor != 1.0) {
    char factor[32];
    std::snprintf(factor, sizeof factor, " life factor: %.3f", level.plan.lifeFactor);
    text += factor;
  }
  return text;
}

// Line order matters: the checker expects line N to be labelled for level N, so the levels must be
// in order from 1 without gaps.
std::string ConfigText(const std::vector<GeneratedLevel>& levels) {
  std::string text;
  for (const GeneratedLevel& level : levels)
    text += ConfigLine(level.level, level.balls, level.stars.starMultiple) + "\n";
  return text;
}

namespace {

bool WriteFile(const std::filesystem::path& path, const std::string& text, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing first flushes the buffer, so a failed write, such as on a full disk, shows in the test
  // below, as does a failed open.
  out.close();
  if (!out) {
    if (error) *error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace

// Stops at the first failure, leaving the maps already written in place. The configuration comes
// last, so it is only written once every map has been.
bool WriteLevels(const std::filesystem::path& dir, const std::vector<GeneratedLevel>& levels,
                 const std::function<void(int)>& progress, std::string* error) {
  const std::filesystem::path mapDir = dir / "map";
  std::error_code ec;
  std::filesystem::create_directories(mapDir, ec);
  if (ec) {
    if (error) *error = "cannot create " + mapDir.string() + ": " + ec.message();
    return false;
  }
  for (const GeneratedLevel& level : levels) {
    if (!WriteFile(mapDir / ("mapdata" + std::to_string(level.level) + ".txt"), MapText(level.board), error))
      return false;
    if (progress) progress(level.level);
  }
  return WriteFile(mapDir / "gamedata_savelv.txt", ConfigText(levels), error);
}

}  // namespace levelgen
