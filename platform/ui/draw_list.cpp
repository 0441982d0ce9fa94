/*
 * Turns the current scene into one ordered list of draw commands. BuildDrawList runs the pre-draw
 * hooks, empties the list, adds the sprites as the main camera sees them, and then lets the UI
 * graphics add theirs. CollectUIGraphics finds those by walking the tree, handing clip, alpha and
 * raycast state down from parent to child and sorting the results by canvas. Graphics write
 * through a DrawContext, which maps their local points to the screen. Canvas paths and sprites are
 * kept between calls until a version counter changes.
 */
#include "platform/ui/draw_list.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "platform/camera.h"
#include "platform/ui/graphics.h"

namespace engine {

// Expects the vertex order that Quad produces: bottom left, top left, top right, bottom right. A
// rotated quad grows along its own sides.
std::array<Vec2, 4> TexturedQuad(const DrawCmd& cmd, Vec2 grow, float textureWidth) {
  const auto& v = cmd.vertices;
  const Vec2 ax = (v[3].pos - v[0].pos).Normalized(), ay = (v[1].pos - v[0].pos).Normalized();
  // Left and right corners pushed out along the run, bottom and top across it.
  std::array<Vec2, 4> out = {v[0].pos - ax * grow.x - ay * grow.y, v[1].pos - ax * grow.x + ay * grow.y,
                             v[2].pos + ax * grow.x + ay * grow.y, v[3].pos + ax * grow.x - ay * grow.y};
  const float width = Vec2::Distance(v[0].pos, v[3].pos) + 2 * grow.x;
  if (textureWidth > 0 && width > 0) {
    // Keeps the left edge and moves the right one until the width is textureWidth. A quad 100 wide
    // grown by 2 on each side is 104; a texture of 208 doubles it.
    const float stretch = textureWidth / width;
    out[2] = out[1] + (out[2] - out[1]) * stretch;
    out[3] = out[0] + (out[3] - out[0]) * stretch;
  }
  return out;
}

void DrawList::Clear() {
  for (DrawCmd& cmd : commands) spare_.push_back(std::move(cmd));
  commands.clear();
}

DrawCmd& DrawList::Add() {
  DrawCmd& cmd = commands.emplace_back();
  if (spare_.empty()) return cmd;
  // A fresh command with an old one's buffers, emptied.
  DrawCmd& old = spare_.back();
  // Clearing first means the new command gets capacity but no old contents. Kind, clip and the
  // other fields aren't taken over.
  auto reuse = [](auto& into, auto& from) {
    from.clear();
    into.swap(from);
  };
  reuse(cmd.sprite, old.sprite);
  reuse(cmd.text, old.text);
  reuse(cmd.font, old.font);
  reuse(cmd.vertices, old.vertices);
  reuse(cmd.indices, old.indices);
  spare_.pop_back();
  return cmd;
}

// ---------------------------------------------------------------- collection

namespace {
struct Batch {
  Canvas* canvas;
  Camera* camera;
  int layer, order;
  size_t sequence;
  std::vector<UIGraphicEntry> items;
};

// The objects with an awake canvas at or below them. Outside a canvas the
// walk looks only for canvases, so it need not enter anything else (the
// board alone is thousands of sprites). Kept while the tree's shape stands.
const std::unordered_set<const GameObject*>& CanvasPaths() {
  static std::unordered_set<const GameObject*> paths;
  static uint64_t builtAt = 0;
  if (builtAt != StructureVersion()) {
    paths.clear();
    // Climbing stops at the first ancestor already in the set, as everything above it was entered
    // by an earlier canvas.
    for (Canvas* c : Canvas::AllAwake())
      for (const GameObject* o = c->gameObject(); o && paths.insert(o).second; o = o->parent()) {
      }
    builtAt = StructureVersion();
  }
  return paths;
}

struct Walker {
  std::vector<Batch> batches;
  const std::unordered_set<const GameObject*>& canvasPaths = CanvasPaths();

