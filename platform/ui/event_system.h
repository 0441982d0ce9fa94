#pragma once
// Pointer and keyboard routing for the UI. One pointer (mouse or touch) goes
// to the topmost raycast target under it: canvases in drawing order, then
// scene order within a canvas, masks clipping. Handlers are found on the hit
// object or the nearest ancestor that has one, as engines do.
//
// Press, then release on the same handler = click. Moving more than
// dragThreshold pixels with a drag handler above the press starts a drag;
// when the drag goes to another object than the press (a button in a scroll
// view), the press is released and no click follows.
#include <functional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace engine {

class Graphic;
class Canvas;

struct PointerEventData {
  Vec2 position;       // screen pixels
  Vec2 delta;          // since the last pointer event
  Vec2 pressPosition;  // where the press happened
  Vec2 scrollDelta;
  Ref<GameObject> pointerEnter;    // hit object under the pointer now
  Ref<GameObject> pointerPress;    // object that took the press
  Ref<GameObject> rawPointerPress; // hit object at press time
  Ref<GameObject> pointerDrag;     // object that takes the drag
  bool dragging = false;
  bool eligibleForClick = false;
  int clickCount = 0;
  bool used = false;
};

struct IPointerDownHandler { virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData&) = 0; };
struct IPointerUpHandler { virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData&) = 0; };
struct IPointerClickHandler { virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData&) = 0; };
struct IPointerEnterHandler { virtual ~IPointerEnterHandler() = default; virtual void OnPointerEnter(PointerEventData&) = 0; };
struct IPointerExitHandler { virtual ~IPointerExitHandler() = default; virtual void OnPointerExit(PointerEventData&) = 0; };
struct IInitializePotentialDragHandler { virtual ~IInitializePotentialDragHandler() = default; virtual void OnInitializePotentialDrag(PointerEventData&) = 0; };
struct IBeginDragHandler { virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData&) = 0; };
struct IDragHandler { virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData&) = 0; };
struct IEndDragHandler { virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData&) = 0; };
struct IScrollHandler { virtual ~IScrollHandler() = default; virtual void OnScroll(PointerEventData&) = 0; };
struct ISelectHandler { virtual ~ISelectHandler() = default; virtual void OnSelect() = 0; };
struct IDeselectHandler { virtual ~IDeselectHandler() = default; virtual void OnDeselect() = 0; };

enum class Key { Unknown, Backspace, Delete, Left, Right, Home, End, Return, Escape, Tab, A, C, V, X };
struct KeyMods {
  bool ctrl = false, shift = false;
};
// The selected object (an input field) receives typed text and keys.
struct ITextInputHandler {
  virtual ~ITextInputHandler() = default;
  virtual void OnTextInput(const std::string& utf8) = 0;
  // IME composition in progress (empty when it ends); cursor in code points.
  virtual void OnTextEditing(const std::string& composition, int cursor) = 0;
  virtual void OnKeyDown(Key key, KeyMods mods) = 0;
};

struct UIRaycastHit {
  Graphic* graphic;
  Canvas* canvas;
  GameObject* gameObject;
};

class EventSystem {
 public:
  static EventSystem& Current();

  // Pointer input in screen pixels (bottom-left origin).
  void PointerDown(Vec2 screen);
  void PointerMove(Vec2 screen);
  void PointerUp(Vec2 screen);
  void Scroll(Vec2 screen, Vec2 delta);
  // The pointer left the window (mouse only): exits are sent, the position forgotten.
  void PointerLeave();

  // A key goes to the selected input field; with none selected it goes to
  // the unhandled-key handler (the game's Escape/back key), if one is set.
  void KeyDown(Key key, KeyMods mods = {});
  void SetUnhandledKeyHandler(std::function<void(Key, KeyMods)> handler) { unhandledKey_ = std::move(handler); }
  void TextInput(const std::string& utf8);
  void TextEditing(const std::string& composition, int cursor);

  // Raycast targets under a screen point, topmost first.
  std::vector<UIRaycastHit> RaycastAll(Vec2 screen);
  GameObject* RaycastTop(Vec2 screen);

  // Whether the pointer's last known position is over a UI raycast target.
  bool IsPointerOverUI();
  bool IsPointerOverUI(Vec2 screen);
  bool pointerKnown() const { return pointerKnown_; }
  bool pointerDown() const { return down_; }
  Vec2 pointerPosition() const { return data_.position; }

  GameObject* selected() const { return selected_.get(); }
  void SetSelected(GameObject* object);
  // True while the selection takes typed text (the backend turns on IME input).
  bool wantsTextInput() const;

  float dragThreshold = 10;  // pixels

  // Forgets pointer and selection state (engine reset).
  void Reset();

 private:
  EventSystem();
  void UpdateEnter(GameObject* hit);
  PointerEventData data_;
  bool down_ = false;
  bool pointerKnown_ = false;
  Ref<GameObject> selected_;
  std::function<void(Key, KeyMods)> unhandledKey_;
};

// The nearest object from `from` upwards with an active component of type H.
template <class H>
GameObject* FindEventHandler(GameObject* from) {
  for (GameObject* o = from; o; o = o->parent()) {
    for (auto& c : o->components())
      if (!c->destroyPending() && c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return o;
  }
  return nullptr;
}

// Calls `fn` on every active handler of type H on `target`; false when none.
template <class H, class F>
bool ExecuteEvent(GameObject* target, F&& fn) {
  if (!target) return false;
  Ref<GameObject> alive(target);
  std::vector<Ref<Component>> handlers;
  for (auto& c : target->components())
    if (!c->destroyPending() && c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) handlers.emplace_back(c.get());
  for (auto& h : handlers)
    if (Component* c = h.get(); c && alive) fn(*dynamic_cast<H*>(c));
  return !handlers.empty();
}

}  // namespace engine
