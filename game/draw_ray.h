#pragma once
// The predicted path while the player drags: a dotted line from the launch
// point to the first wall or bouncing block with a ghost ball where the ball
// would touch and a short continuation after the bounce, or, during super
// aim, the path through up to ten bounces down to the floor.
#include <vector>

#include "platform/math.h"
#include "platform/physics.h"
#include "platform/scene.h"

class BlockData;

class DrawRay {
 public:
  static constexpr float kCastLength = 1000;
  static constexpr int kMaxSuperSegments = 10;
  static constexpr float kReflectLength = 2;
  static constexpr float kGhostBack = 1.001f;  // the ghost ball sits a hair before the contact

  static DrawRay& instance();

  engine::Vec2 startPos;
  engine::Vec2 shootDir;

  void DrawLine(engine::Vec2 from, engine::Vec2 to, bool needReflect);
  void DrawSuperLine(engine::Vec2 from, engine::Vec2 to, int loopTime);
  void DrawALine(engine::Vec2 from, engine::Vec2 to);
  void HideLine();

  // What the plain aim line shows for a ball leaving `from` along `dir`: the
  // nearest wall or bouncing block it touches (blocks that let balls pass do
  // not count); false when it touches nothing. Draws nothing.
  bool FirstContact(engine::Vec2 from, engine::Vec2 dir, engine::RaycastHit2D& contact);
  // The block view's record behind a collider the cast met, or null (walls).
  static const BlockData* BlockOf(const engine::Collider2D* collider);

  // Dots on a segment of length d: ceil((d + 0.3) / 0.6).
  static int DotCount(float length);

  // The ghost ball comes from the scene set-up; one is made when none was given.
  void SetShootTipsBall(engine::GameObject* ball) { _shootTipsBall = ball; }
  engine::GameObject* shootTipsBall();
  engine::GameObject* rayParent();
  // The dots now shown, in drawing order.
  std::vector<engine::GameObject*> shownDots() const;

 private:
  DrawRay() = default;
  engine::Ref<engine::GameObject> _rayParent;
  engine::Ref<engine::GameObject> _shootTipsBall;
  std::vector<engine::Ref<engine::GameObject>> showRayObj;
  std::vector<engine::RaycastHit2D> hits_;
};
