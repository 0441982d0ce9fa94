/*
 * Turns pointer calls into broadcasts on one shared input event, remembering a press from call to
 * call. Screen positions are converted to world points first; a press must then land on the box
 * and find the pointer unblocked before it starts a gesture. Later drags and the release depend on
 * the flags that press left behind.
 */
#include "game/game_input_manager.h"

#include <cmath>

#include "game/game_setting.h"
#include "platform/log.h"

namespace {

GameInputManager* gInstance = nullptr;

GameInputManager::ScreenToWorldFn& Conversion() {
  static GameInputManager::ScreenToWorldFn fn;
  return fn;
}
std::function<bool()>& Blocked() {
  static std::function<bool()> fn;
  return fn;
}

constexpr engine::Vec2 kReferenceScreen{1080, 1920};

}  // namespace

GameInputManager* GameInputManager::Instance() { return gInstance; }

orvia::uiframework::FEvent<InputType>& GameInputManager::gameInputEvent() {
  static orvia::uiframework::FEvent<InputType> event;
  return event;
}

void GameInputManager::SetScreenToWorld(ScreenToWorldFn fn) { Conversion() = std::move(fn); }

engine::Vec2 GameInputManager::ScreenToWorld(engine::Vec2 screen) {
  if (Conversion()) return Conversion()(screen);
  // Linear mapping onto the bounds: with bounds of 5.4 and 9.6 either side of the origin, pixel
  // (810, 960) gives x = -5.4 + 0.75 * 10.8 = 2.7 and y = -9.6 + 0.5 * 19.2 = 0.
  const float left = GameSetting::GetLeftBound(), right = GameSetting::GetRightBound();
  const float top = GameSetting::GetTopBound(), bottom = GameSetting::GetBottomBound();
  return {left + screen.x / kReferenceScreen.x * (right - left), bottom + screen.y / kReferenceScreen.y * (top - bottom)};
}

void GameInputManager::SetPointerBlocked(std::function<bool()> fn) { Blocked() = std::move(fn); }
bool GameInputManager::PointerBlocked() { return Blocked() && Blocked()(); }

void GameInputManager::Awake() {
  gInstance = this;
  if (!boxCollider) boxCollider = engine::GameObject::Create("InputBox", gameObject());
}

void GameInputManager::OnDestroy() {
  // A manager destroyed after a newer one has awoken must leave the newer one registered.
  if (gInstance == this) gInstance = nullptr;
}

void GameInputManager::OnEnable() {
  if (!boxCollider) return;
  boxCollider->transform().position({0, 0, 0});
  boxCollider->transform().localScale({2 * GameSetting::GetRightBound(), 2 * GameSetting::GetTopBound(), 1});
}

bool GameInputManager::OnBox(engine::Vec2 world) const {
  if (!boxCollider) return false;
  const engine::Vec2 centre = boxCollider->transform().position().xy();
  const engine::Vec3 size = boxCollider->transform().lossyScale();
  return std::fabs(world.x - centre.x) <= size.x / 2 && std::fabs(world.y - centre.y) <= size.y / 2;
}

void GameInputManager::OnPointerDown(engine::Vec2 screen) {
  const engine::Vec2 world = ScreenToWorld(screen);
  if (!OnBox(world)) return;
  pointerWorld_ = world;
  if (PointerBlocked()) {
    // Leaves the gesture unstarted, so the drags and the release that follow broadcast nothing.
    isMouseDown = false;
    return;
  }
  engine::Log::Info("OnMouseDown");
  isMouseDown = true;
  isMouseDrag = false;
  gameInputEvent().BroadCastEvent(InputType::Down);
}

void GameInputManager::OnDrag(engine::Vec2 screen) {
  pointerWorld_ = ScreenToWorld(screen);
  if (isMouseDown) {
    isMouseDrag = true;
    gameInputEvent().BroadCastEvent(InputType::Drag);
  } else {
    isMouseDrag = false;
  }
}

void GameInputManager::OnPointerUp(engine::Vec2 screen) {
  pointerWorld_ = ScreenToWorld(screen);
  // A press released without a drag in between sends no Up, so a listener can't count on one after
  // each Down.
  if (isMouseDown && isMouseDrag) {
    engine::Log::Info("OnMouseUp");
    gameInputEvent().BroadCastEvent(InputType::Up);
  }
  // A release ends the gesture (blocked or not); the next starts with a press.
  isMouseDown = false;
  isMouseDrag = false;
}

void GameInputManager::OnPointerExit() { gameInputEvent().BroadCastEvent(InputType::None); }
