/*
 * Builds four box colliders as child objects and lays them just outside the field, so that their
 * inner faces lie on GameSetting's bounds.
 */
#include "game/bound_manager.h"

#include "game/game_setting.h"

namespace {
BoundManager* gBounds = nullptr;
}

BoundManager* BoundManager::Instance() { return gBounds; }

void BoundManager::Awake() { gBounds = this; }

void BoundManager::OnDestroy() {
  if (gBounds == this) gBounds = nullptr;
}

engine::GameObject* BoundManager::MakeWall(const char* name, const char* marker) {
  engine::GameObject* wall = engine::GameObject::Create(name, gameObject());
  wall->layer = engine::LayerMask::NameToLayer(marker);
  wall->tag = marker;
  wall->AddComponent<engine::BoxCollider2D>();
  return wall;
}

void BoundManager::Init() {
  // Each wall is made once and then reused, so Init can run again to place the walls anew after
  // the bounds change.
  if (!TopBoundObj) TopBoundObj = MakeWall("TopBound", "Bound");
  if (!BottomBoundObj) BottomBoundObj = MakeWall("BottomBound", "Ground");
  if (!LeftBoundObj) LeftBoundObj = MakeWall("LeftBound", "Bound");
  if (!RightBoundObj) RightBoundObj = MakeWall("RightBound", "Bound");
  // Half the thickness pushes each centre outward: with width 10 and a top bound of 6, the centre
  // is at 11 and the inner face at 6.
  boundRadius = width / 2;
  const float top = GameSetting::GetTopBound();
  const float bottom = GameSetting::GetBottomBound();
  const float left = GameSetting::GetLeftBound();
  const float right = GameSetting::GetRightBound();
  auto place = [](engine::GameObject* wall, engine::Vec2 at, engine::Vec2 size) {
    wall->transform().position({at.x, at.y, 0});
    auto* box = wall->GetComponent<engine::BoxCollider2D>();
    box->size = size;
    box->ShapeChanged();
  };
  // The lengths take the field as symmetric about the origin. An extraSize of 3 adds 1.5 at each
  // end, so the walls overlap at the corners.
  place(TopBoundObj, {0, top + boundRadius}, {2 * right + extraSize, width});
  place(BottomBoundObj, {0, bottom - boundRadius}, {2 * right + extraSize, width});
  place(LeftBoundObj, {left - boundRadius, 0}, {width, 2 * top + extraSize});
  place(RightBoundObj, {right + boundRadius, 0}, {width, 2 * top + extraSize});
}
