/*
 * Computes UI rectangles from anchors and parent sizes, fits root canvases to the screen or a
 * camera view, and combines group settings up the tree. Once a frame a hook picks the topmost
 * canvases; each sizes and places itself, then refreshes the rects below it. A refresh shifts a
 * local position by however far its anchor reference moved, so anchored positions survive a
 * parent's resize. Kept answers are stamped with StructureVersion(), so a write to an anchor,
 * pivot or size must be paired with StructureChanged() before a rect is read.
 */
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

#include "platform/application.h"
#include "platform/camera.h"
#include "platform/engine.h"

namespace engine {

// On x, spans 0..10 and 20..30 give x0 = 20 and x1 = 10; the clamp turns the width of -10 into 0.
Rect Rect::Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

namespace {
Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }

// Leaves `o` itself alone and descends through children without a RectTransform too. A rect
// directly below such a child has no parentRect(), so its reference is zero.
void RefreshTree(GameObject* o) {
  for (auto& ch : o->children()) {
    if (auto* rt = ch->GetComponent<RectTransform>()) rt->Refresh();
    RefreshTree(ch.get());
  }
}
}  // namespace

// ---------------------------------------------------------------- RectTransform

namespace {
// What rect() and parentRect() answered, as of a StructureVersion().
struct Kept {
  // A zero stamp marks an answer not worked out yet, which relies on StructureVersion() not being
  // 0 when a rect is read.
  uint64_t rectAt = 0, parentAt = 0;
  Rect rect;
  RectTransform* parent = nullptr;
};
// Indexed by slot_. Slots of destroyed rects wait in `free`, so the table grows only to the
// largest number of rects alive at once.
struct KeptTable {
  std::vector<Kept> entries;
  std::vector<uint32_t> free;
};
KeptTable& Table() {
  // Never deleted, so a RectTransform destroyed while the program exits can still give its slot
  // back.
  static KeptTable* table = new KeptTable();
  return *table;
}
}  // namespace

RectTransform::RectTransform() {
  KeptTable& t = Table();
  if (t.free.empty()) {
    slot_ = static_cast<uint32_t>(t.entries.size());
    t.entries.emplace_back();
  } else {
    slot_ = t.free.back();
    t.free.pop_back();
    // Without this reset a new rect could answer with the former owner's values, if the version
    // has not moved since.
    t.entries[slot_] = Kept{};
  }
}

RectTransform::~RectTransform() { Table().free.push_back(slot_); }

RectTransform* RectTransform::parentRect() const {
  Kept& k = Table().entries[slot_];
  const uint64_t now = StructureVersion();
  if (k.parentAt != now) {
    // Looks at the direct parent only: a plain object in between means no parent rect, and anchors
    // then work against a zero size.
    GameObject* p = gameObject() ? gameObject()->parent() : nullptr;
    k.parent = p ? p->GetComponent<RectTransform>() : nullptr;
    k.parentAt = now;
  }
  return k.parent;
}

Rect RectTransform::rect() const {
  const uint64_t now = StructureVersion();
  if (const Kept& k = Table().entries[slot_]; k.rectAt == now) return k.rect;
  Vec2 parentSize = {};
  if (RectTransform* p = parentRect()) parentSize = p->rect().size();
  // With anchors 0 to 1 in a parent 1080 wide and a sizeDelta of -40, the width is 1080 - 40 =
  // 1040; a pivot of 0.5 then puts the left edge at -520.
  Vec2 size = Mul(anchorMax_ - anchorMin_, parentSize) + sizeDelta_;
  // Looked up again: the parent's rect may have grown the table.
  Kept& k = Table().entries[slot_];
  k.rect = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
  k.rectAt = now;
  return k.rect;
}

Vec2 RectTransform::AnchorReference() const {
  RectTransform* p = parentRect();
  if (!p) return {};
  Rect r = p->rect();
  Vec2 a{Lerp(anchorMin_.x, anchorMax_.x, pivot_.x), Lerp(anchorMin_.y, anchorMax_.y, pivot_.y)};
  // In a centred parent 1080 wide (xMin -540), both anchors at 1 give -540 + 1080 = 540, the right
  // edge; anchors 0 and 1 with pivot 0.5 give 0.
  return r.min() + Mul(r.size(), a);
}

