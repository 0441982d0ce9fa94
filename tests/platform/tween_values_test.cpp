/*
 * Runs tweens on the shared engine frame by frame and checks the values they write through setters
 * and transforms. A test starts a tween, advances it with Frames, then compares the result with a
 * fraction worked out by hand. Durations are mostly 1 second, so one frame is a quarter of the way
 * and four reach the end. SetUp makes linear easing the default, so that elapsed time equals
 * progress unless a test picks another curve.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/tween.h"

using namespace engine;

namespace {

// A quarter is exact in binary, so four frames add up to exactly 1 and many results can be
// compared with EXPECT_EQ.
constexpr double kDt = 0.25;

class TweenValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Engine::Instance().Reset();
    // Must follow Reset, which puts the default ease back to OutQuad.
    DOTween::defaultEase(Ease::Linear);
    go = GameObject::Create("target");
  }
  // A test may end with a tween unfinished whose callbacks hold references to its dead locals, so
  // the engine is reset before another frame can run.
  void TearDown() override { Engine::Instance().Reset(); }
  static void Frames(int n) { Engine::Instance().Run(n, kDt); }
  Transform& tr() { return go->transform(); }

  GameObject* go = nullptr;
};

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(TweenValueTest, IntTweenCountsInRoundedSteps) {
  int shown = 0;
  std::vector<int> seen;
  // OnUpdate runs after the setter, so each entry is the value written in that same frame.
  DOTween::To([&] { return shown; }, [&](int v) { shown = v; }, 10, 1).OnUpdate([&] { seen.push_back(shown); });
  Frames(4);
  EXPECT_EQ(seen, (std::vector<int>{3, 5, 8, 10}));  // 2.5 and 7.5 round away from zero
}

TEST_F(TweenValueTest, ColorAndVectorTweensMixEveryComponent) {
  Color c{1, 0, 0, 1};
  Vec2 v{0, 10};
  DOTween::To([&] { return c; }, [&](Color x) { c = x; }, Color{0, 1, 0.5f, 0}, 1);
  DOTween::To([&] { return v; }, [&](Vec2 x) { v = x; }, Vec2{4, 2}, 1);
  Frames(1);
  // A quarter of the way, red is 1 - 0.25 = 0.75 and the vector's y is 10 + (2 - 10) × 0.25 = 8.
  EXPECT_EQ(c, (Color{0.75f, 0.25f, 0.125f, 0.75f}));
  EXPECT_EQ(v, (Vec2{1, 8}));
}

TEST_F(TweenValueTest, TextIsWrittenOverTheOldOneCharacterByCharacter) {
  std::string text = "abc";
  std::vector<std::string> seen;
  // The revealed prefix replaces as many old characters and the old tail stays: one of four gives
  // "w" + "bc".
  DOTween::ToText([&] { return text; }, [&](const std::string& s) { text = s; }, "wxyz", 1)
      .OnUpdate([&] { seen.push_back(text); });
  std::string cjk = "";
  DOTween::ToText([&] { return cjk; }, [&](const std::string& s) { cjk = s; }, "你好世界", 1);
  Frames(2);
  EXPECT_EQ(cjk, "你好");  // whole code points, never half a character
  Frames(2);
  EXPECT_EQ(seen, (std::vector<std::string>{"wbc", "wxc", "wxy", "wxyz"}));
  EXPECT_EQ(cjk, "你好世界");
}

TEST_F(TweenValueTest, ScrambledTextShowsRandomCharactersOfItsSetUntilRevealed) {
  Random::InitState(7);
  std::string text = "100";
  DOTween::ToText([&] { return text; }, [&](const std::string& s) { text = s; }, "23456", 1,
                  ScrambleMode::Numerals);
  // Half of five characters is 2.5, so two are surely revealed. The filler already pads the text
  // to its final length, though the old one had only three characters.
  Frames(2);
  ASSERT_EQ(text.size(), 5u);
  EXPECT_EQ(text.substr(0, 2), "23");
  for (char ch : text) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(ch))) << text;
  std::string custom;
  DOTween::ToText([&] { return custom; }, [&](const std::string& s) { custom = s; }, "abcd", 1,
                  ScrambleMode::Custom, "★");
  // With a single character in the set the filler is predictable. It takes several bytes, so this
  // also shows that the set is split by code points.
  Frames(1);
  EXPECT_EQ(custom, "a★★★");
  Frames(2);
  EXPECT_EQ(text, "23456");
}

TEST_F(TweenValueTest, FromStartsAtTheGivenValueAndReturns) {
  // From() swaps the ends: the scale jumps to 0 and runs back to the 1 it had.
  DOScale(tr(), 0.0f, 1).From();
  EXPECT_EQ(tr().localScale(), (Vec3{0, 0, 0}));  // at once
  Frames(2);
  EXPECT_EQ(tr().localScale(), (Vec3{0.5f, 0.5f, 0.5f}));
  tr().localPosition({3, 0, 0});
  DOLocalMoveX(tr(), 2, 1).From(true);  // jump by +2, come back
  EXPECT_EQ(tr().localPosition().x, 5.0f);
  // A quarter of the way back from 5 to 3 is 4.5.
  Frames(1);
  EXPECT_EQ(tr().localPosition().x, 4.5f);
}

TEST_F(TweenValueTest, RelativeEndCountsFromTheStart) {
  tr().localPosition({3, 1, 0});
  DOLocalMove(tr(), Vec2{2, -1}, 1).SetRelative();
  Frames(4);
  EXPECT_EQ(tr().localPosition(), (Vec3{5, 0, 0}));
}

TEST_F(TweenValueTest, WorldMovesGoThroughTheParentAndVec2KeepsDepth) {
  GameObject* parent = GameObject::Create("parent");
  parent->transform().localPosition({10, 0, 0});
  parent->transform().localScale({2, 2, 1});
  go->SetParent(parent, false);
  tr().localPosition({0, 0, 5});
  // The parent's offset and scale are undone to get the local target: (14 - 10) / 2 = 2 and 4 / 2
  // = 2. Vec2 carries no z, so the depth of 5 stays.
  DOMove(tr(), Vec2{14, 4}, 1);
  Frames(4);
  ExpectNear(tr().position(), {14, 4, 5});
  ExpectNear(tr().localPosition(), {2, 2, 5});
}

struct RotateCase {
  float from, to;
  RotateMode mode;
  float half, end;  // value halfway, and at the end
};

// Fast wraps the difference, not the end value: 350 to 10 is -340, taken as +20, so the angle
// stops at 370 and not at 10. FastBeyond360 runs the plain difference, with 180 halfway.
TEST_F(TweenValueTest, RotationTakesTheShortWayUnlessAskedOtherwise) {
  const RotateCase cases[] = {
      {350, 10, RotateMode::Fast, 360, 370},
      {350, 10, RotateMode::FastBeyond360, 180, 10},
      {0, -180, RotateMode::Fast, -90, -180},
      {0, -20, RotateMode::Fast, -10, -20},
      {-20, 10, RotateMode::Fast, -5, 10},
  };
  for (const RotateCase& c : cases) {
    // Each case starts on a fresh engine, and the reset makes it necessary to choose linear easing
    // again.
    Engine::Instance().Reset();
    DOTween::defaultEase(Ease::Linear);
    GameObject* o = GameObject::Create("r");
    o->transform().localRotation(c.from);
    DOLocalRotate(o->transform(), c.to, 1, c.mode);
    Frames(2);
    EXPECT_FLOAT_EQ(o->transform().localRotation(), c.half) << c.from << " -> " << c.to;
    Frames(2);
    EXPECT_FLOAT_EQ(o->transform().localRotation(), c.end) << c.from << " -> " << c.to;
  }
}

TEST_F(TweenValueTest, LinearPathMovesAtConstantSpeedThroughItsPoints) {
  // The current position is the implied first point, so the legs are 3 and 4 long. Half of 7 is
  // 3.5: the whole first leg and 0.5 up the second.
  DOPath(tr(), {{3, 0, 0}, {3, 4, 0}}, 1);  // 7 units long
  Frames(2);
  ExpectNear(tr().position(), {3, 0.5f, 0});
  Frames(2);
  EXPECT_EQ(tr().position(), (Vec3{3, 4, 0}));
}

TEST_F(TweenValueTest, BezierPathsFollowTheCurve) {
  DOPath(tr(), {{2, 2, 0}, {4, 0, 0}}, 1, PathType::QuadraticBezier);
  Frames(2);
  ExpectNear(tr().position(), {2, 1, 0});  // ¼·0 + ½·(2, 2) + ¼·(4, 0)
  Frames(2);
  ExpectNear(tr().position(), {4, 0, 0});
  // Cubic (0,0) (0,4) (4,4) (4,0) at ½: ⅛·0 + ⅜·(0,4) + ⅜·(4,4) + ⅛·(4,0) = (2, 3).
  ExpectNear(PathPoint({0, 0, 0}, {{0, 4, 0}, {4, 4, 0}, {4, 0, 0}}, PathType::CubicBezier, 0.5f), {2, 3, 0});
  // An overshooting ease runs past the ends along the end segments.
  ExpectNear(PathPoint({0, 0, 0}, {{2, 0, 0}, {2, 2, 0}}, PathType::Linear, 1.25f), {2, 3, 0});
  // The path is 4 long, so -0.25 lies 1 unit before the start.
  ExpectNear(PathPoint({0, 0, 0}, {{2, 0, 0}, {2, 2, 0}}, PathType::Linear, -0.25f), {-1, 0, 0});
}

TEST_F(TweenValueTest, CatmullRomPathPassesSmoothlyThroughItsPoints) {
  // For y at 0.25 the formula below gives ½ (1 + 0.5 - 0.25) = 0.625.
  const std::vector<Vec3> wp = {{1, 1, 0}, {2, 0, 0}};  // two chords of equal length
  ExpectNear(PathPoint({0, 0, 0}, wp, PathType::CatmullRom, 0.5f), {1, 1, 0});
  // Halfway along the first chord, with the start mirrored to (-1, -1):
  // ½ (2·a + (b - p0)·½ + (2·p0 - 5·a + 4·b - p3)·¼ + (3·a - p0 - 3·b + p3)·⅛)
  ExpectNear(PathPoint({0, 0, 0}, wp, PathType::CatmullRom, 0.25f), {0.5f, 0.625f, 0});
  DOPath(tr(), wp, 1, PathType::CatmullRom);
  Frames(4);
  EXPECT_EQ(tr().position(), (Vec3{2, 0, 0}));
}

TEST_F(TweenValueTest, PunchShakesAndSettlesBackWhereItWas) {
  tr().localScale({1, 1, 1});
  DOPunchScale(tr(), {0.5f, 0.5f, 0}, 1, 2, 0.5f);
  // Steps of half a frame are needed to land on the peaks of the swing; whole frames would hit
  // only its zero crossings.
  auto step = [](double dt) { Engine::Instance().Run(1, dt); };
  // Two oscillations over the second, decaying linearly:
  // 1 + 0.5 × sin(4π t) × (1 - t), swings below rest halved by elasticity.
  step(0.125);  // sin(π/2) = 1, decay 0.875
  ExpectNear(tr().localScale(), {1.4375f, 1.4375f, 1});
  step(0.125);  // sin(π) = 0
  ExpectNear(tr().localScale(), {1, 1, 1});
  step(0.125);  // sin(3π/2) = -1 × 0.5, decay 0.625
  ExpectNear(tr().localScale(), {0.84375f, 0.84375f, 1});
  // This runs past the 1 second duration, and the rest scale must then be restored exactly.
  Frames(3);
  EXPECT_EQ(tr().localScale(), (Vec3{1, 1, 1}));
}

TEST_F(TweenValueTest, CustomCurveShapesProgress) {
  float x = 0;
  DOTween::To([&] { return x; }, [&](float v) { x = v; }, 8.0f, 1).SetEase([](float t) { return t * t * t; });
  Frames(2);
  EXPECT_EQ(x, 1.0f);  // 8 × 0.5³
}

TEST_F(TweenValueTest, DefaultEaseIsOutQuadForTweensAndLinearForSequences) {
  // Drops the linear default that SetUp chose. OutQuad at a quarter gives 1 - 0.75² = 0.4375.
  Engine::Instance().Reset();
  float x = 0, y = 0;
  DOTween::To([&] { return x; }, [&](float v) { x = v; }, 1.0f, 1);
  Sequence s = DOTween::Sequence();
  // The inner tween is linear, so y shows the sequence's own ease alone.
  s.Append(DOTween::To([&] { return y; }, [&](float v) { y = v; }, 1.0f, 1).SetEase(Ease::Linear));
  Frames(1);
  EXPECT_EQ(x, 0.4375f);
  EXPECT_EQ(y, 0.25f);
}

TEST_F(TweenValueTest, SequenceEaseReshapesItsWholeTimeline) {
  float x = 0;
  Sequence s = DOTween::Sequence();
  // The interval stretches the timeline to 1 second, while the tween fills only its first half.
  s.Append(DOTween::To([&] { return x; }, [&](float v) { x = v; }, 1.0f, 0.5f))
      .AppendInterval(0.5f)
      .SetEase(Ease::InQuad);
  Frames(2);  // sequence time 1 × InQuad(0.5) = 0.25 → half of the tween
  EXPECT_EQ(x, 0.5f);
}

TEST_F(TweenValueTest, VirtualTweenReportsValuesWithoutAnObject) {
  std::vector<float> seen;
  DOTween::ToVirtual(10, 20, 1, [&](float v) { seen.push_back(v); });
  Frames(4);
  // Exactly four entries: the callback runs once a frame, and the start value 10 is not reported.
  EXPECT_EQ(seen, (std::vector<float>{12.5f, 15, 17.5f, 20}));
}

}  // namespace
