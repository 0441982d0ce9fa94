/*
 * Moves a ball in fixed steps by sweeping it along its direction, bouncing it recursively and
 * clamping it to the field. FixedUpdate() gets the sweep's result from MoveCheck2(), stores the
 * new direction, passes the end point through BoundCheck() and, on floor contact, calls Reset().
 * _beginMove marks flight and isBottomMove the roll home; StopMove() ends both. The launch point
 * and the speed-up count are read from BallManager, which is told of the first landing through
 * OnFirstStop() and of an arrival through OnBallFlyOver().
 */
#include "game/ball.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/ball_manager.h"
#include "game/block.h"
#include "game/sweep_hit.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"

namespace {

struct Layers {
  int block = engine::LayerMask::NameToLayer("Block");
  int bound = engine::LayerMask::NameToLayer("Bound");
  int ground = engine::LayerMask::NameToLayer("Ground");
};
// Looks the layer names up once, at the first call, not while statics are being initialised.
const Layers& GetLayers() {
  static const Layers layers;
  return layers;
}

// Equal as the engines' float comparison has it: within a millionth of the
// larger magnitude, or a few ulps of zero.
bool Approximately(float a, float b) {
  const float scale = std::max(std::fabs(a), std::fabs(b));
  return std::fabs(b - a) < std::max(1e-6f * scale, std::numeric_limits<float>::min() * 8);
}

// One buffer for every sweep: a level has picked its hit (and copied it)
// before it nests, so the levels never need their hits at the same time.
std::vector<engine::RaycastHit2D>& HitBuffer() {
  static std::vector<engine::RaycastHit2D> hits;
  return hits;
}

bool Contains(const std::vector<engine::Collider2D*>* list, const engine::Collider2D* c) {
  return list && std::find(list->begin(), list->end(), c) != list->end();
}

}  // namespace

void Ball::x(float value) {
  engine::Vec3 p = transform().localPosition();
  p.x = value;
  transform().localPosition(p);
}

void Ball::y(float value) {
  engine::Vec3 p = transform().localPosition();
  p.y = value;
  transform().localPosition(p);
}

// Works in world space and keeps the depth, while x() and y() change the local position.
void Ball::PlaceAt(engine::Vec2 p) {
  const float z = transform().position().z;
  transform().position({p.x, p.y, z});
}

void Ball::Shoot(engine::Vec2 endPos) {
  glide_.Kill();
  speedDir(GameSetting::GetSpeedDir(position(), endPos));
  _beginMove = true;
  isBottomMove = false;
  // The launch point lies on the floor, so the first sweep leaves the ground layer out; otherwise
  // the ball could land as it starts.
  _leaveGround = false;
}

// Takes direction and skin only; AddFlyBall() sets the place and the extra speed.
void Ball::CloneBall(const Ball& other) {
  glide_.Kill();
  _speedDir = other._speedDir;
  _beginMove = true;
  isBottomMove = false;
  _sprite = other._sprite;
}

// Puts the ball at the launch point at once, or lets it glide there. It does not report to the
// manager, so the caller has to settle the turn.
void Ball::StopMove(bool needAnim) {
  isBottomMove = false;
  _beginMove = false;
  _leaveGround = false;
  glide_.Kill();
  BallManager* manager = BallManager::Instance();
  const engine::Vec2 home = manager ? manager->ballStartPos() : position();
  if (needAnim) {
    // The tween moves the local position, while the launch point is a world position.
    const engine::Vec3 local = transform().parent() ? engine::Vec3(transform().parent()->InverseTransformPoint(home))
                                                    : engine::Vec3(home);
    glide_ = engine::DOLocalMove(transform(), engine::Vec2(local.x, local.y), kGlideHome);
  } else {
    PlaceAt(home);
  }
}

void Ball::OnDisable() { glide_.Kill(); }

Ball::ColliderData Ball::MoveCheck2() {
  return GetColliderFinalPos(position(), _speedDir, speed() * engine::Time::fixedDeltaTime(), 0, nullptr);
}

