#pragma once
// Rect layout: every UI object carries a RectTransform whose rectangle follows
// its parent's through anchors, a pivot, an anchored position and a size
// delta. A root Canvas maps its tree onto the screen; a CanvasScaler picks the
// canvas scale from a reference resolution (1080 x 1920 by default).
//
// Units: a RectTransform's rect is in its own local space (origin at the
// pivot). Through the transforms, an overlay canvas's world space is screen
// pixels; a camera canvas's world space is the camera's world.
#include <array>
#include <vector>
#include <optional>

#include "platform/math.h"
#include "platform/scene.h"

namespace engine {

class Camera;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  Vec2 size() const { return {width, height}; }
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  static Rect MinMax(Vec2 mn, Vec2 mx) { return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y}; }
  // Empty (zero-sized, at the overlap's corner) when the two do not overlap.
  static Rect Intersect(const Rect& a, const Rect& b);
  bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
 public:
  RectTransform();
  ~RectTransform() override;

  Vec2 anchorMin() const { return anchorMin_; }
  void anchorMin(Vec2 v);
  Vec2 anchorMax() const { return anchorMax_; }
  void anchorMax(Vec2 v);
  Vec2 pivot() const { return pivot_; }
  void pivot(Vec2 v);
  Vec2 sizeDelta() const { return sizeDelta_; }
  void sizeDelta(Vec2 v);
  // Pivot position relative to the anchor reference point (the anchors'
  // rectangle interpolated at the pivot). Backed by the transform's local
  // position, so moving the transform directly moves this too.
  Vec2 anchoredPosition() const;
  void anchoredPosition(Vec2 v);

  void SetAnchors(Vec2 min, Vec2 max) {
    anchorMin(min);
    anchorMax(max);
  }
  // Anchors to the parent's full rect with no margins.
  void Stretch();
  // Size along one axis (0 = x, 1 = y) whatever the anchors are.
  void SetSizeWithCurrentAnchors(int axis, float size);

  // The rectangle in local space, from the parent's. Kept between calls
  // while the tree's shape (StructureVersion) stands still: every input of
  // it (anchors, pivot, size, the parent chain) changes that count.
  Rect rect() const;
  Vec2 size() const { return rect().size(); }
  // Corners in world space: bottom-left, top-left, top-right, bottom-right.
  std::array<Vec2, 4> GetWorldCorners() const;
  bool ContainsWorldPoint(Vec2 world) const;
  // Axis-aligned bounds of the world corners.
  Rect WorldBounds() const;

  RectTransform* parentRect() const;

  // Keeps the anchored position when the parent's rect has changed since the
  // last refresh (the layout pass calls it top-down every frame).
  void Refresh();
  void Awake() override;

  // The root canvas drives its own rect and transform.
  void DriveAsCanvasRoot(Vec2 canvasSize);

 private:
  Vec2 AnchorReference() const;  // in the parent's local space
  void ReanchorAfterChange();
  void Change(Vec2& field, Vec2 v);

  Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
  Vec2 sizeDelta_{100, 100};
  Vec2 lastReference_{};
  bool hasReference_ = false;
  // The parent the reference was taken under: after a re-parent the local
  // position is already right for the new parent (SetParent keeps the world
  // position or the local values), so the reference is retaken, not applied.
  const GameObject* referenceParent_ = nullptr;
  // This rect's entry in the table of kept rect() and parentRect() values
  // (one table, not a field each: refilling it after a change then writes
  // a few pages, not one per rect, which a forked copy of the game has to
  // copy).
  uint32_t slot_;
};

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };

// A drawing surface. A root canvas (no canvas above it) fills the screen; a
// nested canvas with overrideSorting sorts on its own, otherwise it draws with
// its parent. Surfaces draw in (sortingLayer, sortingOrder, scene order).
class Canvas : public Component {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  Ref<Camera> worldCamera;  // camera mode without a camera behaves as overlay
  int sortingLayer = 0;
  int sortingOrder = 0;
  bool overrideSorting = false;
  bool pixelPerfect = false;

  bool isRootCanvas() const;
  Canvas* rootCanvas();
  // The canvas whose sorting this one draws with (itself when root or overriding).
  Canvas* sortingCanvas();
  // Canvas units to screen pixels (from the root's scaler).
  float scaleFactor();

  // Screen pixels to this canvas's world space and back.
  Vec2 ScreenToWorld(Vec2 screen);
  Vec2 WorldToScreen(Vec2 world);
  Camera* effectiveCamera();

  // The canvas that draws `object` (its nearest enabled ancestor canvas), or null.
  static Canvas* Of(const GameObject* object);

  // Lays out every root canvas and its tree now (also run every LateUpdate).
  static void ForceUpdateCanvases();
  // Every awake canvas, in the order they woke. Waking and destruction count
  // as changes of the tree's shape (StructureVersion).
  static const std::vector<Canvas*>& AllAwake();
  void UpdateLayout();
  void Awake() override;
  void OnDestroy() override;

 private:
  // StructureVersion() when this root last refreshed its tree: until the
  // shape changes again, refreshing it finds every rect where it is.
  uint64_t laidOutAt_ = 0;
  // Whether a canvas sits above this one, as of a StructureVersion() (the
  // answer depends on the tree's shape alone, and layout asks every frame).
  mutable uint64_t rootCheckedAt_ = 0;
  mutable bool isRoot_ = false;
};

// Picks the root canvas's scale factor.
class CanvasScaler : public Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{1080, 1920};
  // 0 = match width, 1 = match height; in between blends logarithmically.
  float matchWidthOrHeight = 0;
  float scaleFactor = 1;  // ConstantPixelSize

  float ComputeScaleFactor(Vec2 screen) const;

 private:
  // The last answer and what it was computed from (layout asks every frame,
  // and the logarithms cost more than the comparison).
  struct Computed {
    ScaleMode mode;
    Vec2 reference, screen;
    float match, result;
  };
  mutable Computed last_{};
  mutable bool hasLast_ = false;
};

// Fades and blocks a subtree.
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // Combined values for `object` through its ancestors' groups.
  static float AlphaOf(const GameObject* object);
  static bool BlocksRaycasts(const GameObject* object);
  static bool Interactable(const GameObject* object);
};

// A canvas's pointer-input receiver: while disabled, nothing on its canvas
// (and below) takes touches; it still draws. Windows switch it off while
// they close.
class GraphicRaycaster : public Component {};

// Adds a RectTransform (if missing) and returns it; UI builders use it everywhere.
RectTransform* EnsureRect(GameObject* object);
// Creates a child UI object with a RectTransform.
GameObject* CreateUIObject(const std::string& name, GameObject* parent);

}  // namespace engine
