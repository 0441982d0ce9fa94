// Ball motion: the sweep, walls, floor, special blocks, depth limits,
// clamping, landing and rolling, with numbers worked out by hand on the
// fixture's 1 x 1 cells.
#include <cmath>

#include "ball_fixture.h"
#include "game/block_type.h"

namespace ball_test {
namespace {

using T = BlockType;
using engine::Vec2;

constexpr float kStep = 0.4f;  // 20 units/s over one 0.02 s step

TEST_F(BallTest, StraightUpBouncesOffTheTopAndLandsExactlyOnTheFloor) {
  balls->ballStartPos({0, kLaunchY});
  balls->CreateBall(1);
  balls->isHaveBallArrive(false);  // as in a volley: this ball fixes the launch point
  Ball* b = balls->AllBallList[0];
  b->Shoot({0, 5});
  // Up 0.4 a step from -7.8693; the top contact (centre at 10 - 0.1307 =
  // 9.8693) falls inside step 45, which travels 0.1386 up and 0.2614 back.
  for (int i = 0; i < 44; ++i) Step(b);
  EXPECT_NEAR(b->position().y, kLaunchY + 44 * kStep, 2e-5);
  Step(b);
  EXPECT_NEAR(b->position().y, 9.6079f, 2e-5);
  EXPECT_EQ(b->speedDir(), Vec2(0, -1));
  EXPECT_EQ(b->lastMoveCheck, "Boundtrue");
  // Down 17.4772 to the floor contact: inside step 44 of the descent.
  int steps = 0;
  while (!balls->isHaveBallArrive() && steps < 100) {
    Step(b);
    ++steps;
    EXPECT_EQ(b->position().x, 0.0f);  // never drifts sideways
  }
  EXPECT_EQ(steps, 44);
  EXPECT_EQ(b->lastMoveCheck, "Boundground");
  EXPECT_EQ(b->position(), Vec2(0, GameSetting::GetBottomBound() + 0.1307f));
  EXPECT_EQ(balls->ballStartPos(), b->position());
  EXPECT_TRUE(balls->isHaveBallArrive());
  // The first ball does not roll: its next step finds it home.
  EXPECT_TRUE(b->_beginMove);
  Step(b);
  EXPECT_FALSE(b->isFly());
  EXPECT_EQ(b->position(), Vec2(0, kLaunchY));
}

TEST_F(BallTest, HorizontalBounceOffASideWallIsExact) {
  Ball* b = FlyingBall({0, 0}, {1, 0});
  for (int i = 0; i < 14; ++i) Step(b);
  EXPECT_NEAR(b->position().x, 5.6f, 2e-5);
  Step(b);  // 0.0193 to the contact at 5.6193, 0.3807 back
  EXPECT_NEAR(b->position().x, 5.2386f, 2e-5);
  EXPECT_EQ(b->position().y, 0.0f);
  EXPECT_EQ(b->speedDir(), Vec2(-1, 0));
}

struct WallCase {
  Vec2 dir;
  float acce;
};

TEST_F(BallTest, ABallBetweenTheWallsNeverLeavesTheField) {
  const WallCase cases[] = {{{1, 0}, 0},      {{1, 0}, 160},    {{-1, 0.05f}, 400}, {{1, 0.3f}, 160},
                            {{0.2f, 1}, 400}, {{-0.7f, -0.7f}, 80}, {{1, 1e-4f}, 980}};
  for (const WallCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "dir " << c.dir.x << "," << c.dir.y << " +" << c.acce);
    Ball* b = FlyingBall({0.3f, 1.7f}, c.dir, c.acce);
    b->_leaveGround = true;
    for (int i = 0; i < 1500 && b->_beginMove; ++i) {
      Step(b);
      const Vec2 p = b->position();
      ASSERT_GE(p.x, kLeft + kR - 1e-5f) << "step " << i;
      ASSERT_LE(p.x, kRight - kR + 1e-5f) << "step " << i;
      ASSERT_GE(p.y, kBottom + kR - 1e-5f) << "step " << i;
      ASSERT_LE(p.y, kTop - kR + 1e-5f) << "step " << i;
    }
  }
}

TEST_F(BallTest, NoTunnellingThroughAFullBoardAtVolleyTopSpeeds) {
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 11; ++c) Put(r, c, T::_1_Normal, 1000000);
  Draw();
  const float lowestEdge = CellCentre(11, 0).y - 0.5f;  // bottom of the last row
  const int blockMask = engine::LayerMask::GetMask({"Block"});
  // 120 s of volley is 40 speed-ups (+160); 300 s is 100 (+400): 8 units a step.
  for (float acce : {0.0f, 160.0f, 400.0f}) {
    for (float angle = -84; angle <= 84; angle += 12) {
      SCOPED_TRACE(testing::Message() << "angle " << angle << " +" << acce);
      const float a = angle * engine::kDeg2Rad;
      Ball* b = FlyingBall({1.3f, kLaunchY + 0.5f}, {std::sin(a), std::cos(a)}, acce);
      for (int i = 0; i < 200 && b->_beginMove; ++i) {
        Step(b);
        const Vec2 p = b->position();
        ASSERT_LE(p.y, lowestEdge - kR + 1e-4f) << "step " << i;
        ASSERT_TRUE(engine::Physics2D::OverlapCircleAll(p, kR * 0.999f, blockMask).empty()) << "step " << i;
      }
    }
  }
}