// Finds the first stop on the stretch, acts on it by tag and calls itself with the distance left;
// loopTime is the depth. Position and direction are only returned, but touched blocks,
// _isJoinBlackHole and lastMoveCheck change on the way, so a call is not a harmless query.
Ball::ColliderData Ball::GetColliderFinalPos(engine::Vec2 startPos, engine::Vec2 dir, float distance, int loopTime,
                                             std::vector<engine::Collider2D*>* needIgnore) {
  ColliderData result;
  if (loopTime > kLogDepth) engine::Log::Error(std::to_string(loopTime) + "次碰撞检测");
  // The depth limit ends a ball wedged between close surfaces: it stays at its last contact with
  // its last direction.
  if (distance <= 0 || loopTime > kMaxDepth) {
    result.colliderEndPos = startPos;
    result.colliderEndSpeedDir = dir;
    return result;
  }
  const Layers& layers = GetLayers();
  int mask = (1 << layers.block) | (1 << layers.bound);
  if (_leaveGround) mask |= 1 << layers.ground;

  const engine::Vec2 freeEnd = startPos + dir * distance;
  const engine::RaycastHit2D* chosen = sweep::FirstStop(
      startPos, dir, distance, mask,
      [needIgnore](const engine::RaycastHit2D& h) { return Contains(needIgnore, h.collider); }, HitBuffer());
  result.colliderEndPos = freeEnd;
  result.colliderEndSpeedDir = dir;
  if (!chosen) return result;
  const engine::RaycastHit2D hit = *chosen;  // the buffer is reused below
  engine::GameObject* hitObject = hit.collider->gameObject();
  const std::string& tag = hitObject->tag;

  if (tag == "Bound") {
    engine::Vec2 d = dir;
    BallManager* manager = BallManager::Instance();
    // Tilting starts with the fourth speed-up. A level ball (1, 0) with a draw of 0.03 leaves the
    // right wall as (-1, -0.03), so it sinks instead of crossing forever.
    const bool tilt = manager && manager->ballAccCount > kTiltAfterSpeedUps;
    if (tilt) d = d + engine::Vec2(0, -engine::Random::Range(0.0f, kMaxTilt));
    engine::Vec2 newDir = engine::Vec2::Reflect(d, hit.normal);
    // The tilt only lowers a bounce; one leaving upright would stay upright.
    if (tilt && std::fabs(newDir.x) < kSideNudge * newDir.Length())
      newDir.x += startPos.x > 0 ? -kSideNudge : kSideNudge;
    const engine::Vec2 newStart = sweep::ContactCentre(hit);
    const float used = engine::Vec2::Distance(startPos, newStart);
    // A negative remainder is only logged: the nested call returns newStart at once for a distance
    // of zero or less.
    if (distance - used < 0) engine::Log::Warning("？？");
    result = GetColliderFinalPos(newStart, newDir, distance - used, loopTime + 1, needIgnore);
    lastMoveCheck = "Boundtrue";
    return result;
  }
  if (tag == "Ground") {
    // The distance left is dropped, and FixedUpdate() replaces this height by the bottom bound
    // plus the radius.
    result.colliderEndPos = hit.point + hit.normal * (sweep::kBallRadius * kGroundLift);
    result.isTouchGround = true;
    lastMoveCheck = "Boundground";
    return result;
  }
  if (tag != "Block") return result;

  // The collider belongs to a child graphic of the block view.
  Block* view = hitObject->parent() ? hitObject->parent()->GetComponent<Block>() : nullptr;
  if (!view || !view->blockData) return result;
  // Read before OnTriggerBall(), so the switch goes by the type at the moment of the hit.
  const int type = view->blockData->blockType();
  // False means the ball passes through: the collider joins the ignore list and the same stretch
  // is swept again from the same start. The local list outlives the nested calls that point to it.
  if (!view->OnTriggerBall(this, dir)) {
    std::vector<engine::Collider2D*> own;
    std::vector<engine::Collider2D*>* list = needIgnore ? needIgnore : &own;
    list->push_back(hit.collider);
    result = GetColliderFinalPos(startPos, dir, distance, loopTime + 1, list);
    lastMoveCheck = "blockOnTriggerBall";
    return result;
  }

  switch (type) {
    case BlockType::_24_RandomDirBall: {
      // Not all unit length: {0.5, 0.5} is about 0.707 long, which shortens the exit offset and
      // the sweep alike. FixedUpdate() normalises the direction when it stores it.
      static constexpr engine::Vec2 kDirs[] = {{0, 1}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.25f, 0.5f}, {0.25f, 0.5f}};
      const engine::Vec2 newDir = kDirs[engine::Random::Range(0, 5)];
      const engine::Vec2 exit = view->transform().position().xy() + newDir * kRandomDirExit;
      // Swept only so that the blocks on the way out are touched; the ball
      // itself leaves from the exit point.
      result = GetColliderFinalPos(exit, newDir, distance - hit.distance - kRandomDirExit, loopTime + 1, nullptr);
      result.colliderEndPos = exit;
      result.colliderEndSpeedDir = newDir;
      break;
    }
    case BlockType::Rotate360Shoot: {
      float z = hit.collider->gameObject()->transform().rotation();
      while (z < 0) z += 360;
      const float rad = z * engine::kDeg2Rad;
      // Zero degrees is straight up and 90 gives (-1, 0), to the left. The step ends at the
      // muzzle; the distance left is not flown.
      const engine::Vec2 newDir{-std::sin(rad), std::cos(rad)};
      result.colliderEndPos = view->GetShootPoint() + newDir * kLauncherExit;
      result.colliderEndSpeedDir = newDir;
      BallManager::PlaySound("ballCollider");
      break;
    }
    case BlockType::BlackHoleIn: {
      Block* out = Block::blackHoleOut();
      if (_isJoinBlackHole || !out) break;  // passes over the entry (no exit on the board: likewise)
      // Set before the nested sweep, so meeting an entry again there passes over it. Reset()
      // clears it once the ball starts rolling home.
      _isJoinBlackHole = true;
      const engine::Vec2 exit = out->transform().position().xy();
      result = GetColliderFinalPos(exit, dir, distance - hit.distance, loopTime + 1, nullptr);
      result.colliderEndPos = exit;
      result.colliderEndSpeedDir = dir;
      break;
    }
    default: {
      const engine::Vec2 newDir = engine::Vec2::Reflect(dir, hit.normal);
      const engine::Vec2 newStart = sweep::ContactCentre(hit);
      BallManager::PlaySound("ballCollider");
      result = GetColliderFinalPos(newStart, newDir, distance - engine::Vec2::Distance(startPos, newStart),
                                   loopTime + 1, needIgnore);
      break;
    }
  }
  lastMoveCheck = "blocktrue";
  return result;
}

