// One turn end to end, headless: a level loaded from its files, the balls
// prepared as the director does, a volley aimed through the input events,
// frames until the turn has ended.
#include "ball_fixture.h"
#include "game/block_type.h"
#include "level_test_util.h"
#include "platform/resources.h"

namespace ball_test {
namespace {

using engine::Vec2;

class TurnTest : public BallTest {
 public:
  void SetUp() override {
    BallTest::SetUp();
    engine::Resources::SetRoot(BV_TEST_DATA_DIR "/no-assets");
    engine::Resources::ClearOverrides();
    GameSetting::ResetForTests();  // bounds from the default camera, as at start-up
    GameSetting::SetLeftBound(kLeft);
    GameSetting::SetRightBound(kRight);
    GameSetting::SetTopBound(kTop);
    GameSetting::SetBottomBound(kBottom);
    GameInputManager::SetScreenToWorld({});  // the reference-screen mapping
  }
  void TearDown() override {
    // The loader is a process-wide singleton: leave it holding a board
    // without life, as the other suites find it in a fresh process.
    engine::Resources::ClearOverrides();
    engine::Resources::Override("map/mapdata1", level_test::MapText(level_test::Values(std::vector<int>(11, 0)),
                                                                    level_test::Values(std::vector<int>(11, 0))));
    LevelManager::Instance().LoadMapData({1.0f, 0});
    engine::Resources::ClearOverrides();
    engine::Resources::SetRoot("");
    BallTest::TearDown();
  }
  // Screen pixels of a world point under the default mapping.
  static Vec2 ToScreen(Vec2 w) {
    return {(w.x - kLeft) / (kRight - kLeft) * 1080, (w.y - kBottom) / (kTop - kBottom) * 1920};
  }
  // Loads level 1 from these texts and prepares it as the director's load
  // routine does (without the random gifts), ready to shoot.
  void StartLevel(const std::vector<int>& types, const std::vector<int>& lives, const std::string& config) {
    ASSERT_TRUE(engine::Resources::Override("map/gamedata_savelv", config));
    ASSERT_TRUE(engine::Resources::Override("map/mapdata1",
                                            level_test::MapText(level_test::Values(types), level_test::Values(lives))));
    LevelManager::Instance().currLevel(1);
    ASSERT_TRUE(LevelManager::Instance().LoadMapData({1.0f, 0}));
    TurnState::Instance().gameMode = GameMode::Normal;
    board->CreateMap();
    board->DrawMap(false);
    balls->Init();
    TurnState::Instance().isGameStart = true;
    engine::Engine::Instance().Step(0.02);  // colliders synced as in a running scene
  }
  // Press by the launch point, drag to `aim`, release there: screen pixels.
  void ShootThroughTheScreen(Vec2 aim) {
    input->OnPointerDown(ToScreen(balls->ballStartPos() + Vec2(0, 0.5f)));
    input->OnDrag(ToScreen(aim));
    dotsWhileAiming = DrawRay::instance().shownDots().size();
    input->OnPointerUp(ToScreen(aim));
  }
  size_t dotsWhileAiming = 0;

  // The cell holding the first double-life block of `column`, from the top.
  std::pair<int, int> Find(int column) {
    for (int r = 0; r < static_cast<int>(board->AllBlockDatas.size()); ++r)
      if (Cell(r, column).blockType() == BlockType::_2_NormalDoubleLife) return {r, column};
    return {-1, -1};
  }
};

TEST_F(TurnTest, AVolleyUpTheMiddleHitsOnceABallAndTheBoardAdvances) {
  std::vector<int> types(22, 0), lives(22, 0);
  // No type-1 cells, so the loader places no random diamond blocks.
  types[0] = 10, lives[0] = 50;  // far corner: keeps the level going
  types[5] = 2, lives[5] = 5;    // straight above the launch point, life 2 x 5
  StartLevel(types, lives, "1, 3, 10\n");
  ASSERT_EQ(balls->AllBallList.size(), 3u);
  const auto [row, col] = Find(5);
  ASSERT_GE(row, 0);
  const int lifeBefore = Cell(row, col).remainLife();
  ASSERT_EQ(lifeBefore, 10);
  const int lifeTotal = board->currAllLife();

  const Vec2 launch = balls->ballStartPos();
  ShootThroughTheScreen({0, 5});
  EXPECT_GT(dotsWhileAiming, 0u);
  ASSERT_TRUE(RunUntil([&] { return board->currShootRound() == 1 && !board->isMove; }, 30));

  // Each ball bounced straight back off the block: one life each.
  const auto [newRow, newCol] = Find(5);
  EXPECT_EQ(newRow, row + 1);  // advanced one row
  EXPECT_EQ(Cell(newRow, newCol).remainLife(), lifeBefore - 3);
  EXPECT_EQ(board->currAllLife(), lifeTotal - 3);
  EXPECT_EQ(Played("ballCollider"), 3);
  for (Ball* b : balls->AllBallList) {
    EXPECT_FALSE(b->isFly());
    EXPECT_EQ(b->position(), launch);
  }
  EXPECT_EQ(balls->ballStartPos(), launch);
  EXPECT_EQ(balls->ballCountText->text, "x3");
  EXPECT_TRUE(TurnState::Instance().isGameStart);
  EXPECT_TRUE(balls->ShootCheck());  // ready for the next turn
}

TEST_F(TurnTest, ClearingTheLastBlockWinsAndStopsTheBalls) {
  std::vector<int> types(11, 0), lives(11, 0);
  types[5] = 2, lives[5] = 1;
  StartLevel(types, lives, "1, 4, 10\n");
  ShootThroughTheScreen({0, 5});
  // Two balls destroy the block; the win test a second later stops the rest.
  ASSERT_TRUE(RunUntil([&] { return !TurnState::Instance().isGameStart; }, 10));
  EXPECT_EQ(board->currAllLife(), 0);
  for (Ball* b : balls->AllBallList) EXPECT_FALSE(b->isFly());
  EXPECT_TRUE(balls->flyBallList.empty());
}

}  // namespace
}  // namespace ball_test