TEST_F(BallTest, PassesAnAddBallBlockAndBouncesOffTheBlockBehindInOneStep) {
  Put(11, 5, T::_21_AddOneBall, 0);
  Put(10, 5, T::_1_Normal, 5);
  Draw();
  // Step of 2.0; the normal block's bottom edge is at -2.55, so the contact
  // centre is -2.6807, 1.2193 from the start, and 0.7807 is left to come back.
  Ball* b = FlyingBall({0, -3.9f}, {0, 1}, 80);
  Step(b);
  EXPECT_NEAR(b->position().y, -3.4614f, 2e-5);
  EXPECT_EQ(b->speedDir(), Vec2(0, -1));
  EXPECT_EQ(Cell(10, 5).remainLife(), 4);
  EXPECT_FALSE(View(11, 5)->gameObject()->activeSelf());  // the add-ball block is used up
  ASSERT_EQ(balls->AllBallList.size(), 2u);
  Ball* clone = balls->AllBallList[1];
  EXPECT_TRUE(clone->_beginMove);
  EXPECT_EQ(clone->speedDir(), Vec2(0, 1));
  EXPECT_EQ(clone->position(), CellCentre(11, 5));
  EXPECT_EQ(balls->BallAllCount(), 2);
  EXPECT_EQ(Played("getBall"), 1);
  EXPECT_EQ(Played("ballCollider"), 1);
}

TEST_F(BallTest, WallBouncesTiltDownOnlyAfterMoreThanThreeSpeedUps) {
  for (int speedUps : {3, 4}) {
    SCOPED_TRACE(speedUps);
    balls->ballAccCount = speedUps;
    Ball* b = FlyingBall({0, 2}, {1, 0});
    float lastY = 2;
    for (int bounce = 0; bounce < 3; ++bounce) {
      const float before = b->speedDir().x;
      while (b->speedDir().x == before) Step(b);
      if (speedUps > 3) {
        EXPECT_LT(b->speedDir().y, 0);
        EXPECT_LT(b->position().y, lastY);
      } else {
        EXPECT_EQ(b->speedDir().y, 0);
        EXPECT_EQ(b->position().y, 2);
      }
      lastY = b->position().y;
    }
  }
}

