/*
 * Predicts a ball's path with circle casts of the ball's radius and shows it as dots taken from
 * the pool. DrawLine draws up to the first contact, places the ghost ball and can add a short
 * bounce; DrawSuperLine calls itself once per bounce. Both start by returning the previous dots
 * through HideLine. Casts share the hits_ buffer, so a hit must be copied out before the next
 * cast.
 */
#include "game/draw_ray.h"

#include <cmath>

#include "game/block.h"
#include "game/pool_manager.h"
#include "game/game_setting.h"
#include "game/sweep_hit.h"

namespace {

// Blocks that let balls pass do not end a predicted segment.
bool PassesThrough(const engine::RaycastHit2D& hit) {
  if (hit.collider->gameObject()->tag != "Block") return false;
  const BlockData* data = DrawRay::BlockOf(hit.collider);
  // A block whose record cannot be found ends the segment, like a wall.
  return data && !BlockData::BlockCanReflect(*data);
}

}  // namespace

// The block a collider belongs to (its graphic's parent view), or null.
const BlockData* DrawRay::BlockOf(const engine::Collider2D* c) {
  engine::GameObject* parent = c->gameObject()->parent();
  Block* view = parent ? parent->GetComponent<Block>() : nullptr;
  return view && view->blockData ? view->blockData.get() : nullptr;
}

bool DrawRay::FirstContact(engine::Vec2 from, engine::Vec2 dir, engine::RaycastHit2D& contact) {
  // The floor's layer is left out, so a line that would meet only the floor has no contact and
  // DrawLine shows nothing.
  engine::Physics2D::CircleCastAll(from, sweep::kBallRadius, dir, kCastLength,
                                   engine::LayerMask::GetMask({"Bound", "Block"}), hits_);
  const engine::RaycastHit2D* best = nullptr;
  for (const engine::RaycastHit2D& hit : hits_) {
    if (PassesThrough(hit)) continue;
    // The nearest hit is searched for, so the order of the cast's results does not matter.
    if (!best || hit.distance < best->distance) best = &hit;
  }
  if (!best) return false;
  contact = *best;
  return true;
}

DrawRay& DrawRay::instance() {
  // Never deleted, so its handles are not torn down among other statics at exit.
  static DrawRay* ray = new DrawRay();
  return *ray;
}

int DrawRay::DotCount(float length) {
  // A length of 2 gives 2.3 / 0.6 = 3.83, so 4 dots; a length of 0 still gives 1.
  return static_cast<int>(std::ceil((length + GameSetting::ShootRayLength) / (2 * GameSetting::ShootRayInterval)));
}

engine::GameObject* DrawRay::rayParent() {
  if (!_rayParent) _rayParent = engine::GameObject::Create("ShootRayParent");
  return _rayParent.get();
}

engine::GameObject* DrawRay::shootTipsBall() {
  if (!_shootTipsBall) {
    engine::GameObject* ghost = engine::GameObject::Create("ShootTipsBall");
    ghost->SetActive(false);
    _shootTipsBall = ghost;
  }
  return _shootTipsBall.get();
}

std::vector<engine::GameObject*> DrawRay::shownDots() const {
  std::vector<engine::GameObject*> out;
  for (const auto& dot : showRayObj)
    if (dot) out.push_back(dot.get());
  return out;
}

void DrawRay::HideLine() {
  // The field is read directly because shootTipsBall() would make a ghost just to hide it.
  if (_shootTipsBall) _shootTipsBall->SetActive(false);
  for (const auto& dot : showRayObj)
    if (dot) PoolManager::instance().RecyleObj(PoolType::rayPoint, dot.get());
  showRayObj.clear();
}

void DrawRay::DrawALine(engine::Vec2 from, engine::Vec2 to) {
  const int n = DotCount(engine::Vec2::Distance(from, to));
  engine::GameObject* parent = rayParent();
  for (int i = 0; i < n; ++i) {
    engine::GameObject* dot = PoolManager::instance().GetObj(PoolType::rayPoint);
    dot->name("RayPoint");
    dot->SetParent(parent, false);
    // The end point gets no dot: with n = 4 they stand at 0, 0.25, 0.5 and 0.75 of the way. A
    // following segment puts its first dot there, so none is doubled.
    const engine::Vec2 at = engine::Vec2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(n));
    dot->transform().position({at.x, at.y, 0});
    showRayObj.emplace_back(dot);
  }
}

void DrawRay::DrawLine(engine::Vec2 from, engine::Vec2 to, bool needReflect) {
  HideLine();
  const engine::Vec2 dir = GameSetting::GetSpeedDir(from, to);
  startPos = from;
  shootDir = dir;
  engine::RaycastHit2D contact;
  if (!FirstContact(from, dir, contact)) return;
  const engine::RaycastHit2D* best = &contact;
  // Steps back from the touched point by slightly more than one ball radius, along the line from
  // the launch point to that point.
  const engine::Vec2 end =
      best->point - GameSetting::GetSpeedDir(from, best->point) * (sweep::kBallRadius * kGhostBack);
  DrawALine(from, end);
  engine::GameObject* ghost = shootTipsBall();
  ghost->transform().position({end.x, end.y, 0});
  ghost->SetActive(true);
  if (needReflect) {
    const engine::Vec2 r = engine::Vec2::Reflect(dir, best->normal).Normalized();
    DrawALine(end, end + r * kReflectLength);
  }
}

void DrawRay::DrawSuperLine(engine::Vec2 from, engine::Vec2 to, int loopTime) {
  // Only the first segment clears the old path, so outside callers must pass 1; the recursive
  // calls keep the dots drawn so far.
  if (loopTime == 1) HideLine();
  if (loopTime > kMaxSuperSegments) return;
  const engine::Vec2 dir = GameSetting::GetSpeedDir(from, to);
  engine::Physics2D::CircleCastAll(from, sweep::kBallRadius, dir, kCastLength,
                                   engine::LayerMask::GetMask({"Bound", "Block", "Ground"}), hits_);
  // The floor is in this cast's mask, so the path can end there. Blocks that let balls pass are
  // skipped through the predicate.
  const engine::RaycastHit2D* best = sweep::ChooseHit(hits_, from, dir, kCastLength, PassesThrough);
  if (!best) return;
  const engine::RaycastHit2D hit = *best;  // the buffer is reused by the next segment
  const engine::Vec2 c = sweep::ContactCentre(hit);
  DrawALine(from, c);
  if (hit.collider->gameObject()->tag == "Ground") return;
  const engine::Vec2 r = engine::Vec2::Reflect(dir, hit.normal).Normalized();
  // The next segment starts at the ball's centre at contact and only needs a point along the
  // reflected direction. Call 10 still draws and call 11 returns, which bounds the recursion.
  DrawSuperLine(c, c + r * engine::Vec2::Distance(from, c), loopTime + 1);
}