void Ball::GoBack(ColliderDir colliderDir) {
  // Reflection normals as the walls define them, and which way is into the field.
  engine::Vec2 normal, inward;
  switch (colliderDir) {
    case ColliderDir::Left: normal = inward = {1, 0}; break;
    case ColliderDir::Right: normal = inward = {-1, 0}; break;
    case ColliderDir::Top: normal = {0, 1}; inward = {0, -1}; break;
    case ColliderDir::Bottom: normal = {0, -1}; inward = {0, 1}; break;
  }
  // Only a ball heading into the wall turns; one already leaving it (placed
  // back on the wall after an exact bounce) keeps going.
  if (engine::Vec2::Dot(_speedDir, inward) < 0) _speedDir = engine::Vec2::Reflect(_speedDir, normal);
}

// The sign tests take the field to lie around the origin. With a left bound of -5 and a radius of
// 0.2, x = -4.9 is moved to -4.8. The floor does not turn the ball, it only marks the landing.
engine::Vec2 Ball::BoundCheck(ColliderData& colliderData) {
  engine::Vec2 p = colliderData.colliderEndPos;
  const float r = _radius;
  const float left = GameSetting::GetLeftBound(), right = GameSetting::GetRightBound();
  const float top = GameSetting::GetTopBound(), bottom = GameSetting::GetBottomBound();
  if (p.x < 0 && left > p.x - r) {
    GoBack(ColliderDir::Left);
    p.x = left + r;
  }
  if (p.x > 0 && right < p.x + r) {
    GoBack(ColliderDir::Right);
    p.x = right - r;
  }
  if (p.y > 0 && top < p.y + r) {
    GoBack(ColliderDir::Top);
    p.y = top - r;
  }
  if (p.y < 0 && bottom > p.y - r) {
    colliderData.isTouchGround = true;
    p.y = bottom + r;
  }
  return p;
}

void Ball::Reset() {
  BallManager* manager = BallManager::Instance();
  if (!manager) return;
  // For the first ball _beginMove stays set. Its next sweep skips the ground layer and ends below
  // the floor, BoundCheck() marks the landing again, and this time the arrival flag sends it
  // rolling.
  if (!manager->isHaveBallArrive()) {
    // The first ball home fixes the launch point where it is; it lands
    // (and finds itself home) at its next step.
    manager->OnFirstStop(this);
    return;
  }
  speedDir(GameSetting::GetSpeedDir(position(), manager->ballStartPos()));
  _beginMove = false;
  isBottomMove = true;
  _isJoinBlackHole = false;
}

void Ball::FixedUpdate() {
  if (_isPause) return;
  const float dt = engine::Time::fixedDeltaTime();
  if (_beginMove) {
    lastlastPos = lastPos;
    lastPos = position();
    ColliderData result = MoveCheck2();
    // Stored before BoundCheck(), because GoBack() turns the stored direction and would be
    // overwritten otherwise.
    speedDir(result.colliderEndSpeedDir);
    if (result.isTouchGround) result.colliderEndPos.y = GameSetting::GetBottomBound() + _radius;
    PlaceAt(BoundCheck(result));
    _leaveGround = true;
    if (result.isTouchGround) {
      Reset();
      _leaveGround = false;
    }
  }
  // Not an else branch: a ball that has just landed starts rolling in the same step.
  if (isBottomMove) {
    BallManager* manager = BallManager::Instance();
    if (!manager) return;
    const engine::Vec2 home = manager->ballStartPos();
    const engine::Vec2 at = position();
    const engine::Vec2 delta = home - at;
    const float step = speed() * dt;
    const float length = delta.Length();
    // Never overshoots: 1 unit away with a step of 0.25 covers a quarter of the way, and a last
    // stretch shorter than the step ends exactly at home. The test also keeps a zero length out of
    // the division.
    const engine::Vec2 next = length <= step ? home : at + delta * (step / length);
    PlaceAt(next);
    if (Approximately(next.x, home.x)) {
      StopMove(false);
      // Last, because it can end the turn and recycle this very ball through ClearOneRoundBall().
      manager->OnBallFlyOver(this);
    }
  }
}
