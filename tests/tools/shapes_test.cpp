/*
 * Checks the level generator's mask shapes by their results alone, with no expected pictures: row
 * count, cell values, repeatability, symmetry and stack height.
 */
#include <gtest/gtest.h>

#include "tools/levelgen/shapes.h"

namespace {

using levelgen::Mask;
using levelgen::Shape;

// Every generator at every height the plan asks for: the exact height, only
// mask values, something to aim at, and the same mask from the same stream.
TEST(ShapeGenerators, FillExactlyTheAskedRowsWithBlocksAndRepeatFromTheSameStream) {
  for (int s = 0; s < static_cast<int>(Shape::kCount); ++s) {
    const Shape shape = static_cast<Shape>(s);
    for (int height : {1, 2, 4, 5, 7, 9, 12, 16, 30}) {
      // Two streams share one seed, because the first call may leave its stream at another
      // position. The heights stay below 100, so no two pairs of shape and height meet in a seed:
      // shape 2 at height 7 gives 207.
      levelgen::Rng a(static_cast<uint64_t>(s * 100 + height));
      levelgen::Rng b(static_cast<uint64_t>(s * 100 + height));
      const Mask mask = levelgen::MakeShape(shape, a, height);
      ASSERT_EQ(static_cast<int>(mask.size()), height) << levelgen::ShapeName(shape) << " " << height;
      for (const auto& row : mask)
        for (uint8_t v : row) ASSERT_LE(v, 2) << levelgen::ShapeName(shape);
      // Below four rows an empty mask is accepted; there the size, the values and the repeat are
      // still checked.
      if (height >= 4) EXPECT_GT(levelgen::FilledCells(mask), 0) << levelgen::ShapeName(shape) << " " << height;
      EXPECT_EQ(mask, levelgen::MakeShape(shape, b, height)) << levelgen::ShapeName(shape);
    }
  }
}

TEST(ShapeGenerators, FiguresAreMirrorSymmetricAndStacksKeepTheirHeight) {
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    levelgen::Rng rng(seed);
    const Mask figure = levelgen::MakeShape(Shape::Figure, rng, 9);
    for (const auto& row : figure)
      for (int c = 0; c < levelgen::kColumns; ++c) ASSERT_EQ(row[c], row[levelgen::kColumns - 1 - c]) << seed;
    const Mask stack = levelgen::MakeStack({Shape::Text, Shape::Maze, Shape::Picture}, rng, 33);
    EXPECT_EQ(stack.size(), 33u);
  }
}

}  // namespace
