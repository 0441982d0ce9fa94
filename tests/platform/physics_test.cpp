/*
 * Checks circle casts, point overlaps and shape syncing in Physics2D. The early tests place one or
 * a few colliders and compare against geometry worked out by hand, while the later ones fire
 * seeded random casts and compare the grid's answers with CastAgainst on each collider, or with a
 * bisected distance function. Objects and colliders live in global engine state, so the fixture
 * resets the engine around each of its tests. The cell size and the auto-sync flag are static too,
 * and tests that change them put them back at the end. A moved collider counts at its new place
 * only after a sync, whereas newly created or toggled ones are queried here without an explicit
 * one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"

using namespace engine;

namespace {

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Engine::Instance().Reset();
  }
  void TearDown() override { Engine::Instance().Reset(); }

  // Makes an unparented box, so its local position is also its world position. The size is the
  // full width and height: {2, 2} at (5, 0) has its left face at x = 4. Rotation is in degrees.
  // The layer matters only to tests that filter by mask or read the layer.
  BoxCollider2D* Box(Vec2 at, Vec2 size, float rotation = 0, const char* layer = "Block") {
    GameObject* go = GameObject::Create("box");
    go->transform().localPosition(at);
    go->transform().localRotation(rotation);
    go->layer = LayerMask::NameToLayer(layer);
    auto* b = go->AddComponent<BoxCollider2D>();
    b->size = size;
    return b;
  }
};

// The tolerance is absolute and applies to each component separately. Passing 0 demands equal
// values, which the CircleCastFirst test relies on.
void ExpectVec(Vec2 got, Vec2 want, float tol = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
}

TEST_F(PhysicsTest, FaceHitReportsContactNormalAndTravel) {
  auto* box = Box({5, 0}, {2, 2});
  // The circle touches the face x = 4 when its centre is one radius short of it, at 3.5. The
  // fraction is that travel over the cast length, 3.5 / 10.
  auto hit = Physics2D::CircleCast({0, 0}, 0.5f, {1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, box);
  EXPECT_FLOAT_EQ(hit->distance, 3.5f);
  EXPECT_FLOAT_EQ(hit->fraction, 0.35f);
  ExpectVec(hit->point, {4, 0});
  ExpectVec(hit->normal, {-1, 0});
  ExpectVec(hit->centroid, {3.5f, 0});
}

TEST_F(PhysicsTest, CornerHitUsesTheRoundedCorner) {
  Box({5, 0}, {2, 2});
  // Centre line 0.3 above the top face: the circle meets the corner (4, 1)
  // when the centre is 0.4 short of it in x (0.3-0.4-0.5 triangle).
  auto hit = Physics2D::CircleCast({0, 1.3f}, 0.5f, {1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 3.6f, 1e-5);
  ExpectVec(hit->point, {4, 1});
  // The normal runs from the corner to the circle's centre: (3.6 - 4, 1.3 - 1) / 0.5 = (-0.8,
  // 0.6).
  ExpectVec(hit->normal, {-0.8f, 0.6f});
  EXPECT_FALSE(Physics2D::CircleCast({0, 1.6f}, 0.5f, {1, 0}, 10));  // passes over
  EXPECT_FALSE(Physics2D::CircleCast({0, 0}, 0.5f, {1, 0}, 3.4f));   // too short
}

TEST_F(PhysicsTest, RotatedBoxIsMetAtItsVertex) {
  Box({5, 0}, {2, 2}, 45);
  auto hit = Physics2D::CircleCast({0, 0}, 0.5f, {1, 0}, 10);
  ASSERT_TRUE(hit);
  // Half the diagonal of a 2x2 box is the square root of 2, so at 45 degrees the nearest vertex
  // lies at about x = 3.586 and the centre stops half a unit before it.
  float vertexX = 5 - std::sqrt(2.0f);
  EXPECT_NEAR(hit->distance, vertexX - 0.5f, 1e-5);
  ExpectVec(hit->point, {vertexX, 0});
  ExpectVec(hit->normal, {-1, 0});
}

TEST_F(PhysicsTest, CircleColliderAndScaledParents) {
  GameObject* parent = GameObject::Create("p");
  parent->transform().localScale({2, 2, 1});
  GameObject* go = GameObject::Create("c", parent);
  go->transform().localPosition({0, 2.5f});  // world (0, 5)
  auto* circle = go->AddComponent<CircleCollider2D>();
  circle->radius = 0.5f;  // world radius 1
  // The circle's lowest point is 5 - 1 = 4, and the cast radius takes off another 0.5, which gives
  // 3.5. Ignoring the parent's scale for either the position or the radius would change this
  // number.
  auto hit = Physics2D::CircleCast({0, 0}, 0.5f, {0, 1}, 10);
  ASSERT_TRUE(hit);
  EXPECT_FLOAT_EQ(hit->distance, 3.5f);
  ExpectVec(hit->point, {0, 4});
  ExpectVec(hit->normal, {0, -1});
}

TEST_F(PhysicsTest, OverlapAtTheStartIsReportedAtDistanceZero) {
  Box({5, 0}, {2, 2});
  // The circle reaches x = 4.3 and so already overlaps the face at x = 4. The cast runs along the
  // face, yet the expected normal is (-1, 0): it comes from the overlap and not from the direction
  // of travel.
  auto hit = Physics2D::CircleCast({3.8f, 0}, 0.5f, {0, 1}, 1);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->distance, 0);
  ExpectVec(hit->point, {4, 0});
  ExpectVec(hit->normal, {-1, 0});
}

TEST_F(PhysicsTest, LeavingASurfaceItTouchesIsNotAHit) {
  // Where a bounce leaves the ball: touching the face, moving away.
  Box({5, 0}, {2, 2});
  float touching = 4 - 0.1307f;
  EXPECT_FALSE(Physics2D::CircleCast({touching, 0}, 0.1307f, {-1, 0.3f}, 2));
  // The same starting contact counts as soon as the direction leads into the face, so touching
  // alone does not decide between hit and miss.
  auto back = Physics2D::CircleCast({touching, 0}, 0.1307f, {1, 0}, 2);
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->distance, 0, 1e-6);
}

TEST_F(PhysicsTest, CastAllSortsByDistanceAndFiltersLayers) {
  // Created out of distance order, so a list left in creation order would fail. The travels are
  // 3.4 for near, 5.8 for wall and 7.4 for far.
  auto* far = Box({8, 0}, {1, 1});
  auto* near = Box({4, 0}, {1, 1});
  auto* wall = Box({6, 0}, {0.2f, 4}, 0, "Bound");
  auto all = Physics2D::CircleCastAll({0, 0}, 0.1f, {1, 0}, 20);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].collider, near);
  EXPECT_EQ(all[1].collider, wall);
  EXPECT_EQ(all[2].collider, far);
  auto blocks = Physics2D::CircleCastAll({0, 0}, 0.1f, {1, 0}, 20, LayerMask::GetMask({"Block"}));
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1].collider, far);
}

TEST_F(PhysicsTest, ConcavePolygonIsHitInsideItsNotch) {
  GameObject* go = GameObject::Create("L");
  go->layer = LayerMask::NameToLayer("Block");
  auto* poly = go->AddComponent<PolygonCollider2D>();
  // An L: the notch is the top-right quarter of a 2x2 square.
  poly->points = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  poly->ShapeChanged();
  // The circle spans x from 1.25 to 1.75, clear of the notch's wall at x = 1, and lands on its
  // floor at y = 1. Treating the outline as its convex hull would stop it sooner, on the slanted
  // edge from (2, 1) to (1, 2).
  auto hit = Physics2D::CircleCast({1.5f, 5}, 0.25f, {0, -1}, 10);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 5 - 1 - 0.25f, 1e-5);
  ExpectVec(hit->point, {1.5f, 1});
  ExpectVec(hit->normal, {0, 1});
  EXPECT_EQ(Physics2D::OverlapPoint({1.5f, 1.5f}), nullptr);  // the notch is empty
  EXPECT_EQ(Physics2D::OverlapPoint({0.5f, 1.5f}), poly);
}

TEST_F(PhysicsTest, FloorContactCentreIsExactlyRadiusAboveTheFloor) {
  const float bottom = -5.0f, r = 0.1307f;
  // The box is 1 high and centred half a unit below bottom, which puts its top face at exactly -5.
  auto* floor = Box({0, bottom - 0.5f}, {20, 1}, 0, "Ground");
  (void)floor;
  for (float x : {-3.3f, 0.0f, 0.77f, 2.9f}) {
    // The centre falls about 8.08, so the slope carries it about 2.42 sideways. Even from x = 2.9
    // it lands well inside the floor, which ends at x = 10, and never meets a corner.
    auto hit = Physics2D::CircleCast({x, 3.21f}, r, {0.3f, -1}, 40);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->point.y, bottom);
    // Compared exactly, without a tolerance: a centre worked out as start plus direction times
    // travel could differ from bottom + r by a rounding step.
    EXPECT_EQ(hit->centroid.y, bottom + r) << "x=" << x;
  }
}

TEST_F(PhysicsTest, CollidersMoveForQueriesOnlyAfterASync) {
  auto* box = Box({5, 0}, {2, 2});
  // Fixes the shape at x = 5 first. The move that follows is then a change to a known collider,
  // which the next cast must not see: it still reports 3.5, not 5.5.
  Physics2D::SyncTransforms();
  box->gameObject()->transform().localPosition({7, 0});
  EXPECT_FLOAT_EQ(Physics2D::CircleCast({0, 0}, 0.5f, {1, 0}, 20)->distance, 3.5f);
  Engine::Instance().Step(0.02);  // a fixed step syncs
  EXPECT_FLOAT_EQ(Physics2D::CircleCast({0, 0}, 0.5f, {1, 0}, 20)->distance, 5.5f);
  // With the flag on, the query itself picks up the move to x = 9, with no step or explicit sync:
  // 9 - 1 - 0.5 = 7.5.
  Physics2D::autoSyncTransforms = true;
  box->gameObject()->transform().localPosition({9, 0});
  EXPECT_FLOAT_EQ(Physics2D::CircleCast({0, 0}, 0.5f, {1, 0}, 20)->distance, 7.5f);
  Physics2D::autoSyncTransforms = false;
}

TEST_F(PhysicsTest, DisabledAndDestroyedCollidersLeaveTheWorld) {
  auto* a = Box({5, 0}, {2, 2});
  // Neither toggle is followed by a sync, so enabling and disabling must take effect for the very
  // next cast, unlike a move.
  a->enabled(false);
  EXPECT_FALSE(Physics2D::CircleCast({0, 0}, 0.5f, {1, 0}, 20));
  a->enabled(true);
  EXPECT_TRUE(Physics2D::CircleCast({0, 0}, 0.5f, {1, 0}, 20));
  Destroy(a->gameObject());
  // The step comes between Destroy and the checks, so the test makes no claim about casts in the
  // gap before it.
  Engine::Instance().Step(0);
  EXPECT_FALSE(Physics2D::CircleCast({0, 0}, 0.5f, {1, 0}, 20));
  EXPECT_EQ(Physics2D::colliderCount(), 0u);
}

// The grid must never lose a hit: compare with casting against every collider.
TEST_F(PhysicsTest, BroadPhaseAgreesWithBruteForce) {
  // A fixed seed repeats the same layout and casts on each run, so the cast number in a failure
  // message can be reproduced.
  Random::InitState(3);
  std::vector<Collider2D*> all;
  for (int row = 0; row < 12; ++row)
    for (int col = 0; col < 11; ++col)
      if (Random::Range(0, 3) != 0)
        all.push_back(Box({-3.5f + col * 0.7f, -3 + row * 0.7f}, {0.66f, 0.66f}, Random::Range(0, 2) ? 0.0f : 30.0f));
  // The walls are 20 high and span many 0.7 cells. A collider reported once per cell, and not once
  // per cast, would push the hit count above the expected one.
  all.push_back(Box({-3.95f, 0}, {0.1f, 20}, 0, "Bound"));
  all.push_back(Box({3.95f, 0}, {0.1f, 20}, 0, "Bound"));
  // Matches the spacing of the boxes. Those turned by 30 degrees reach about 0.45 from their
  // centre, more than half a cell, so they stick out into neighbouring cells.
  Physics2D::SetCellSize(0.7f);
  Physics2D::SyncTransforms();
  std::vector<RaycastHit2D> hits;
  for (int i = 0; i < 500; ++i) {
    Vec2 o{Random::Range(-3.9f, 3.9f), Random::Range(-4.0f, 6.0f)};
    float a = Random::Range(0.0f, 2 * kPi);
    Vec2 d{std::cos(a), std::sin(a)};
    float len = Random::Range(0.0f, 6.0f);
    Physics2D::CircleCastAll(o, 0.1307f, d, len, LayerMask::kAll, hits);
    size_t expected = 0;
    // CastAgainst tests one collider directly and needs no grid. Only the number of hits is
    // compared here, not their order or contents.
    for (Collider2D* c : all)
      if (Physics2D::CastAgainst(*c, o, 0.1307f, d, len)) ++expected;
    ASSERT_EQ(hits.size(), expected) << "cast " << i;
  }
  Physics2D::SetCellSize(1.0f);
}

// CircleCastFirst searches the sweep from its start and stops early; what
// it answers must be the first hit of the whole CircleCastAll list that the
// filter takes, for filters that take the first hit, none, only far hits,
// only some colliders, or one layer.
TEST_F(PhysicsTest, CastFirstIsTheFirstHitOfCastAllTheFilterTakes) {
  Random::InitState(5);
  for (int row = 0; row < 12; ++row)
    for (int col = 0; col < 11; ++col)
      if (Random::Range(0, 3) != 0)
        Box({-3.5f + col * 0.7f, -3 + row * 0.7f}, {0.66f, 0.66f}, Random::Range(0, 2) ? 0.0f : 30.0f);
  Box({-3.95f, 0}, {0.1f, 20}, 0, "Bound");
  Box({3.95f, 0}, {0.1f, 20}, 0, "Bound");
  Box({0, 7}, {8, 0.1f}, 0, "Bound");
  Physics2D::SetCellSize(0.7f);
  Physics2D::SyncTransforms();
  const int bound = LayerMask::NameToLayer("Bound");
  struct Filter {
    const char* name;
    std::function<bool(const RaycastHit2D&)> accept;
  } filters[] = {
      {"every hit", [](const RaycastHit2D&) { return true; }},
      {"no hit", [](const RaycastHit2D&) { return false; }},
      {"hits past 2.5", [](const RaycastHit2D& h) { return h.distance > 2.5f; }},
      {"odd instance ids", [](const RaycastHit2D& h) { return h.collider->GetInstanceID() % 2 != 0; }},
      {"walls only", [bound](const RaycastHit2D& h) { return h.collider->gameObject()->layer == bound; }},
  };
  std::vector<RaycastHit2D> all, scratch;
  for (const Filter& f : filters) {
    for (int i = 0; i < 300; ++i) {
      Vec2 o{Random::Range(-3.9f, 3.9f), Random::Range(-4.0f, 6.5f)};
      float a = Random::Range(0.0f, 2 * kPi);
      Vec2 d{std::cos(a), std::sin(a)};
      // Each tenth cast has no length and can only report what the circle overlaps at its start.
      float len = i % 10 == 0 ? 0.0f : Random::Range(0.0f, 12.0f);
      Physics2D::CircleCastAll(o, 0.1307f, d, len, LayerMask::kAll, all);
      // Points into the list filled just above, so it holds only until the next CircleCastAll
      // refills that list. CircleCastFirst gets a separate scratch vector for this reason.
      const RaycastHit2D* want = nullptr;
      for (const RaycastHit2D& h : all)
        if (f.accept(h)) {
          want = &h;
          break;
        }
      const RaycastHit2D* got = Physics2D::CircleCastFirst(o, 0.1307f, d, len, LayerMask::kAll, f.accept, scratch);
      // Both must find a hit or both must find none. After this check got is known to be non-null
      // whenever want is.
      ASSERT_EQ(got == nullptr, want == nullptr) << f.name << ", cast " << i;
      if (!want) continue;
      // Boxes can overlap, so several may be hit at distance zero. Comparing the collider as well
      // means ties must be broken in the same order as in the full list.
      EXPECT_EQ(got->collider, want->collider) << f.name << ", cast " << i;
      EXPECT_EQ(got->distance, want->distance) << f.name << ", cast " << i;
      ExpectVec(got->point, want->point, 0);
      ExpectVec(got->normal, want->normal, 0);
    }
  }
  Physics2D::SetCellSize(1.0f);
}

// Independent oracle: bisection on the exact distance from the moving centre
// to a rotated box, for random casts from every side.
TEST_F(PhysicsTest, CastTravelMatchesBisectedDistanceFunction) {
  const float half = 0.33f, r = 0.1307f, angle = 25;
  auto* box = Box({0.4f, -0.2f}, {2 * half, 2 * half}, angle);
  Physics2D::SyncTransforms();
  // Turns the point back by the box's angle into its own frame, then measures how far it lies
  // beyond the half extents. A local point (0.53, 0) is 0.2 outside, giving 0.2 - 0.1307 = 0.0693.
  // Zero means contact, and inside the box the result stays at -r.
  auto distance = [&](double x, double y) {
    double c = std::cos(-angle * kDeg2Rad), s = std::sin(-angle * kDeg2Rad);
    double lx = (x - 0.4) * c - (y + 0.2) * s, ly = (x - 0.4) * s + (y + 0.2) * c;
    double dx = std::max(std::fabs(lx) - half, 0.0), dy = std::max(std::fabs(ly) - half, 0.0);
    return std::sqrt(dx * dx + dy * dy) - r;
  };
  Random::InitState(9);
  int hits = 0;
  for (int i = 0; i < 400; ++i) {
    float a = Random::Range(0.0f, 2 * kPi);
    // Starts lie 2.5 from the origin, while the box and the circle's radius together reach only
    // about 1.05 from it. No cast therefore begins in contact, which the bisection below depends
    // on.
    Vec2 o{2.5f * std::cos(a), 2.5f * std::sin(a)};
    // Aims at the origin give or take 0.5 radians, wide enough to produce misses as well as hits.
    float aim = a + kPi + Random::Range(-0.5f, 0.5f);
    Vec2 d{std::cos(aim), std::sin(aim)};
    const double len = 5;
    double closest = 1e9, at = 0;
    // Samples the path every 0.0025 to find where the centre comes closest. This decides whether a
    // hit is expected and supplies the upper end of the bisection.
    for (int k = 0; k <= 2000; ++k) {
      double t = len * k / 2000, dist = distance(o.x + d.x * t, o.y + d.y * t);
      if (dist < closest) closest = dist, at = t;
    }
    auto hit = Physics2D::CastAgainst(*box, o, r, d, static_cast<float>(len));
    if (closest > 1e-4) {
      EXPECT_FALSE(hit) << "cast " << i;
      continue;
    }
    if (closest > -1e-4) continue;  // grazing: too close to call by sampling
    ASSERT_TRUE(hit) << "cast " << i;
    // The distance is positive at the start and negative at the closest sample. The box is convex,
    // so the distance crosses zero just once in between, and that crossing is the first contact.
    double lo = 0, hi = at;
    for (int k = 0; k < 100; ++k) {
      double mid = (lo + hi) / 2;
      (distance(o.x + d.x * mid, o.y + d.y * mid) > 0 ? lo : hi) = mid;
    }
    EXPECT_NEAR(hit->distance, hi, 1e-5) << "cast " << i;
    // Checks the reported centre separately from the travel, since a correct distance could come
    // with a wrong centroid.
    EXPECT_NEAR(distance(hit->centroid.x, hit->centroid.y), 0, 1e-5);
    ++hits;
  }
  // Guards against an empty pass: misses and grazing casts skip the comparison, so enough real
  // hits must have reached it.
  EXPECT_GT(hits, 100);
}

}  // namespace

namespace {

// A box two levels below a scaled grandparent: grandparent -> parent -> box.
struct Nested {
  GameObject* grandparent;
  GameObject* parent;
  GameObject* self;
  BoxCollider2D* box;
};

Nested MakeNested() {
  Nested n;
  n.grandparent = GameObject::Create("grandparent");
  n.parent = GameObject::Create("parent", n.grandparent);
  n.self = GameObject::Create("box", n.parent);
  // Only the box is offset; nothing is set on the two objects above it. Scaling or turning the
  // grandparent therefore moves the box: a scale of 2 takes it to (8, 0), a turn of 90 degrees to
  // (0, 4).
  n.self->transform().localPosition({4, 0});
  n.box = n.self->AddComponent<BoxCollider2D>();
  n.box->size = {1, 1};
  return n;
}

}  // namespace

// A sync rebuilds only shapes whose transforms or sizes changed: every
// kind of change, on the collider or any transform above it, must be seen.
TEST_F(PhysicsTest, ASyncSeesEveryChangeOfAShapeAndOfTheTransformsAboveIt) {
  // One change to a nested box, with the points that show whether it was noticed. The size case
  // keeps its centre: at width 5 the right edge moves from 4.5 to 6.5, so (6.2, 0) becomes covered
  // while (4, 0) stays covered, and leavesOld is false.
  struct Case {
    const char* what;
    std::function<void(Nested&)> change;
    Vec2 nowAt;      // a point inside the box only after the change
    bool leavesOld;  // (4, 0), inside before, is outside after
  } cases[] = {
      {"own position", [](Nested& n) { n.self->transform().localPosition({6, 0}); }, {6, 0}, true},
      {"parent position", [](Nested& n) { n.parent->transform().localPosition({0, 3}); }, {4, 3}, true},
      {"grandparent scale", [](Nested& n) { n.grandparent->transform().localScale({2, 2, 1}); }, {8, 0}, true},
      {"grandparent rotation", [](Nested& n) { n.grandparent->transform().localRotation(90); }, {0, 4}, true},
      {"world position set", [](Nested& n) { n.self->transform().position({-3, -3, 0}); }, {-3, -3}, true},
      {"size without ShapeChanged", [](Nested& n) { n.box->size = {5, 1}; }, {6.2f, 0}, false},
      {"offset", [](Nested& n) { n.box->offset = {0, -2}; }, {4, -2}, true},
      {"re-parented under a moved object",
       [](Nested& n) {
         GameObject* other = GameObject::Create("other");
         other->transform().localPosition({0, -5});
         // With false the local position (4, 0) is kept, so the new parent at (0, -5) puts the box
         // at (4, -5).
         n.self->SetParent(other, false);
       },
       {4, -5}, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one test body, so the fixture's reset does not run between them. Without
    // this, boxes from earlier cases could answer the point queries.
    Engine::Instance().Reset();
    Nested n = MakeNested();
    Box({-20, -20}, {1, 1});  // a static neighbour, built once
    Physics2D::SyncTransforms();
    // Proves the starting state: the old shape is in place and the new point is still empty, so a
    // later match can only come from the change.
    ASSERT_EQ(Physics2D::OverlapPoint({4, 0}), n.box);
    ASSERT_EQ(Physics2D::OverlapPoint(c.nowAt), nullptr);
    c.change(n);
    Engine::Instance().Step(0.02);  // the fixed step's sync
    EXPECT_EQ(Physics2D::OverlapPoint(c.nowAt), n.box);
    if (c.leavesOld) EXPECT_EQ(Physics2D::OverlapPoint({4, 0}), nullptr);
  }
}

TEST_F(PhysicsTest, CirclesAndPolygonsAreRebuiltWhenTheirShapeChanges) {
  GameObject* c = GameObject::Create("circle");
  c->transform().localPosition({0, 5});
  auto* circle = c->AddComponent<CircleCollider2D>();
  circle->radius = 0.5f;
  GameObject* p = GameObject::Create("polygon");
  p->transform().localPosition({5, 0});
  auto* polygon = p->AddComponent<PolygonCollider2D>();
  polygon->points = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}};
  Physics2D::SyncTransforms();
  EXPECT_EQ(Physics2D::OverlapPoint({0, 6.2f}), nullptr);
  EXPECT_EQ(Physics2D::OverlapPoint({5, 1.5f}), nullptr);
  // The fields are assigned without calling ShapeChanged, so the sync has to notice by itself. The
  // polygon keeps three points, so comparing the point count would not be enough. The circle's
  // test point is 1.2 from its centre, between the old radius 0.5 and the new 1.5.
  circle->radius = 1.5f;
  polygon->points = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0, 2}};
  Physics2D::SyncTransforms();
  EXPECT_EQ(Physics2D::OverlapPoint({0, 6.2f}), circle);
  EXPECT_EQ(Physics2D::OverlapPoint({5, 1.5f}), polygon);
}

TEST(TransformStamp, ChangesWithEveryRealChangeOnly) {
  GameObject* go = GameObject::Create("t");
  Transform& t = go->transform();
  t.localPosition({1, 2, 0});
  // The stamp is only compared for equality here; the test assumes nothing about its size or
  // order.
  uint64_t s = t.stamp();
  t.localPosition({1, 2, 0});
  t.localRotation(0);
  t.localScale({1, 1, 1});
  EXPECT_EQ(t.stamp(), s);  // the same values: nothing changed
  t.localRotation(-0.0f);   // not the same bits: a rotation by -0 may round otherwise
  EXPECT_NE(t.stamp(), s);
  s = t.stamp();
  t.localScale({1, 1.5f, 1});
  EXPECT_NE(t.stamp(), s);
  // Another transform never shows a stamp this one had.
  GameObject* other = GameObject::Create("u");
  EXPECT_NE(other->transform().stamp(), t.stamp());
  // This test does not use the fixture, so it removes its own objects.
  DestroyImmediate(go);
  DestroyImmediate(other);
}

// The grid moves only the colliders that moved; casts must still agree with
// casting against every collider at its new place.
TEST_F(PhysicsTest, BroadPhaseAgreesWithBruteForceWhileCollidersMove) {
  Random::InitState(11);
  std::vector<BoxCollider2D*> all;
  // Each of the 132 places is filled, and the boxes carry over from round to round, so the layout
  // drifts further from the tidy grid as moves add up.
  for (int row = 0; row < 12; ++row)
    for (int col = 0; col < 11; ++col) all.push_back(Box({-3.5f + col * 0.7f, -3 + row * 0.7f}, {0.66f, 0.66f}));
  Physics2D::SetCellSize(0.7f);
  Physics2D::SyncTransforms();
  std::vector<RaycastHit2D> hits;
  for (int round = 0; round < 40; ++round) {
    // A few move (some far out of the grid), turn or grow.
    for (int k = 0; k < 4; ++k) {
      // The same box may be drawn more than once in a round, which combines changes such as a move
      // and a resize before a single sync.
      BoxCollider2D* b = all[static_cast<size_t>(Random::Range(0, static_cast<int>(all.size())))];
      Transform& t = b->gameObject()->transform();
      switch (Random::Range(0, 4)) {
        case 0: t.localPosition({Random::Range(-4.0f, 4.0f), Random::Range(-4.0f, 6.0f), 0}); break;
        case 1: t.localPosition({Random::Range(-12.0f, 12.0f), Random::Range(-12.0f, 14.0f), 0}); break;
        case 2: t.localRotation(Random::Range(0.0f, 90.0f)); break;
        default: b->size = {Random::Range(0.2f, 2.0f), Random::Range(0.2f, 2.0f)}; break;
      }
    }
    Engine::Instance().Step(0.02);
    // Keeps each cast with its hit count, so it can be judged after the probes have been created.
    struct Cast {
      Vec2 o, d;
      float len;
      size_t hits;
    };
    std::vector<Cast> casts;
    for (int i = 0; i < 40; ++i) {
      float a = Random::Range(0.0f, 2 * kPi);
      Cast c{{Random::Range(-5.0f, 5.0f), Random::Range(-5.0f, 7.0f)}, {std::cos(a), std::sin(a)},
             Random::Range(0.0f, 9.0f), 0};
      // Has to run before the probes exist: they are ordinary colliders in the same world and
      // would be counted as extra hits.
      Physics2D::CircleCastAll(c.o, 0.1307f, c.d, c.len, LayerMask::kAll, hits);
      c.hits = hits.size();
      casts.push_back(c);
    }
    // The oracle does not trust the kept shapes: fresh copies at the same
    // places, made after the casts.
    std::vector<GameObject*> probes;
    for (BoxCollider2D* b : all) {
      GameObject* probe = GameObject::Create("probe");
      // Copying local values is enough because neither the boxes nor the probes have a parent.
      probe->transform().localPosition(b->gameObject()->transform().localPosition());
      probe->transform().localRotation(b->gameObject()->transform().localRotation());
      probe->AddComponent<BoxCollider2D>()->size = b->size;
      probes.push_back(probe);
    }
    // Brings the probes' shapes up to date before CastAgainst reads them.
    Physics2D::SyncTransforms();
    for (size_t i = 0; i < casts.size(); ++i) {
      size_t expected = 0;
      for (GameObject* probe : probes)
        if (Physics2D::CastAgainst(*probe->GetComponent<BoxCollider2D>(), casts[i].o, 0.1307f, casts[i].d,
                                   casts[i].len))
          ++expected;
      ASSERT_EQ(casts[i].hits, expected) << "round " << round << " cast " << i;
    }
    for (GameObject* probe : probes) DestroyImmediate(probe);
    Physics2D::SyncTransforms();  // the probes gone, so the next round's moves are moves, not a new set
  }
  Physics2D::SetCellSize(1.0f);
}
