#pragma once
// Shape generators: each draws the outline of a board section as a mask of
// kColumns-wide rows (0 empty, 1 block, 2 accent block that gets more life).
// Types and lives are assigned afterwards; shapes only decide where blocks go.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/levelgen/board.h"
#include "tools/levelgen/rng.h"

namespace levelgen {

using MaskRow = std::array<uint8_t, kColumns>;
using Mask = std::vector<MaskRow>;

enum class Shape {
  Bands,       // horizontal bands with holes
  Figure,      // random mirror-symmetric figure
  Walls,       // full walls with gaps and loose blocks between them
  Corridors,   // vertical pillars with lanes between them
  Diamonds,    // stacked rhombi, solid or hollow
  Pyramids,    // triangles pointing up or down
  Checker,     // checkerboards of single cells or 2 x 2 squares
  Spiral,      // a rectangular spiral path
  Text,        // words in a 5 x 7 font, two letters a line
  Picture,     // small bitmaps (heart, invader, ship ...)
  Waves,       // sine bands across the board
  Frames,      // concentric rings with doors
  Crosses,     // plus signs on a grid
  Stairs,      // diagonal steps
  Clusters,    // loose rectangles of blocks
  Maze,        // walls of a random maze
  Pocket,      // a shield with blocks behind it, reached by bank shots
  kCount
};

const char* ShapeName(Shape shape);
// A section of exactly `height` rows (at least 1).
Mask MakeShape(Shape shape, Rng& rng, int height);
// A tall board: sections of the given shapes stacked, sometimes with an
// empty row between them. The first shape always opens the board.
Mask MakeStack(const std::vector<Shape>& shapes, Rng& rng, int height);

int FilledCells(const Mask& mask);

}  // namespace levelgen
