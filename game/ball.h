#pragma once
// One ball. It moves by its own rules in the fixed step: each step it sweeps
// a circle along its direction over the step's distance, stops at the nearest
// relevant contact, lets the touched block act, turns by the block type or
// the wall, and goes on with the distance left. Once it touches the floor it
// rolls along the floor to the launch point and reports home.
#include <string>
#include <vector>

#include "game/game_setting.h"
#include "game/game_types.h"
#include "platform/math.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/tween.h"

class Ball : public engine::Component {
 public:
  // The result of a sweep.
  struct ColliderData {
    engine::Vec2 colliderEndPos;
    engine::Vec2 colliderEndSpeedDir;  // not necessarily unit length
    bool isTouchGround = false;
  };

  static constexpr int kLogDepth = 10;   // deeper sweeps log an error per level
  static constexpr int kMaxDepth = 50;   // deeper sweeps stop where they are
  static constexpr float kRandomDirExit = 0.70035f;
  static constexpr float kLauncherExit = 0.2615307f;
  static constexpr float kGroundLift = 1.1f;
  static constexpr float kTiltAfterSpeedUps = 3;  // speed-ups after which wall bounces tilt down
  static constexpr float kMaxTilt = 0.05f;
  // A ball moving straight up and down between the top wall and a block
  // that cannot break (a dead block, or one it left a random-direction
  // block under) would never come home: after the same speed-ups, a wall
  // bounce with less sideways motion than kMaxTilt gets that much more,
  // toward the middle of the field.
  static constexpr float kSideNudge = kMaxTilt;
  static constexpr float kGlideHome = 0.3f;

  float _radius = GameSetting::BallRadius;
  float _speed = GameSetting::BallStartFlySpeed;
  float acceSpeed = 0;
  bool _beginMove = false;
  bool isBottomMove = false;
  bool _isPause = false;
  bool _leaveGround = false;
  bool _isJoinBlackHole = false;
  int id = 0;
  engine::Vec2 lastPos, lastlastPos;
  std::string lastMoveCheck;

  float speed() const { return _speed + acceSpeed; }
  bool isFly() const { return _beginMove || isBottomMove; }
  engine::Vec2 speedDir() const { return _speedDir; }
  void speedDir(engine::Vec2 dir) { _speedDir = dir.Normalized(); }

  void Shoot(engine::Vec2 endPos);
  void CloneBall(const Ball& other);
  void StopMove(bool needAnim);
  void PauseMove(bool state) { _isPause = state; }
  void SetAcceSpeed(float value) { acceSpeed = value; }
  // Skin index into the ball sprites (10: the add-100-balls skin).
  void SetImage(int sprite) { _sprite = sprite; }
  int image() const { return _sprite; }

  float x() const { return transform().localPosition().x; }
  void x(float value);
  float y() const { return transform().localPosition().y; }
  void y(float value);
  engine::Vec2 position() const { return transform().position().xy(); }

  ColliderData MoveCheck2();
  // `needIgnore` holds the pass-through colliders met so far in this step;
  // null until the first one.
  ColliderData GetColliderFinalPos(engine::Vec2 startPos, engine::Vec2 dir, float distance, int loopTime,
                                   std::vector<engine::Collider2D*>* needIgnore);
  // Keeps the end position inside the play field; may turn the ball and set
  // isTouchGround. Returns the clamped position.
  engine::Vec2 BoundCheck(ColliderData& colliderData);
  void GoBack(ColliderDir colliderDir);
  // Landing.
  void Reset();

  void FixedUpdate() override;
  void OnDisable() override;

 private:
  void PlaceAt(engine::Vec2 p);
  engine::Vec2 _speedDir{0, 1};
  int _sprite = 0;
  engine::Tween glide_;
};
