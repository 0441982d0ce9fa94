#pragma once
// The contact a moving ball stops at, shared by the ball's sweep and the
// super-aim prediction so that the line shows exactly what a ball will do.
#include <vector>

#include "platform/math.h"
#include "platform/physics.h"

namespace sweep {

constexpr float kBallRadius = 0.1307f;

// Centre of the ball when it touches at `hit`.
inline engine::Vec2 ContactCentre(const engine::RaycastHit2D& hit) { return hit.point + hit.normal * kBallRadius; }

// Walks the hits in the order the cast reported them. A hit counts only if
// it lies ahead (the contact within 90 degrees of `dir`: a surface the ball is
// leaving, touched at distance 0 behind it, must not stop it) and its contact
// centre is nearer than the best so far (starting from `distance`); once one
// is chosen only a strictly shorter travel can replace it. `skip(hit)` drops
// hits the caller ignores.
template <class Skip>
const engine::RaycastHit2D* ChooseHit(const std::vector<engine::RaycastHit2D>& hits, engine::Vec2 start,
                                      engine::Vec2 dir, float distance, Skip&& skip) {
  const engine::RaycastHit2D* best = nullptr;
  float bestCentre = distance;
  for (const engine::RaycastHit2D& hit : hits) {
    if (skip(hit)) continue;
    if (best && !(hit.distance < best->distance)) continue;
    const engine::Vec2 toContact = hit.point - start;
    const float centreDistance = engine::Vec2::Distance(start, ContactCentre(hit));
    // Angle at most 90 degrees, without the acos.
    if (engine::Vec2::Dot(toContact, dir) >= 0 && centreDistance < bestCentre) {
      best = &hit;
      bestCentre = centreDistance;
    }
  }
  return best;
}

// The hit ChooseHit would pick from the whole cast of the ball from `start`
// along `dir` for `distance` on `mask`, found by casting only as far along
// as it takes (Physics2D::CircleCastFirst): the same contact for the ball's
// sweep at a fraction of the cost when it is fast. ChooseHit's pick is the
// first hit in the cast's order that `skip` keeps, that lies ahead and that
// stops short of `distance` (a later hit would need a strictly shorter
// travel than one earlier in that order, which never comes). The hit lives
// in `scratch`.
template <class Skip>
const engine::RaycastHit2D* FirstStop(engine::Vec2 start, engine::Vec2 dir, float distance, int mask, Skip&& skip,
                                      std::vector<engine::RaycastHit2D>& scratch) {
  return engine::Physics2D::CircleCastFirst(
      start, kBallRadius, dir, distance, mask,
      [&](const engine::RaycastHit2D& hit) {
        if (skip(hit)) return false;
        const engine::Vec2 toContact = hit.point - start;
        const float centreDistance = engine::Vec2::Distance(start, ContactCentre(hit));
        return engine::Vec2::Dot(toContact, dir) >= 0 && centreDistance < distance;
      },
      scratch);
}

}  // namespace sweep
