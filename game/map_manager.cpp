/*
 * Derives cell size, scale and positions from the play-field walls; Init must run first, since the
 * sizes are 0 until then.
 */
#include "game/map_manager.h"

MapManager& MapManager::Instance() {
  static MapManager instance;
  return instance;
}

void MapManager::Init(const PlayFieldBounds& bounds) {
  mapWidth = bounds.right - bounds.left;
  mapHeight = bounds.top - bounds.bottom;
  // The 0.5 is the 10 gaps of 0.05 between 11 cells: a width of 11.5 gives cells of 1.0.
  blockWidth = (mapWidth - 0.5f) / kColumns;
  blockHeight = blockWidth;
  mapStartPos = {blockWidth / 2 - mapWidth / 2, bounds.top - 1.5f * blockHeight - kCellGap, 0};
  blockScale = blockWidth / originBlockHeight;
}

engine::Vec3 MapManager::GetCellPosition(int row, int column) const {
  return mapStartPos + engine::Vec3(column * (blockWidth + kCellGap), -row * (blockHeight + kCellGap), 0);
}
