/*
 * Draws the pattern of a board as a grid of cells: 0 is empty, 1 a block and 2 an accent block.
 * MakeStack fills the wanted height section by section, and MakeShape passes each section to one
 * drawing function, which returns a mask of exactly that many rows. Text and Picture fall back on
 * Figure when nothing of theirs fits the height. The functions keep no state between calls apart
 * from constant tables; variety comes from the Rng passed in, so changing the number or order of
 * draws in one shape also changes whatever is drawn from that stream later.
 */
#include "tools/levelgen/shapes.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace levelgen {

namespace {

// The middle column, 5 of 0 to 10. The symmetric shapes use it as their axis, which needs an odd
// number of columns.
constexpr int kMid = kColumns / 2;

// Gives at least one row even for a height of 0 or less, all cells empty.
Mask Empty(int height) { return Mask(static_cast<size_t>(std::max(height, 1)), MaskRow{}); }

// Drops cells outside the mask, which lets shapes hang over an edge and be cut there. Code that
// writes m[r][c] directly has no such guard and must keep its indices in range.
void Set(Mask& m, int r, int c, uint8_t v) {
  if (r >= 0 && r < static_cast<int>(m.size()) && c >= 0 && c < kColumns) m[r][c] = v;
}

// Copies the left half onto the right half.
void Mirror(Mask& m) {
  // Column 0 goes to 10 and column 4 to 6; the middle column stays. Whatever the right half held
  // is lost, so callers mirror after drawing.
  for (auto& row : m)
    for (int c = 0; c < kMid; ++c) row[kColumns - 1 - c] = row[c];
}

// Pastes `art` ('X' block, 'o' accent, anything else empty) centred in `m`
// with its top at row `top`.
void Paste(Mask& m, const std::vector<std::string>& art, int top, int left) {
  // The caller works out `left`. A character other than 'X' and 'o' leaves the cell as it was
  // instead of clearing it, and parts beyond the mask are cut off by Set.
  for (size_t r = 0; r < art.size(); ++r)
    for (size_t c = 0; c < art[r].size(); ++c) {
      char ch = art[r][c];
      if (ch == 'X') Set(m, top + static_cast<int>(r), left + static_cast<int>(c), 1);
      if (ch == 'o') Set(m, top + static_cast<int>(r), left + static_cast<int>(c), 2);
    }
}

// Full-width bands of one to three rows, parted by one or two empty rows. The last band is cut
// where the mask ends.
Mask Bands(Rng& rng, int h) {
  Mask m = Empty(h);
  const bool symmetric = rng.Chance(0.6);
  int r = 0;
  while (r < h) {
    int band = rng.Int(1, 3);
    for (int i = 0; i < band && r < h; ++i, ++r) {
      for (int c = 0; c < kColumns; ++c) m[r][c] = 1;
      int holes = rng.Int(0, 2);
      // The holes are drawn independently, so two may fall on the same column and leave just one.
      for (int k = 0; k < holes; ++k) m[r][rng.Int(0, kColumns - 1)] = 0;
      // Only the first row of a band can become an accent row. It is recoloured after the holes
      // are made, and empty cells are skipped so that the holes stay open.
      if (i == 0 && rng.Chance(0.4))
        for (int c = 0; c < kColumns; ++c)
          if (m[r][c]) m[r][c] = 2;
    }
    r += rng.Int(1, 2);
  }
  // With mirroring, a hole in the left half appears on both sides, while one drawn in the right
  // half disappears.
  if (symmetric) Mirror(m);
  return m;
}

// Random noise in the left half and the middle column, smoothed once and then mirrored, which
// turns it into a symmetric blot.
Mask Figure(Rng& rng, int h) {
  Mask m = Empty(h);
  const double density = rng.Real(0.4, 0.65);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c <= kMid; ++c) m[r][c] = rng.Chance(density) ? 1 : 0;
  // One smoothing pass: fill pockets, drop lone cells.
  Mask s = m;
  // Reads from `m` and writes to `s`, so each cell is judged by the original noise. Working in
  // place would let cells already changed influence the ones after them.
  for (int r = 0; r < h; ++r)
    for (int c = 0; c <= kMid; ++c) {
      // Counts filled neighbours above, below, left and right. Three or more fill the cell, none
      // empties it, and one or two leave it as drawn. A middle cell counts its left neighbour
      // twice, because the mirrored right half will hold the same value.
      int n = 0;
      if (r > 0 && m[r - 1][c]) ++n;
      if (r + 1 < h && m[r + 1][c]) ++n;
      if (c > 0 && m[r][c - 1]) ++n;
      if (c < kMid && m[r][c + 1]) ++n;
      if (c == kMid && c > 0 && m[r][c - 1]) ++n;  // the mirror neighbour
      if (n >= 3) s[r][c] = 1;
      if (n == 0) s[r][c] = 0;
    }
  // Accents go on the middle column only, which Mirror does not touch, so the figure stays
  // symmetric.
  for (int r = 0; r < h; ++r)
    if (s[r][kMid] && rng.Chance(0.5)) s[r][kMid] = 2;
  Mirror(s);
  return s;
}