void RectTransform::Refresh() {
  Vec2 ref = AnchorReference();
  Vec3 lp = transform().localPosition();
  if (!hasReference_) {
    // A fresh rect reads its current local position as its anchored position.
    hasReference_ = true;
    lastReference_ = ref;
    referenceParent_ = gameObject()->parent();
    // Moves the object once by the reference, so subtracting that reference later gives back the
    // original numbers.
    transform().localPosition({lp.x + ref.x, lp.y + ref.y, lp.z});
    return;
  }
  if (referenceParent_ != gameObject()->parent()) {
    referenceParent_ = gameObject()->parent();
    lastReference_ = ref;
    return;
  }
  if (ref == lastReference_) return;
  // Applies only the difference. If the reference goes from 540 to 600, a local x of 500 becomes
  // 560 and the anchored x stays -40.
  transform().localPosition({lp.x + ref.x - lastReference_.x, lp.y + ref.y - lastReference_.y, lp.z});
  lastReference_ = ref;
}

void RectTransform::Awake() { Refresh(); }

// Settles nothing, being const. Under the same parent it subtracts the last applied reference,
// even if the parent has resized since, because the local position has not been shifted for that
// yet. Before the first refresh the local position itself is the answer.
Vec2 RectTransform::anchoredPosition() const {
  Vec2 ref = !hasReference_ ? Vec2{} : referenceParent_ == gameObject()->parent() ? lastReference_ : AnchorReference();
  return transform().localPosition().xy() - ref;
}

void RectTransform::anchoredPosition(Vec2 v) {
  // Brings lastReference_ up to date for the current parent and size; a stale one would put the
  // rect in the wrong place.
  Refresh();
  float z = transform().localPosition().z;
  transform().localPosition({v.x + lastReference_.x, v.y + lastReference_.y, z});
}

void RectTransform::ReanchorAfterChange() {
  Refresh();
  RefreshTree(gameObject());
}

void RectTransform::Change(Vec2& field, Vec2 v) {
  Refresh();  // settle the reference first, so the change keeps the anchored position
  field = v;
  // Must sit between the write and the reanchoring: otherwise rect() would still answer with the
  // old size and the children would not move.
  StructureChanged(gameObject());
  ReanchorAfterChange();
}
void RectTransform::anchorMin(Vec2 v) { Change(anchorMin_, v); }
void RectTransform::anchorMax(Vec2 v) { Change(anchorMax_, v); }
void RectTransform::pivot(Vec2 v) { Change(pivot_, v); }
void RectTransform::sizeDelta(Vec2 v) { Change(sizeDelta_, v); }

// Writes all three fields under one StructureChanged(), so the subtree is reanchored once instead
// of three times.
void RectTransform::Stretch() {
  Refresh();
  anchorMin_ = {0, 0};
  anchorMax_ = {1, 1};
  sizeDelta_ = {0, 0};
  StructureChanged(gameObject());
  ReanchorAfterChange();
  anchoredPosition({0, 0});
}

// Solves the size formula of rect() for sizeDelta. For a size of 1000 in a parent 1080 wide with
// anchors 0 to 1, sizeDelta.x becomes -80; with equal anchors it is the size itself.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  Vec2 parentSize = {};
  if (RectTransform* p = parentRect()) parentSize = p->rect().size();
  Vec2 sd = sizeDelta_;
  if (axis == 0)
    sd.x = size - parentSize.x * (anchorMax_.x - anchorMin_.x);
  else
    sd.y = size - parentSize.y * (anchorMax_.y - anchorMin_.y);
  sizeDelta(sd);
}

std::array<Vec2, 4> RectTransform::GetWorldCorners() const {
  Rect r = rect();
  const Transform& t = transform();
  return {t.TransformPoint({r.xMin(), r.yMin()}), t.TransformPoint({r.xMin(), r.yMax()}),
          t.TransformPoint({r.xMax(), r.yMax()}), t.TransformPoint({r.xMax(), r.yMin()})};
}

Rect RectTransform::WorldBounds() const {
  auto c = GetWorldCorners();
  Vec2 mn = c[0], mx = c[0];
  // All four corners count, since under rotation any of them can be the outermost.
  for (auto& p : c) {
    mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
    mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
  }
  return Rect::MinMax(mn, mx);
}

bool RectTransform::ContainsWorldPoint(Vec2 world) const {
  Vec3 s = transform().lossyScale();
  if (s.x == 0 || s.y == 0) return false;  // collapsed (a scale tween at 0) takes no touches
  // Testing in local space keeps this a plain box check for rotated and scaled rects as well.
  return rect().Contains(transform().InverseTransformPoint(world));
}

void RectTransform::DriveAsCanvasRoot(Vec2 canvasSize) {
  // Reports a change only when a value differs. This runs every frame, and an unconditional report
  // would discard the kept rects each time.
  if (anchorMin_ != Vec2{0.5f, 0.5f} || anchorMax_ != Vec2{0.5f, 0.5f} || sizeDelta_ != canvasSize) StructureChanged(gameObject());
  anchorMin_ = anchorMax_ = {0.5f, 0.5f};
  sizeDelta_ = canvasSize;
  hasReference_ = true;
  lastReference_ = {};
  referenceParent_ = gameObject()->parent();
}