// A ball left moving straight up above a block that cannot break (the
// level validation found them over dead blocks, put there at a column's
// centre by a random-direction block) bounced between it and the top wall
// for good. After more than three speed-ups the top wall sends it aside,
// toward the middle, and it comes down past the block.
TEST_F(BallTest, AnUprightBallOverADeadBlockIsSentAsideAfterMoreThanThreeSpeedUps) {
  const struct {
    int column;
    float side;  // which way it leaves: toward the middle
  } cases[] = {{5, 1}, {1, 1}, {9, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    Put(8, c.column, T::_20_Dead, 1);
    Draw();
    const Vec2 above = CellCentre(6, c.column);
    for (int speedUps : {3, 4}) {
      SCOPED_TRACE(speedUps);
      balls->ballAccCount = speedUps;
      balls->ballStartPos({-4.5f, kLaunchY});
      Ball* b = FlyingBall(above, {0, 1}, 4.0f * speedUps);
      // Up to the top wall and back.
      while (b->speedDir().y > 0) Step(b);
      if (speedUps <= 3) {
        EXPECT_EQ(b->speedDir().x, 0);  // the rule waits for the speed-ups, as the tilt does
        continue;
      }
      EXPECT_GT(b->speedDir().x * c.side, 0);
      EXPECT_TRUE(RunUntil([&] { return !b->_beginMove; }, 20)) << b->position().x << ", " << b->position().y;
      EXPECT_FLOAT_EQ(b->position().y, kLaunchY);  // it reached the floor
    }
    Blank(12);
  }
}

// A ball grazing a side wall almost upright leaves it toward the middle; the
// push never sends it back into the wall it bounced off.
TEST_F(BallTest, ABallGrazingASideWallLeavesItAfterMoreThanThreeSpeedUps) {
  const struct {
    Vec2 at, dir;
    float side;
  } cases[] = {{{kLeft + kR + 0.001f, 2}, {-0.01f, -1}, 1}, {{kRight - kR - 0.001f, 2}, {0.01f, -1}, -1},
               {{kLeft + kR + 0.001f, 2}, {-0.01f, 1}, 1}};
  for (const auto& c : cases) {
    balls->ballAccCount = 4;
    balls->ballStartPos({0, kLaunchY});
    Ball* b = FlyingBall(c.at, c.dir, 16);
    Step(b);
    EXPECT_GT(b->speedDir().x * c.side, 0.04f) << c.at.x;
    const float x = b->position().x;
    Step(b);
    EXPECT_GT((b->position().x - x) * c.side, 0.02f) << c.at.x;  // off the wall, not pressed into it
  }
}

TEST_F(BallTest, BlackHoleSendsToTheExitOncePerFlight) {
  Put(10, 5, T::BlackHoleIn, 1);
  Put(2, 5, T::BlackHoleOut, 1);
  Draw();
  const Vec2 exit = CellCentre(2, 5);
  Ball* b = FlyingBall({0, -2.7f}, {0, 1});
  Step(b);
  EXPECT_EQ(b->position(), exit);
  EXPECT_EQ(b->speedDir(), Vec2(0, 1));
  EXPECT_TRUE(b->_isJoinBlackHole);
  // Used once already: the ball flies over the entry.
  b->transform().position({0, -2.7f, 0});
  Step(b);
  EXPECT_NEAR(b->position().y, -2.3f, 1e-5);
  EXPECT_EQ(b->position().x, 0.0f);
  EXPECT_EQ(board->needRemoveBlocks.size(), 2u);  // entry and exit go at the advance
}

TEST_F(BallTest, LauncherFiresFromItsMuzzleTheWayItPoints) {
  struct Case {
    float rotation;
    Vec2 dir;
  };
  for (const Case& c : {Case{30, {-0.5f, 0.8660254f}}, Case{-90, {1, 0}}}) {
    SCOPED_TRACE(c.rotation);
    Blank(12);
    Put(10, 5, T::Rotate360Shoot, 1);
    Draw();
    engine::GameObject* graphic = View(10, 5)->currBlock;
    graphic->transform().localRotation(c.rotation);
    Ball* b = FlyingBall({0, -3.2f}, {0, 1}, 30);
    Step(b);
    const Vec2 muzzle = View(10, 5)->GetShootPoint();
    // The muzzle sits half a cell out along the launcher's up axis.
    EXPECT_NEAR(muzzle.x, c.dir.x * 0.5f, 1e-5);
    EXPECT_NEAR(muzzle.y, CellCentre(10, 5).y + c.dir.y * 0.5f, 1e-5);
    EXPECT_NEAR(b->speedDir().x, c.dir.x, 1e-6);
    EXPECT_NEAR(b->speedDir().y, c.dir.y, 1e-6);
    EXPECT_NEAR(b->position().x, muzzle.x + c.dir.x * 0.2615307f, 1e-5);
    EXPECT_NEAR(b->position().y, muzzle.y + c.dir.y * 0.2615307f, 1e-5);
  }
  EXPECT_EQ(Played("ballCollider"), 2);
}

TEST_F(BallTest, RandomDirectionBlockSendsTheBallOutOneOfFiveWays) {
  Put(10, 5, T::_24_RandomDirBall, 0);
  Draw();
  const Vec2 kRaw[] = {{0, 1}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.25f, 0.5f}, {0.25f, 0.5f}};
  int seen[5] = {};
  for (int i = 0; i < 40; ++i) {
    Ball* b = FlyingBall({0, -2.8f}, {0, 1});
    Step(b);
    int match = -1;
    for (int k = 0; k < 5; ++k)
      if (std::fabs(b->speedDir().x - kRaw[k].Normalized().x) < 1e-6f &&
          std::fabs(b->speedDir().y - kRaw[k].Normalized().y) < 1e-6f)
        match = k;
    ASSERT_NE(match, -1);
    ++seen[match];
    const Vec2 want = CellCentre(10, 5) + kRaw[match] * 0.70035f;
    EXPECT_NEAR(b->position().x, want.x, 1e-5);
    EXPECT_NEAR(b->position().y, want.y, 1e-5);
  }
  for (int k = 0; k < 5; ++k) EXPECT_GT(seen[k], 0) << k;
  EXPECT_EQ(board->needRemoveBlocks.size(), 1u);
}

