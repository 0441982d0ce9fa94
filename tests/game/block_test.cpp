/*
 * Checks how a single Block reacts to a ball and what it passes on to the board, the score and the
 * outside hooks. The cases place cells, draw them, and call OnTriggerBall with a fake ball and a
 * direction; its result tells whether the ball bounces or flies on. Life exists both in the cell
 * record and in the view, and several cases compare the two. Hooks replace effects such as
 * missiles, so a test can hold back the arrival callback that applies the damage. Frames plays the
 * timed parts: flashes, masks, launches and rotation.
 */
#include <gtest/gtest.h>

#include <set>

#include "board_fixture.h"
#include "game/block_type.h"
#include "platform/physics.h"

namespace board_test {
namespace {

using T = BlockType;

// A ray remembers a direction for each ball and stays quiet while that ball keeps it, so one
// crossing that triggers repeatedly costs the row a single point. The target in row 4 goes 10, 9,
// 8, 7 over the three accepted passes.
TEST_F(BoardTest, RayActsOncePerPassOfEachBall) {
  Put(4, 2, T::_7_HorizontalRay);
  Put(4, 6, T::_1_Normal, 10);
  Put(5, 6, T::_1_Normal, 10);
  Draw();
  Block* ray = View(4, 2);
  Ball* a = FakeBall(1);
  Ball* b = FakeBall(2);
  EXPECT_FALSE(ray->OnTriggerBall(a, {0.6f, 0.8f}));
  EXPECT_EQ(Cell(4, 6).remainLife(), 9);
  EXPECT_EQ(Cell(5, 6).remainLife(), 10);  // only its own row
  EXPECT_EQ(sounds, (std::vector<std::string>{"ray"}));
  // The same ball still crossing in the same direction: no second effect.
  EXPECT_FALSE(ray->OnTriggerBall(a, {0.6f, 0.8f}));
  EXPECT_EQ(Cell(4, 6).remainLife(), 9);
  // After a bounce it acts again, and the first direction stays remembered.
  ray->OnTriggerBall(a, {0.6f, -0.8f});
  EXPECT_EQ(Cell(4, 6).remainLife(), 8);
  ASSERT_EQ(ray->rayDic().size(), 1u);
  EXPECT_EQ(ray->rayDic()[0].second, engine::Vec2(0.6f, 0.8f));
  // Another ball in that first direction acts too.
  ray->OnTriggerBall(b, {0.6f, 0.8f});
  EXPECT_EQ(Cell(4, 6).remainLife(), 7);
  // Three effects, but the ray is queued for removal once.
  EXPECT_EQ(board->needRemoveBlocks.size(), 1u);
}

TEST_F(BoardTest, VerticalAndCrossRaysHitTheirLines) {
  // The same ball and direction are used on both rays, and both act, because the memory belongs to
  // the block and not to the ball.
  Put(4, 2, T::_8_VerticalRay);
  Put(8, 2, T::_1_Normal, 10);
  Put(6, 7, T::ShiZiRay, 3);
  Put(6, 0, T::_1_Normal, 10);
  Put(1, 7, T::_1_Normal, 10);
  Draw();
  int kinds = 0;
  // Appends each kind as a decimal digit, so 13 means kind 1 followed by kind 3 and proves the
  // order as well as the number of calls.
  board->hooks.showRayEffect = [&](int kind, engine::Vec2) { kinds = kinds * 10 + kind; };
  View(4, 2)->OnTriggerBall(FakeBall(0), {0, 1});
  EXPECT_EQ(Cell(8, 2).remainLife(), 9);
  View(6, 7)->OnTriggerBall(FakeBall(0), {0, 1});
  EXPECT_EQ(Cell(6, 0).remainLife(), 9);
  EXPECT_EQ(Cell(1, 7).remainLife(), 9);
  EXPECT_EQ(kinds, 13);
  // The cross ray took the ball's point and one from each of its lines; view and record agree.
  EXPECT_EQ(Cell(6, 7).remainLife(), 0);
  EXPECT_EQ(View(6, 7)->life(), 0);
  EXPECT_EQ(scores.size(), 1u);  // destroyed by its own lines, scored once
}

// The mask follows the parity of the turn counter: on round 1 both a direct SubLife and a ball
// take nothing, on round 2 the ball takes one point. The board is drawn again after the counter
// changes, before the mask is read.
TEST_F(BoardTest, MaskedBlockIsImmuneOnOddTurnsOnly) {
  Put(3, 3, T::_12_OddCantMove, 5);
  board->currShootRound(1);
  Draw();
  ASSERT_NE(View(3, 3)->mask, nullptr);
  EXPECT_TRUE(View(3, 3)->mask->IsShow());
  EXPECT_FALSE(View(3, 3)->SubLife(1));
  View(3, 3)->OnTriggerBall(FakeBall(0), {0, 1});
  EXPECT_EQ(Cell(3, 3).remainLife(), 5);
  board->currShootRound(2);
  Draw();
  EXPECT_FALSE(View(3, 3)->mask->IsShow());
  EXPECT_TRUE(View(3, 3)->OnTriggerBall(FakeBall(0), {0, 1}));
  EXPECT_EQ(Cell(3, 3).remainLife(), 4);
  Frames(0.3);  // the halves slid open
  EXPECT_FLOAT_EQ(View(3, 3)->mask->rightMask->transform().localPosition().x, 0.25f);
  EXPECT_FLOAT_EQ(View(3, 3)->mask->leftMask->transform().localPosition().x, -0.25f);
}

// The first hit leaves 1 life and pays nothing; the second reaches 0 and pays. Reward and score
// depend on the step to zero, so further damage to the empty block must not repeat them.
TEST_F(BoardTest, DiamondBlockPaysOnceWhenItsLifeReachesZero) {
  Put(2, 2, T::_25_DiamondReward, 2);
  Draw();
  View(2, 2)->OnTriggerBall(FakeBall(0), {0, 1});
  EXPECT_EQ(Count("addDiamond"), 0);
  View(2, 2)->OnTriggerBall(FakeBall(0), {0, 1});
  EXPECT_EQ(Count("addDiamond"), 1);
  EXPECT_EQ(sounds, (std::vector<std::string>{"getDiamondReward"}));
  board->SubBlockLife(View(2, 2), 5);  // a later blast finds nothing left
  EXPECT_EQ(Count("addDiamond"), 1);
  EXPECT_EQ(scores.size(), 1u);
}

TEST_F(BoardTest, RedPacketBlockMarksTheBoard) {
  Put(2, 2, T::_26_RedPacketReward, 1);
  Draw();
  View(2, 2)->OnTriggerBall(FakeBall(0), {0, 1});
  EXPECT_TRUE(board->isHaveRedPacket);
  EXPECT_EQ(Count("addRedPacket"), 1);
}

// At 75 the block has the colours of the top band; ten hits bring it to 65, in the next band.
// Text, sprite colour and outline must change together.
TEST_F(BoardTest, ColourAndOutlineFollowTheLife) {
  Put(2, 2, T::_1_Normal, 75);
  Draw();
  Block* view = View(2, 2);
  EXPECT_EQ(view->spriteRenderer->color, (engine::Color{0.8745098f, 0.0901961f, 0.0901961f, 1}));
  engine::Color outline;
  ASSERT_TRUE(engine::Color::FromHex("#c90d31", outline));
  EXPECT_EQ(view->lifeText->outlineColor, outline);
  EXPECT_EQ(view->lifeText->text, "75");
  EXPECT_FLOAT_EQ(view->lifeText->outlineWidth, 0.4f);
  for (int i = 0; i < 10; ++i) {
    view->OnTriggerBall(FakeBall(0), {0, 1});
    // The flash alters the sprite's colour for a moment, so comparing without this wait could read
    // the flash instead of the band's colour.
    Frames(0.12);  // let the hit flash finish
  }
  EXPECT_EQ(view->lifeText->text, "65");
  EXPECT_EQ(view->spriteRenderer->color, (engine::Color{0.7607843f, 0.0745098f, 0.854902f, 1}));
  ASSERT_TRUE(engine::Color::FromHex("#59036b", outline));
  EXPECT_EQ(view->lifeText->outlineColor, outline);
}

struct ColourCase {
  int type, life;
  engine::Color colour;
  const char* outline;
};

// Tests both sides of the band limits, such as 71 against 70 and 51 against 50. The outline
// depends on life alone, whereas the type can override the fill: a bomb is fully transparent, a
// flash stays white at 90, and a dead block is grey. At life 0 the fill is white and the outline
// string is empty.
TEST(BlockColour, ByTypeAndLife) {
  const ColourCase cases[] = {
      {T::_1_Normal, 71, {0.8745098f, 0.0901961f, 0.0901961f, 1}, "#c90d31"},
      {T::_1_Normal, 70, {0.7607843f, 0.0745098f, 0.854902f, 1}, "#59036b"},
      {T::_1_Normal, 51, {0.2588235f, 0.0588235f, 0.8980392f, 1}, "#0c0365"},
      {T::_1_Normal, 50, {0.0588235f, 0.7294118f, 0.8980392f, 1}, "#053561"},
      {T::_1_Normal, 21, {0.3568628f, 0.8627451f, 0.0784314f, 1}, "#036305"},
      {T::_1_Normal, 1, {0.9098039f, 0.7843137f, 0.0901961f, 1}, "#653604"},
      {T::_1_Normal, 0, {1, 1, 1, 1}, ""},
      {T::Bomb, 50, {1, 1, 1, 0}, "#053561"},
      {T::Flash, 90, {1, 1, 1, 1}, "#c90d31"},
      {T::_20_Dead, 1, {0.5f, 0.5f, 0.5f, 1}, "#653604"},
  };
  for (const ColourCase& c : cases) {
    EXPECT_EQ(Block::GetColor(c.type, c.life), c.colour) << c.type << "/" << c.life;
    EXPECT_EQ(Block::GetOutlineHex(c.life), c.outline) << c.life;
  }
}

// An add-ball cell holds no life, so the hit takes it to -1, and that value marks it as collected.
// The view hides at once, the ball is handed on for the payout, and nothing is scored.
TEST_F(BoardTest, AddBallBlockPaysTheBallAndVanishes) {
  Put(6, 6, T::_22_AddTwoBall);
  Draw();
  Block* view = View(6, 6);
  EXPECT_TRUE(view->gameObject()->activeSelf());
  EXPECT_FALSE(view->OnTriggerBall(FakeBall(3), {0, 1}));  // the ball flies on
  EXPECT_EQ(calls, (std::vector<std::string>{"addFlyBall:22"}));
  EXPECT_EQ(flyBalls, (std::vector<Ball*>{FakeBall(3)}));
  EXPECT_FALSE(view->gameObject()->activeSelf());
  EXPECT_EQ(Cell(6, 6).remainLife(), -1);
  EXPECT_TRUE(scores.empty());
}

// Looks at the flash twice: brighter than at rest after 0.04 s, and back to exactly the resting
// colour after 0.14 s. A colour that did not return would drift with repeated hits.
TEST_F(BoardTest, NormalHitFlashesAndBounces) {
  Put(2, 2, T::_1_Normal, 30);
  Draw();
  Block* view = View(2, 2);
  const engine::Color rest = view->spriteRenderer->color;
  EXPECT_TRUE(view->OnTriggerBall(FakeBall(0), {0, 1}));
  Frames(0.04);
  EXPECT_GT(view->spriteRenderer->color.r, rest.r);
  Frames(0.1);
  EXPECT_EQ(view->spriteRenderer->color, rest);
  EXPECT_EQ(Cell(2, 2).remainLife(), 29);
  EXPECT_EQ(view->life(), 29);
}

TEST_F(BoardTest, ScoredAtItsCentreWhenDestroyed) {
  Put(5, 3, T::Block2x1, 1);
  Draw();
  Block* view = View(5, 3);
  view->OnTriggerBall(FakeBall(0), {0, 1});
  ASSERT_EQ(scores.size(), 1u);
  // The view sits on its anchor cell, so the score point of a two-cell block is shifted 0.55 to
  // the right, between its cells.
  EXPECT_NEAR(scores[0].x, view->transform().position().x + 0.55f, 1e-5f);
  EXPECT_FALSE(view->gameObject()->activeSelf());
  // The endless mode scores nothing.
  mode = GameMode::Infinite;
  Put(5, 8, T::_1_Normal, 1);
  Draw();
  View(5, 8)->OnTriggerBall(FakeBall(0), {0, 1});
  EXPECT_EQ(scores.size(), 1u);
}

// The first missile leaves with the hit and the others after 0.2 s and 0.4 s. Targets must differ,
// which four candidates for three missiles allow, so exactly one block survives.
TEST_F(BoardTest, MissilesPickDistinctTargetsAndLeaveOneFifthSecondApart) {
  Put(2, 2, T::ThreeMissile, 1);
  Put(3, 3, T::_1_Normal, 40);
  Put(4, 4, T::_1_Normal, 40);
  Put(5, 5, T::_1_Normal, 40);
  Put(6, 6, T::_1_Normal, 40);
  Draw();
  std::vector<std::function<void()>> arrivals;
  std::vector<engine::Vec2> ends;
  board->hooks.showMissileEffect = [&](engine::Vec2, engine::Vec2 end, std::function<void()> onArrive) {
    ends.push_back(end);
    arrivals.push_back(std::move(onArrive));
  };
  View(2, 2)->OnTriggerBall(FakeBall(0), {0, 1});
  EXPECT_EQ(arrivals.size(), 1u);
  Frames(0.21);
  EXPECT_EQ(arrivals.size(), 2u);
  Frames(0.2);
  ASSERT_EQ(arrivals.size(), 3u);
  std::set<std::pair<float, float>> distinct;
  for (engine::Vec2 e : ends) distinct.insert({e.x, e.y});
  EXPECT_EQ(distinct.size(), 3u);
  // Damage is applied by the arrival callbacks, which the hook has only collected so far. Each one
  // takes its target's full 40.
  for (auto& arrive : arrivals) arrive();
  int destroyed = 0;
  for (int k = 3; k <= 6; ++k) destroyed += Cell(k, k).remainLife() == 0;
  EXPECT_EQ(destroyed, 3);
}

// The four bolts leave in the same call and may share a target: the only candidate takes all of
// them, 10 to 6. The flash block itself loses just the ball's point, 5 to 4.
TEST_F(BoardTest, FlashSendsFourBoltsOfOne) {
  Put(2, 2, T::Flash, 5);
  Put(7, 7, T::_1_Normal, 10);
  Draw();
  int bolts = 0;
  board->hooks.showFlashEffect = [&](engine::Vec2, engine::Vec2, std::function<void()> onArrive) {
    ++bolts;
    onArrive();
  };
  View(2, 2)->OnTriggerBall(FakeBall(0), {0, 1});
  EXPECT_EQ(bolts, 4);
  EXPECT_EQ(Cell(7, 7).remainLife(), 6);
  EXPECT_EQ(Cell(2, 2).remainLife(), 4);
}

// Entering the black hole queues both ends, entrance first and exit second, so neither is left
// without its partner. The launcher follows as the third entry.
TEST_F(BoardTest, BlackHoleAndLauncherAreClearedOnceUsed) {
  Put(8, 1, T::BlackHoleOut);
  Put(3, 4, T::BlackHoleIn);
  Put(3, 6, T::Rotate360Shoot);
  Draw();
  ASSERT_EQ(Block::blackHoleOut(), View(8, 1));
  EXPECT_TRUE(View(3, 4)->OnTriggerBall(FakeBall(0), {0, 1}));
  EXPECT_TRUE(View(3, 6)->OnTriggerBall(FakeBall(0), {0, 1}));
  ASSERT_EQ(board->needRemoveBlocks.size(), 3u);
  EXPECT_EQ(board->needRemoveBlocks[1].get(), &Cell(8, 1));
  EXPECT_EQ(Cell(3, 4).remainLife(), 1);  // fixed: the hit takes nothing
  // The muzzle turns with the launcher's graphic.
  Block* launcher = View(3, 6);
  const engine::Vec2 centre = launcher->transform().position().xy();
  EXPECT_NEAR((launcher->GetShootPoint() - centre).y, 0.45f * launcher->transform().localScale().y, 1e-4f);
  // At 60 degrees a second, 1.5 s is a quarter turn, which brings the muzzle from straight up to
  // the left, hence the negative x.
  Frames(1.5);  // 60 degrees a second
  const engine::Vec2 muzzle = launcher->GetShootPoint() - centre;
  EXPECT_LT(muzzle.x, -0.1f);
}

TEST_F(BoardTest, RotationStopsWhilePaused) {
  Put(3, 4, T::ShiZiRotateWood);
  Draw();
  auto* rotate = View(3, 4)->currBlock->GetComponent<BlockRotate>();
  ASSERT_NE(rotate, nullptr);
  Frames(0.5);
  const float angle = rotate->rotateCount;
  // Half a second at 60 degrees a second gives 30; the tolerance allows for the frame step.
  EXPECT_NEAR(angle, 30.0f, 1.5f);
  paused = true;
  Frames(0.5);
  EXPECT_FLOAT_EQ(rotate->rotateCount, angle);
}

TEST_F(BoardTest, HitColliderBelongsToAChildOfTheView) {
  Put(3, 4, T::_1_Normal, 5);
  Draw();
  // Physics works on its own copy of the transforms, so it must be synchronised after drawing and
  // again after the block is hidden, before each cast.
  engine::Physics2D::SyncTransforms();
  const engine::Vec2 centre = View(3, 4)->transform().position().xy();
  // Cast upwards from 3 units below the centre, so the first contact is the cell's lower edge,
  // half a unit under the centre. The collider sits on the graphic, named after its type, so code
  // that starts from a hit reaches the Block through the parent.
  auto hit = engine::Physics2D::CircleCast(centre - engine::Vec2(0, 3), 0.1307f, {0, 1}, 5,
                                           engine::LayerMask::GetMask({"Block"}));
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider->gameObject()->parent(), View(3, 4)->gameObject());
  EXPECT_EQ(hit->collider->gameObject()->name(), "1");
  EXPECT_NEAR(hit->point.y, centre.y - 0.5f, 1e-4f);  // a 1 x 1 cell
  // Hidden views cannot be hit.
  board->SubBlockLife(View(3, 4), 5);
  engine::Physics2D::SyncTransforms();
  EXPECT_FALSE(engine::Physics2D::CircleCast(centre - engine::Vec2(0, 3), 0.1307f, {0, 1}, 5,
                                             engine::LayerMask::GetMask({"Block"}))
                   .has_value());
}

}  // namespace
}  // namespace board_test
