#pragma once
// Turns pointer events on the play field into the game's input events
// (Down, Drag, Up, None). The platform reports presses, drags and releases
// with screen positions; one settable conversion maps them into the world
// and one predicate tells whether the pointer is over UI or a window covers
// the game.
#include <functional>

#include "game/game_types.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "ui/fevent.h"

class GameInputManager : public engine::Component {
 public:
  static GameInputManager* Instance();
  static orvia::uiframework::FEvent<InputType>& gameInputEvent();

  // The trigger area covering the play field (scaled to its size when enabled).
  engine::GameObject* boxCollider = nullptr;
  bool isMouseDown = false;
  bool isMouseDrag = false;

  // Screen pixels to world units. The default maps the 1080 x 1920 reference
  // screen (origin bottom-left) onto the play-field bounds.
  using ScreenToWorldFn = std::function<engine::Vec2(engine::Vec2 screen)>;
  static void SetScreenToWorld(ScreenToWorldFn fn);
  static engine::Vec2 ScreenToWorld(engine::Vec2 screen);
  // True while the pointer is over a UI element or a window lies above the
  // main game window; the default answers false.
  static void SetPointerBlocked(std::function<bool()> fn);
  static bool PointerBlocked();

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

  // Platform pointer events, screen pixels.
  void OnPointerDown(engine::Vec2 screen);
  void OnDrag(engine::Vec2 screen);  // every frame while pressed
  void OnPointerUp(engine::Vec2 screen);
  void OnPointerExit();

  engine::Vec2 pointerWorldPosition() const { return pointerWorld_; }
  // Whether a world point lies on the input box.
  bool OnBox(engine::Vec2 world) const;

 private:
  engine::Vec2 pointerWorld_;
};