// Rows 0, `spacing`, 2 * `spacing` and so on are accent walls with gaps; the rows between them
// hold loosely scattered blocks.
Mask Walls(Rng& rng, int h) {
  Mask m = Empty(h);
  const int spacing = rng.Int(3, 4);
  const bool symmetric = rng.Chance(0.5);
  const double loose = rng.Real(0.15, 0.35);
  for (int r = 0; r < h; ++r) {
    if (r % spacing == 0) {
      for (int c = 0; c < kColumns; ++c) m[r][c] = 2;
      int gaps = rng.Int(1, 2);
      for (int g = 0; g < gaps; ++g) {
        // Starting at column 9 at the latest keeps a gap of width 2 within columns 9 and 10, so
        // the direct write below stays in range.
        int at = rng.Int(0, kColumns - 2);
        int width = rng.Int(1, 2);
        for (int c = at; c < at + width; ++c) m[r][c] = 0;
      }
    } else {
      for (int c = 0; c < kColumns; ++c) m[r][c] = rng.Chance(loose) ? 1 : 0;
    }
  }
  if (symmetric) Mirror(m);
  // Mirroring may have closed a wall's only gap: every wall keeps a door.
  for (int r = 0; r < h; r += spacing)
    if (std::all_of(m[r].begin(), m[r].end(), [](uint8_t v) { return v != 0; })) {
      // Opens a column from 0 to 4 together with its twin on the other side, so the mirrored wall
      // stays symmetric.
      int door = rng.Int(0, kMid - 1);
      m[r][door] = 0;
      m[r][kColumns - 1 - door] = 0;
    }
  return m;
}

// Accent pillars run down fixed columns, with thinner random filling in the lanes between. Each
// pillar set is symmetric about column 5, so mirroring at the end leaves the pillars in their
// columns; a new set should keep to that.
Mask Corridors(Rng& rng, int h) {
  static const std::vector<std::vector<int>> kPillars = {
      {0, 3, 7, 10}, {1, 5, 9}, {2, 5, 8}, {0, 5, 10}, {2, 8}, {1, 4, 6, 9}, {3, 7}};
  const std::vector<int>& pillars = rng.Pick(kPillars);
  Mask m = Empty(h);
  const double lane = rng.Real(0.2, 0.45);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < kColumns; ++c) {
      bool pillar = std::find(pillars.begin(), pillars.end(), c) != pillars.end();
      // About one pillar cell in seven is left out, so balls can slip from one lane into the next.
      if (pillar)
        m[r][c] = rng.Chance(0.85) ? 2 : 0;
      else
        m[r][c] = rng.Chance(lane) ? 1 : 0;
    }
  if (rng.Chance(0.5)) Mirror(m);
  return m;
}

Mask Diamonds(Rng& rng, int h) {
  Mask m = Empty(h);
  const bool hollow = rng.Chance(0.4);
  // The largest radius that fits the height, between 1 and 5: 11 rows give 5, 7 rows give 3, 5
  // rows give 2. Heights below 3 still use radius 1 and lose the lower part to Set.
  const int radius = std::clamp((std::min(h, 11) - 1) / 2, 1, 5);
  const int size = 2 * radius + 1;
  // Small diamonds stand side by side: two of radius 2, three of radius 1.
  std::vector<int> centres{kMid};
  if (radius == 2) centres = {2, 8};
  if (radius == 1) centres = {1, 5, 9};
  int top = 0;
  // Repeats the row of diamonds downwards until the mask is covered; the last one may be cut by
  // the bottom edge.
  while (top < h) {
    for (int centre : centres)
      for (int dr = -radius; dr <= radius; ++dr) {
        // Half the width of this row: with radius 3 it runs 0, 1, 2, 3, 2, 1, 0 from the top point
        // to the bottom one.
        int half = radius - std::abs(dr);
        for (int dc = -half; dc <= half; ++dc) {
          // The outermost cell on each side forms the outline. It is drawn as an accent, and it is
          // all that remains of a hollow diamond.
          bool edge = std::abs(dc) == half;
          if (hollow && !edge) continue;
          Set(m, top + radius + dr, centre + dc, edge ? 2 : 1);
        }
      }
    top += size + (rng.Chance(0.5) ? 0 : 1);
  }
  return m;
}