  // batch is an index into batches, -1 outside any canvas. The other state is passed by value, so
  // what one object changes reaches its own subtree but not its siblings.
  void Visit(GameObject* o, int batch, bool clipped, Rect clip, float alpha, bool blocks) {
    if (!o->activeSelf() || o->destroyPending()) return;
    if (batch < 0 && !canvasPaths.contains(o)) return;
    if (auto* c = o->GetComponent<Canvas>()) {
      // A disabled canvas hides its whole subtree, nested canvases included.
      if (!c->enabled()) return;
      // A nested canvas without overrideSorting stays in the enclosing batch and is drawn with
      // that batch's canvas and camera.
      if (batch < 0 || c->overrideSorting) {
        batches.push_back({c, c->effectiveCamera(), c->sortingLayer, c->sortingOrder, batches.size(), {}});
        batch = static_cast<int>(batches.size()) - 1;
      }
    }
    if (batch >= 0) {
      Canvas* canvas = batches[batch].canvas;
      Camera* camera = batches[batch].camera;
      RectMask2D* mask = nullptr;
      size_t first = batches[batch].items.size();
      // (Casts through the per-type table: this runs for every object on
      // every canvas, every frame.)
      bool raycasterOff = false;
      for (auto& comp : o->components()) {
        if (comp->destroyPending()) continue;
        Component* c = comp.get();
        if (!c->enabled()) {
          // Only noted here and applied after the loop, because a group later in the component
          // list could otherwise set blocks again.
          raycasterOff = raycasterOff || detail::ComponentCast<GraphicRaycaster>(c);
          continue;
        }
        if (auto* g = detail::ComponentCast<Graphic>(c)) {
          batches[batch].items.push_back({g, canvas, camera, clipped, clip, alpha, blocks});
        } else if (auto* grp = detail::ComponentCast<CanvasGroup>(c)) {
          // Groups multiply: 0.4 under a parent at 0.5 gives 0.2, and ignoreParentGroups gives
          // 0.4.
          alpha = grp->ignoreParentGroups ? grp->alpha : alpha * grp->alpha;
          blocks = grp->ignoreParentGroups ? grp->blocksRaycasts : blocks && grp->blocksRaycasts;
        } else if (auto* m = detail::ComponentCast<RectMask2D>(c)) {
          mask = m;
        }
      }
      if (raycasterOff) blocks = false;
      // A group fades its own object's graphics too, whatever the component order.
      for (size_t i = first; i < batches[batch].items.size(); ++i) {
        batches[batch].items[i].groupAlpha = alpha;
        batches[batch].items[i].blocksRaycasts = blocks;
      }
      // A mask clips what is below it, not its own graphic.
      if (mask) {
        Rect r = mask->ScreenRect(*canvas);
        clip = clipped ? Rect::Intersect(clip, r) : r;
        clipped = true;
      }
    }
    for (size_t i = 0; i < o->children().size(); ++i)
      Visit(o->children()[i].get(), batch, clipped, clip, alpha, blocks);
  }
};
}  // namespace

void CollectUIGraphics(std::vector<UIGraphicEntry>& out) {
  Walker w;
  for (auto& r : Scene::Current().roots()) w.Visit(r.get(), -1, false, {}, 1, true);
  // Layer decides before order, so layer 0 with order 5 comes before layer 1 with order 0. A
  // stable sort keeps tree order for ties.
  std::stable_sort(w.batches.begin(), w.batches.end(), [](const Batch& a, const Batch& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    return a.order < b.order;
  });
  out.clear();
  for (auto& b : w.batches) out.insert(out.end(), b.items.begin(), b.items.end());
}

// ---------------------------------------------------------------- context

Vec2 DrawContext::ToScreen(const Graphic& graphic, Vec2 local) {
  // Three points are mapped once per graphic and the rest follow linearly, which holds only while
  // the mapping is affine and the transform stays put during the context. With origin (100, 50)
  // and axes (2, 0) and (0, 2), local (3, 4) lands at (106, 58).
  if (mapped_ != &graphic) {
    auto toScreen = [&](Vec2 p) {
      Vec2 w = graphic.transform().TransformPoint(p);
      return entry_.camera ? entry_.camera->WorldToScreenPoint(w).xy() : w;
    };
    origin_ = toScreen({0, 0});
    ex_ = toScreen({1, 0}) - origin_;
    ey_ = toScreen({0, 1}) - origin_;
    mapped_ = &graphic;
  }
  return origin_ + ex_ * local.x + ey_ * local.y;
}

DrawCmd& DrawContext::Begin(const Graphic& graphic, DrawKind kind) {
  DrawCmd& cmd = list_.Add();
  cmd.kind = kind;
  cmd.clipped = entry_.clipped;
  cmd.clip = entry_.clip;
  cmd.objectId = graphic.gameObject()->GetInstanceID();
  return cmd;
}

DrawCmd& DrawContext::Quad(const Graphic& graphic, DrawKind kind, const Rect& local, const Rect& uv, Color color) {
  DrawCmd& cmd = Begin(graphic, kind);
  const Vec2 corners[4] = {{local.xMin(), local.yMin()}, {local.xMin(), local.yMax()},
                     {local.xMax(), local.yMax()}, {local.xMax(), local.yMin()}};
  Vec2 uvs[4] = {{uv.xMin(), uv.yMin()}, {uv.xMin(), uv.yMax()}, {uv.xMax(), uv.yMax()}, {uv.xMax(), uv.yMin()}};
  for (int i = 0; i < 4; ++i) cmd.vertices.push_back({ToScreen(graphic, corners[i]), uvs[i], color});
  cmd.indices.assign({0, 1, 2, 0, 2, 3});
  cmd.pixelSize = {Vec2::Distance(cmd.vertices[1].pos, cmd.vertices[2].pos),
                   Vec2::Distance(cmd.vertices[0].pos, cmd.vertices[1].pos)};
  return cmd;
}

DrawCmd& DrawContext::Polygon(const Graphic& graphic, DrawKind kind, const Rect& local,
                              const std::vector<Vec2>& uvPoints, Color color) {
  DrawCmd& cmd = Begin(graphic, kind);
  // A point serves as texture coordinate and as position within the rectangle: (0.5, 1) is the
  // middle of the top edge.
  for (Vec2 uv : uvPoints)
    cmd.vertices.push_back(
        {ToScreen(graphic, {local.x + uv.x * local.width, local.y + uv.y * local.height}), uv, color});
  // A fan around point 0, which suits convex outlines. Five points give triangles 0 1 2, 0 2 3 and
  // 0 3 4; fewer than three give none.
  for (int i = 1; i + 1 < static_cast<int>(uvPoints.size()); ++i) cmd.indices.insert(cmd.indices.end(), {0, i, i + 1});
  Vec2 o = ToScreen(graphic, {local.xMin(), local.yMin()});
  cmd.pixelSize = {Vec2::Distance(o, ToScreen(graphic, {local.xMax(), local.yMin()})),
                   Vec2::Distance(o, ToScreen(graphic, {local.xMin(), local.yMax()}))};
  return cmd;
}

// ---------------------------------------------------------------- frame

namespace {
struct SpriteItem {
  SpriteRenderer* sprite;
  size_t sequence;
};

void CollectSprites(GameObject* o, std::vector<SpriteRenderer*>& out) {
  if (!o->activeSelf() || o->destroyPending()) return;
  for (const auto& c : o->components())
    if (!c->destroyPending())
      if (auto* s = dynamic_cast<SpriteRenderer*>(c.get())) out.push_back(s);
  for (auto& ch : o->children()) CollectSprites(ch.get(), out);
}

// The sprites on active objects in tree order, enabled or not. Found again
// only when the tree changed: the board keeps dozens of inactive parts under
// every block, and walking past them each frame is most of the cost.
const std::vector<SpriteRenderer*>& SceneSprites() {
  static std::vector<SpriteRenderer*> sprites;
  static uint64_t foundAt = 0;
  static const Scene* foundIn = nullptr;
  // The scene is checked as well as the version, so that switching to another scene also triggers
  // a new search.
  if (foundAt != TreeVersion() || foundIn != &Scene::Current()) {
    sprites.clear();
    for (auto& r : Scene::Current().roots()) CollectSprites(r.get(), sprites);
    foundAt = TreeVersion();
    foundIn = &Scene::Current();
  }
  return sprites;
}
std::map<int, std::function<void()>>& PreDrawHooks() {
  static std::map<int, std::function<void()>> hooks;
  return hooks;
}
}  // namespace

int AddPreDrawHook(std::function<void()> fn) {
  static int next = 0;
  // Ids start at 1 and rise, and the map is ordered by id, so hooks run in the order they were
  // added.
  PreDrawHooks()[++next] = std::move(fn);
  return next;
}

// An unknown id is ignored. A hook removed by an earlier one during BuildDrawList still runs that
// time, because the loop goes over a copy.
void RemovePreDrawHook(int id) { PreDrawHooks().erase(id); }

void BuildDrawList(DrawList& out) {
  // Over a copy: a hook may remove itself.
  auto hooks = PreDrawHooks();
  for (auto& [id, fn] : hooks)
    if (fn) fn();
  // Comes after the hooks, so commands a hook put in this list are dropped, while its changes to
  // the scene are there for the canvas update below.
  out.Clear();
  Canvas::ForceUpdateCanvases();
  Camera* cam = Camera::main();
  // Without a main camera the background is opaque black and no sprites are drawn, but the UI
  // still is.
  out.clearColor = cam ? cam->backgroundColor : Color{0, 0, 0, 1};
  if (cam) {
    std::vector<SpriteItem> sprites;
    for (SpriteRenderer* s : SceneSprites())
      if (s->enabled()) sprites.push_back({s, sprites.size()});
    std::stable_sort(sprites.begin(), sprites.end(), [](const SpriteItem& a, const SpriteItem& b) {
      if (a.sprite->sortingLayer != b.sprite->sortingLayer) return a.sprite->sortingLayer < b.sprite->sortingLayer;
      return a.sprite->sortingOrder < b.sprite->sortingOrder;
    });
    for (auto& item : sprites) {
      SpriteRenderer* s = item.sprite;
      if (s->color.a <= 0) continue;
      DrawCmd& cmd = out.Add();
      cmd.kind = s->sprite.empty() ? DrawKind::Solid : DrawKind::Sprite;
      cmd.sprite = s->sprite;
      cmd.objectId = s->gameObject()->GetInstanceID();
      Vec2 h = s->size * 0.5f;
      Vec2 corners[4] = {{-h.x, -h.y}, {-h.x, h.y}, {h.x, h.y}, {h.x, -h.y}};
      Vec2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
      for (int i = 0; i < 4; ++i) {
        Vec2 uv = uvs[i];
        // Flipping swaps texture coordinates, not corners, so the vertex order stays the same.
        if (s->flipX) uv.x = 1 - uv.x;
        if (s->flipY) uv.y = 1 - uv.y;
        Vec2 world = s->transform().TransformPoint(corners[i]);
        cmd.vertices.push_back({cam->WorldToScreenPoint(world).xy(), uv, s->color});
      }
      cmd.indices.assign({0, 1, 2, 0, 2, 3});
      cmd.pixelSize = {Vec2::Distance(cmd.vertices[1].pos, cmd.vertices[2].pos),
                       Vec2::Distance(cmd.vertices[0].pos, cmd.vertices[1].pos)};
    }
  }
  std::vector<UIGraphicEntry> entries;
  CollectUIGraphics(entries);
  for (auto& e : entries) {
    DrawContext ctx(out, e);
    e.graphic->Populate(ctx);
  }
}

}  // namespace engine
