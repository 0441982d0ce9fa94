/*
 * Checks the grid geometry MapManager derives from the field edges, given as left, right, top and
 * bottom, on a wide and a narrow field.
 */
#include <gtest/gtest.h>

#include "game/map_manager.h"

namespace {

void ExpectNear(engine::Vec3 actual, engine::Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(MapManager, ElevenCellsAndTenGapsFillTheWidth) {
  MapManager map;
  EXPECT_EQ(map.GetBlockScale(), engine::Vec3(1, 1, 1));  // before measuring
  map.Init({-5.75f, 5.75f, 10.0f, -8.0f});
  EXPECT_FLOAT_EQ(map.GetMapWidth(), 11.5f);
  EXPECT_FLOAT_EQ(map.GetMapHeight(), 18.0f);
  // (11.5 - 10 gaps x 0.05) / 11 = 1.
  EXPECT_FLOAT_EQ(map.GetBlockWidth(), 1.0f);
  EXPECT_FLOAT_EQ(map.GetBlockHeight(), 1.0f);
  // Half a cell in from the left wall, and 1.5 cells plus one gap below the top: 10 - 1.5 - 0.05 =
  // 8.45.
  ExpectNear(map.GetMapStartPos(), {-5.25f, 8.45f, 0});
  ExpectNear(map.GetBlockScale(), {1 / 0.9f, 1 / 0.9f, 1 / 0.9f});
  ExpectNear(map.GetCellPosition(0, 0), map.GetMapStartPos());
  // Steps are a cell plus a gap, 1.05: x is -5.25 + 10 x 1.05, y is 8.45 - 2 x 1.05.
  ExpectNear(map.GetCellPosition(2, 10), {5.25f, 6.35f, 0});
  // The outer cell edges meet the walls.
  EXPECT_NEAR(map.GetCellPosition(0, 10).x + map.GetBlockWidth() / 2, 5.75f, 1e-5f);
  EXPECT_NEAR(map.GetCellPosition(0, 0).x - map.GetBlockWidth() / 2, -5.75f, 1e-5f);
}

TEST(MapManager, NarrowerFieldScalesTheBlocksDown) {
  MapManager map;
  map.Init({-3.0f, 3.0f, 6.0f, -6.0f});
  // 0.5, so a block's scale is 0.5 / 0.9, about 0.56.
  const float cell = (6.0f - 0.5f) / 11;
  EXPECT_FLOAT_EQ(map.GetBlockWidth(), cell);
  ExpectNear(map.GetMapStartPos(), {cell / 2 - 3.0f, 6.0f - 1.5f * cell - 0.05f, 0});
  ExpectNear(map.GetCellPosition(11, 5), {cell / 2 - 3.0f + 5 * (cell + 0.05f),
                                         6.0f - 1.5f * cell - 0.05f - 11 * (cell + 0.05f), 0});
  EXPECT_FLOAT_EQ(map.GetBlockScale().x, cell / 0.9f);
}

}  // namespace
