#pragma once
// Interactive widgets: Button, Toggle (+ ToggleGroup), Slider, ScrollRect and
// InputField, built on the event system's pointer and text routing.
#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/signal.h"

namespace engine {

// Pressed / disabled feedback shared by the interactive widgets.
class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
 public:
  enum class Transition { None, ColorTint, Scale, ColorTintAndScale };
  Transition transition = Transition::ColorTintAndScale;
  Ref<Graphic> targetGraphic;  // defaults to the graphic on the same object
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float pressedScale = 0.95f;

  bool interactable() const { return interactable_; }
  void interactable(bool on);
  // Interactable here and not blocked by a canvas group above.
  bool IsInteractable() const;
  bool isPressed() const { return pressed_ && inside_; }

  void OnPointerDown(PointerEventData&) override;
  void OnPointerUp(PointerEventData&) override;
  void OnPointerEnter(PointerEventData&) override;
  void OnPointerExit(PointerEventData&) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 protected:
  void ApplyState();

 private:
  bool interactable_ = true;
  bool pressed_ = false, inside_ = false;
  bool scaled_ = false;
  Vec3 restScale_{1, 1, 1};
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  Signal<> onClick;
  void OnPointerClick(PointerEventData&) override;
  // A click from code (the scenario runner): false when the button cannot be clicked now.
  bool Click();
};

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Ref<Graphic> graphic;  // the check mark, shown while on
  Signal<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  void isOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  ToggleGroup* group() const { return group_.get(); }
  void group(ToggleGroup* g);

  void OnPointerClick(PointerEventData&) override;
  // A click from code (the scenario runner): false when the toggle cannot be clicked now.
  bool Click();
  void Start() override;
  void OnDestroy() override;

 private:
  void Set(bool on, bool notify);
  bool isOn_ = false;
  Ref<ToggleGroup> group_;
};

class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;
  void NotifyToggleOn(Toggle* on);
  bool AnyTogglesOn() const;
  void Register(Toggle* t);
  void Unregister(Toggle* t);
  // Whether `t` may turn itself off (not the last one on unless switch-off is allowed).
  bool CanSwitchOff(Toggle* t) const;

 private:
  std::vector<Ref<Toggle>> toggles_;
};

class Slider : public Selectable, public IDragHandler {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
  Slider() { transition = Transition::ColorTint; }  // shrinking under the finger would move the value
  Ref<RectTransform> fillRect, handleRect;
  Direction direction = Direction::LeftToRight;
  bool wholeNumbers = false;
  Signal<float> onValueChanged;

  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  void SetRange(float min, float max);
  float value() const { return value_; }
  void value(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void normalizedValue(float n);

  void OnPointerDown(PointerEventData&) override;
  void OnDrag(PointerEventData&) override;
  void Start() override;
  void UpdateVisuals();

 private:
  void Set(float v, bool notify);
  void UpdateFromPointer(Vec2 screen);
  float min_ = 0, max_ = 1, value_ = 0;
};

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // defaults to this object's rect
  bool horizontal = false, vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;       // seconds to spring back
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second
  float scrollSensitivity = 30;  // units per wheel notch
  Vec2 velocity;
  Signal<Vec2> onValueChanged;   // normalized position

  bool dragging() const { return dragging_; }
  Vec2 normalizedPosition();
  void normalizedPosition(Vec2 v);
  float verticalNormalizedPosition() { return normalizedPosition().y; }
  void verticalNormalizedPosition(float v) { SetNormalized(v, 1); }
  float horizontalNormalizedPosition() { return normalizedPosition().x; }
  void horizontalNormalizedPosition(float v) { SetNormalized(v, 0); }
  void StopMovement() { velocity = {}; }

  void OnInitializePotentialDrag(PointerEventData&) override;
  void OnBeginDrag(PointerEventData&) override;
  void OnDrag(PointerEventData&) override;
  void OnEndDrag(PointerEventData&) override;
  void OnScroll(PointerEventData&) override;
  void LateUpdate() override;

  // How far the content must move (in its parent's units) to sit inside the
  // view after moving by `delta`; zero when unrestricted or already inside.
  Vec2 CalculateOffset(Vec2 delta);

 private:
  RectTransform* View();
  void UpdateBounds();
  void SetContentAnchoredPosition(Vec2 p);
  void SetNormalized(float v, int axis);
  bool LocalPointer(Vec2 screen, Vec2& out);

  Rect viewBounds_, contentBounds_;
  Vec2 pointerStartLocal_, contentStartPosition_, prevPosition_;
  bool dragging_ = false;
  bool hasPrev_ = false;
};

class InputField : public Component,
                   public IPointerDownHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public ITextInputHandler {
 public:
  enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Password };
  enum class LineType { SingleLine, MultiLine };
  Ref<Text> textComponent;
  Ref<Graphic> placeholder;
  ContentType contentType = ContentType::Standard;
  LineType lineType = LineType::SingleLine;
  Color caretColor{1, 1, 1, 1};
  bool interactable = true;
  Signal<const std::string&> onValueChanged;
  Signal<const std::string&> onEndEdit;
  Signal<const std::string&> onSubmit;

  const std::string& text() const { return text_; }
  void text(const std::string& t);  // trimmed to the limit and the content type; notifies
  void SetTextWithoutNotify(const std::string& t);
  int characterLimit() const { return limit_; }
  void characterLimit(int n);  // 0 = none; trims the current text
  int caretPosition() const { return caret_; }
  void caretPosition(int cp);
  bool isFocused() const { return focused_; }
  const std::string& composition() const { return composition_; }

  void ActivateInputField();    // select it and start editing
  void DeactivateInputField();  // stop editing (end-edit fires)
  // Inserts at the caret, dropping what the content type refuses and what goes over the limit.
  void Insert(const std::string& utf8);
  void Paste();
  // The caret's rectangle in screen pixels (for placing the IME candidate window).
  Rect CaretScreenRect();

  void OnPointerDown(PointerEventData&) override;
  void OnSelect() override;
  void OnDeselect() override;
  void OnTextInput(const std::string& utf8) override;
  void OnTextEditing(const std::string& composition, int cursor) override;
  void OnKeyDown(Key key, KeyMods mods) override;
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  std::string Filter(const std::string& utf8, size_t existing) const;
  std::string Sanitize(const std::string& t);
  void SetInternal(std::string t, bool notify);
  void UpdateDisplay();
  float CaretLocalX(size_t codepoint);
  int CaretFromLocalX(float x);
  std::string text_, originalText_, composition_;
  int limit_ = 0;
  int caret_ = 0;
  bool focused_ = false;
  double blinkStart_ = 0;
  Ref<GameObject> caretObject_;
  Ref<GameObject> compositionMark_;  // underlines text the IME is still composing
};

}  // namespace engine
