#pragma once
// A draw command for an axis-aligned rectangle in screen pixels: a plain
// colour, or a sprite stretched over it when `sprite` is given.
#include <string>

#include "platform/ui/draw_list.h"

inline engine::DrawCmd QuadCmd(engine::Rect r, engine::Color c, const std::string& sprite = "") {
  engine::DrawCmd cmd;
  cmd.kind = sprite.empty() ? engine::DrawKind::Solid : engine::DrawKind::Sprite;
  cmd.sprite = sprite;
  const engine::Vec2 p[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
  const engine::Vec2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) cmd.vertices.push_back({p[i], uv[i], c});
  cmd.indices = {0, 1, 2, 0, 2, 3};
  cmd.pixelSize = r.size();
  return cmd;
}
