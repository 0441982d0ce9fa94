/*
 * Turns pointer, scroll and text input into handler calls on scene objects. A pointer position is
 * raycast against the graphics CollectUIGraphics lists, and the nearest object at or above the
 * topmost hit that has the wanted handler gets the call. One PointerEventData is shared by the
 * whole gesture: a press stores its targets there, and the moves and the release that follow read
 * them back. Keys and text skip the raycast and go to the selected object.
 */
#include "platform/ui/event_system.h"

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/graphics.h"

namespace engine {

// The instance is never deleted, so the `this` captured by the reset hook stays valid until the
// process ends.
EventSystem& EventSystem::Current() {
  static EventSystem* es = new EventSystem();
  return *es;
}

EventSystem::EventSystem() {
  Engine::Instance().AddResetHook([this] { Reset(); });
}

// No exit, pointer-up or deselect calls are sent from here, and the unhandled-key handler stays
// set.
void EventSystem::Reset() {
  data_ = PointerEventData{};
  down_ = false;
  pointerKnown_ = false;
  selected_.reset();
  dragThreshold = 10;
}

std::vector<UIRaycastHit> EventSystem::RaycastAll(Vec2 screen) {
  // Input can come between frames, after rects have changed, so the layout is brought up to date
  // before anything is hit-tested.
  Canvas::ForceUpdateCanvases();
  std::vector<UIGraphicEntry> entries;
  CollectUIGraphics(entries);
  std::vector<UIRaycastHit> hits;
  // Entries come in draw order, so walking backwards yields the topmost first; RaycastTop relies
  // on this when it takes the front.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    Graphic* g = it->graphic;
    // A skipped graphic does not block: the search goes on to whatever lies beneath it.
    if (!g->raycastTarget || !it->blocksRaycasts) continue;
    if (it->clipped && !it->clip.Contains(screen)) continue;
    Vec2 world = it->camera ? it->camera->ScreenToWorldPoint(screen).xy() : screen;
    if (!g->HitTest(world)) continue;
    hits.push_back({g, it->canvas, g->gameObject()});
  }
  return hits;
}

GameObject* EventSystem::RaycastTop(Vec2 screen) {
  auto hits = RaycastAll(screen);
  return hits.empty() ? nullptr : hits.front().gameObject;
}

// The position survives PointerLeave, so the flag has to say whether it still means anything.
bool EventSystem::IsPointerOverUI() { return pointerKnown_ && RaycastTop(data_.position) != nullptr; }
bool EventSystem::IsPointerOverUI(Vec2 screen) { return RaycastTop(screen) != nullptr; }

// pointerEnter keeps the object that has the enter handler, not the raw hit, so moving between two
// children of one button sends nothing. The exit goes out before the enter and while pointerEnter
// still names the old object.
void EventSystem::UpdateEnter(GameObject* hit) {
  GameObject* now = FindEventHandler<IPointerEnterHandler>(hit);
  GameObject* before = data_.pointerEnter.get();
  if (now == before) return;
  if (GameObject* exitTo = FindEventHandler<IPointerExitHandler>(before))
    ExecuteEvent<IPointerExitHandler>(exitTo, [&](IPointerExitHandler& h) { h.OnPointerExit(data_); });
  data_.pointerEnter = now;
  ExecuteEvent<IPointerEnterHandler>(now, [&](IPointerEnterHandler& h) { h.OnPointerEnter(data_); });
}

void EventSystem::PointerDown(Vec2 screen) {
  if (down_) PointerUp(data_.position);  // a lost release: finish the old press first
  // With no known earlier position the delta is zero, not a jump from a stale point.
  data_.delta = pointerKnown_ ? screen - data_.position : Vec2{};
  data_.position = screen;
  data_.pressPosition = screen;
  data_.used = false;
  pointerKnown_ = true;
  down_ = true;
  GameObject* hit = RaycastTop(screen);
  UpdateEnter(hit);

  // Pressing elsewhere than the selection ends it (an input field stops editing).
  if (FindEventHandler<ISelectHandler>(hit) != selected_.get()) SetSelected(nullptr);

  // The press target is the nearest down handler, else the nearest click handler. PointerUp clicks
  // only if the release resolves to this same object.
  GameObject* press = FindEventHandler<IPointerDownHandler>(hit);
  if (press)
    ExecuteEvent<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(data_); });
  else
    press = FindEventHandler<IPointerClickHandler>(hit);
  data_.pointerPress = press;
  data_.rawPointerPress = hit;
  data_.eligibleForClick = true;
  data_.dragging = false;
  data_.pointerDrag = FindEventHandler<IDragHandler>(hit);
  if (GameObject* drag = data_.pointerDrag.get())
    ExecuteEvent<IInitializePotentialDragHandler>(
        drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data_); });
}