// Pyramids of 2 to 6 rows stacked down the mask, pointing up or down, with the direction
// optionally swapping from one to the next.
Mask Pyramids(Rng& rng, int h) {
  Mask m = Empty(h);
  const bool hollow = rng.Chance(0.3);
  const int steps = std::clamp(h, 2, 6);
  bool up = rng.Chance(0.5);
  const bool alternate = rng.Chance(0.5);
  for (int top = 0; top < h; top += steps) {
    for (int i = 0; i < steps; ++i) {
      int level = up ? i : steps - 1 - i;  // 0 = the narrow tip
      // Spreads the width evenly from a single cell at the tip to the full 11 columns at the base.
      // With 4 steps the half widths are 0, 1, 3 and 5.
      int half = std::min(kMid, level * kMid / std::max(1, steps - 1));
      for (int dc = -half; dc <= half; ++dc) {
        // The outline is both sides plus the base, which is the last row when pointing up and the
        // first when pointing down.
        bool edge = std::abs(dc) == half || (up ? i == steps - 1 : i == 0);
        if (hollow && !edge) continue;
        Set(m, top + i, kMid + dc, edge ? 2 : 1);
      }
    }
    if (alternate) up = !up;
  }
  return m;
}

// Squares one or two cells wide in alternation, with `phase` choosing which colour of the board is
// filled. The blocks of a single random row become accents.
Mask Checker(Rng& rng, int h) {
  Mask m = Empty(h);
  const int cell = rng.Int(1, 2);
  const int phase = rng.Int(0, 1);
  const int accentRow = rng.Int(0, h - 1);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < kColumns; ++c)
      if (((r / cell) + (c / cell) + phase) % 2 == 0) m[r][c] = (r == accentRow) ? 2 : 1;
  return m;
}

Mask Spiral(Rng& rng, int h) {
  Mask m = Empty(h);
  int top = 0, bottom = h - 1, left = 0, right = kColumns - 1;
  const bool accentOuter = rng.Chance(0.5);
  int ring = 0;
  // Each pass draws one ring and moves in by 2 on every side, which leaves an empty lane between
  // rings. Left and right run 0/10, 2/8, 4/6 and then cross, so there are at most three rings
  // however tall the mask is.
  while (top <= bottom && left <= right) {
    uint8_t v = (accentOuter && ring == 0) ? 2 : 1;
    for (int c = left; c <= right; ++c) Set(m, top, c, v);
    for (int r = top; r <= bottom; ++r) Set(m, r, right, v);
    // A ring one row high is already complete from the top run. Otherwise the bottom run stops two
    // columns short of the left side and the left run two rows short of the top, so the ring does
    // not close.
    if (bottom > top)
      for (int c = right; c >= left + 2; --c) Set(m, bottom, c, v);
    if (right > left)
      for (int r = bottom; r >= top + 2; --r) Set(m, r, left, v);
    // Leave the door into the next ring open.
    Set(m, top + 2, left, v);
    top += 2;
    bottom -= 2;
    left += 2;
    right -= 2;
    ++ring;
  }
  // All rows are reversed together, which puts the opening on the right side in half of the cases.
  if (rng.Chance(0.5))
    for (auto& row : m) std::reverse(row.begin(), row.end());
  return m;
}