TEST_F(BallTest, ABallLeavingABlockItOverlapsIsNotStoppedByIt) {
  // A diagonal exit point of the random-direction block lies 0.495 from its
  // centre, inside the block's reach (0.389 + 0.1307): the next sweep starts
  // overlapping it and must let the ball fly off, not hit it again.
  Put(10, 5, T::_24_RandomDirBall, 0);
  Draw();
  const Vec2 out = Vec2(-0.5f, 0.5f);
  const Vec2 start = CellCentre(10, 5) + out * 0.70035f;
  Ball* b = FlyingBall(start, out);
  Step(b);
  const Vec2 want = start + out.Normalized() * kStep;
  EXPECT_NEAR(b->position().x, want.x, 1e-5);
  EXPECT_NEAR(b->position().y, want.y, 1e-5);
  EXPECT_TRUE(board->needRemoveBlocks.empty());  // not touched
}

TEST_F(BallTest, DeepSweepsLogPastTenAndStopPastFifty) {
  Ball* b = FlyingBall({0, 0}, {0, 1});
  Ball::ColliderData r = b->GetColliderFinalPos({0, 0}, {0, 1}, 1.0f, 11, nullptr);
  EXPECT_TRUE(Logged("11次碰撞检测"));
  EXPECT_NEAR(r.colliderEndPos.y, 1.0f, 1e-6);
  r = b->GetColliderFinalPos({0.5f, 0.25f}, {1, 0}, 1.0f, 51, nullptr);
  EXPECT_TRUE(Logged("51次碰撞检测"));
  EXPECT_EQ(r.colliderEndPos, Vec2(0.5f, 0.25f));
  EXPECT_EQ(r.colliderEndSpeedDir, Vec2(1, 0));
  EXPECT_FALSE(Logged("10次碰撞检测"));
  b->GetColliderFinalPos({0, 0}, {0, 1}, 1.0f, 10, nullptr);
  EXPECT_FALSE(Logged("10次碰撞检测"));
}

