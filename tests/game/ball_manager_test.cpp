// The ball manager: volleys, pause, speed-ups, landing, recall, the
// add-100-balls prop, skins, ShootCheck and the aim rules.
#include <cmath>

#include "ball_fixture.h"
#include "game/aim_plane.h"
#include "game/block_type.h"

namespace ball_test {
namespace {

using T = BlockType;
using engine::Vec2;

// Drives the ball manager through whole turns: balls are made, a volley is fired by a pointer
// gesture, engine frames are stepped, and the balls, counters, count text and board are compared
// with what the turn should leave. The usual order is Prepare, then any Put and Draw for extra
// blocks, then Gesture, then frames until TurnEnded. The manager and the board share the state
// checked here: the board starts its advance when the last ball is home, and shooting is refused
// until that advance is over. Later tests cover ShootCheck's refusals, the angle limits, super aim
// and Init.
class BallManagerTest : public BallTest {
 public:
  // A far corner block keeps the level from counting as won at the turn end.
  void SetUp() override {
    BallTest::SetUp();
    Put(0, 0, T::_1_Normal, 1000);
    Draw();
  }
  // Sets isInit by hand instead of calling Init, so the launch point and the ball count stay under
  // the test's control. Without the flag ShootCheck refuses and a gesture fires nothing.
  void Prepare(int n) {
    balls->isInit = true;
    balls->CreateBall(n);
  }
  // Runs whole engine frames; the default of 0.02 s gives one fixed step per frame.
  void Frames(double seconds, double dt = 0.02) { engine::Engine::Instance().Advance(seconds, dt); }
  // Good for the first turn of a test only: once the round counter has gone up, this stays true.
  // It also turns true while the board is still moving, so tests that shoot again or look at the
  // settled board run another second first.
  bool TurnEnded() const { return board->isMove || board->currShootRound() > 0; }
};

TEST_F(BallManagerTest, VolleyFiresTheLastBallFirstFiftyMillisecondsApart) {
  Prepare(3);
  std::vector<Ball*> ordered = balls->AllBallList;
  Gesture(AimAt(balls->ballStartPos(), 0));
  double firedAt[3] = {-1, -1, -1};
  const double start = engine::Time::timeAsDouble();
  for (int frame = 0; frame < 30; ++frame) {
    // Looked at before the step, so frame 0 sees the state the release itself left, at time 0. A
    // value of -1 means not seen flying yet. Times are read in 10 ms frames, hence the tolerance
    // of just over 0.01.
    for (int i = 0; i < 3; ++i)
      if (firedAt[i] < 0 && ordered[i]->isFly()) firedAt[i] = engine::Time::timeAsDouble() - start;
    engine::Engine::Instance().Step(0.01);
  }
  EXPECT_EQ(firedAt[2], 0);  // at once, on release
  EXPECT_NEAR(firedAt[1] - firedAt[2], 0.05, 0.0101);
  EXPECT_NEAR(firedAt[0] - firedAt[1], 0.05, 0.0101);
  // Flying balls are listed in firing order, the reverse of AllBallList.
  EXPECT_EQ(balls->flyBallList, (std::vector<Ball*>{ordered[2], ordered[1], ordered[0]}));
  // One event for the whole volley, raised by the first ball out and not by each ball.
  EXPECT_EQ(flyStateEvents, 1);
  EXPECT_FALSE(balls->ballCountText->gameObject()->activeSelf());  // hidden while firing
  EXPECT_EQ(balls->ballCount(), 0);
}

TEST_F(BallManagerTest, PauseHoldsTheNextBallUntilTheFrameAfterThePause) {
  Prepare(3);
  Ball* last = balls->AllBallList[2];
  Ball* middle = balls->AllBallList[1];
  Ball* first = balls->AllBallList[0];
  Gesture(AimAt(balls->ballStartPos(), 0));
  engine::Engine::Instance().Step(0.02);
  balls->PauseAllBall(true);
  const Vec2 frozen = last->position();
  Frames(0.5);
  EXPECT_FALSE(middle->isFly());
  EXPECT_EQ(last->position(), frozen);
  balls->PauseAllBall(false);
  // Only 0.02 + 0.01 = 0.03 s have run unpaused, less than the 0.05 s interval. The wait therefore
  // runs on during the pause, and only the shot itself is held back.
  engine::Engine::Instance().Step(0.01);
  EXPECT_TRUE(middle->isFly());  // fired at the end of the first frame after the pause
  engine::Engine::Instance().Step(0.01);
  engine::Engine::Instance().Step(0.01);
  engine::Engine::Instance().Step(0.01);
  // The interval starts again from the middle ball's late shot: after three frames, 0.03 s, the
  // next ball is still waiting, and two more frames bring it to 0.05 s.
  EXPECT_FALSE(first->isFly());
  engine::Engine::Instance().Step(0.01);
  engine::Engine::Instance().Step(0.01);
  EXPECT_TRUE(first->isFly());
}

// A ball shut in a box of dead blocks would never come home; the volley is
// called home at its fifteenth speed-up (45 s), as the recall button does,
// and the turn ends.
TEST_F(BallManagerTest, AVolleyStillOutAfterFifteenSpeedUpsIsCalledHome) {
  // A ring of eight blocks around the empty cell (5, 5). Rows are 1.05 apart and blocks 1 high, so
  // the gaps of 0.05 are much narrower than the ball, about 0.26 across. The test relies on these
  // blocks outlasting the hits although their life is 1.
  for (int r = 4; r <= 6; ++r)
    for (int c = 4; c <= 6; ++c)
      if (r != 5 || c != 5) Put(r, c, T::_20_Dead, 1);
  Draw();
  Prepare(1);
  Ball* b = balls->AllBallList[0];
  Gesture(AimAt(balls->ballStartPos(), 10));
  Frames(0.1);
  // Caught in the middle cell of the box (as if it had got in).
  b->transform().position({CellCentre(5, 5).x, CellCentre(5, 5).y, 0});
  // A slanted unit vector, so that the ball keeps bouncing between the sides of the box.
  b->speedDir({0.6f, 0.8f});
  // With the 0.1 s above this makes 45.0 s, right at the edge of the fifteenth speed-up; the
  // fourteenth came at 14 x 3 = 42 s. The next half second carries the volley over the edge.
  Frames(44.9);
  EXPECT_TRUE(b->_beginMove);
  EXPECT_EQ(balls->ballAccCount, 14);
  engine::LogCapture log;
  Frames(0.5);
  EXPECT_TRUE(log.Contains("RecallLongVolley"));
  EXPECT_TRUE(balls->isBallFlyOver());
  // The flight counts as over as soon as the recall begins, before the ball has glided back.
  EXPECT_FALSE(b->_beginMove);
  Frames(1.0);  // the glide home and the board advance
  EXPECT_EQ(b->position(), balls->ballStartPos());
  EXPECT_EQ(board->currShootRound(), 1);
}

TEST_F(BallManagerTest, LongVolleysSpeedUpByFourEveryThreeSecondsAndTheNextStartsAgain) {
  int speedUps = 0;
  auto token = GameSetting::AddSpeedFEvent().Subscribe(
      orvia::uiframework::Callback<>(this, "speed", [&speedUps] { ++speedUps; }));
  Prepare(1);
  Ball* b = balls->AllBallList[0];
  // 84.5 is just under the 85 degrees at which a drag is refused. In the 6.1 s of flight below the
  // ball covers about 135 units but climbs only about 13 of the nearly 18 up to the top wall, so
  // it is still out when the second speed-up comes.
  Gesture(AimAt(balls->ballStartPos(), 84.5f));  // a slow climb between the walls
  Frames(2.9);
  EXPECT_EQ(b->acceSpeed, 0);
  Frames(0.2);
  EXPECT_EQ(b->acceSpeed, 4);
  EXPECT_EQ(balls->ballAccCount, 1);
  // Paused time does not count.
  balls->PauseAllBall(true);
  Frames(5);
  balls->PauseAllBall(false);
  EXPECT_EQ(b->acceSpeed, 4);
  // Unpaused flight is now 2.9 + 0.2 + 3.0 = 6.1 s, so exactly two speed-ups are due. Had the 5 s
  // pause counted, there would be more.
  Frames(3.0);
  EXPECT_EQ(b->acceSpeed, 8);
  // 28 is a base speed of 20 plus the 8 gained.
  EXPECT_EQ(b->speed(), 28);
  EXPECT_EQ(speedUps, 2);
  ASSERT_TRUE(b->_beginMove);
  // Recalls the ball to end the turn; the next volley must start from zero and not from the 8
  // gained here.
  balls->ResetAllBall();
  Frames(1.0);  // the board advance ends
  ASSERT_FALSE(board->isMove);
  Gesture(AimAt(balls->ballStartPos(), 10));
  EXPECT_EQ(b->acceSpeed, 0);
  EXPECT_EQ(balls->ballAccCount, 0);
  // The callback refers to the local speedUps, so it must be gone before the test returns.
  token->Release();
}

TEST_F(BallManagerTest, FirstLandingFixesTheLaunchPointAndTheLastEndsTheTurn) {
  Prepare(2);
  Gesture(AimAt(balls->ballStartPos(), 30));
  Vec2 firstLanding;
  ASSERT_TRUE(RunUntil([&] {
    // Keeps the launch point as it stands when the first ball is down. Vec2{} serves as not yet
    // set, which is unambiguous because a real landing has y = kLaunchY, not 0.
    if (balls->isHaveBallArrive() && firstLanding == Vec2{}) firstLanding = balls->ballStartPos();
    return TurnEnded();
  }, 20));
  EXPECT_NE(firstLanding.x, 0);
  EXPECT_EQ(firstLanding.y, kLaunchY);
  // The second ball's landing must not move the point again; that ball comes to rest exactly on
  // the first one's spot.
  EXPECT_EQ(balls->ballStartPos(), firstLanding);
  // The point this volley was fired from is kept, apart from the new one.
  EXPECT_EQ(balls->lastStartPos(), Vec2(0, kLaunchY));
  for (Ball* b : balls->AllBallList) {
    EXPECT_FALSE(b->isFly());
    EXPECT_EQ(b->position(), firstLanding);
  }
  EXPECT_EQ(balls->ballCount(), 2);
  EXPECT_EQ(balls->ballCountText->text, "x2");
  EXPECT_TRUE(balls->ballCountText->gameObject()->activeSelf());
  // The count sits 0.32675 above the launch point, which is 2.5 ball radii of 0.1307, and moves
  // along with it.
  EXPECT_EQ(balls->ballCountText->transform().position().xy(), firstLanding + Vec2(0, 0.32675f));
  EXPECT_TRUE(Logged("OnBallFlyOver"));
  EXPECT_EQ(flyStateEvents, 2);  // first ball out, last ball home
  EXPECT_EQ(board->currShootRound(), 1);
}

TEST_F(BallManagerTest, AddHundredBallsPropRestoresTheOldCountEvenAfterGainingBalls) {
  // The player's own skin. It must come back once the boost is over.
  BallManager::hooks().currUseBall = [] { return 3; };
  Prepare(5);
  Put(11, 5, T::_21_AddOneBall, 0);  // straight above the launch point
  Draw();
  balls->AddOneRoundBall(100);
  EXPECT_EQ(balls->AllBallList.size(), 105u);
  EXPECT_EQ(balls->BallAllCount(), 105);
  EXPECT_EQ(balls->ballCountText->text, "x105");
  for (Ball* b : balls->AllBallList) EXPECT_EQ(b->image(), BallManager::kOneRoundSkin);
  // A skin change meanwhile keeps the boost skin.
  GameSetting::PlayerBallChangeFEvent().BroadCastEvent();
  EXPECT_EQ(balls->AllBallList[0]->image(), BallManager::kOneRoundSkin);
  Gesture(AimAt(balls->ballStartPos(), 0));
  // At 0.05 s a ball, 105 balls need over 5 s just to leave, hence the long limit.
  ASSERT_TRUE(RunUntil([&] { return TurnEnded(); }, 30));
  EXPECT_EQ(Played("getBall"), 1);
  EXPECT_TRUE(Logged("ClearOneRoundBall"));
  // Five, not six: the count from before the boost is put back, so the ball gained in flight goes
  // along with the hundred.
  EXPECT_EQ(balls->AllBallList.size(), 5u);
  EXPECT_EQ(balls->BallAllCount(), 5);
  // -1 stands for no boost running.
  EXPECT_EQ(balls->tempOneRoundBall, -1);
  for (Ball* b : balls->AllBallList) EXPECT_EQ(b->image(), 3);
}

TEST_F(BallManagerTest, ANewGameForgetsABoostLeftByTheLastOne) {
  Prepare(5);
  balls->AddOneRoundBall(100);
  balls->StopAllBall();  // the game ended with the boost on
  TurnState::Instance().gameMode = GameMode::Infinite;
  balls->Init();
  Gesture(AimAt(balls->ballStartPos(), 0));
  ASSERT_TRUE(RunUntil([&] { return TurnEnded(); }, 10));
  // Infinite mode starts with one ball. A boost still remembered would bring back the old count of
  // 5 at this turn's end and log the line checked next.
  EXPECT_EQ(balls->BallAllCount(), 1);
  EXPECT_FALSE(Logged("ClearOneRoundBall"));
}

TEST_F(BallManagerTest, UndoPutsTheBallsBackOnTheLaunchPointBeforeItsLastChange) {
  Prepare(2);
  // Drawn after Prepare, because the snapshot has to hold the two balls.
  Draw();  // the snapshot the undo returns to, with its two balls
  Gesture(AimAt(balls->ballStartPos(), 30));
  ASSERT_TRUE(RunUntil([&] { return TurnEnded(); }, 20));
  Frames(1.0);
  // The 30 degree shot must really have moved the launch point, or the undo below would have
  // nothing to show.
  ASSERT_NE(balls->ballStartPos(), Vec2(0, kLaunchY));
  balls->AddOneRoundBall(3);  // a count the undo must not keep
  board->BackLastMap(false);
  EXPECT_EQ(balls->ballStartPos(), Vec2(0, kLaunchY));
  for (Ball* b : balls->AllBallList) {
    EXPECT_FALSE(b->isFly());
    EXPECT_EQ(b->position(), Vec2(0, kLaunchY));
  }
  // Back to the snapshot's two, although the prop had raised the count to five.
  EXPECT_EQ(balls->BallAllCount(), 2);
}

TEST_F(BallManagerTest, BallsGainedInFlightComeHomeAndCountForTheNextTurn) {
  Prepare(3);
  Put(11, 5, T::_22_AddTwoBall, 0);  // straight above the launch point
  Draw();
  Gesture(AimAt(balls->ballStartPos(), 0));
  ASSERT_TRUE(RunUntil([&] { return TurnEnded(); }, 20));
  // 3 + 2 = 5. The block gives its balls once, to the first ball that meets it, not to each of the
  // three.
  EXPECT_EQ(balls->BallAllCount(), 5);
  EXPECT_EQ(balls->AllBallList.size(), 5u);
  EXPECT_EQ(balls->ballCount(), 5);
  EXPECT_EQ(balls->ballCountText->text, "x5");
  for (Ball* b : balls->AllBallList) {
    EXPECT_FALSE(b->isFly());
    EXPECT_EQ(b->position(), Vec2(0, kLaunchY));
  }
  EXPECT_EQ(Played("getBall"), 1);  // used up by the first ball
  Frames(1.0);
  EXPECT_EQ(board->lastBallAllCount, 5);  // the redraw's snapshot
}

TEST_F(BallManagerTest, SkinChangeReskinsEveryBall) {
  int skin = 2;
  BallManager::hooks().currUseBall = [&skin] { return skin; };
  Prepare(3);
  for (Ball* b : balls->AllBallList) EXPECT_EQ(b->image(), 2);
  skin = 7;
  // The manager asks for the skin again when this event comes; changing the variable alone does
  // nothing to balls already made.
  GameSetting::PlayerBallChangeFEvent().BroadCastEvent();
  for (Ball* b : balls->AllBallList) EXPECT_EQ(b->image(), 7);
}

TEST_F(BallManagerTest, RecallGlidesEveryBallHomeAndEndsTheTurn) {
  Prepare(5);
  Gesture(AimAt(balls->ballStartPos(), 20));
  // Shots leave at 0, 0.05 and 0.10 s, so some balls are out and some still wait. The two asserts
  // below hold the test to that mix, since a recall has to deal with both kinds.
  Frames(0.12);
  int flying = 0;
  for (Ball* b : balls->AllBallList) flying += b->isFly();
  ASSERT_GT(flying, 1);
  ASSERT_LT(flying, 5);
  balls->ResetAllBall();
  EXPECT_TRUE(board->isMove);
  EXPECT_TRUE(balls->flyBallList.empty());
  // The text shows the full count at once, while the balls are still gliding.
  EXPECT_EQ(balls->ballCountText->text, "x5");
  EXPECT_EQ(flyStateEvents, 2);
  Frames(0.4);
  for (Ball* b : balls->AllBallList) {
    EXPECT_FALSE(b->isFly());
    EXPECT_EQ(b->position(), Vec2(0, kLaunchY));
  }
  Frames(1.0);
  EXPECT_EQ(board->currShootRound(), 1);  // one advance only
  // At rest there is nothing to recall.
  balls->ResetAllBall();
  // A second recall with everything home must not start another advance, which would cost the
  // player a round.
  EXPECT_FALSE(board->isMove);
  EXPECT_EQ(board->currShootRound(), 1);
}

TEST_F(BallManagerTest, StopAllBallPutsEveryBallHomeAtOnce) {
  Prepare(3);
  Gesture(AimAt(balls->ballStartPos(), -25));
  Frames(0.2);
  // Unlike ResetAllBall there is no glide and no board advance: the balls are on the launch point
  // before another frame runs.
  balls->StopAllBall();
  for (Ball* b : balls->AllBallList) {
    EXPECT_FALSE(b->isFly());
    EXPECT_EQ(b->position(), Vec2(0, kLaunchY));
  }
  EXPECT_TRUE(balls->isHaveBallArrive());
  EXPECT_EQ(balls->ballCount(), 3);
  Frames(1.0);
  EXPECT_FALSE(board->isMove);  // no turn end
}

// One state that ShootCheck is asked about. setUp changes the ready state, and lines holds the log
// lines expected, in order. Empty lines mean that shooting is allowed, except in the case named
// \"not prepared\".
struct CheckCase {
  const char* name;
  std::function<void(BallManagerTest&)> setUp;
  std::vector<std::string> lines;
};

TEST_F(BallManagerTest, ShootCheckRefusesAndLogsEveryReason) {
  const CheckCase cases[] = {
      {"ok", [](BallManagerTest&) {}, {}},
      {"not started", [](BallManagerTest&) { TurnState::Instance().isGameStart = false; }, {"ShootCheck isGameStart"}},
      {"board moving", [](BallManagerTest& t) { t.board->isMove = true; }, {"ShootCheck canShootCheck"}},
      {"not prepared", [](BallManagerTest& t) { t.balls->isInit = false; }, {}},
      {"paused", [](BallManagerTest& t) { t.balls->PauseAllBall(true); }, {"ShootCheck isPause"}},
      {"prop effect", [](BallManagerTest& t) { t.balls->isPlayEffect = true; }, {"ShootCheck isPlayEffect"}},
      {"flying", [](BallManagerTest& t) { t.balls->flyBallList.push_back(t.balls->AllBallList[0]); },
       {"ShootCheck canShoot"}},
      {"not landed", [](BallManagerTest& t) { t.balls->isHaveBallArrive(false); }, {"ShootCheck canShoot"}},
      {"two reasons",
       [](BallManagerTest& t) {
         // The check does not stop at the first reason: both are logged, the game start before the
         // prop effect.
         TurnState::Instance().isGameStart = false;
         t.balls->isPlayEffect = true;
       },
       {"ShootCheck isGameStart", "ShootCheck isPlayEffect"}},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a state in which shooting is allowed. What an earlier case changed is
    // put back here, and Prepare sets isInit again.
    TurnState::Instance().isGameStart = true;
    board->isMove = false;
    balls->PauseAllBall(false);
    balls->isPlayEffect = false;
    Prepare(1);
    balls->isHaveBallArrive(true);
    c.setUp(*this);
    // Cleared after setUp, so that only what ShootCheck itself logs is compared.
    logs.clear();
    // The unprepared manager refuses without a log line, so that case is known by its name;
    // renaming it in the table would break this.
    const bool refused = !c.lines.empty() || std::string(c.name) == "not prepared";
    EXPECT_EQ(balls->ShootCheck(), !refused);
    std::vector<std::string> checkLines;
    for (const std::string& l : logs)
      if (l.rfind("ShootCheck", 0) == 0) checkLines.push_back(l);
    EXPECT_EQ(checkLines, c.lines);
  }
}

TEST_F(BallManagerTest, AimRulesAt85And90Degrees) {
  Prepare(1);
  Ball* b = balls->AllBallList[0];
  const Vec2 launch = balls->ballStartPos();
  const Vec2 aim80 = AimAt(launch, 80);
  input->OnPointerDown(launch + Vec2(0, 1));
  input->OnDrag(aim80);
  EXPECT_EQ(balls->inputPos, aim80);
  // IsAiming reads the other way round from its name: false once a drag has been accepted, true
  // again when the gesture is over.
  EXPECT_FALSE(balls->IsAiming());
  const size_t dots = DrawRay::instance().shownDots().size();
  EXPECT_GT(dots, 0u);
  // 87 degrees: no new line, the aim point stays.
  input->OnDrag(AimAt(launch, 87));
  EXPECT_EQ(balls->inputPos, aim80);
  EXPECT_EQ(DrawRay::instance().shownDots().size(), dots);
  // Released at 87 degrees: fires toward the kept aim point.
  input->OnPointerUp(AimAt(launch, 87));
  EXPECT_TRUE(b->_beginMove);
  // The release angle decides only whether to fire, and 87 is under 90. The direction comes from
  // the last accepted drag at 80 degrees.
  const Vec2 want = (aim80 - launch).Normalized();
  EXPECT_NEAR(b->speedDir().x, want.x, 1e-6);
  EXPECT_NEAR(b->speedDir().y, want.y, 1e-6);
  EXPECT_TRUE(DrawRay::instance().shownDots().empty());
  EXPECT_TRUE(balls->IsAiming());
}

TEST_F(BallManagerTest, ReleasesThatFireNothing) {
  struct Case {
    const char* name;
    float dragAngle;
    float releaseAngle;
  };
  // 90 degrees or more on release; or no drag ever accepted (below 85, and
  // off the launch point itself; a negative drag angle means onto it).
  for (const Case& c : {Case{"release at 95", 40, 95}, Case{"release at 90", 40, 90},
                        Case{"no accepted aim", 88, 88}, Case{"dragged onto the launch point", -1, 10}}) {
    SCOPED_TRACE(c.name);
    Prepare(2);
    const Vec2 launch = balls->ballStartPos();
    input->OnPointerDown(launch + Vec2(0, 1));
    input->OnDrag(c.dragAngle < 0 ? launch : AimAt(launch, c.dragAngle));
    input->OnPointerUp(AimAt(launch, c.releaseAngle));
    // Four firing intervals, enough for a delayed shot to show up.
    Frames(0.2);
    for (Ball* b : balls->AllBallList) EXPECT_FALSE(b->isFly());
    EXPECT_TRUE(balls->IsAiming());
    EXPECT_TRUE(DrawRay::instance().shownDots().empty());
  }
}

TEST_F(BallManagerTest, InputIsIgnoredWhileShootingIsRefusedOrARedEnvelopeShows) {
  Prepare(1);
  const Vec2 launch = balls->ballStartPos();
  balls->PauseAllBall(true);
  input->OnPointerDown(launch + Vec2(0, 1));
  input->OnDrag(AimAt(launch, 10));
  EXPECT_TRUE(balls->IsAiming());
  EXPECT_TRUE(DrawRay::instance().shownDots().empty());
  // Released while still paused, so the refused gesture is over before the next one begins.
  input->OnPointerUp(AimAt(launch, 10));
  balls->PauseAllBall(false);
  bool envelope = true;
  BallManager::hooks().isShowRedEnvelope = [&envelope] { return envelope; };
  Gesture(AimAt(launch, 10));
  EXPECT_FALSE(balls->AllBallList[0]->isFly());
  envelope = false;
  Gesture(AimAt(launch, 10));
  // The same gesture fires once the hook says no, so nothing from the refused ones lingers.
  EXPECT_TRUE(balls->AllBallList[0]->isFly());
}

TEST_F(BallManagerTest, SuperAimCountsDownOnlyWhileNotPausedAndDrawsTheLongLine) {
  auto* panel = engine::GameObject::Create("aim")->AddComponent<AimPlane>();
  EXPECT_FALSE(panel->allChild->activeSelf());
  Prepare(1);
  balls->SuperAimTime(300);
  EXPECT_TRUE(panel->allChild->activeSelf());
  // The panel's text follows the setter at once, without a frame in between.
  EXPECT_EQ(panel->countTimer, "05:00");
  Frames(0.3);
  EXPECT_NEAR(balls->SuperAimTime(), 299.7f, 1e-3);
  EXPECT_EQ(panel->countTimer, "04:59");
  balls->PauseAllBall(true);
  Frames(10);
  EXPECT_NEAR(balls->SuperAimTime(), 299.7f, 1e-3);
  balls->PauseAllBall(false);
  // The long line: no ghost ball, more dots than the normal line's.
  const Vec2 launch = balls->ballStartPos();
  input->OnPointerDown(launch + Vec2(0, 1));
  input->OnDrag(AimAt(launch, 40));
  EXPECT_FALSE(DrawRay::instance().shootTipsBall()->activeSelf());
  // Counted before DrawLine below, which replaces the shown dots with those of the normal line.
  const size_t superDots = DrawRay::instance().shownDots().size();
  DrawRay::instance().DrawLine(launch, AimAt(launch, 40), true);
  EXPECT_GT(superDots, DrawRay::instance().shownDots().size());
  input->OnPointerUp(AimAt(launch, 40));
  // Steps of 0.02 s take 0.05 to -0.01 on the third frame. The time is not clamped to zero; it
  // stays at that first negative value.
  balls->SuperAimTime(0.05f);
  Frames(0.1);
  EXPECT_LT(balls->SuperAimTime(), 0);
  EXPECT_FALSE(panel->allChild->activeSelf());
  const float after = balls->SuperAimTime();
  Frames(0.1);
  EXPECT_EQ(balls->SuperAimTime(), after);  // stops counting once off
}

TEST_F(BallManagerTest, InitByMode) {
  struct Case {
    GameMode mode;
    int balls;
  };
  for (const Case& c : {Case{GameMode::Infinite, 1}, Case{GameMode::Hundred, 100}}) {
    // Several seeds, because the hundred-ball mode picks its launch point at random. It must lie
    // between the walls less a ball radius, so that no ball starts inside a wall.
    for (int seed = 1; seed <= 5; ++seed) {
      engine::Random::InitState(static_cast<uint64_t>(seed));
      TurnState::Instance().gameMode = c.mode;
      // A running super aim, which Init has to turn off by setting it to -1.
      balls->SuperAimTime(12);
      balls->Init();
      EXPECT_TRUE(balls->isInit);
      EXPECT_EQ(balls->startballAllCount, c.balls);
      EXPECT_EQ(balls->AllBallList.size(), static_cast<size_t>(c.balls));
      EXPECT_EQ(balls->SuperAimTime(), -1);
      EXPECT_EQ(balls->redPacketShootCount, 0);
      const Vec2 launch = balls->ballStartPos();
      EXPECT_EQ(launch.y, kLaunchY);
      if (c.mode == GameMode::Infinite) {
        EXPECT_EQ(launch.x, 0);
      } else {
        EXPECT_GE(launch.x, kLeft + kR);
        EXPECT_LE(launch.x, kRight - kR);
      }
      for (Ball* b : balls->AllBallList) EXPECT_EQ(b->position(), launch);
    }
  }
}

TEST_F(BallManagerTest, VolleysCountTowardTheRedPacketOnlyWithoutAPendingOne) {
  Prepare(1);
  balls->redPacketShootCount = 0;
  Gesture(AimAt(balls->ballStartPos(), 0));
  EXPECT_EQ(balls->redPacketShootCount, 1);
  ASSERT_TRUE(RunUntil([&] { return TurnEnded(); }, 10));
  // Lets the board advance finish. While it moves, shooting is refused, and the count would stay
  // at 1 merely because nothing was fired.
  Frames(1.0);
  board->isHaveRedPacket = true;
  Gesture(AimAt(balls->ballStartPos(), 0));
  EXPECT_EQ(balls->redPacketShootCount, 1);
}

}  // namespace
}  // namespace ball_test