// Each glyph is 5 columns by 7 rows, and Text places its letters by those numbers. There is no J
// and no Q, and Text looks letters up with at(), which throws for a missing one.
const std::map<char, std::vector<std::string>>& Font() {
  static const std::map<char, std::vector<std::string>> kFont = {
      {'A', {".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"}},
      {'B', {"XXXX.", "X...X", "X...X", "XXXX.", "X...X", "X...X", "XXXX."}},
      {'C', {".XXX.", "X...X", "X....", "X....", "X....", "X...X", ".XXX."}},
      {'D', {"XXXX.", "X...X", "X...X", "X...X", "X...X", "X...X", "XXXX."}},
      {'E', {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"}},
      {'F', {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "X...."}},
      {'G', {".XXX.", "X...X", "X....", "X.XXX", "X...X", "X...X", ".XXXX"}},
      {'H', {"X...X", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"}},
      {'I', {"XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "XXXXX"}},
      {'K', {"X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"}},
      {'L', {"X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"}},
      {'M', {"X...X", "XX.XX", "X.X.X", "X.X.X", "X...X", "X...X", "X...X"}},
      {'N', {"X...X", "XX..X", "X.X.X", "X..XX", "X...X", "X...X", "X...X"}},
      {'O', {".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."}},
      {'P', {"XXXX.", "X...X", "X...X", "XXXX.", "X....", "X....", "X...."}},
      {'R', {"XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"}},
      {'S', {".XXXX", "X....", "X....", ".XXX.", "....X", "....X", "XXXX."}},
      {'T', {"XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."}},
      {'U', {"X...X", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."}},
      {'V', {"X...X", "X...X", "X...X", "X...X", "X...X", ".X.X.", "..X.."}},
      {'W', {"X...X", "X...X", "X...X", "X.X.X", "X.X.X", "XX.XX", "X...X"}},
      {'X', {"X...X", "X...X", ".X.X.", "..X..", ".X.X.", "X...X", "X...X"}},
      {'Y', {"X...X", "X...X", ".X.X.", "..X..", "..X..", "..X..", "..X.."}},
      {'Z', {"XXXXX", "....X", "...X.", "..X..", ".X...", "X....", "XXXXX"}},
      {'0', {".XXX.", "X...X", "X..XX", "X.X.X", "XX..X", "X...X", ".XXX."}},
      {'1', {"..X..", ".XX..", "..X..", "..X..", "..X..", "..X..", ".XXX."}},
      {'2', {".XXX.", "X...X", "....X", "...X.", "..X..", ".X...", "XXXXX"}},
      {'3', {"XXXX.", "....X", "....X", ".XXX.", "....X", "....X", "XXXX."}},
      {'4', {"...X.", "..XX.", ".X.X.", "X..X.", "XXXXX", "...X.", "...X."}},
      {'5', {"XXXXX", "X....", "XXXX.", "....X", "....X", "X...X", ".XXX."}},
      {'6', {".XXX.", "X....", "X....", "XXXX.", "X...X", "X...X", ".XXX."}},
      {'7', {"XXXXX", "....X", "...X.", "..X..", ".X...", ".X...", ".X..."}},
      {'8', {".XXX.", "X...X", "X...X", ".XXX.", "X...X", "X...X", ".XXX."}},
      {'9', {".XXX.", "X...X", "X...X", ".XXXX", "....X", "....X", ".XXX."}},
  };
  return kFont;
}

// Use only characters that Font holds, in upper case. The length decides where a word can appear:
// up to two letters need 7 rows, three or four need 15, and five or six need 23.
const std::vector<std::string>& Words() {
  static const std::vector<std::string> kWords = {
      "HI", "GO", "OK", "WOW", "YES", "WIN", "TOP", "BALL", "FUN", "ZAP", "HIT", "POW", "BOOM", "STAR", "GEM",
      "ACE", "MAX", "PRO", "RUN", "SKY", "SUN", "KEY", "FLY", "BIG", "ZOOM", "NEO", "LUCK", "GOLD", "WAVE", "BOLT",
      "FIRE", "HERO", "KING", "FAST", "COOL", "WILD", "AIM", "TNT", "EPIC", "BRICK", "VOLLEY", "LEVEL", "BONUS",
      "CRUSH", "SMASH", "BLAST", "BOUNCE", "MAGIC", "POWER", "TURBO", "2048", "777", "100", "360", "99", "42",
  };
  return kWords;
}

// The letters that fit: two a line, lines 7 rows tall with a row between.
Mask Text(Rng& rng, int h) {
  Mask m = Empty(h);
  // A line takes 8 rows with its spacing, but the last needs no row below it, hence the + 1: 7
  // rows hold one line, 14 still one, 15 two.
  const int maxLines = (h + 1) / 8;
  std::vector<std::string> fitting;
  for (const std::string& w : Words())
    if (static_cast<int>(w.size() + 1) / 2 <= maxLines) fitting.push_back(w);
  // Too short for a whole word: a figure instead.
  if (fitting.empty()) return Figure(rng, h);
  const std::string word = rng.Pick(fitting);
  const int lines = static_cast<int>(word.size() + 1) / 2;
  const int used = lines * 8 - 1;
  // Cannot be negative, because only words that fit were offered; an odd spare row ends up below
  // the word.
  int top = (h - used) / 2;
  const bool accentEven = rng.Chance(0.5);
  for (int line = 0; line < lines; ++line) {
    for (int k = 0; k < 2; ++k) {
      size_t at = static_cast<size_t>(line * 2 + k);
      if (at >= word.size()) continue;
      // A copy, so that recolouring the letter does not alter the shared font.
      std::vector<std::string> glyph = Font().at(word[at]);
      // Even positions are the first letter of each line, so one letter of every pair is drawn in
      // accents and stands apart from its neighbour.
      if ((static_cast<int>(at) % 2 == 0) == accentEven)
        for (auto& s : glyph) std::replace(s.begin(), s.end(), 'X', 'o');
      // A last single letter of an odd word sits in the middle.
      int left = (at + 1 == word.size() && k == 0) ? 3 : k * 6;
      // A pair covers columns 0 to 4 and 6 to 10 with column 5 free; a single letter starts at 3
      // and covers 3 to 7.
      Paste(m, glyph, top + line * 8, left);
    }
  }
  return m;
}

// Rows of one picture must be equally long, since Picture takes the width from the first row.
// Widths here are 9 or 11, which centre exactly on 11 columns, and heights run from 5 to 9 rows.
const std::vector<std::vector<std::string>>& Pictures() {
  static const std::vector<std::vector<std::string>> kPictures = {
      {"..XX.XX..", ".XoXXXXX.", "XoXXXXXXX", "XXXXXXXXX", ".XXXXXXX.", "..XXXXX..", "...XXX...", "....X...."},
      {".....o.....", "....XoX....", "XXXXXoXXXXX", ".XXXXoXXXX.", "..XXXXXXX..", "..XXX.XXX..", ".XX.....XX."},
      {"..XXXXX..", ".X.....X.", "X..o.o..X", "X.......X", "X.o...o.X", "X..ooo..X", ".X.....X.", "..XXXXX.."},
      {"..X.....X..", "...X...X...", "..XXXXXXX..", ".XX.ooo.XX.", "XXXXXXXXXXX", "X.XXXXXXX.X", "X.X.....X.X",
       "...XX.XX..."},
      {".....o.....", "....XoX....", "...XXoXX...", "..XXXoXXX..", "....XoX....", "....XoX....", "....XoX...."},
      {".....o.....", "....ooo....", "...ooooo...", "..ooooooo..", "..X.....X..", "..X.XXX.X..", "..X.X.X.X..",
       "..XXXXXXX.."},
      {".....o.....", "....XXX....", "...XXXXX...", "....XXX....", "..XXXXXXX..", ".XXXXXXXXX.", ".....o.....",
       ".....o....."},
      {"...XXXX....", ".XXXXXXX..X", "XX.XXXXXXXX", "XXXXXXXXXXX", ".XXXXXXX..X", "...XXXX...."},
      {"...ooooo...", ".ooo.o.ooo.", "ooooooooooo", "o..XXXXX..o", "...X...X...", "...X...X...", "...XXXXX..."},
      {"XXXXXXXXX..", "XoooooooXXX", "XoooooooX.X", "XoooooooX.X", "XXXXXXXXXXX", ".XXXXXXX...", "..XXXXX....",
       "XXXXXXXXX.."},
      {"...XXXXX...", "..XXXXXXX..", ".XX..X..XX.", ".XXXXXXXXX.", ".XXXXXXXXX.", ".XXXXXXXXX.", ".X.X.X.X.X."},
      {"o....o....o", "oo..ooo..oo", "XXXXXXXXXXX", "XoXXoXXoXXX", ".XXXXXXXXX."},
      {".ooo.......", "o...o......", "o...XXXXXXX", "o...o..X.X.", ".ooo...X.X."},
      {".....X.....", "....X.X....", ".....X.....", "..XXXXXXX..", ".....X.....", "X....X....X", ".X...X...X.",
       "..XXXXXXX.."},
      {".....X.....", "....XXX....", "....XoX....", "...XXXXX...", "...XX.XX...", "...XXXXX...", "..XXXXXXX..",
       ".XX.XXX.XX.", ".o...o...o."},
      {"....XXX....", "..XXXXXXX..", ".XXXXXXXXX.", "XXXXXXXXXXX", "X..X.X.X..X", ".....o.....", ".....o.....",
       "...o.o.....", "....o......"},
      {"X.........X", "XX.......XX", "XXXXXXXXXXX", "XX.oXXXo.XX", "XXXXXXXXXXX", "XXXX...XXXX", ".XXXXXXXXX.",
       "..XXXXXXX.."},
      {"...XXX...", "..XX.....", ".XX......", ".XX......", ".XX......", "..XX.....", "...XXX..."},
      {"XX.....XX", "XXX...XXX", ".XXX.XXX.", "..XXoXX..", ".XXX.XXX.", "XXX...XXX", "XX.....XX"},
      {"..ooooooo..", ".o.......o.", "o..XX.XX..o", "o..XX.XX..o", "o.........o", "o..XXXXX..o", ".o.......o.",
       "..ooooooo.."},
      {"....XXX....", "...XXXXX...", "..XX.X.XX..", "..XXXXXXX..", "...X.X.X...", "..X.....X.."},
      {"XXXXXXXXXXX", "X.........X", "X.ooo.ooo.X", "X.o.o.o.o.X", "X.ooo.ooo.X", "X.........X", "XXXXXXXXXXX"},
  };
  return kPictures;
}

Mask Picture(Rng& rng, int h) {
  // Pointers are enough because the picture table lives for the whole run.
  std::vector<const std::vector<std::string>*> fitting;
  for (const auto& pic : Pictures())
    if (static_cast<int>(pic.size()) <= h) fitting.push_back(&pic);
  // The lowest picture has 5 rows, so sections of up to 4 rows become figures.
  if (fitting.empty()) return Figure(rng, h);
  Mask m = Empty(h);
  const std::vector<std::string>& pic = *fitting[static_cast<size_t>(rng.Int(0, static_cast<int>(fitting.size()) - 1))];
  const int width = static_cast<int>(pic[0].size());
  int top = (h - static_cast<int>(pic.size())) / 2;
  Paste(m, pic, top, (kColumns - width) / 2);
  // Spare rows above and below get a thin border line.
  if (top >= 2 && rng.Chance(0.6)) {
    // With at least two spare rows at the top, and no fewer at the bottom, one empty row stays
    // between border and picture. A 7-row picture in 12 rows sits on rows 2 to 8, with borders on
    // rows 0 and 11. Blocks on every second column leave gaps for the balls.
    for (int c = 0; c < kColumns; ++c) m[0][c] = (c % 2 == 0) ? 1 : 0;
    for (int c = 0; c < kColumns; ++c) m[h - 1][c] = (c % 2 == 0) ? 1 : 0;
  }
  return m;
}

// Parallel sine lines one or two cells thick, with an accent on the upper cell. They share phase
// and period, so in each column they keep the full `spacing` between them and do not touch.
Mask Waves(Rng& rng, int h) {
  Mask m = Empty(h);
  const double period = rng.Real(6.0, 11.0);
  const double amplitude = rng.Real(1.0, 2.5);
  const int thickness = rng.Int(1, 2);
  const int spacing = rng.Int(4, 6);
  const double phase = rng.Real(0, 6.283);
  // Runs past the bottom by one spacing, so that a line based below the mask can still swing up
  // into it. Set drops the cells that fall outside.
  for (int base = 1; base < h + spacing; base += spacing)
    for (int c = 0; c < kColumns; ++c) {
      int centre = base + static_cast<int>(std::lround(amplitude * std::sin(phase + 6.283 * c / period)));
      for (int t = 0; t < thickness; ++t) Set(m, centre + t, c, t == 0 ? 2 : 1);
    }
  return m;
}

// Nested rectangles 2 or 3 cells apart, with accents on the outer one and every second ring inside
// it.
Mask Frames(Rng& rng, int h) {
  Mask m = Empty(h);
  int top = 0, bottom = h - 1, left = 0, right = kColumns - 1;
  const int step = rng.Int(2, 3);
  int ring = 0;
  while (top <= bottom && left <= right) {
    uint8_t v = ring % 2 == 0 ? 2 : 1;
    for (int c = left; c <= right; ++c) {
      Set(m, top, c, v);
      Set(m, bottom, c, v);
    }
    for (int r = top; r <= bottom; ++r) {
      Set(m, r, left, v);
      Set(m, r, right, v);
    }
    // A door in the top and one in the bottom of every ring.
    int door = rng.Int(left, right);
    Set(m, top, door, 0);
    // The mirrored column puts the two doors on opposite sides unless the door is in the middle.
    // Since left + right stays at 10, it always falls within the same ring.
    Set(m, bottom, kColumns - 1 - door, 0);
    top += step;
    bottom -= step;
    left += step;
    right -= step;
    ++ring;
  }
  return m;
}

// A lattice of plus signs with accent centres, every second row of them shifted sideways by half
// the distance.
Mask Crosses(Rng& rng, int h) {
  Mask m = Empty(h);
  const int dx = rng.Int(3, 4);
  const int dy = rng.Int(3, 4);
  const int offset = rng.Int(0, 1);
  // Each plus fills a box of 3 by 3 cells and the distances are at least 3, so no plus overwrites
  // another. Only the mirroring at the end may cut or join some at the middle.
  for (int row = 1, k = 0; row < h; row += dy, ++k)
    for (int c = 1 + ((k + offset) % 2) * (dx / 2); c < kColumns; c += dx) {
      Set(m, row, c, 2);
      Set(m, row - 1, c, 1);
      Set(m, row + 1, c, 1);
      Set(m, row, c - 1, 1);
      Set(m, row, c + 1, 1);
    }
  if (rng.Chance(0.5)) Mirror(m);
  return m;
}

// Diagonal steps that move one column left with each row down. The period is at least 5 and the
// width at most 4, so an empty lane remains between steps. Mirroring joins the two halves into a
// chevron.
Mask Stairs(Rng& rng, int h) {
  Mask m = Empty(h);
  const int width = rng.Int(2, 4);
  const int period = rng.Int(5, 8);
  const bool both = rng.Chance(0.5);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < kColumns; ++c) {
      int d = ((r + c) % period + period) % period;
      if (d < width) m[r][c] = d == 0 ? 2 : 1;
    }
  if (both) Mirror(m);
  return m;
}

// Scatters rectangles of up to 3 by 3 cells. `count` is a number of tries, not of results: 9 rows
// give 11 tries, and one that lands too close to an earlier rectangle is dropped without a second
// attempt.
Mask Clusters(Rng& rng, int h) {
  Mask m = Empty(h);
  const int count = std::max(2, h * kColumns / 9);
  for (int k = 0; k < count; ++k) {
    int w = rng.Int(1, 3);
    int hh = rng.Int(1, 3);
    int r0 = rng.Int(0, std::max(0, h - hh));
    int c0 = rng.Int(0, kColumns - w);
    bool free = true;
    // Looks one cell beyond the rectangle on each side, so accepted ones do not touch, not even at
    // the corners.
    for (int r = r0 - 1; r <= r0 + hh; ++r)
      for (int c = c0 - 1; c <= c0 + w; ++c)
        if (r >= 0 && r < h && c >= 0 && c < kColumns && m[r][c]) free = false;
    if (!free) continue;
    uint8_t v = rng.Chance(0.3) ? 2 : 1;
    // The height test matters in masks lower than the rectangle, where r0 is 0 and the rows below
    // the end must be left out.
    for (int r = r0; r < r0 + hh && r < h; ++r)
      for (int c = c0; c < c0 + w; ++c) m[r][c] = v;
  }
  return m;
}

// Walls of a maze carved by a random depth-first walk on the odd cells.
Mask Maze(Rng& rng, int h) {
  Mask m = Empty(h);
  // Everything starts as wall; the walk below only removes cells.
  for (auto& row : m) row.fill(1);
  const int cellsX = kColumns / 2;  // 5 rooms across (columns 1,3,5,7,9)
  // Rooms lie on odd rows with walls between: 9 rows hold 4 rooms, at rows 1, 3, 5 and 7.
  const int cellsY = std::max(1, (h - 1) / 2);
  std::vector<int> seen(static_cast<size_t>(cellsX * cellsY), 0);
  std::vector<std::pair<int, int>> stack{{0, 0}};
  seen[0] = 1;
  Set(m, 1, 1, 0);
  // The stack holds the path from the first room to the current one. A room is marked when it is
  // entered and not entered again, so the passages form a tree that reaches every room by exactly
  // one route.
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    std::vector<std::pair<int, int>> next;
    const int moves[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& mv : moves) {
      int nx = x + mv[0], ny = y + mv[1];
      if (nx >= 0 && nx < cellsX && ny >= 0 && ny < cellsY && !seen[static_cast<size_t>(ny * cellsX + nx)])
        next.push_back({nx, ny});
    }
    // Dead end: step back to the previous room and try its other neighbours. The walk ends once
    // the first room itself has none left.
    if (next.empty()) {
      stack.pop_back();
      continue;
    }
    auto [nx, ny] = rng.Pick(next);
    seen[static_cast<size_t>(ny * cellsX + nx)] = 1;
    // Going from room (0, 0) to (1, 0) opens column 2 of row 1, and the next line opens the room
    // at column 3.
    Set(m, 1 + y + ny, 1 + x + nx, 0);  // the wall between the two rooms
    Set(m, 1 + 2 * ny, 1 + 2 * nx, 0);
    stack.push_back({nx, ny});
  }
  // Open the bottom so balls get in, and mark the outer frame.
  for (int c = 1; c < kColumns - 1; c += 2) Set(m, h - 1, c, rng.Chance(0.5) ? 0 : 1);
  // Done last, so that only cells still filled become accents and the openings made above stay
  // open.
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < kColumns; ++c)
      if (m[r][c] && (r == 0 || c == 0 || c == kColumns - 1)) m[r][c] = 2;
  return m;
}

// A shield across the middle with the targets behind it: the ball has to go
// round the shield's ends or off the side walls.
Mask Pocket(Rng& rng, int h) {
  Mask m = Empty(h);
  // The shield is the last row or the one before it, but not above row 1, so at least one row is
  // left for targets. With 6 rows it lies on row 5 or 4.
  const int shieldRow = std::max(1, h - 1 - rng.Int(0, 1));
  const int margin = rng.Int(1, 2);
  for (int c = margin; c < kColumns - margin; ++c) Set(m, shieldRow, c, 2);
  // Targets stay one column inside the shield's ends: with a margin of 2 the shield covers columns
  // 2 to 8 and the targets 3 to 7.
  for (int r = 0; r < shieldRow; ++r)
    for (int c = margin + 1; c < kColumns - margin - 1; ++c)
      if (rng.Chance(0.6)) Set(m, r, c, 1);
  return m;
}

}  // namespace

// Looked up by enum value, so a new shape needs its name at the matching place; kCount has none.
const char* ShapeName(Shape shape) {
  static const char* kNames[] = {"bands",  "figure", "walls",   "corridors", "diamonds", "pyramids",
                                 "checker", "spiral", "text",    "picture",   "waves",    "frames",
                                 "crosses", "stairs", "clusters", "maze",     "pocket"};
  return kNames[static_cast<int>(shape)];
}

// The drawing functions rely on a height of at least 1, for example when Checker draws its accent
// row, and it is ensured here. A value that names no shape is drawn as bands.
Mask MakeShape(Shape shape, Rng& rng, int height) {
  const int h = std::max(height, 1);
  switch (shape) {
    case Shape::Bands: return Bands(rng, h);
    case Shape::Figure: return Figure(rng, h);
    case Shape::Walls: return Walls(rng, h);
    case Shape::Corridors: return Corridors(rng, h);
    case Shape::Diamonds: return Diamonds(rng, h);
    case Shape::Pyramids: return Pyramids(rng, h);
    case Shape::Checker: return Checker(rng, h);
    case Shape::Spiral: return Spiral(rng, h);
    case Shape::Text: return Text(rng, h);
    case Shape::Picture: return Picture(rng, h);
    case Shape::Waves: return Waves(rng, h);
    case Shape::Frames: return Frames(rng, h);
    case Shape::Crosses: return Crosses(rng, h);
    case Shape::Stairs: return Stairs(rng, h);
    case Shape::Clusters: return Clusters(rng, h);
    case Shape::Maze: return Maze(rng, h);
    case Shape::Pocket: return Pocket(rng, h);
    case Shape::kCount: break;
  }
  return Bands(rng, h);
}

// Needs at least one shape whenever height is above 0, since it reads the list without checking
// for an empty one.
Mask MakeStack(const std::vector<Shape>& shapes, Rng& rng, int height) {
  Mask out;
  size_t next = 0;
  while (static_cast<int>(out.size()) < height) {
    const int left = height - static_cast<int>(out.size());
    // Up to 12 remaining rows become the last section. With 13 left and a draw of 10, only 3 would
    // remain, so the section takes all 13; no section gets taller than 14.
    int section = left <= 12 ? left : rng.Int(7, 11);
    if (left - section < 4) section = left;  // no sliver at the end
    // Takes the shapes in the given order first and draws at random from the same list once it is
    // used up. Shapes beyond the number of sections are not used.
    Shape shape = next < shapes.size() ? shapes[next] : shapes[static_cast<size_t>(rng.Int(0, static_cast<int>(shapes.size()) - 1))];
    ++next;
    Mask part = MakeShape(shape, rng, section);
    out.insert(out.end(), part.begin(), part.end());
    // The empty row is added only while more than 4 rows remain, so the next section still has at
    // least 4.
    if (static_cast<int>(out.size()) < height - 4 && rng.Chance(0.4)) out.push_back(MaskRow{});
  }
  out.resize(static_cast<size_t>(height));
  return out;
}

// Accents and plain blocks both count as one cell.
int FilledCells(const Mask& mask) {
  int n = 0;
  for (const auto& row : mask)
    for (uint8_t v : row)
      if (v) ++n;
  return n;
}

}  // namespace levelgen