RectTransform* EnsureRect(GameObject* object) {
  if (auto* rt = object->GetComponent<RectTransform>()) return rt;
  return object->AddComponent<RectTransform>();
}

GameObject* CreateUIObject(const std::string& name, GameObject* parent) {
  GameObject* go = GameObject::Create(name, parent);
  go->layer = 5;  // the UI layer, as engines number it
  EnsureRect(go);
  return go;
}

// ---------------------------------------------------------------- Canvas

Canvas* Canvas::Of(const GameObject* object) {
  // Starts at the object itself, so a search for a canvas above one has to pass the parent.
  for (const GameObject* o = object; o; o = o->parent())
    if (auto* c = o->GetComponent<Canvas>()) return c;
  return nullptr;
}

bool Canvas::isRootCanvas() const {
  const uint64_t now = StructureVersion();
  if (rootCheckedAt_ != now) {
    GameObject* p = gameObject()->parent();
    isRoot_ = !p || !Of(p);
    rootCheckedAt_ = now;
  }
  return isRoot_;
}

Canvas* Canvas::rootCanvas() {
  // The walk cannot run off the top: a canvas that is not root has another above it, so Of() finds
  // one.
  Canvas* c = this;
  while (!c->isRootCanvas()) c = Of(c->gameObject()->parent());
  return c;
}

Canvas* Canvas::sortingCanvas() {
  Canvas* c = this;
  while (!c->overrideSorting && !c->isRootCanvas()) c = Of(c->gameObject()->parent());
  return c;
}

float Canvas::scaleFactor() {
  Canvas* root = rootCanvas();
  auto* scaler = root->GetComponent<CanvasScaler>();
  return scaler ? scaler->ComputeScaleFactor({static_cast<float>(Screen::width()), static_cast<float>(Screen::height())})
                : 1.0f;
}

Camera* Canvas::effectiveCamera() {
  // Nested canvases follow the root's mode and camera; their own settings are not read here. Null
  // means world space is screen pixels.
  Canvas* root = rootCanvas();
  return root->renderMode == RenderMode::ScreenSpaceCamera ? root->worldCamera.get() : nullptr;
}

Vec2 Canvas::ScreenToWorld(Vec2 screen) {
  Camera* cam = effectiveCamera();
  return cam ? cam->ScreenToWorldPoint(screen).xy() : screen;
}

Vec2 Canvas::WorldToScreen(Vec2 world) {
  Camera* cam = effectiveCamera();
  return cam ? cam->WorldToScreenPoint(world).xy() : world;
}

namespace {
// Every awake canvas, so a layout pass need not walk the whole scene (the
// board alone is thousands of objects without one).
std::vector<Canvas*>& AwakeCanvases() {
  static std::vector<Canvas*> canvases;
  return canvases;
}
}  // namespace

const std::vector<Canvas*>& Canvas::AllAwake() { return AwakeCanvases(); }

void Canvas::Awake() {
  EnsureRect(gameObject());
  AwakeCanvases().push_back(this);
  // A new canvas may sit above existing ones, whose kept isRoot_ must then be asked again.
  StructureChanged(gameObject());
  // Layout runs once a frame after Update, so LateUpdate code (scroll views,
  // input fields) and the drawing see rects that match this frame's changes.
  static bool hooked = false;
  // The flag is shared by all canvases, so the layout hook is added once, not once per canvas.
  if (!hooked) {
    hooked = true;
    Engine::Instance().AddHook(FramePhase::Update, [] { ForceUpdateCanvases(); });
  }
}

