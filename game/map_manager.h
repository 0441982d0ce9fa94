#pragma once
// Play-field geometry: turns the 11-column board into world coordinates.
#include "platform/math.h"

// The four walls of the play field, world units.
struct PlayFieldBounds {
  float left = 0;
  float right = 0;
  float top = 0;
  float bottom = 0;
};

class MapManager {
 public:
  static constexpr int kColumns = 11;
  static constexpr float kCellGap = 0.05f;
  static constexpr float originBlockHeight = 0.9f;  // block graphic size at scale 1

  static MapManager& Instance();

  // Measures the cells from the bounds: 11 cells and 10 gaps fill the width.
  void Init(const PlayFieldBounds& bounds);

  float GetMapWidth() const { return mapWidth; }
  float GetMapHeight() const { return mapHeight; }
  float GetBlockWidth() const { return blockWidth; }
  float GetBlockHeight() const { return blockHeight; }
  // Centre of the top-left visible cell.
  engine::Vec3 GetMapStartPos() const { return mapStartPos; }
  engine::Vec3 GetBlockScale() const { return {blockScale, blockScale, blockScale}; }
  // Centre of visible cell (row, column).
  engine::Vec3 GetCellPosition(int row, int column) const;

 private:
  float mapWidth = 0;
  float mapHeight = 0;
  float blockWidth = 0;
  float blockHeight = 0;
  engine::Vec3 mapStartPos{};
  float blockScale = 1;
};
