#pragma once
// The frame as a list of drawing commands in screen pixels (origin bottom-left,
// y up): world sprites through the main camera first, then every canvas in
// (sortingLayer, sortingOrder, scene order), each canvas's graphics in scene
// order. Built headless; the SDL backend only rasterises it.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text_layout.h"

namespace engine {

class Graphic;
class Camera;

struct DrawVertex {
  Vec2 pos;  // screen pixels
  Vec2 uv;   // 0..1 across the sprite or text texture, v = 0 at the bottom
  Color color;
};

enum class DrawKind { Solid, Sprite, Text };

struct DrawCmd {
  DrawKind kind = DrawKind::Solid;
  std::string sprite;  // Sprite: resource path
  // Text: one run in one style; rasterised at fontPixelSize.
  std::string text;
  TextStyle style;
  std::string font;  // the Text's font asset name
  float fontPixelSize = 0;
  bool outline = false;
  Color outlineColor{0, 0, 0, 1};
  float outlinePixels = 0;
  Vec2 pixelSize;  // size in pixels the texture should be rasterised at
  std::vector<DrawVertex> vertices;
  std::vector<int> indices;  // triangles
  bool clipped = false;
  Rect clip;  // screen pixels
  int objectId = 0;
};

// Where a quad's corners (bottom-left, top-left, top-right, bottom-right) go
// when it is drawn with a texture: grown by `grow` on every side (a text
// outline's border), and with `textureWidth` > 0 (a text run's texture, in
// pixels) its right edge moved along the run so the grown quad is exactly
// that wide. The laid-out advance and the rasterised run differ by rounding,
// and glyphs must never be squeezed. Only for commands of 4 vertices.
std::array<Vec2, 4> TexturedQuad(const DrawCmd& cmd, Vec2 grow, float textureWidth);

struct DrawList {
  Color clearColor{0, 0, 0, 1};
  std::vector<DrawCmd> commands;
  // Empties the list; the commands' strings and vectors are kept for Add, so
  // building the next frame's list allocates next to nothing.
  void Clear();
  // A command in its default state at the end of the list.
  DrawCmd& Add();

 private:
  std::vector<DrawCmd> spare_;  // cleared commands whose storage Add reuses
};

// What one graphic draws with: its canvas, the clip of the masks above it and
// the fade and raycast blocking of the canvas groups above it.
struct UIGraphicEntry {
  Graphic* graphic = nullptr;
  Canvas* canvas = nullptr;
  Camera* camera = nullptr;  // the canvas's camera; null: world space is screen pixels
  bool clipped = false;
  Rect clip;
  float groupAlpha = 1;
  bool blocksRaycasts = true;
};

// Every visible graphic on an enabled canvas, in draw order (last = topmost).
void CollectUIGraphics(std::vector<UIGraphicEntry>& out);

// Lays out the canvases and builds the whole frame, after running the
// pre-draw hooks.
void BuildDrawList(DrawList& out);

// Work that only a drawn frame needs (mirroring game state into sprites):
// it runs just before each frame is built, so headless runs, which never
// build one, skip it. Answers an id for RemovePreDrawHook.
int AddPreDrawHook(std::function<void()> fn);
void RemovePreDrawHook(int id);

// Used by graphics while they add their commands.
class DrawContext {
 public:
  DrawContext(DrawList& list, const UIGraphicEntry& entry) : list_(list), entry_(entry) {}
  const UIGraphicEntry& entry() const { return entry_; }
  // A quad over a local-space rectangle of `graphic` with the given uv rectangle.
  DrawCmd& Quad(const Graphic& graphic, DrawKind kind, const Rect& local, const Rect& uv, Color color);
  // A fan of triangles from a convex polygon given in the local rect's uv space.
  DrawCmd& Polygon(const Graphic& graphic, DrawKind kind, const Rect& local, const std::vector<Vec2>& uvPoints,
                   Color color);
  // Local point of `graphic` to screen pixels (the mapping is affine, so it is
  // computed once per graphic from three points).
  Vec2 ToScreen(const Graphic& graphic, Vec2 local);
  DrawList& list() { return list_; }

 private:
  DrawCmd& Begin(const Graphic& graphic, DrawKind kind);
  DrawList& list_;
  const UIGraphicEntry& entry_;
  const Graphic* mapped_ = nullptr;
  Vec2 origin_, ex_, ey_;
};

}  // namespace engine
