/*
 * Checks the object pool, the visual effects built on the board scene, and the camera shake. Pool
 * cases compare identity, order and a visit counter, so that reuse stays correct and cheap for
 * large volleys. Effect cases start an effect, look up its objects by resource path, and advance
 * game time to just before and just after a deadline. Times within a test add up from one Frames
 * call to the next, so changing one step shifts the checks that follow it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/bezier_utils.h"
#include "game/block_type.h"
#include "game/pool_manager.h"
#include "platform/templates.h"
#include "score_fixture.h"

namespace score_test {
namespace {

using T = BlockType;

// ---------------------------------------------------------------- the pool

class PoolManagerTest : public testing::Test {
 protected:
  // Templates are tried after a type's own factory, so the factory for balls has to be gone before
  // a template can be seen at work.
  void SetUp() override {
    board_test::ResetGameState();
    // The ball manager installs its own maker; these cases are about templates.
    PoolManager::instance().SetFactory(PoolType::ball, nullptr);
  }
  void TearDown() override {
    // Registered templates are global, so a ball template must not leak into the next test.
    engine::Templates::Unregister("Prefabs/Ball");
    board_test::ResetGameState();
  }
};

TEST_F(PoolManagerTest, ObjectsAreReusedAndNeverLost) {
  PoolManager& pool = PoolManager::instance();
  // The tag is a marker: finding it on an object proves that this template built it.
  engine::Templates::Register("Prefabs/Ball", [](engine::GameObject& root) { root.tag = "pooled ball"; });
  engine::GameObject* a = pool.GetObj(PoolType::ball);
  engine::GameObject* b = pool.GetObj(PoolType::ball);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->name(), "Ball");
  EXPECT_EQ(a->tag, "pooled ball") << "made from the type's template";
  EXPECT_TRUE(a->activeSelf());

  pool.RecyleObj(PoolType::ball, a);
  // The second return must not add another entry, or two later takes would hand out the same ball.
  pool.RecyleObj(PoolType::ball, a);  // returned twice: still one free entry
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(pool.FreeCount(PoolType::ball), 1);
  EXPECT_EQ(pool.GetObj(PoolType::ball), a);
  EXPECT_TRUE(a->activeSelf());
  EXPECT_EQ(pool.FreeCount(PoolType::ball), 0);
  // GetAllPool lists objects that are in use as well: both a and b are out at this point and the
  // free list is empty.
  EXPECT_EQ(pool.GetAllPool(PoolType::ball), (std::vector<engine::GameObject*>{a, b}));
  EXPECT_TRUE(pool.GetAllPool(PoolType::rayPoint).empty());

  // The reset destroys the objects while the pool still holds references to them, so it has to
  // drop those instead of handing them out.
  engine::Engine::Instance().Reset();  // the scene goes; the pool forgets its dead objects
  EXPECT_TRUE(pool.GetAllPool(PoolType::ball).empty());
  EXPECT_NE(pool.GetObj(PoolType::ball), nullptr);
}

// A volley may hold thousands of balls: returning one must not search the
// free list, and taking one must not walk past entries already dealt with.
TEST_F(PoolManagerTest, TakingAndReturningLookAtABoundedNumberOfEntries) {
  PoolManager& pool = PoolManager::instance();
  engine::Templates::Register("Prefabs/Ball", [](engine::GameObject&) {});
  // For 3000 balls a search would cost about 4.5 million looks, against the 3000 allowed below, so
  // the exact counter check separates the two clearly.
  constexpr int kBalls = 3000;  // a search would look at about kBalls² / 2 entries
  // The orders try to defeat shortcuts: returning in the order taken, in the opposite order,
  // returning each ball twice, and taking again after the scene has destroyed the free ones.
  enum class Order { AsTaken, Reversed, EachTwice, AfterTheirSceneWent };
  for (Order order : {Order::AsTaken, Order::Reversed, Order::EachTwice, Order::AfterTheirSceneWent}) {
    SCOPED_TRACE(static_cast<int>(order));
    std::vector<engine::GameObject*> balls;
    for (int i = 0; i < kBalls; ++i) balls.push_back(pool.GetObj(PoolType::ball));
    // The vector itself is reversed, so it still records the return order, which the check further
    // down compares with the order of taking.
    if (order == Order::Reversed) std::reverse(balls.begin(), balls.end());

    uint64_t before = pool.FreeListVisits();
    const int passes = order == Order::EachTwice ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass)
      for (engine::GameObject* ball : balls) pool.RecyleObj(PoolType::ball, ball);
    // One look per return, duplicates included: EachTwice makes 6000 looks, yet the free count
    // below stays at 3000.
    EXPECT_EQ(pool.FreeListVisits() - before, static_cast<uint64_t>(passes) * kBalls);
    EXPECT_EQ(pool.FreeCount(PoolType::ball), kBalls);

    if (order == Order::AfterTheirSceneWent) {
      // Every free entry is dead now: the next takes drop each one once.
      engine::Engine::Instance().Reset();
      before = pool.FreeListVisits();
      // Each take meets dead entries, yet the 3000 takes together add up to 3000 looks, since a
      // dropped entry is not seen again. The objects handed out are newly made.
      for (int i = 0; i < kBalls; ++i) EXPECT_NE(pool.GetObj(PoolType::ball), nullptr);
      EXPECT_EQ(pool.FreeListVisits() - before, static_cast<uint64_t>(kBalls));
      EXPECT_EQ(pool.FreeCount(PoolType::ball), 0);
      // The pointers in balls refer to destroyed objects now, so the order check below does not
      // apply.
      continue;
    }
    // Taken back oldest first, one look each.
    before = pool.FreeListVisits();
    // Mismatches are counted so that a wrong order gives one failure and not up to 3000. The free
    // list is first in, first out: the ball returned first comes back first.
    int outOfOrder = 0;
    for (int i = 0; i < kBalls; ++i) outOfOrder += pool.GetObj(PoolType::ball) != balls[i];
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(pool.FreeListVisits() - before, static_cast<uint64_t>(kBalls));
    EXPECT_EQ(pool.FreeCount(PoolType::ball), 0);
  }
}

// Without a registered template, block and blockTips still come with working components, Block and
// BlockSprite, as the board needs them.
TEST_F(PoolManagerTest, BoardObjectsWithoutTemplatesUseTheBoardsOwn) {
  PoolManager& pool = PoolManager::instance();
  engine::GameObject* view = pool.GetObj(PoolType::block);
  EXPECT_NE(view->GetComponent<Block>(), nullptr);
  EXPECT_NE(pool.GetObj(PoolType::blockTips)->GetComponent<BlockSprite>(), nullptr);
}

TEST_F(PoolManagerTest, AFactoryComesBeforeTheTemplate) {
  PoolManager& pool = PoolManager::instance();
  engine::Templates::Register("Prefabs/Ball", [](engine::GameObject& root) { root.tag = "template"; });
  pool.SetFactory(PoolType::ball, [] { return engine::GameObject::Create("coded ball"); });
  EXPECT_EQ(pool.GetObj(PoolType::ball)->name(), "coded ball");
  // Clearing the factory brings the template back. The coded ball is still in use, so the next
  // take has to build a new object and shows which maker is active.
  pool.SetFactory(PoolType::ball, nullptr);
  EXPECT_EQ(pool.GetObj(PoolType::ball)->tag, "template");
}

TEST_F(PoolManagerTest, ResourcePathsAndMissingTemplates) {
  EXPECT_EQ(PoolManager::ResourcePath(PoolType::ball), "Prefabs/Ball");
  EXPECT_EQ(PoolManager::ResourcePath(PoolType::rayPoint), "Prefabs/RayPoint");
  EXPECT_EQ(PoolManager::ResourcePath(PoolType::block), "Prefabs/Block");
  EXPECT_EQ(PoolManager::ResourcePath(PoolType::blockTips), "Prefabs/BlockTips");
  // A number outside the named types gives the bare folder prefix rather than failing.
  EXPECT_EQ(PoolManager::ResourcePath(static_cast<PoolType>(9)), "Prefabs/");
  engine::LogCapture log;
  // InstantiateObj reports a missing template with null, whereas GetObj below logs it and falls
  // back to an empty object, so its callers still get something to use.
  EXPECT_EQ(PoolManager::instance().InstantiateObj("Nothing"), nullptr);
  EXPECT_TRUE(log.Contains("PoolManager: no template Prefabs/Nothing"));
  engine::GameObject* ball = PoolManager::instance().GetObj(PoolType::ball);
  EXPECT_EQ(ball->name(), "Ball") << "an empty object keeps the pool working (balls have no template file)";
  EXPECT_TRUE(log.Contains("PoolManager: no template Prefabs/Ball; made an empty object"));
  // The aim line's dots come from their shipped template, quietly.
  engine::Resources::SetRoot(BV_ASSETS_DIR);
  engine::GameObject* dot = PoolManager::instance().GetObj(PoolType::rayPoint);
  EXPECT_EQ(dot->name(), "RayPoint");
  EXPECT_FALSE(log.ContainsSubstring("Prefabs/RayPoint"));
  // The asset root is global; it is put back so that later tests do not pick up shipped templates.
  engine::Resources::SetRoot("");
}

// ----------------------------------------------------------------- effects

class EffectManagerTest : public ScoreTest {};

// The object has to survive 0.46 seconds and be gone at 0.52, on either side of its half-second
// life.
TEST_F(EffectManagerTest, AutoParticleCountsFrameTime) {
  engine::GameObject* obj = engine::GameObject::Create("spark");
  obj->AddComponent<AutoParticle>()->StartCount(0.5f);
  // A Ref turns false once its object is destroyed, so it can be tested where a raw pointer would
  // dangle.
  engine::Ref<engine::GameObject> ref = obj;
  Frames(0.46);
  EXPECT_TRUE(ref);
  Frames(0.06);
  EXPECT_FALSE(ref);
}

// One effect with its expected object count and lifetime. The path is a pointer to member because
// the resource path lives in the EffectManager instance, which exists only while a test runs.
struct LifeCase {
  const char* name;
  std::function<void(EffectManager&, Block*)> play;
  std::string EffectManager::*path;
  size_t objects;
  float life;
};

TEST_F(EffectManagerTest, EachEffectLivesItsTime) {
  Put(11, 3, T::_1_Normal, 5);
  Draw();
  Block* view = board->mapBlocks[11][3];
  // Kind 3 doubles the count of kind 1 in both families: two line flashes instead of one, and four
  // ray beams instead of two.
  const LifeCase cases[] = {
      {"destroy", [](EffectManager& e, Block*) { e.PlayBlockDestroyEffect({1, 2}); },
       &EffectManager::blockDestroyEffect, 1, 3},
      {"hit", [](EffectManager& e, Block*) { e.PlayBlockHitEffect({1, 2}); }, &EffectManager::blockHitEffect, 1, 3},
      {"add ball", [](EffectManager& e, Block*) { e.PlayAddBallEffect({1, 2}); }, &EffectManager::addBallEffect, 1,
       3},
      {"gift appears", [](EffectManager& e, Block* b) { e.ShowPropAppearEffect(b); },
       &EffectManager::propsAppearEffect, 1, 1},
      {"line kind 1", [](EffectManager& e, Block*) { e.ShowDestroyOneLineRayEffect(1, {0, 0}); },
       &EffectManager::destroyOneLineRayEffect, 1, 3},
      {"line kind 3", [](EffectManager& e, Block*) { e.ShowDestroyOneLineRayEffect(3, {0, 0}); },
       &EffectManager::destroyOneLineRayEffect, 2, 3},
      {"ray kind 1", [](EffectManager& e, Block*) { e.ShowRayEffect(1, {0, 1}); }, &EffectManager::rayEffect, 2, 3},
      {"ray kind 3", [](EffectManager& e, Block*) { e.ShowRayEffect(3, {0, 2}); }, &EffectManager::rayEffect, 4, 3},
  };
  for (const LifeCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.play(*effects, view);
    const std::string& path = effects->*c.path;
    EXPECT_EQ(Effects(path).size(), c.objects);
    // Samples 0.05 seconds before the end and, after the next step, 0.05 seconds past it: for a
    // life of 3 that is 2.95 and 3.05.
    Frames(c.life - 0.05);
    EXPECT_EQ(Effects(path).size(), c.objects);
    Frames(0.1);
    EXPECT_TRUE(Effects(path).empty());
  }
  // A null block and an unknown kind, 4, must show nothing and must not crash.
  effects->ShowPropAppearEffect(nullptr);
  effects->ShowDestroyOneLineRayEffect(4, {0, 0});
  EXPECT_TRUE(Effects(effects->propsAppearEffect).empty());
  EXPECT_TRUE(Effects(effects->destroyOneLineRayEffect).empty());
}

TEST_F(EffectManagerTest, GiftBurstStandsOverTheView) {
  Put(11, 3, T::_1_Normal, 5);
  Draw();
  Block* view = board->mapBlocks[11][3];
  effects->ShowPropAppearEffect(view);
  ASSERT_EQ(Effects(effects->propsAppearEffect).size(), 1u);
  // Compares x and y alone, leaving the depth of the effect open.
  EXPECT_EQ(Effects(effects->propsAppearEffect)[0]->transform().position().xy(), view->transform().position().xy());
}

TEST_F(EffectManagerTest, LineFlashKindTwoIsTurned) {
  effects->ShowDestroyOneLineRayEffect(2, {1, 1});
  auto objs = Effects(effects->destroyOneLineRayEffect);
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_FLOAT_EQ(objs[0]->transform().rotation(), 90);
}

TEST_F(EffectManagerTest, RayBeamsReachOutAndRepeatsAreThrottled) {
  // The bounds set how far the beams travel. The distances expected below are 5.5 times the bound:
  // 8 gives 44 upwards and downwards, 5 gives 27.5 sideways.
  GameSetting::SetTopBound(8);
  GameSetting::SetRightBound(5);
  effects->ShowRayEffect(1, {1, 2});
  effects->ShowRayEffect(1, {1, 2});  // same place, same moment
  auto beams = Effects(effects->rayEffect);
  ASSERT_EQ(beams.size(), 2u);
  Frames(1.02);
  // Sorted, because the test does not rely on which of the two beams goes up and which goes down.
  std::vector<float> ys{beams[0]->transform().position().y, beams[1]->transform().position().y};
  std::sort(ys.begin(), ys.end());
  EXPECT_NEAR(ys[0], 2 - 44, 1e-3);
  EXPECT_NEAR(ys[1], 2 + 44, 1e-3);
  EXPECT_FLOAT_EQ(beams[0]->transform().position().x, 1);

  effects->ShowRayEffect(2, {3, 3});
  auto rows = Effects(effects->rayEffect);
  // The two beams from (1, 2) are 1.02 seconds old and still alive, so the two new ones make four.
  EXPECT_EQ(rows.size(), 4u) << "another place is not throttled";
  Frames(1.02);
  float maxX = -100;
  for (auto* b : rows) maxX = std::max(maxX, b->transform().position().x);
  EXPECT_NEAR(maxX, 3 + 27.5f, 1e-3);

  // A quarter of the ray duration later the same place shows again.
  effects->ShowRayEffect(1, {3, 3});
  // Kind 2 was shown at this place 1.02 seconds ago, so the throttle has run out. The immediate
  // repeat on the next line adds nothing and the count stays at 6.
  EXPECT_EQ(Effects(effects->rayEffect).size(), 6u);
  effects->ShowRayEffect(1, {3, 3});
  EXPECT_EQ(Effects(effects->rayEffect).size(), 6u);
  Frames(0.26);
  effects->ShowRayEffect(1, {3, 3});
  // The oldest beams are about 2.3 seconds old, still short of their 3, so all four pairs are
  // counted.
  EXPECT_EQ(Effects(effects->rayEffect).size(), 8u);
}

TEST_F(EffectManagerTest, MissileFliesPointingAtItsTargetAndActsOnArrival) {
  int arrived = 0;
  effects->ShowMissileEffect({0, 0}, {3, 3}, [&arrived] { ++arrived; });
  auto missiles = Effects(effects->missileBlockEffect);
  ASSERT_EQ(missiles.size(), 1u);
  // The missile's nose is its up axis. Flying from (0, 0) to (3, 3), the unit direction is (0.707,
  // 0.707), the square root of one half on both axes.
  const engine::Vec2 up = missiles[0]->transform().up();
  EXPECT_NEAR(up.x, std::sqrt(0.5f), 1e-4);
  EXPECT_NEAR(up.y, std::sqrt(0.5f), 1e-4);
  // The flight ends between 0.66 and 0.72 seconds. Up to then neither the callback nor the hit
  // spark may appear; afterwards both have, and the missile is gone.
  Frames(0.66);
  EXPECT_EQ(arrived, 0);
  EXPECT_TRUE(Effects(effects->blockHitEffect).empty());
  Frames(0.06);
  EXPECT_EQ(arrived, 1);
  EXPECT_TRUE(Effects(effects->missileBlockEffect).empty());
  auto sparks = Effects(effects->blockHitEffect);
  ASSERT_EQ(sparks.size(), 1u);
  EXPECT_EQ(sparks[0]->transform().position().xy(), engine::Vec2(3, 3));
}

TEST_F(EffectManagerTest, MissileBlockDestroysItsTargetWhenTheMissileLands) {
  Put(11, 0, T::OneMissile, 1);
  Put(5, 6, T::_1_Normal, 30);
  Draw();
  // Takes the missile block's single life, which launches the missile at the block with 30 lives.
  board->SubBlockLife(board->mapBlocks[11][0], 1);
  EXPECT_EQ(Cell(5, 6).remainLife(), 30) << "not before the missile lands";
  EXPECT_EQ(Effects(effects->missileBlockEffect).size(), 1u);
  Frames(0.75);
  // The hit removes all 30 lives at once, not a single one.
  EXPECT_EQ(Cell(5, 6).remainLife(), 0);
}

TEST_F(EffectManagerTest, MissileHitLandsEvenWhenTheMissileIsGone) {
  int arrived = 0;
  effects->ShowMissileEffect({0, 0}, {0, 3}, [&arrived] { ++arrived; });
  // The arrival action must not depend on the missile object: if it did, the board would miss the
  // hit once the object was destroyed early.
  engine::Destroy(Effects(effects->missileBlockEffect)[0]);
  Frames(0.75);
  EXPECT_EQ(arrived, 1);
}

// A target for a bolt starting at the origin, with the scale it should get. The numbers imply a
// bolt 2.4 long: a distance of 4.8 doubles x alone, while 1.2 halves x and y.
struct BoltCase {
  engine::Vec2 end;
  engine::Vec3 scale;
};

TEST_F(EffectManagerTest, BoltStretchesToItsTargetAndStrikesAfterHalfASecond) {
  const BoltCase cases[] = {
      {{4.8f, 0}, {2, 1, 1}},       // longer than the bolt: only stretched
      {{0, 1.2f}, {0.5f, 0.5f, 1}},  // shorter: shrunk evenly
  };
  for (const BoltCase& c : cases) {
    int arrived = 0;
    effects->ShowFlashEffect({0, 0}, c.end, [&arrived] { ++arrived; });
    auto bolts = Effects(effects->flashBlockEffect);
    ASSERT_EQ(bolts.size(), 1u);
    const engine::Vec3 s = bolts[0]->transform().localScale();
    EXPECT_NEAR(s.x, c.scale.x, 1e-5);
    EXPECT_NEAR(s.y, c.scale.y, 1e-5);
    EXPECT_NEAR(s.z, c.scale.z, 1e-5);
    // The bolt lies along its right axis, so that axis has to equal the normalised direction to
    // the target.
    const engine::Vec2 right = bolts[0]->transform().right();
    EXPECT_NEAR(right.x, c.end.Normalized().x, 1e-4);
    EXPECT_NEAR(right.y, c.end.Normalized().y, 1e-4);
    // The start time may vary, so the test checks its range of 0 to 0.5 and not one value.
    const float start = bolts[0]->GetComponent<EffectVisual>()->animationStartTime;
    EXPECT_GE(start, 0);
    EXPECT_LE(start, 0.5f);
    // Checked at 0.46 and again at 0.52 seconds: the strike comes in between, and the bolt
    // disappears with it.
    Frames(0.46);
    EXPECT_EQ(arrived, 0);
    Frames(0.06);
    EXPECT_EQ(arrived, 1);
    EXPECT_TRUE(Effects(effects->flashBlockEffect).empty());
    Frames(3.1);  // the spark goes
  }
}

TEST_F(EffectManagerTest, RewardPickUpFliesAlongTheCurveToTheBadge) {
  Put(11, 0, T::_1_Normal, 5);
  Draw();
  Block* view = board->mapBlocks[11][0];
  std::vector<int> shown;
  bool open = true;
  const engine::Vec3 end{4, 8, 0};
  // Stands in for the badge in the interface. It gives the position to fly to and takes the number
  // to show, and an empty result means that the badge is closed.
  effects->hooks.diamondPanel = [&]() -> std::optional<RewardIconPanel> {
    if (!open) return std::nullopt;
    return RewardIconPanel{[end] { return end; }, [&shown](int n) { shown.push_back(n); }};
  };
  effects->ShowGetDiamondRewardEffect(view, 2);
  auto objs = Effects(effects->diamondRewardObj);
  ASSERT_EQ(objs.size(), 1u);
  const engine::Vec3 from = view->transform().position();
  EXPECT_EQ(objs[0]->transform().position().xy(), from.xy());
  // Half of a flight of about half a second.
  Frames(0.25);
  // Halfway along the quadratic curve (in-out easing is symmetric): off the straight line.
  const engine::Vec3 mid = BezierUtils::CalculateCubicBezierPoint(0.5f, from, {2, 2, 0}, end);
  EXPECT_NEAR(objs[0]->transform().position().x, mid.x, 0.15f);
  EXPECT_NEAR(objs[0]->transform().position().y, mid.y, 0.15f);
  // The badge may change when the reward arrives, not when it sets off.
  EXPECT_TRUE(shown.empty());
  Frames(0.27);
  EXPECT_TRUE(Effects(effects->diamondRewardObj).empty());
  EXPECT_EQ(shown, std::vector<int>{2});

  effects->ShowGetDiamondRewardEffect(view, 1);
  // The panel is closed after the start, so the arrival has to cope with an empty answer. The list
  // below still holds just the first reward.
  open = false;  // the badge closed during the flight
  Frames(0.6);
  EXPECT_EQ(shown, std::vector<int>{2});

  effects->ShowGetRedPacketRewardEffect(view, 1);  // no red packet badge: stays, then goes
  auto packets = Effects(effects->redPacketRewardObj);
  ASSERT_EQ(packets.size(), 1u);
  // With nowhere to fly, the object rests at its starting place, and by 3.1 seconds it has been
  // removed.
  Frames(1);
  EXPECT_EQ(packets[0]->transform().position().xy(), from.xy());
  Frames(2.1);
  EXPECT_TRUE(Effects(effects->redPacketRewardObj).empty());
}

// The list leaves out the start and spaces t evenly: ten points mean t = 0.1 to 1. At t = 0.5 the
// weights are 0.25, 0.5 and 0.25, so control point (2, 2) and end (4, 0) give (2, 1).
TEST(BezierUtilsTest, PointsAfterTheStartEndingAtTheEnd) {
  const auto points = BezierUtils::GetBeizerList({0, 0, 0}, {2, 2, 0}, {4, 0, 0}, 10);
  ASSERT_EQ(points.size(), 10u);
  EXPECT_EQ(points.back(), engine::Vec3(4, 0, 0));
  EXPECT_NEAR(points[4].x, 2, 1e-5);  // t = 0.5
  EXPECT_NEAR(points[4].y, 1, 1e-5);
  EXPECT_NEAR(points[0].x, 0.4f, 1e-5);  // t = 0.1: 2 * 0.9 * 0.1 * 2 + 0.01 * 4
  EXPECT_NEAR(points[0].y, 0.36f, 1e-5);
  // Zero points give an empty list, so the step size is no problem there.
  EXPECT_TRUE(BezierUtils::GetBeizerList({}, {}, {}, 0).empty());
}

// ------------------------------------------------------------ prop effects

TEST_F(EffectManagerTest, PropEffectsAnswerTheirDelay) {
  // The returned delay tells the caller how long to wait before applying the prop; the three props
  // in the second row answer 0.
  const std::pair<PropsType, float> cases[] = {
      {PropsType::AllBlockSubLife, 1.0f}, {PropsType::DestroyLastRow, 1.5f}, {PropsType::AddOneNullRow, 1.5f},
      {PropsType::BackToLastMove, 0.0f},  {PropsType::AddOneHundredBall, 0.0f}, {PropsType::SuperAim, 0.0f},
  };
  for (const auto& [type, delay] : cases) {
    EXPECT_FLOAT_EQ(effects->PlayPropEffect(type, {0, -2}), delay) << static_cast<int>(type);
    // The position is stored for each of the six types, including those that do not wait.
    EXPECT_EQ(effects->bombPos, engine::Vec2(0, -2));
  }
}

// Adds sound recording and the camera, so that prop tests can check noises and shake next to the
// objects.
class PropEffectTest : public EffectManagerTest {
 protected:
  void SetUp() override {
    EffectManagerTest::SetUp();
    effects->hooks.playSound = [this](const std::string& s) { sounds.push_back(s); };
    camera = engine::Scene::Current().Find(CameraShake::kCameraName);
    // A fatal failure in SetUp keeps the test body from running, so the tests may use camera
    // without checking it again.
    ASSERT_NE(camera, nullptr);
  }
  engine::GameObject* camera = nullptr;
};

TEST_F(PropEffectTest, RocketExplodesAtTheBombPositionAndShakesTheCamera) {
  const engine::Vec3 rest = camera->transform().position();
  effects->PlayPropEffect(PropsType::AllBlockSubLife, {1, -3});
  EXPECT_EQ(sounds, std::vector<std::string>{"Rocket"});
  auto rockets = Effects(effects->rocketFlyObj);
  ASSERT_EQ(rockets.size(), 1u);
  EXPECT_EQ(rockets[0]->transform().position().xy(), effects->shipFlyStartPos);
  // Just past the end of the path. The rocket is hidden and back at its start position but not
  // destroyed yet, and the explosion has not begun.
  Frames(effects->rocketPathDuration + 0.02);
  EXPECT_FALSE(rockets[0]->activeSelf()) << "hidden at the end of its path";
  EXPECT_EQ(rockets[0]->transform().position().xy(), effects->shipFlyStartPos);
  EXPECT_FALSE(CameraShake::startShake);
  // The bomb, its sound and the shake come together shortly after the rocket is hidden.
  Frames(0.06);
  EXPECT_EQ(sounds, (std::vector<std::string>{"Rocket", "bomb_1"}));
  EXPECT_TRUE(CameraShake::startShake);
  EXPECT_FLOAT_EQ(CameraShake::quake, 0.25f);
  auto bombs = Effects(effects->bombAllLifeEffect);
  ASSERT_EQ(bombs.size(), 1u);
  EXPECT_EQ(bombs[0]->transform().position().xy(), engine::Vec2(1, -3));
  EXPECT_FLOAT_EQ(bombs[0]->transform().localScale().x, 2);
  Frames(0.2);
  EXPECT_TRUE(Effects(effects->rocketFlyObj).empty()) << "the rocket lives one second";
  Frames(0.2);
  EXPECT_FALSE(CameraShake::startShake);
  // The camera has to return exactly to where it was before, or repeated shakes would let it
  // drift.
  EXPECT_EQ(camera->transform().position(), rest);
  Frames(2.7);
  EXPECT_TRUE(Effects(effects->bombAllLifeEffect).empty());
}

TEST_F(PropEffectTest, ShipDropsTheLineFlashOneBlockAboveTheRow) {
  effects->PlayPropEffect(PropsType::DestroyLastRow, {0, -4});
  auto ships = Effects(effects->shipFlyObj);
  ASSERT_EQ(ships.size(), 1u);
  EXPECT_FLOAT_EQ(ships[0]->transform().localScale().x, 0.2f);
  // At about one second the ship has grown from 0.2 to full size and shows the first line effect;
  // the line flash is still to come.
  Frames(1.02);
  EXPECT_NEAR(ships[0]->transform().localScale().x, 1, 0.05f);
  EXPECT_EQ(sounds, std::vector<std::string>{"shipfly"});
  EXPECT_EQ(Effects(effects->destroyOneLineEffect).size(), 1u);
  EXPECT_TRUE(Effects(effects->destroyOneLineRayEffect).empty());
  // At 1.38 seconds the first effect has been replaced by the flash, one block width above the
  // given row at y = -4.
  Frames(0.36);
  EXPECT_TRUE(Effects(effects->destroyOneLineEffect).empty());
  auto flashes = Effects(effects->destroyOneLineRayEffect);
  ASSERT_EQ(flashes.size(), 1u);
  EXPECT_NEAR(flashes[0]->transform().position().y, -4 + MapManager::Instance().GetBlockWidth(), 1e-4);
  Frames(0.7);
  EXPECT_NEAR(ships[0]->transform().localScale().x, 0, 1e-4) << "shrunk away while leaving";
  Frames(1);
  EXPECT_TRUE(Effects(effects->shipFlyObj).empty()) << "the ship lives three seconds";
}

TEST_F(PropEffectTest, ClockRisesSwingsShowsTheTimeEffectAndGoes) {
  effects->hooks.clockPosition = [] { return engine::Vec3(-3, 6, 0); };
  effects->PlayPropEffect(PropsType::AddOneNullRow, {0, 0});
  auto clocks = Effects(effects->timeClockObj);
  ASSERT_EQ(clocks.size(), 1u);
  // This reference is valid while the clock exists, so it is not used after the last step.
  engine::Transform& t = clocks[0]->transform();
  EXPECT_EQ(t.position().xy(), engine::Vec2(-3, 6));
  EXPECT_FLOAT_EQ(t.localScale().x, 2);
  // Halfway through the rise the clock is stretched, with y scale near 2.4 against the initial 2.
  // At 0.52 seconds it is 3 units higher, and the sound and time effect start.
  Frames(0.26);
  EXPECT_NEAR(t.localScale().y, 2.4f, 0.05f);
  EXPECT_TRUE(sounds.empty());
  Frames(0.26);
  EXPECT_NEAR(t.position().y, 9, 1e-3);
  EXPECT_EQ(sounds, std::vector<std::string>{"timeBack"});
  EXPECT_EQ(Effects(effects->timePropEffect).size(), 1u);
  Frames(0.12);  // the first swing (0.5 .. 0.65 s) nearly done
  EXPECT_NEAR(t.localRotation(), -30, 2);
  // The swings are over by about two seconds and the clock hangs straight again.
  Frames(0.9 + 0.5);
  EXPECT_NEAR(t.localRotation(), 0, 1e-3);
  // Taken while the clock is still there, so that its removal can be checked without touching a
  // dead pointer.
  engine::Ref<engine::GameObject> ref = clocks[0];
  Frames(0.55);
  EXPECT_FALSE(ref) << "hidden and gone after its return";
}

// ------------------------------------------------------------ camera shake

TEST_F(EffectManagerTest, CameraShakesAroundItsRestAndReturns) {
  engine::GameObject* camera = engine::Scene::Current().Find(CameraShake::kCameraName);
  ASSERT_NE(camera, nullptr);
  // A second request has to find the existing component; two shakes on one camera would both move
  // it.
  EXPECT_EQ(CameraShake::EnsureOnMainCamera(), camera->GetComponent<CameraShake>()) << "one camera, one shake";
  camera->transform().position({0, 0, -10});
  camera->SetActive(false);
  camera->SetActive(true);  // the rest position was taken when it first became active
  // Still the origin, not z = -10: being switched off and on again must not replace the stored
  // rest position.
  EXPECT_EQ(camera->GetComponent<CameraShake>()->camPOS, engine::Vec3(0, 0, 0));
  camera->transform().position({0, 0, 0});

  // Duration first, then strength: 0.3 seconds with offsets up to 0.5. The loop compares squared
  // lengths, hence 0.25 plus a little for rounding.
  CameraShake::ShakeFor(0.3f, 0.5f);
  bool moved = false;
  // Ten steps of 0.02 make 0.2 seconds, so the whole loop lies within the shake.
  for (int i = 0; i < 10; ++i) {
    Frames(0.02);
    const engine::Vec3 p = camera->transform().position();
    EXPECT_LE(p.x * p.x + p.y * p.y + p.z * p.z, 0.25f + 1e-5f);
    moved = moved || !(p == engine::Vec3{});
  }
  // Without this, a shake that leaves the camera still would pass the bound above.
  EXPECT_TRUE(moved);
  Frames(0.2);
  EXPECT_FALSE(CameraShake::startShake);
  EXPECT_EQ(camera->transform().position(), engine::Vec3{});

  // A new shake during a running one gets its whole length.
  CameraShake::ShakeFor(0.3f, 0.1f);
  Frames(0.2);
  CameraShake::ShakeFor(0.3f, 0.1f);
  Frames(0.2);
  // 0.4 seconds after the first shake began, past its own end, but just 0.2 into the second. At
  // 0.35 seconds into the second it is over.
  EXPECT_TRUE(CameraShake::startShake);
  Frames(0.15);
  EXPECT_FALSE(CameraShake::startShake);
}

}  // namespace
}  // namespace score_test
