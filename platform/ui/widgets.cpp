/*
 * Implements the behaviour of the interactive widgets: press feedback, clicks, toggles and their
 * groups, sliders, scrolling and text entry. Pointer events arrive in screen coordinates and are
 * mapped into a rectangle's local space by ScreenToLocal. Slider, Toggle and InputField pass value
 * changes through one internal setter that checks the value, updates the visuals and then invokes
 * the signal, so listeners see the new state. ScrollRect moves its content in the drag and wheel
 * handlers and finishes the motion (spring, inertia) in LateUpdate, where InputField also
 * refreshes its caret.
 */
#include "platform/ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/application.h"
#include "platform/engine.h"

namespace engine {

namespace {
float& Axis(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float AxisOf(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }

// Without a canvas the screen position is taken as a world position.
Vec2 ScreenToLocal(const Component& c, Vec2 screen) {
  Canvas* canvas = Canvas::Of(c.gameObject());
  Vec2 world = canvas ? canvas->ScreenToWorld(screen) : screen;
  return c.transform().InverseTransformPoint(world);
}
}  // namespace

// ---------------------------------------------------------------- Selectable

void Selectable::Awake() {
  // Fills in a default only, so a graphic that was assigned earlier is kept.
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}
void Selectable::OnEnable() { ApplyState(); }
void Selectable::OnDisable() {
  // Cleared before ApplyState, which then restores the scale; otherwise a widget disabled while
  // held would come back looking pressed.
  pressed_ = inside_ = false;
  ApplyState();
}

void Selectable::interactable(bool on) {
  if (interactable_ == on) return;
  interactable_ = on;
  // Forgets the press, so switching interaction back on under a held pointer does not resume the
  // pressed look.
  if (!on) pressed_ = false;
  ApplyState();
}

bool Selectable::IsInteractable() const { return interactable_ && CanvasGroup::Interactable(gameObject()); }

// Derives colour and scale from the current flags, so it can be called after any change and
// repeated without harm. The disabled colour wins over the pressed one.
void Selectable::ApplyState() {
  bool tintOn = transition == Transition::ColorTint || transition == Transition::ColorTintAndScale;
  bool scaleOn = transition == Transition::Scale || transition == Transition::ColorTintAndScale;
  bool down = isPressed() && IsInteractable() && isActiveAndEnabled();
  if (Graphic* g = targetGraphic.get(); g && tintOn)
    g->tint = !IsInteractable() ? disabledColor : down ? pressedColor : normalColor;
  // scaled_ makes sure the rest scale is saved once per press. Without it a second call would save
  // the shrunken scale and shrink again: a pressedScale of 0.9 would end at 0.81.
  if (scaleOn && down && !scaled_) {
    restScale_ = transform().localScale();
    transform().localScale({restScale_.x * pressedScale, restScale_.y * pressedScale, restScale_.z});
    scaled_ = true;
  } else if (scaled_ && !down) {
    // Puts back the scale saved at the press, replacing a scale that other code set in the
    // meantime.
    transform().localScale(restScale_);
    scaled_ = false;
  }
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  pressed_ = inside_ = true;
  ApplyState();
}
void Selectable::OnPointerUp(PointerEventData&) {
  // Not guarded by IsInteractable, so a release clears the press even if the widget was switched
  // off while held.
  pressed_ = false;
  ApplyState();
}
void Selectable::OnPointerEnter(PointerEventData&) {
  inside_ = true;
  ApplyState();
}
void Selectable::OnPointerExit(PointerEventData&) {
  inside_ = false;
  ApplyState();
}

// ---------------------------------------------------------------- Button

void Button::OnPointerClick(PointerEventData&) { Click(); }

// Usable from code as well as from the pointer; false means the button was inactive or not
// interactable and no listener ran.
bool Button::Click() {
  if (!isActiveAndEnabled() || !IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

// ---------------------------------------------------------------- Toggle

void Toggle::Start() {
  // Shows the initial state without invoking onValueChanged.
  if (Graphic* g = graphic.get()) g->enabled(isOn_);
}

void Toggle::OnDestroy() {
  if (ToggleGroup* g = group_.get()) g->Unregister(this);
}

// Leaves the old group before joining the new one. A toggle that is on when it joins turns the
// others in the group off.
void Toggle::group(ToggleGroup* g) {
  if (ToggleGroup* old = group_.get()) old->Unregister(this);
  group_ = g;
  if (g) {
    g->Register(this);
    if (isOn_) g->NotifyToggleOn(this);
  }
}

void Toggle::isOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

// Setting the current state again does nothing. Turning on switches the rest of the group off
// first, so their listeners run before this toggle's own. `notify` covers this toggle alone: the
// others still invoke onValueChanged.
void Toggle::Set(bool on, bool notify) {
  if (isOn_ == on) return;
  if (!on) {
    if (ToggleGroup* g = group_.get(); g && !g->CanSwitchOff(this)) return;
  }
  isOn_ = on;
  if (Graphic* gr = graphic.get()) gr->enabled(on);
  if (on)
    if (ToggleGroup* g = group_.get()) g->NotifyToggleOn(this);
  if (notify) onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData&) { Click(); }

bool Toggle::Click() {
  // True means the click was taken, not that the state changed: the group may refuse to switch its
  // last toggle off.
  if (!isActiveAndEnabled() || !IsInteractable()) return false;
  isOn(!isOn_);
  return true;
}

// Adding a toggle twice has no effect.
void ToggleGroup::Register(Toggle* t) {
  for (auto& r : toggles_)
    if (r.get() == t) return;
  toggles_.push_back(t);
}
void ToggleGroup::Unregister(Toggle* t) {
  // Also sweeps out references whose toggle is gone.
  toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(), [&](const Ref<Toggle>& r) { return !r || r.get() == t; }),
                 toggles_.end());
}
void ToggleGroup::NotifyToggleOn(Toggle* on) {
  // Iterates over a copy, because detaching and rejoining below erases from toggles_ and appends
  // to it.
  auto copy = toggles_;
  for (auto& r : copy)
    if (Toggle* t = r.get(); t && t != on && t->isOn()) {
      // Bypass the switch-off guard: another toggle is on now.
      Ref<ToggleGroup> keep = t->group();
      // With no group the toggle skips CanSwitchOff. It rejoins once it is off, so rejoining does
      // not call NotifyToggleOn again, but it moves to the end of the list.
      t->group(nullptr);
      t->isOn(false);
      t->group(keep.get());
    }
}
bool ToggleGroup::AnyTogglesOn() const {
  for (auto& r : toggles_)
    if (r && r->isOn()) return true;
  return false;
}
// Without allowSwitchOff, t may go off only while another toggle in the group is on.
bool ToggleGroup::CanSwitchOff(Toggle* t) const {
  if (allowSwitchOff) return true;
  for (auto& r : toggles_)
    if (r && r.get() != t && r->isOn()) return true;
  return false;
}

// ---------------------------------------------------------------- Slider

void Slider::SetRange(float min, float max) {
  min_ = min;
  // Keeps min_ <= max_, which std::clamp requires: SetRange(5, 2) gives the range 5 to 5. The
  // value is then clamped again, and listeners hear of it if it moved.
  max_ = std::max(min, max);
  Set(value_, true);
}
void Slider::value(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

// An empty range gives 0 instead of dividing by zero.
float Slider::normalizedValue() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f; }
void Slider::normalizedValue(float n) { value(Lerp(min_, max_, Clamp01(n))); }

void Slider::Set(float v, bool notify) {
  // NaN and infinities are ignored and the old value stays.
  if (!std::isfinite(v)) return;
  v = std::clamp(v, min_, max_);
  if (wholeNumbers) v = std::round(v);
  bool changed = v != value_;
  value_ = v;
  // Runs even when the value is unchanged, because SetRange may have altered its place within the
  // range.
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(v);
}

void Slider::Start() { UpdateVisuals(); }

// Positions are set through anchors, as fractions of the parent, so they hold when the parent is
// resized. For 3 in 0 to 10, left to right, the fill spans 0 to 0.3 and the handle sits at 0.3;
// right to left, the fill spans 0.7 to 1 and the handle sits at 0.7.
void Slider::UpdateVisuals() {
  int axis = direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
  bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  float n = normalizedValue();
  if (RectTransform* f = fillRect.get()) {
    Vec2 mn{0, 0}, mx{1, 1};
    if (reverse)
      Axis(mn, axis) = 1 - n;
    else
      Axis(mx, axis) = n;
    f->SetAnchors(mn, mx);
  }
  if (RectTransform* h = handleRect.get()) {
    Vec2 mn{0, 0}, mx{1, 1};
    Axis(mn, axis) = Axis(mx, axis) = reverse ? 1 - n : n;
    h->SetAnchors(mn, mx);
  }
}

// Measures against the parent of the handle, or else of the fill, since their anchors are
// fractions of that rectangle; the slider's own rectangle is the last resort.
void Slider::UpdateFromPointer(Vec2 screen) {
  RectTransform* area = nullptr;
  if (handleRect) area = handleRect->parentRect();
  if (!area && fillRect) area = fillRect->parentRect();
  if (!area) area = GetComponent<RectTransform>();
  if (!area) return;
  int axis = direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
  bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  Vec2 local = ScreenToLocal(*area, screen);
  Rect r = area->rect();
  float len = AxisOf(r.size(), axis);
  // A rectangle without extent has no usable position and would divide by zero.
  if (len <= 0) return;
  // With a left edge at -100, a length of 200 and the pointer at 50, n is 0.75; a reversed slider
  // then takes 0.25.
  float n = Clamp01((AxisOf(local, axis) - AxisOf(r.min(), axis)) / len);
  normalizedValue(reverse ? 1 - n : n);
}

void Slider::OnPointerDown(PointerEventData& e) {
  // The base class handles the pressed look; after that the value jumps to the pointer without
  // waiting for a drag.
  Selectable::OnPointerDown(e);
  if (IsInteractable()) UpdateFromPointer(e.position);
}
void Slider::OnDrag(PointerEventData& e) {
  if (IsInteractable()) UpdateFromPointer(e.position);
}

// ---------------------------------------------------------------- ScrollRect

namespace {
// Damps a pull beyond the edge: it grows ever more slowly and stays below viewSize, keeping the
// sign. A pull of 100 in a view of 200 gives about 43.
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0) return 0;
  return (1 - 1 / (std::abs(overStretching) * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

// One step of a critically damped spring that reaches the target in roughly smoothTime, carrying
// its speed in velocity between calls. From 0 towards 100 at rest, with smoothTime 0.1 and dt
// 0.016, it moves to about 4.1.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2 / smoothTime;
  float x = omega * dt;
  // A polynomial approximation of e^-x.
  float exp = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  target = current - change;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * exp;
  float out = target + (change + temp) * exp;
  // True when the step reached or passed the target; it then lands exactly there and stops instead
  // of swinging back.
  if ((originalTo - current > 0) == (out > originalTo)) {
    out = originalTo;
    velocity = dt > 0 ? (out - originalTo) / dt : 0;
  }
  return out;
}
}  // namespace

RectTransform* ScrollRect::View() {
  if (RectTransform* v = viewport.get()) return v;
  return GetComponent<RectTransform>();
}

bool ScrollRect::LocalPointer(Vec2 screen, Vec2& out) {
  RectTransform* v = View();
  if (!v) return false;
  out = ScreenToLocal(*v, screen);
  return true;
}

// Refreshes both rectangles in the view's local space. Going through the world corners takes the
// content's scale and rotation into account. The other methods read these cached bounds, so they
// call this first.
void ScrollRect::UpdateBounds() {
  RectTransform* v = View();
  RectTransform* c = content.get();
  if (!v || !c) return;
  viewBounds_ = v->rect();
  auto corners = c->GetWorldCorners();
  Vec2 mn{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()}, mx = -mn;
  for (auto& w : corners) {
    Vec2 p = v->transform().InverseTransformPoint(w);
    mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
    mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
  }
  Vec2 size = mx - mn, center = (mn + mx) * 0.5f;
  // Content smaller than the view counts as view-sized around its pivot, so it rests at its pivot's side.
  Vec2 excess = viewBounds_.size() - size;
  // With a view 100 high, content 40 high and pivot.y 1, the centre moves down by 30 and the
  // height becomes 100: the top edge stays and the extra 60 lies below.
  Vec2 pivot = c->pivot();
  if (excess.x > 0) {
    center.x -= excess.x * (pivot.x - 0.5f);
    size.x = viewBounds_.width;
  }
  if (excess.y > 0) {
    center.y -= excess.y * (pivot.y - 0.5f);
    size.y = viewBounds_.height;
  }
  contentBounds_ = {center.x - size.x / 2, center.y - size.y / 2, size.x, size.y};
}

// Returns the shift that brings the content back over the view after it has moved by delta; zero
// when no gap opens. For a view from 0 to 100 and content from -100 to 100, a delta of -30 on y
// leaves a gap of 30 at the top, so offset.y is 30.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) {
  Vec2 offset{};
  if (movementType == MovementType::Unrestricted) return offset;
  Vec2 mn = contentBounds_.min(), mx = contentBounds_.max();
  if (horizontal) {
    mn.x += delta.x;
    mx.x += delta.x;
    float maxOffset = viewBounds_.xMax() - mx.x, minOffset = viewBounds_.xMin() - mn.x;
    if (minOffset < -0.001f)
      offset.x = minOffset;
    else if (maxOffset > 0.001f)
      offset.x = maxOffset;
  }
  if (vertical) {
    mn.y += delta.y;
    mx.y += delta.y;
    float maxOffset = viewBounds_.yMax() - mx.y, minOffset = viewBounds_.yMin() - mn.y;
    if (maxOffset > 0.001f)
      offset.y = maxOffset;
    else if (minOffset < -0.001f)
      offset.y = minOffset;
  }
  return offset;
}

// Keeps the axes that may not scroll where they are, and invokes onValueChanged only for an actual
// move.
void ScrollRect::SetContentAnchoredPosition(Vec2 p) {
  RectTransform* c = content.get();
  if (!c) return;
  Vec2 cur = c->anchoredPosition();
  if (!horizontal) p.x = cur.x;
  if (!vertical) p.y = cur.y;
  if (p == cur) return;
  c->anchoredPosition(p);
  UpdateBounds();
  onValueChanged.Invoke(normalizedPosition());
}

// 0 means the left or bottom edges of content and view meet, 1 the right or top edges. A view
// starting at 0 and 100 long, over content starting at -50 and 300 long, gives 50 / 200 = 0.25.
Vec2 ScrollRect::normalizedPosition() {
  UpdateBounds();
  Vec2 out;
  for (int axis = 0; axis < 2; ++axis) {
    float contentSize = AxisOf(contentBounds_.size(), axis), viewSize = AxisOf(viewBounds_.size(), axis);
    float contentMin = AxisOf(contentBounds_.min(), axis), viewMin = AxisOf(viewBounds_.min(), axis);
    if (contentSize <= viewSize + 0.001f)
      Axis(out, axis) = viewMin > contentMin ? 1.0f : 0.0f;
    else
      Axis(out, axis) = (viewMin - contentMin) / (contentSize - viewSize);
  }
  return out;
}

// The axes are set one after the other, so listeners may run twice and see x moved before y.
void ScrollRect::normalizedPosition(Vec2 v) {
  SetNormalized(v.x, 0);
  SetNormalized(v.y, 1);
}

void ScrollRect::SetNormalized(float value, int axis) {
  RectTransform* c = content.get();
  if (!c) return;
  UpdateBounds();
  // The length that does not fit the view. With 300 of content in a view of 100 starting at 0,
  // value 1 puts the content's lower edge at -200 and so its top edge at 100, level with the
  // view's.
  float hidden = AxisOf(contentBounds_.size(), axis) - AxisOf(viewBounds_.size(), axis);
  float contentMinTarget = AxisOf(viewBounds_.min(), axis) - value * hidden;
  Vec2 p = c->anchoredPosition();
  float moved = AxisOf(p, axis) + contentMinTarget - AxisOf(contentBounds_.min(), axis);
  if (std::abs(AxisOf(p, axis) - moved) > 0.01f) {
    Axis(p, axis) = moved;
    c->anchoredPosition(p);
    // Ends any glide, which would otherwise carry the content away from the position just set.
    velocity = {};
    UpdateBounds();
    onValueChanged.Invoke(normalizedPosition());
  }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (!content || !isActiveAndEnabled()) return;
  UpdateBounds();
  // From the press, not from where the drag threshold was crossed: the content sticks to the finger.
  if (!LocalPointer(e.pressPosition, pointerStartLocal_)) return;
  contentStartPosition_ = content->anchoredPosition();
  // Set last, so a drag that could not be located stays off and OnDrag ignores it.
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || !content) return;
  Vec2 local;
  if (!LocalPointer(e.position, local)) return;
  UpdateBounds();
  // Computed from the start of the drag rather than from the last event, so the damping below does
  // not build up from one event to the next.
  Vec2 position = contentStartPosition_ + (local - pointerStartLocal_);
  Vec2 offset = CalculateOffset(position - content->anchoredPosition());
  // Pins the content to the edge; the elastic mode then gives back the damped part of the pull, so
  // 100 units beyond the edge show as about 43 in a view of 200.
  position += offset;
  if (movementType == MovementType::Elastic) {
    if (offset.x != 0) position.x -= RubberDelta(offset.x, viewBounds_.width);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, viewBounds_.height);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnScroll(PointerEventData& e) {
  if (!content || !isActiveAndEnabled()) return;
  UpdateBounds();
  Vec2 delta = e.scrollDelta;
  delta.y *= -1;  // wheel up shows what is above: the content moves down
  // With a single scroll axis the larger wheel component is used, so a sideways wheel also moves a
  // vertical list.
  if (vertical && !horizontal) {
    if (std::abs(delta.x) > std::abs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::abs(delta.y) > std::abs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  Vec2 position = content->anchoredPosition() + delta * scrollSensitivity;
  // The elastic mode may step over the edge here; LateUpdate springs it back.
  if (movementType == MovementType::Clamped) position += CalculateOffset(position - content->anchoredPosition());
  SetContentAnchoredPosition(position);
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content.get();
  if (!c) return;
  UpdateBounds();
  float dt = Time::unscaledDeltaTime();
  // The steps below divide by dt.
  if (dt <= 0) return;
  Vec2 offset = CalculateOffset({});
  if (!dragging_ && (offset != Vec2{} || velocity != Vec2{})) {
    Vec2 position = c->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      float& v = Axis(velocity, axis);
      // Per axis: out of bounds in elastic mode the spring takes over from inertia; in bounds the
      // content glides on. Speeds below 1 unit per second are cut to 0 so the motion comes to an
      // end.
      if (movementType == MovementType::Elastic && AxisOf(offset, axis) != 0) {
        float cur = AxisOf(c->anchoredPosition(), axis);
        Axis(position, axis) = SmoothDamp(cur, cur + AxisOf(offset, axis), v, elasticity, dt);
        if (std::abs(v) < 1) v = 0;
      } else if (inertia) {
        // The rate is the share of speed left after one second, so the slowdown does not depend on
        // the frame rate: two steps of dt / 2 multiply to the same factor as one of dt.
        v *= std::pow(decelerationRate, dt);
        if (std::abs(v) < 1) v = 0;
        Axis(position, axis) += v * dt;
      } else {
        v = 0;
      }
    }
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - c->anchoredPosition());
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia) {
    // Follows the drag speed smoothly so that one uneven frame does not decide the throw. At dt
    // 0.016 the new sample weighs 16%: a move of 8 units is 500 per second and lifts a velocity of
    // 0 to 80.
    Vec2 fresh = (c->anchoredPosition() - prevPosition_) / dt;
    velocity = Vec2::Lerp(velocity, fresh, std::min(1.0f, dt * 10));
  }
  // Recorded outside drags too, so the first sample of a drag covers one frame and not the time
  // since the last drag.
  prevPosition_ = c->anchoredPosition();
}

// ---------------------------------------------------------------- InputField

namespace {
// ASCII only; fullwidth or Thai digits are not accepted as numbers.
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
}  // namespace

// Returns the part of utf8 that may be inserted at code point `at`, judging each character by the
// place it would land in. Refused characters are skipped, so "1-2.3.4" typed into an empty decimal
// field becomes "12.34". text_ itself is not changed.
std::string InputField::Filter(const std::string& utf8, size_t at) const {
  std::vector<char32_t> cur = DecodeUtf8(text_);
  at = std::min(at, cur.size());
  std::u32string accepted;
  size_t count = cur.size();
  bool hasDot = std::find(cur.begin(), cur.end(), U'.') != cur.end();
  bool hasMinus = !cur.empty() && cur[0] == U'-';
  for (char32_t c : DecodeUtf8(utf8)) {
    // The limit counts code points, and reaching it drops the rest of the input.
    if (limit_ > 0 && count >= static_cast<size_t>(limit_)) break;
    size_t pos = at + accepted.size();
    bool ok;
    if (c == '\n') {
      ok = lineType == LineType::MultiLine && contentType == ContentType::Standard;
    } else if (c < 0x20 || c == 0x7F || c == 0xFFFD) {
      ok = false;
    } else {
      switch (contentType) {
        case ContentType::IntegerNumber:
        case ContentType::DecimalNumber:
          if (IsDigit(c)) {
            // Nothing may go in front of an existing minus sign.
            ok = !(hasMinus && pos == 0);
          } else if (c == '-') {
            ok = pos == 0 && !hasMinus;
            if (ok) hasMinus = true;
          } else if (c == '.' && contentType == ContentType::DecimalNumber) {
            ok = !hasDot && !(hasMinus && pos == 0);
            if (ok) hasDot = true;
          } else {
            ok = false;
          }
          break;
        case ContentType::Alphanumeric:
          ok = IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
          break;
        default:
          ok = true;
      }
    }
    if (!ok) continue;
    accepted.push_back(c);
    ++count;
  }
  return EncodeUtf8(accepted);
}

// Equal text is a no-op without a signal. The caret is clamped and the display refreshed before
// listeners run; a caller that moves the caret with the text must do so first.
void InputField::SetInternal(std::string t, bool notify) {
  if (t == text_) return;
  text_ = std::move(t);
  caret_ = std::min(caret_, static_cast<int>(Utf8Length(text_)));
  UpdateDisplay();
  if (notify) onValueChanged.Invoke(text_);
}

std::string InputField::Sanitize(const std::string& t) {
  // Filter as if typed into an empty field, so the limit and content type hold.
  std::string saved = std::move(text_);
  text_.clear();
  std::string clean = Filter(t, 0);
  text_ = std::move(saved);
  return clean;
}

void InputField::text(const std::string& t) { SetInternal(Sanitize(t), true); }
void InputField::SetTextWithoutNotify(const std::string& t) { SetInternal(Sanitize(t), false); }

// 0 means no limit, and negative values count as 0. Longer text is cut after a whole code point:
// "añb" with limit 2 keeps "añ", three bytes.
void InputField::characterLimit(int n) {
  limit_ = std::max(0, n);
  if (limit_ > 0 && Utf8Length(text_) > static_cast<size_t>(limit_))
    SetInternal(text_.substr(0, Utf8Offset(text_, limit_)), true);
}

// Counted in code points, not bytes, and clamped to the text.
void InputField::caretPosition(int cp) {
  caret_ = std::clamp(cp, 0, static_cast<int>(Utf8Length(text_)));
  // Restarts the blink cycle, so the caret is visible right after it moves.
  blinkStart_ = Time::unscaledTimeAsDouble();
}

void InputField::Insert(const std::string& utf8) {
  std::string add = Filter(utf8, caret_);
  if (add.empty()) return;
  size_t off = Utf8Offset(text_, caret_);
  std::string t = text_;
  t.insert(off, add);
  // Moved by what was accepted, not by what was offered, and before SetInternal so that the
  // display and the listeners see the caret behind the new text.
  caret_ += static_cast<int>(Utf8Length(add));
  blinkStart_ = Time::unscaledTimeAsDouble();
  SetInternal(std::move(t), true);
}

void InputField::Paste() {
  std::string clip = Application::GetClipboard();
  // In multi-line fields line breaks stay for Filter to judge; it drops '\r', so "\r\n" comes out
  // as "\n" at most.
  if (lineType == LineType::SingleLine) {
    clip.erase(std::remove(clip.begin(), clip.end(), '\r'), clip.end());
    clip.erase(std::remove(clip.begin(), clip.end(), '\n'), clip.end());
  }
  Insert(clip);
}

void InputField::ActivateInputField() {
  if (!interactable || !isActiveAndEnabled()) return;
  EventSystem::Current().SetSelected(gameObject());
  if (!focused_) OnSelect();  // selection already ours
}

void InputField::DeactivateInputField() {
  if (EventSystem::Current().selected() == gameObject())
    EventSystem::Current().SetSelected(nullptr);
  else if (focused_)
    OnDeselect();
}

void InputField::OnSelect() {
  if (focused_) return;
  focused_ = true;
  // Kept for Escape. The guard above stops a click into a focused field from replacing it with
  // half-edited text.
  originalText_ = text_;
  caret_ = static_cast<int>(Utf8Length(text_));
  blinkStart_ = Time::unscaledTimeAsDouble();
  UpdateDisplay();
}

void InputField::OnDeselect() {
  if (!focused_) return;
  // Cleared before onEndEdit, so a listener that deactivates the field again does not end the edit
  // twice.
  focused_ = false;
  composition_.clear();
  UpdateDisplay();
  onEndEdit.Invoke(text_);
}

void InputField::OnPointerDown(PointerEventData& e) {
  if (!interactable) return;
  // Must come before the caret is placed, because gaining focus moves it to the end.
  ActivateInputField();
  if (!focused_) return;
  if (Text* t = textComponent.get()) caretPosition(CaretFromLocalX(ScreenToLocal(*t, e.position).x));
}

void InputField::OnTextInput(const std::string& utf8) {
  if (!focused_) return;
  // The committed text replaces the composition.
  composition_.clear();
  Insert(utf8);
  // Needed even if Filter refuses everything, to take the old composition off the display.
  UpdateDisplay();
}

void InputField::OnTextEditing(const std::string& composition, int) {
  if (!focused_) return;
  // Shown in the field but not part of text_, so listeners hear nothing until it is committed.
  composition_ = composition;
  UpdateDisplay();
}

void InputField::OnKeyDown(Key key, KeyMods mods) {
  if (!focused_) return;
  int len = static_cast<int>(Utf8Length(text_));
  if (!composition_.empty() && key != Key::Escape) return;  // the IME owns the keys while composing
  switch (key) {
    case Key::Backspace:
      if (caret_ > 0) {
        std::string t = text_;
        // Removes one code point, so an accent stored as a separate mark goes before its letter
        // does.
        size_t a = Utf8Offset(t, caret_ - 1), b = Utf8Offset(t, caret_);
        t.erase(a, b - a);
        caret_--;
        SetInternal(std::move(t), true);
      }
      break;
    case Key::Delete:
      if (caret_ < len) {
        std::string t = text_;
        size_t a = Utf8Offset(t, caret_), b = Utf8Offset(t, caret_ + 1);
        t.erase(a, b - a);
        SetInternal(std::move(t), true);
      }
      break;
    case Key::Left: caretPosition(caret_ - 1); break;
    case Key::Right: caretPosition(caret_ + 1); break;
    case Key::Home: caretPosition(0); break;
    case Key::End: caretPosition(len); break;
    case Key::Return:
      if (lineType == LineType::MultiLine) {
        Insert("\n");
      } else {
        // onSubmit comes before the onEndEdit that losing focus causes.
        onSubmit.Invoke(text_);
        DeactivateInputField();
      }
      break;
    case Key::Escape:
      composition_.clear();
      // Restores the text from when focus was gained; onEndEdit then reports the restored text.
      SetInternal(originalText_, true);
      DeactivateInputField();
      break;
    case Key::V:
      if (mods.ctrl) Paste();
      break;
    case Key::C:
    case Key::X:
      // There is no selection: copy and cut take the whole text, and password fields allow
      // neither.
      if (mods.ctrl && contentType != ContentType::Password) {
        Application::SetClipboard(text_);
        if (key == Key::X) SetInternal("", true);
      }
      break;
    case Key::A:
      if (mods.ctrl) caretPosition(len);
      break;
    default:
      break;
  }
  // Caret moves do not pass through SetInternal, so the display is refreshed here.
  UpdateDisplay();
}

void InputField::Start() {
  if (Text* t = textComponent.get()) {
    // Keeps the laid-out text equal to what was typed, which the caret's code point indexes rely
    // on.
    t->richText = false;  // typed text is shown as typed, tags and all
    // Two bars over the text: the caret and the composition underline.
    auto bar = [&](const char* name) {
      GameObject* go = CreateUIObject(name, t->gameObject());
      auto* img = go->AddComponent<Image>();
      img->raycastTarget = false;
      img->color = caretColor;
      go->SetActive(false);
      return go;
    };
    caretObject_ = bar("Caret");
    compositionMark_ = bar("Composition");
  }
  UpdateDisplay();
}

void InputField::OnDisable() {
  if (focused_) DeactivateInputField();
}

void InputField::LateUpdate() { UpdateDisplay(); }

// Finds the line holding code point cp and measures the text before it. The shown text counts
// here: with password stars or a composition it differs from text_.
float InputField::CaretLocalX(size_t cp) {
  Text* t = textComponent.get();
  if (!t) return 0;
  const TextLayoutResult& lay = t->layout();
  for (size_t i = 0; i < lay.lines.size(); ++i) {
    const TextLine& line = lay.lines[i];
    bool last = i + 1 == lay.lines.size();
    if (cp <= line.firstCodepoint + line.codepointCount || last) {
      std::string all;
      for (auto& r : line.runs) all += r.text;
      // Position within the line; the inner min keeps the unsigned subtraction from wrapping below
      // zero. With firstCodepoint 6, cp 8 gives 2.
      size_t within = std::min(cp - std::min(cp, line.firstCodepoint), Utf8Length(all));
      float size = line.runs.empty() ? t->fontSize : line.runs.front().style.size;
      return line.x + FontMetrics::Current().Measure(std::string_view(all).substr(0, Utf8Offset(all, within)), size,
                                                     t->bold);
    }
  }
  return 0;
}

// Tries each caret position and takes the nearest; on a tie the earlier one wins. With carets at
// 0, 5.5 and 11, x = 7 gives 1 and x = 9 gives 2.
int InputField::CaretFromLocalX(float x) {
  int len = static_cast<int>(Utf8Length(text_));
  int best = len;
  float bestD = std::numeric_limits<float>::max();
  for (int i = 0; i <= len; ++i) {
    float d = std::abs(CaretLocalX(static_cast<size_t>(i)) - x);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

// Gives an empty rectangle when there is no caret object or canvas. The min and max keep the
// result ordered even if the canvas flips an axis.
Rect InputField::CaretScreenRect() {
  GameObject* c = caretObject_.get();
  auto* rt = c ? c->GetComponent<RectTransform>() : nullptr;
  Canvas* canvas = Canvas::Of(gameObject());
  if (!rt || !canvas) return {};
  auto corners = rt->GetWorldCorners();
  Vec2 a = canvas->WorldToScreen(corners[0]), b = canvas->WorldToScreen(corners[2]);
  return Rect::MinMax({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)});
}

void InputField::UpdateDisplay() {
  Text* t = textComponent.get();
  if (!t) return;
  std::string shown = text_;
  // One star per code point, so caret indexes fit the stars as they fit the text.
  if (contentType == ContentType::Password) shown = std::string(Utf8Length(text_), '*');
  size_t caretCp = caret_;
  if (!composition_.empty()) {
    shown.insert(Utf8Offset(shown, caret_), composition_);
    // The visible caret stands behind the composition, while caret_ stays where the text will be
    // inserted.
    caretCp += Utf8Length(composition_);
  }
  t->text(shown);
  if (Graphic* p = placeholder.get()) p->enabled(shown.empty() && !focused_);
  GameObject* caret = caretObject_.get();
  if (!caret) return;
  // Half a second on, half a second off: 0.3 s after the last restart shows the caret, 1.7 s hides
  // it, 2.2 s shows it again.
  bool blinkOn = std::fmod(Time::unscaledTimeAsDouble() - blinkStart_, 1.0) < 0.5;
  caret->SetActive(focused_ && blinkOn);
  if (!focused_) return;
  auto* rt = caret->GetComponent<RectTransform>();
  Rect r = t->rectTransform()->rect();
  const TextLayoutResult& lay = t->layout();
  float lineH = FontMetrics::Current().LineHeight(t->fontSize);
  float cy = r.yMax() - lineH * 0.5f;
  for (auto& line : lay.lines)
    if (caretCp >= line.firstCodepoint) cy = line.baseline + line.ascent - line.height * 0.5f;
  if (auto* img = caret->GetComponent<Image>()) img->color = caretColor;
  // At least 2 units wide, so the caret stays visible at small sizes: font size 20 would give 1.6.
  rt->sizeDelta({std::max(2.0f, t->fontSize * 0.08f), lineH});
  // Turns a point in the text's local space into an offset from the centre of its rectangle.
  rt->anchoredPosition(Vec2{CaretLocalX(caretCp), cy} - r.center());
  if (GameObject* mark = compositionMark_.get()) {
    mark->SetActive(!composition_.empty());
    if (!composition_.empty()) {
      float x0 = CaretLocalX(caret_), x1 = CaretLocalX(caretCp);
      auto* mrt = mark->GetComponent<RectTransform>();
      mrt->sizeDelta({std::max(1.0f, x1 - x0), std::max(2.0f, t->fontSize * 0.06f)});
      mrt->anchoredPosition(Vec2{(x0 + x1) * 0.5f, cy - lineH * 0.42f} - r.center());
    }
  }
}

}  // namespace engine