void Canvas::UpdateLayout() {
  if (!isRootCanvas()) return;
  RectTransform* rt = EnsureRect(gameObject());
  Vec2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  float sf = scaleFactor();
  // Written as a negation so NaN falls back to 1 too; the next line divides by this.
  if (!(sf > 0) || !std::isfinite(sf)) sf = 1;
  // A 540 x 1200 screen at scale 0.5 gives a canvas of 1080 x 2400 units.
  rt->DriveAsCanvasRoot(screen / sf);
  Vec2 pivot = rt->pivot();
  Transform& t = transform();
  float worldScale = sf;
  // Putting the pivot at its own fraction of the screen makes the rect cover exactly 0 to the
  // screen size.
  Vec3 position{pivot.x * screen.x, pivot.y * screen.y, 0};
  if (Camera* cam = effectiveCamera()) {
    float k = cam->worldPerPixel();
    worldScale = sf * k;
    Vec3 c = cam->transform().position();
    // Offsets are taken from the camera's centre, so a pivot of 0.5 lands on the camera and others
    // lie in proportion, in world units.
    position = {c.x + (pivot.x - 0.5f) * screen.x * k, c.y + (pivot.y - 0.5f) * screen.y * k, c.z};
  }
  t.position(position);
  t.rotation(0);
  Vec3 ps = t.parent() ? t.parent()->lossyScale() : Vec3::One();
  // Divides out the parent's scale so the resulting world scale is worldScale. A parent scale of 0
  // cannot be divided out and is ignored.
  t.localScale({ps.x != 0 ? worldScale / ps.x : worldScale, ps.y != 0 ? worldScale / ps.y : worldScale, 1});
  // Refreshing moves rects only after a change of the shape of this
  // canvas's tree; most frames (balls flying, tweens, texts) have none, and
  // most changes (blocks, effects, sounds) are in trees without a canvas.
  if (laidOutAt_ >= TreeChangedAt(gameObject())) return;
  // A new canvas size gets here too, since DriveAsCanvasRoot() reports it as a change.
  RefreshTree(gameObject());
  laidOutAt_ = StructureVersion();
}

void Canvas::OnDestroy() {
  // The list holds bare pointers, so a canvas has to leave it before it is freed.
  std::erase(AwakeCanvases(), this);
  StructureChanged(gameObject());
}

void Canvas::ForceUpdateCanvases() {
  // A canvas lays out the whole tree below it, so only the topmost canvas
  // object of each active branch runs (nested ones, enabled or not, are
  // reached through it).
  std::vector<Ref<Canvas>> tops;
  // The canvases are collected first, so one waking or dying during a layout cannot upset this
  // loop over the shared list.
  for (Canvas* c : AwakeCanvases()) {
    GameObject* o = c->gameObject();
    if (c->destroyPending() || !o->activeInHierarchy() || o->destroyPending()) continue;
    // Nested: a canvas object above it (isRootCanvas() asks the same, and
    // keeps the answer while the tree's shape stands still).
    if (c->isRootCanvas()) tops.emplace_back(c);
  }
  for (auto& c : tops)
    if (c) c->UpdateLayout();
}

// ---------------------------------------------------------------- CanvasScaler

float CanvasScaler::ComputeScaleFactor(Vec2 screen) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
  // The logarithms below need positive ratios.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  if (hasLast_ && last_.mode == uiScaleMode && detail::SameBits(last_.reference, referenceResolution) &&
      detail::SameBits(last_.screen, screen) && detail::SameBits(last_.match, matchWidthOrHeight))
    return last_.result;
  float logW = std::log2(screen.x / referenceResolution.x);
  float logH = std::log2(screen.y / referenceResolution.y);
  // Twice the reference width at the reference height gives logs 1 and 0; a match of 0.5 yields
  // 2^0.5, about 1.41, where a plain average would give 1.5.
  const float result = std::exp2(Lerp(logW, logH, Clamp01(matchWidthOrHeight)));
  last_ = {uiScaleMode, referenceResolution, screen, matchWidthOrHeight, result};
  hasLast_ = true;
  return result;
}

// ---------------------------------------------------------------- CanvasGroup

namespace {
// Visits the enabled groups from `object` up, stopping after one that ignores
// its parents or when `fn` answers false.
template <class F>
void EachGroup(const GameObject* object, F&& fn) {
  for (const GameObject* o = object; o; o = o->parent()) {
    auto* g = o->GetComponent<CanvasGroup>();
    // A disabled group is passed over entirely, its ignoreParentGroups included.
    if (!g || !g->enabled()) continue;
    if (!fn(*g) || g->ignoreParentGroups) return;
  }
}
}  // namespace

float CanvasGroup::AlphaOf(const GameObject* object) {
  float a = 1;
  // Groups multiply: 0.5 inside 0.8 gives 0.4.
  EachGroup(object, [&](const CanvasGroup& g) {
    a *= g.alpha;
    return true;
  });
  return a;
}

bool CanvasGroup::BlocksRaycasts(const GameObject* object) {
  bool blocks = true;
  // The assignment is also the answer to EachGroup(), so the walk ends at the first group that
  // blocks nothing.
  EachGroup(object, [&](const CanvasGroup& g) { return blocks = g.blocksRaycasts; });
  return blocks;
}

bool CanvasGroup::Interactable(const GameObject* object) {
  bool on = true;
  EachGroup(object, [&](const CanvasGroup& g) { return on = g.interactable; });
  return on;
}

}  // namespace engine
