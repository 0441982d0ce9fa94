// Our exact circle cast against one block, beside Box2D's shape cast on the
// same shapes. Counters report how far each stops from the true contact.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"

#ifdef BV_HAVE_BOX2D
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_distance.h>
#include <box2d/b2_polygon_shape.h>
#endif

using namespace engine;

namespace {

constexpr float kBall = 0.1307f;
constexpr float kHalf = 0.33f;  // a block cell's collider half size
constexpr float kLength = 6.0f;

struct Case {
  Vec2 origin, dir;
};

// Casts from below toward the block at the origin, fanned over 120 degrees.
std::vector<Case> Cases() {
  std::vector<Case> out;
  for (int i = 0; i < 64; ++i) {
    float a = (-60.0f + 120.0f * i / 63.0f) * kDeg2Rad;
    Vec2 dir{std::sin(a), std::cos(a)};
    out.push_back({Vec2{0, 0} - dir * 3.0f + Vec2{0.05f * (i % 5), 0}, dir});
  }
  return out;
}

// Exact travel to contact for a circle against an axis-aligned box, by
// bisection on the distance function (independent of both casts).
double TrueTravel(const Case& c) {
  auto dist = [&](double t) {
    double x = c.origin.x + c.dir.x * t, y = c.origin.y + c.dir.y * t;
    double dx = std::max(std::fabs(x) - kHalf, 0.0), dy = std::max(std::fabs(y) - kHalf, 0.0);
    return std::sqrt(dx * dx + dy * dy) - kBall;
  };
  double lo = 0, hi = kLength;
  if (dist(hi) > 0) {
    // Might miss: find the closest approach first.
    double best = hi, bestD = dist(hi);
    for (int i = 0; i <= 6000; ++i) {
      double t = kLength * i / 6000;
      if (dist(t) < bestD) bestD = dist(t), best = t;
    }
    if (bestD > 0) return -1;
    hi = best;
  }
  for (int i = 0; i < 200; ++i) {
    double mid = (lo + hi) / 2;
    (dist(mid) > 0 ? lo : hi) = mid;
  }
  return hi;
}

BoxCollider2D* MakeBlock() {
  Log::SetEcho(false);
  Engine::Instance().Reset();
  GameObject* go = GameObject::Create("block");
  auto* box = go->AddComponent<BoxCollider2D>();
  box->size = {2 * kHalf, 2 * kHalf};
  Physics2D::SyncTransforms();
  return box;
}

void BM_CircleCastOneBlock_Ours(benchmark::State& state) {
  BoxCollider2D* box = MakeBlock();
  auto cases = Cases();
  double worst = 0;
  for (auto& c : cases) {
    double truth = TrueTravel(c);
    auto hit = Physics2D::CastAgainst(*box, c.origin, kBall, c.dir, kLength);
    if (truth >= 0 && hit) worst = std::max(worst, std::fabs(hit->distance - truth));
  }
  size_t i = 0;
  for (auto _ : state) {
    const Case& c = cases[i++ & 63];
    benchmark::DoNotOptimize(Physics2D::CastAgainst(*box, c.origin, kBall, c.dir, kLength));
  }
  state.counters["max_contact_error"] = worst;
}
BENCHMARK(BM_CircleCastOneBlock_Ours);

#ifdef BV_HAVE_BOX2D
void BM_CircleCastOneBlock_Box2D(benchmark::State& state) {
  b2PolygonShape block;
  block.SetAsBox(kHalf, kHalf);
  b2CircleShape ball;
  ball.m_radius = kBall;
  auto cases = Cases();
  std::vector<b2ShapeCastInput> inputs(cases.size());
  for (size_t k = 0; k < cases.size(); ++k) {
    b2ShapeCastInput& in = inputs[k];
    in.proxyA.Set(&block, 0);
    in.proxyB.Set(&ball, 0);
    in.transformA.SetIdentity();
    in.transformB.Set(b2Vec2(cases[k].origin.x, cases[k].origin.y), 0);
    in.translationB = b2Vec2(cases[k].dir.x * kLength, cases[k].dir.y * kLength);
  }
  double worst = 0;
  for (size_t k = 0; k < cases.size(); ++k) {
    b2ShapeCastOutput out;
    double truth = TrueTravel(cases[k]);
    if (truth >= 0 && b2ShapeCast(&out, &inputs[k])) worst = std::max(worst, std::fabs(out.lambda * kLength - truth));
  }
  size_t i = 0;
  for (auto _ : state) {
    b2ShapeCastOutput out;
    benchmark::DoNotOptimize(b2ShapeCast(&out, &inputs[i++ & 63]));
    benchmark::DoNotOptimize(out);
  }
  state.counters["max_contact_error"] = worst;
}
BENCHMARK(BM_CircleCastOneBlock_Box2D);
#endif

}  // namespace