void EventSystem::PointerMove(Vec2 screen) {
  data_.delta = pointerKnown_ ? screen - data_.position : Vec2{};
  data_.position = screen;
  pointerKnown_ = true;
  UpdateEnter(RaycastTop(screen));
  if (!down_) return;
  GameObject* drag = data_.pointerDrag.get();
  if (!drag) return;
  // Distance is measured from the press, not from the last move, so small steps add up: with a
  // threshold of 10, a press at (0,0) and a move to (6,0) do nothing, and a further move to (6,8)
  // starts the drag.
  if (!data_.dragging && (screen - data_.pressPosition).Length() >= dragThreshold) {
    ExecuteEvent<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(data_); });
    data_.dragging = true;
    // When the press and the drag belong to the same object the press is kept, so the release can
    // still click.
    if (GameObject* press = data_.pointerPress.get(); press && press != drag) {
      ExecuteEvent<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data_); });
      data_.eligibleForClick = false;
      data_.pointerPress.reset();
      data_.rawPointerPress.reset();
    }
  }
  // Read again through the Ref, since the handlers above may have destroyed the object.
  if (data_.dragging)
    if (GameObject* d = data_.pointerDrag.get())
      ExecuteEvent<IDragHandler>(d, [&](IDragHandler& h) { h.OnDrag(data_); });
}

void EventSystem::PointerUp(Vec2 screen) {
  if (!down_) return;
  data_.delta = screen - data_.position;
  data_.position = screen;
  GameObject* hit = RaycastTop(screen);
  GameObject* press = data_.pointerPress.get();
  ExecuteEvent<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data_); });
  GameObject* clickTarget = FindEventHandler<IPointerClickHandler>(hit);
  // The press is null here if a drag took it over. clickCount is a running total that only Reset
  // returns to zero.
  if (press && press == clickTarget && data_.eligibleForClick) {
    data_.clickCount++;
    ExecuteEvent<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(data_); });
  }
  if (data_.dragging)
    if (GameObject* d = data_.pointerDrag.get())
      ExecuteEvent<IEndDragHandler>(d, [&](IEndDragHandler& h) { h.OnEndDrag(data_); });
  data_.pointerPress.reset();
  data_.rawPointerPress.reset();
  data_.pointerDrag.reset();
  data_.dragging = false;
  data_.eligibleForClick = false;
  down_ = false;
  // Hover is refreshed last, so enter and exit handlers see the gesture already cleared.
  UpdateEnter(hit);
}

void EventSystem::Scroll(Vec2 screen, Vec2 delta) {
  data_.position = screen;
  pointerKnown_ = true;
  data_.scrollDelta = delta;
  GameObject* target = FindEventHandler<IScrollHandler>(RaycastTop(screen));
  ExecuteEvent<IScrollHandler>(target, [&](IScrollHandler& h) { h.OnScroll(data_); });
  // Cleared so that later pointer events do not carry an old scroll amount.
  data_.scrollDelta = {};
}

void EventSystem::PointerLeave() {
  if (down_) return;  // a drag outside the window keeps going until release
  UpdateEnter(nullptr);
  pointerKnown_ = false;
}

void EventSystem::SetSelected(GameObject* object) {
  GameObject* old = selected_.get();
  if (old == object) return;
  // Stored before the handlers run, so selected() already answers the new object inside
  // OnDeselect.
  selected_ = object;
  ExecuteEvent<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
  // OnDeselect may itself have changed the selection; OnSelect is then not sent to an object that
  // has lost it.
  if (selected_.get() == object)
    ExecuteEvent<ISelectHandler>(object, [](ISelectHandler& h) { h.OnSelect(); });
}

bool EventSystem::wantsTextInput() const {
  GameObject* s = selected_.get();
  // FindEventHandler also climbs to ancestors, but typed text is delivered to the selected object
  // alone, so the handler must sit on that very object.
  return s && FindEventHandler<ITextInputHandler>(s) == s;
}

void EventSystem::KeyDown(Key key, KeyMods mods) {
  // ExecuteEvent answers whether a handler exists, not whether it used the key, so a selected
  // field also keeps the keys it ignores from the unhandled-key handler.
  if (ExecuteEvent<ITextInputHandler>(selected_.get(), [&](ITextInputHandler& h) { h.OnKeyDown(key, mods); }))
    return;
  if (unhandledKey_) unhandledKey_(key, mods);
}
void EventSystem::TextInput(const std::string& utf8) {
  ExecuteEvent<ITextInputHandler>(selected_.get(), [&](ITextInputHandler& h) { h.OnTextInput(utf8); });
}
void EventSystem::TextEditing(const std::string& composition, int cursor) {
  ExecuteEvent<ITextInputHandler>(selected_.get(),
                                  [&](ITextInputHandler& h) { h.OnTextEditing(composition, cursor); });
}

}  // namespace engine
