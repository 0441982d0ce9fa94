// The ball's sweep picks its contact with sweep::FirstStop, which casts only
// as far along as it needs; the super-aim line picks from the whole cast
// with sweep::ChooseHit. Both must name the same contact for every sweep,
// including the ones a bouncing ball makes: from a contact centre, touching
// the surface it leaves, with colliders it was told to ignore.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/sweep_hit.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"

namespace {

using engine::RaycastHit2D;
using engine::Vec2;

engine::Collider2D* Box(Vec2 at, Vec2 size, float rotation, const char* layer) {
  engine::GameObject* go = engine::GameObject::Create("box");
  go->transform().localPosition({at.x, at.y, 0});
  go->transform().localRotation(rotation);
  go->layer = engine::LayerMask::NameToLayer(layer);
  auto* b = go->AddComponent<engine::BoxCollider2D>();
  b->size = size;
  return b;
}

TEST(BallSweep, FirstStopIsTheContactChooseHitPicksFromTheWholeCast) {
  engine::Log::SetEcho(false);
  engine::Engine::Instance().Reset();
  engine::Random::InitState(9);
  std::vector<engine::Collider2D*> blocks;
  for (int row = 0; row < 12; ++row)
    for (int col = 0; col < 11; ++col)
      if (engine::Random::Range(0, 4) != 0)
        blocks.push_back(Box({-5.25f + col * 1.05f, -2 + row * 1.05f}, {0.95f, 0.95f},
                             engine::Random::Range(0, 3) ? 0.0f : 45.0f, "Block"));
  Box({-5.85f, 4}, {0.2f, 30}, 0, "Bound");
  Box({5.85f, 4}, {0.2f, 30}, 0, "Bound");
  Box({0, 14.1f}, {12, 0.2f}, 0, "Bound");
  engine::Physics2D::SetCellSize(1.05f);
  engine::Physics2D::SyncTransforms();
  const int mask = engine::LayerMask::GetMask({"Block", "Bound"});

  std::vector<RaycastHit2D> all, scratch;
  int bounces = 0;
  for (int i = 0; i < 400; ++i) {
    const float a = engine::Random::Range(0.0f, 2 * engine::kPi);
    Vec2 start{engine::Random::Range(-5.5f, 5.5f), engine::Random::Range(-7.5f, 13.5f)};
    Vec2 dir{std::cos(a), std::sin(a)};
    float distance = engine::Random::Range(0.1f, 12.0f);
    std::vector<engine::Collider2D*> ignored;
    if (i % 3 == 0)
      for (int k = 0; k < 8; ++k)
        ignored.push_back(blocks[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(blocks.size())))]);
    auto skip = [&ignored](const RaycastHit2D& h) {
      return std::find(ignored.begin(), ignored.end(), h.collider) != ignored.end();
    };
    // A ball bounces on from its contact centre, touching what it leaves:
    // each sweep here is followed by a few such bounces.
    for (int bounce = 0; bounce < 4; ++bounce) {
      engine::Physics2D::CircleCastAll(start, sweep::kBallRadius, dir, distance, mask, all);
      const RaycastHit2D* want = sweep::ChooseHit(all, start, dir, distance, skip);
      const RaycastHit2D* got = sweep::FirstStop(start, dir, distance, mask, skip, scratch);
      ASSERT_EQ(got == nullptr, want == nullptr) << "sweep " << i << " bounce " << bounce;
      if (!want) break;
      ASSERT_EQ(got->collider, want->collider) << "sweep " << i << " bounce " << bounce;
      ASSERT_EQ(got->distance, want->distance) << "sweep " << i << " bounce " << bounce;
      const RaycastHit2D hit = *want;
      const Vec2 next = sweep::ContactCentre(hit);
      distance -= Vec2::Distance(start, next);
      if (distance <= 0) break;
      start = next;
      dir = Vec2::Reflect(dir, hit.normal);
      ++bounces;
    }
  }
  EXPECT_GT(bounces, 200);  // the sweeps did bounce on from contacts
  engine::Physics2D::SetCellSize(1.0f);
  engine::Engine::Instance().Reset();
}

}  // namespace
