// Aiming: the input events, the aim line with one reflection, the super-aim
// line, dot counts, the ghost ball and the countdown text.
#include <cmath>

#include "ball_fixture.h"
#include "game/aim_plane.h"
#include "game/block_type.h"

namespace ball_test {
namespace {

using T = BlockType;
using engine::Vec2;

// Checks the aiming side of a shot without firing a volley. The line tests call DrawRay directly
// with a launch point and an aim point, then compare the shown dots and the ghost ball with
// lengths worked out from the field's walls, the ball radius and the block rows. The input tests
// subscribe to the input event, feed pointer calls to the input manager and compare the recorded
// event types. Dot totals are built from DotCount, so its own table of cases comes first and the
// later tests rest on it.
TEST(DrawRayDots, CountFollowsSegmentLength) {
  struct Case {
    float length;
    int dots;
  };
  // The counts all fit a step of 0.6, rounded, plus one: 11.3 / 0.6 = 18.8 gives 19 + 1 = 20. The
  // pair 0.29 and 0.31 sits on either side of the first half step, and even a zero length keeps
  // one dot.
  for (const Case& c : {Case{1.5f, 3}, Case{0, 1}, Case{0.29f, 1}, Case{0.31f, 2}, Case{2, 4}, Case{11.3f, 20}})
    EXPECT_EQ(DrawRay::DotCount(c.length), c.dots) << c.length;
}

TEST(AimPlaneText, MinutesAndWholeSeconds) {
  struct Case {
    float seconds;
    const char* text;
  };
  // Fractions are cut off, not rounded, so 299.7 s reads 04:59. Minutes wrap at the hour: 3661 s
  // is 61 min 1 s and shows 01:01. Negative time shows as zero.
  for (const Case& c : {Case{299.7f, "04:59"}, Case{300, "05:00"}, Case{0.4f, "00:00"}, Case{59.99f, "00:59"},
                        Case{3661, "01:01"}, Case{-1, "00:00"}})
    EXPECT_EQ(AimPlane::FormatTime(c.seconds), c.text) << c.seconds;
}

class AimTest : public BallTest {
 public:
  DrawRay& ray = DrawRay::instance();
  std::vector<Vec2> Dots() const {
    std::vector<Vec2> out;
    for (engine::GameObject* d : DrawRay::instance().shownDots()) out.push_back(d->transform().position().xy());
    return out;
  }
};

TEST_F(AimTest, LineToTheTopWallWithGhostBallAndReflection) {
  const Vec2 from{0, kLaunchY};
  ray.DrawLine(from, {0, 0}, true);
  // Contact (0, 10); the ghost stops 0.1307 x 1.001 short of it.
  const Vec2 end{0, kTop - kR * 1.001f};
  engine::GameObject* ghost = ray.shootTipsBall();
  EXPECT_TRUE(ghost->activeSelf());
  EXPECT_NEAR(ghost->transform().position().y, end.y, 1e-5);
  const int first = DrawRay::DotCount(end.y - from.y);
  const std::vector<Vec2> dots = Dots();
  ASSERT_EQ(dots.size(), static_cast<size_t>(first + DrawRay::DotCount(2)));
  EXPECT_EQ(dots[0], from);
  // The step is length / count, not length / (count - 1), so the first part stops one step short
  // of its end. The dot at the contact, dots[first], belongs to the reflected part.
  EXPECT_NEAR(dots[1].y - dots[0].y, (end.y - from.y) / first, 1e-4);
  // The reflected part starts at the ghost and runs back down.
  EXPECT_NEAR(dots[first].y, end.y, 1e-5);
  EXPECT_LT(dots.back().y, dots[first].y);
  // The reflected part is 2 long and, like the first, has no dot on its far end.
  EXPECT_GT(dots.back().y, end.y - 2);
  for (const Vec2& d : dots) EXPECT_EQ(d.x, 0);
  // Without reflection only the first part.
  ray.DrawLine(from, {0, 0}, false);
  EXPECT_EQ(Dots().size(), static_cast<size_t>(first));
  ray.HideLine();
  EXPECT_TRUE(Dots().empty());
  EXPECT_FALSE(ghost->activeSelf());
}

TEST_F(AimTest, LineRunsThroughPassThroughBlocksToTheBouncingOneBehind) {
  Put(11, 5, T::_21_AddOneBall, 0);
  Put(9, 5, T::_8_VerticalRay, 0);
  Put(5, 5, T::_1_Normal, 3);
  Draw();
  const Vec2 from{0, kLaunchY};
  ray.DrawLine(from, {0, 0}, false);
  // Row 5 is centred on 8.45 - 5.25 = 3.2, so its bottom edge is at 2.7 and the ghost stops near
  // 2.57. Stopping at row 11 or row 9 would leave it far lower.
  const float contactY = CellCentre(5, 5).y - 0.5f;  // bottom edge of the normal block
  EXPECT_NEAR(ray.shootTipsBall()->transform().position().y, contactY - kR * 1.001f, 1e-5);
}

TEST_F(AimTest, RedrawingReusesTheDots) {
  const Vec2 from{0, kLaunchY};
  ray.DrawLine(from, {1, 0}, true);
  // The pool's size after the first line is the baseline; a redraw that made new dots instead of
  // taking back the old ones would raise it.
  const size_t made = BoardPool::Instance().GetAllPool(PoolType::rayPoint).size();
  for (int i = 0; i < 5; ++i) ray.DrawLine(from, {1, 0}, true);
  EXPECT_EQ(BoardPool::Instance().GetAllPool(PoolType::rayPoint).size(), made);
}

TEST_F(AimTest, SuperLineStraightUpStopsAtTheFloor) {
  const Vec2 from{0, kLaunchY};
  ray.DrawSuperLine(from, {0, 0}, 1);
  // Up to the top contact centre and back down to the floor contact centre.
  const float up = (kTop - kR) - kLaunchY;
  // Two segments of equal length, each with its own DotCount; a third bounce off the floor would
  // add more.
  EXPECT_EQ(Dots().size(), static_cast<size_t>(2 * DrawRay::DotCount(up)));
  EXPECT_FALSE(ray.shootTipsBall()->activeSelf());
}

TEST_F(AimTest, SuperLineStopsAfterTenSegments) {
  const Vec2 from{0, kLaunchY};
  // At 84 degrees the path zigzags between the side walls and climbs about
  // 1.18 per crossing: ten segments end long before the top or the floor.
  const float a = 84 * engine::kDeg2Rad;
  ray.DrawSuperLine(from, from + Vec2(std::sin(a), std::cos(a)), 1);
  const float firstSeg = (kRight - kR) / std::sin(a);
  const float crossing = 2 * (kRight - kR) / std::sin(a);
  // A crossing is about 11.30 long, which is 20 dots by the table above, so nine of them give 180
  // on top of the shorter first segment from the middle to the wall.
  EXPECT_EQ(Dots().size(), static_cast<size_t>(DrawRay::DotCount(firstSeg) + 9 * DrawRay::DotCount(crossing)));
}

TEST_F(AimTest, SuperLineSkipsPassThroughBlocks) {
  Put(11, 5, T::_21_AddOneBall, 0);
  Put(5, 5, T::_1_Normal, 3);
  Draw();
  const Vec2 from{0, kLaunchY};
  ray.DrawSuperLine(from, {0, 0}, 1);
  const float up = (CellCentre(5, 5).y - 0.5f - kR) - kLaunchY;
  // The add-ball block must neither end nor split a segment: a split would round twice and could
  // change the total.
  EXPECT_EQ(Dots().size(), static_cast<size_t>(2 * DrawRay::DotCount(up)));
}

class InputTest : public BallTest {
 public:
  void SetUp() override {
    BallTest::SetUp();
    // Subscribed after the base set-up. The event is reached through a static call and the
    // callback holds this, so TearDown has to release the token before the fixture goes away.
    token = GameInputManager::gameInputEvent().Subscribe(
        orvia::uiframework::Callback<InputType>(this, "rec", [this](InputType t) { sent.push_back(t); }));
  }
  void TearDown() override {
    token->Release();
    GameInputManager::SetPointerBlocked({});
    BallTest::TearDown();
  }
  std::vector<InputType> sent;
  std::shared_ptr<orvia::uiframework::IRelease> token;
};

TEST_F(InputTest, PressDragReleaseSendsDownDragUp) {
  input->OnPointerDown({0, 0});
  input->OnDrag({1, 1});
  input->OnDrag({1, 2});
  input->OnPointerUp({1, 2});
  EXPECT_EQ(sent, (std::vector<InputType>{InputType::Down, InputType::Drag, InputType::Drag, InputType::Up}));
  EXPECT_TRUE(Logged("OnMouseDown"));
  EXPECT_TRUE(Logged("OnMouseUp"));
  input->OnPointerExit();
  // Leaving the field sends None even though the gesture has already ended.
  EXPECT_EQ(sent.back(), InputType::None);
}

TEST_F(InputTest, TapWithoutDragSendsNoUp) {
  input->OnPointerDown({0, 0});
  input->OnPointerUp({0, 0});
  // Up is sent only after a drag, so a plain tap cannot be taken for a shot.
  EXPECT_EQ(sent, (std::vector<InputType>{InputType::Down}));
  EXPECT_FALSE(Logged("OnMouseUp"));
}

TEST_F(InputTest, APressOverUiOrOffTheFieldSendsNothing) {
  GameInputManager::SetPointerBlocked([] { return true; });
  input->OnPointerDown({0, 0});
  input->OnDrag({1, 1});
  input->OnPointerUp({1, 1});
  GameInputManager::SetPointerBlocked({});
  // This time the drag and the release are inside the box with nothing blocking them, so the
  // refused press alone must silence the rest of the gesture.
  input->OnPointerDown({0, kTop + 3});  // outside the box
  input->OnDrag({1, 1});
  input->OnPointerUp({1, 1});
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(Logged("OnMouseDown"));
}

TEST_F(InputTest, TheBoxCoversThePlayField) {
  EXPECT_TRUE(input->OnBox({kRight - 0.01f, kTop - 0.01f}));
  // The box is symmetric about y = 0: its lower edge is -kTop = -10, two units below the floor at
  // -8.
  EXPECT_TRUE(input->OnBox({kLeft + 0.01f, -kTop + 0.01f}));
  EXPECT_FALSE(input->OnBox({kRight + 0.01f, 0}));
}

TEST_F(InputTest, DefaultConversionMapsTheReferenceScreenOntoTheField) {
  GameInputManager::SetScreenToWorld({});
  EXPECT_EQ(GameInputManager::ScreenToWorld({0, 0}), Vec2(kLeft, kBottom));
  EXPECT_EQ(GameInputManager::ScreenToWorld({1080, 1920}), Vec2(kRight, kTop));
  const Vec2 mid = GameInputManager::ScreenToWorld({540, 960});
  EXPECT_NEAR(mid.x, 0, 1e-6);
  // Mid-screen is y = (-8 + 10) / 2 = 1, not 0, because the field reaches higher above zero than
  // below it.
  EXPECT_NEAR(mid.y, 1, 1e-6);
}

}  // namespace
}  // namespace ball_test