TEST_F(BallTest, ABallTrappedInAClosedPocketStopsWithinTheDepthLimit) {
  // Four blocks around a gap only slightly larger than the ball: every step
  // bounces dozens of times.
  Put(5, 4, T::_1_Normal, 1000000);
  Put(5, 6, T::_1_Normal, 1000000);
  Put(4, 5, T::_1_Normal, 1000000);
  Put(6, 5, T::_1_Normal, 1000000);
  Draw();
  // The pocket between them is 1.1 wide (cells 1.0 with 0.05 gaps); 50
  // units a step is some 60 bounces.
  Ball* b = FlyingBall(CellCentre(5, 5), Vec2(1, 0.37f), 2480);
  for (int i = 0; i < 5; ++i) Step(b);
  EXPECT_TRUE(Logged("51次碰撞检测"));
  const Vec2 p = b->position();
  EXPECT_LE(std::fabs(p.x - CellCentre(5, 5).x), 0.55f - kR + 1e-4f);
  EXPECT_LE(std::fabs(p.y - CellCentre(5, 5).y), 0.55f - kR + 1e-4f);
}

struct ClampCase {
  Vec2 end;
  Vec2 dir;
  Vec2 want;
  Vec2 wantDir;
  bool ground;
};

TEST_F(BallTest, BoundCheckClampsToEachWall) {
  const ClampCase cases[] = {
      {{-5.7f, 1}, {-0.6f, 0.8f}, {kLeft + kR, 1}, {0.6f, 0.8f}, false},
      {{5.9f, -1}, {0.6f, -0.8f}, {kRight - kR, -1}, {-0.6f, -0.8f}, false},
      {{2, 9.95f}, {0.6f, 0.8f}, {2, kTop - kR}, {0.6f, -0.8f}, false},
      {{2, -7.95f}, {0.6f, -0.8f}, {2, kBottom + kR}, {0.6f, -0.8f}, true},
      {{3, 4}, {0.6f, 0.8f}, {3, 4}, {0.6f, 0.8f}, false},
      // Already leaving the wall: placed back, not turned into it.
      {{-5.7f, 1}, {0.6f, 0.8f}, {kLeft + kR, 1}, {0.6f, 0.8f}, false},
  };
  Ball* b = FlyingBall({0, 0}, {0, 1});
  for (const ClampCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.end.x << "," << c.end.y);
    b->speedDir(c.dir);
    Ball::ColliderData data{c.end, c.dir, false};
    EXPECT_EQ(b->BoundCheck(data), c.want);
    EXPECT_NEAR(b->speedDir().x, c.wantDir.x, 1e-6);
    EXPECT_NEAR(b->speedDir().y, c.wantDir.y, 1e-6);
    EXPECT_EQ(data.isTouchGround, c.ground);
  }
}

TEST_F(BallTest, LaterBallsRollAlongTheFloorToTheLaunchPointAtTheirSpeed) {
  balls->ballStartPos({-3, kLaunchY});
  balls->CreateBall(2);
  Ball* b = balls->AllBallList[1];
  balls->flyBallList = {b, balls->AllBallList[0]};
  balls->isHaveBallArrive(true);
  b->transform().position({2, kLaunchY + 0.1f, 0});
  b->speedDir({0, -1});
  b->_beginMove = true;
  b->_leaveGround = true;
  Step(b);  // lands and starts rolling in the same step
  EXPECT_TRUE(b->isBottomMove);
  EXPECT_EQ(b->position().y, kLaunchY);
  EXPECT_NEAR(b->position().x, 2 - kStep, 1e-5);
  for (int i = 0; i < 11; ++i) Step(b);
  EXPECT_NEAR(b->position().x, 2 - 12 * kStep, 1e-4);
  EXPECT_TRUE(b->isBottomMove);
  Step(b);  // 0.2 left: lands exactly on the point
  EXPECT_FALSE(b->isFly());
  EXPECT_EQ(b->position(), Vec2(-3, kLaunchY));
  EXPECT_EQ(balls->ballCount(), 3);  // 2 home at the start, one more now
  EXPECT_EQ(balls->flyBallList.size(), 1u);
}

TEST_F(BallTest, PausedBallsDoNotMove) {
  Ball* b = FlyingBall({0, 0}, {0, 1});
  balls->PauseAllBall(true);
  Step(b);
  EXPECT_EQ(b->position(), Vec2(0, 0));
  balls->PauseAllBall(false);
  Step(b);
  EXPECT_NEAR(b->position().y, kStep, 1e-6);
}

}  // namespace
}  // namespace ball_test
