/*
 * Presses prop buttons on a board with balls, score and effects attached, and checks stock, price,
 * once-a-turn use and the moment each prop acts. A press spends stock or diamonds at once; a
 * delayed prop then blocks shooting through isPlayEffect and changes the board only after enough
 * frames have run. Raising the board's shoot round stands for a finished volley and makes a used
 * button available again. PropsItem::hooks() and TurnState are shared between cases, so the
 * fixture sets them up and clears them each time.
 */
#include <gtest/gtest.h>

#include "game/ball_manager.h"
#include "game/block_type.h"
#include "game/turn_state.h"
#include "platform/engine.h"
#include "game/props_item.h"
#include "score_fixture.h"

namespace score_test {
namespace {

using T = BlockType;

class PropsItemTest : public ScoreTest {
 protected:
  void SetUp() override {
    ScoreTest::SetUp();
    GameSetting::SetTipsSink([this](const std::string& t) { tips.push_back(t); });
    PropsItem::Hooks& h = PropsItem::hooks();
    h.playButtonClickSound = [this] { ++clicks; };
    h.playSound = [this](const std::string& s) { sounds.push_back(s); };
    TurnState::Instance().Reset();
    balls = engine::GameObject::Create("balls")->AddComponent<BallManager>();
    balls->ballStartPos({1.5f, -7});
    balls->CreateBall(3);
    score->LevelStart();
  }
  void TearDown() override {
    // The hooks hold lambdas that point at this fixture, so they are emptied before it is gone.
    PropsItem::hooks() = {};
    TurnState::Instance().Reset();
    ScoreTest::TearDown();
  }
  bool playEffect() const { return balls->isPlayEffect; }

  // Builds a button whose text and pressable callbacks write into the fixture's fields. Buttons
  // share those fields, so a case that reads them should make only one.
  PropsItem* Button(PropsType type) {
    engine::GameObject* obj = engine::GameObject::Create("prop");
    engine::GameObject* freeObj = engine::GameObject::Create("free", obj);
    engine::GameObject* chargeObj = engine::GameObject::Create("charge", obj);
    obj->SetActive(false);  // laid out before it wakes, as a template would be
    PropsItem* item = obj->AddComponent<PropsItem>();
    item->propsType = type;
    item->freeObj = freeObj;
    item->chargeObj = chargeObj;
    item->freeCountText = [this](const std::string& t) { freeText = t; };
    item->pieceText = [this](const std::string& t) { priceText = t; };
    item->clickBtn = [this](bool on) { pressable = on; };
    // Waking comes last because the button shows its stock as it wakes, through the callbacks set
    // above.
    obj->SetActive(true);
    return item;
  }
  // Raising the shoot round is what ends a turn here: the button becomes usable again and the
  // score restarts its combo.
  void NextTurn() { board->currShootRound(board->currShootRound() + 1); }
  // A board with one live block in the last visible row and one higher up.
  void TwoBlocks() {
    Put(11, 2, T::_1_Normal, 25);
    Put(4, 7, T::_1_Normal, 25);
    Draw();
  }

  BallManager* balls = nullptr;
  std::vector<std::string> tips;
  int clicks = 0;
  std::string freeText, priceText;
  bool pressable = true;
};

TEST_F(PropsItemTest, ShowsTheStockThenThePrice) {
  TwoBlocks();
  PropsItem* item = Button(PropsType::AddOneHundredBall);
  EXPECT_TRUE(item->freeObj->activeSelf());
  EXPECT_FALSE(item->chargeObj->activeSelf());
  EXPECT_EQ(freeText, "X 3");
  for (const char* expected : {"X 2", "X 1"}) {
    item->OnClick();
    EXPECT_EQ(freeText, expected);
    // Without a new turn the next press would be refused.
    NextTurn();
  }
  item->OnClick();
  EXPECT_FALSE(item->freeObj->activeSelf());
  EXPECT_TRUE(item->chargeObj->activeSelf());
  EXPECT_EQ(priceText, "100");
  // The third press used the last free prop, so no diamonds are spent yet; the one after it costs
  // all 100.
  EXPECT_EQ(store->PlayerDiamond(), 100);
  NextTurn();
  item->OnClick();  // bought
  EXPECT_EQ(store->PlayerDiamond(), 0);
  EXPECT_EQ(store->GetPropsNum(PropsType::AddOneHundredBall), 0) << "a bought prop leaves the stock at 0";
  // 3 balls from SetUp + 4 x 100.
  EXPECT_EQ(balls->BallAllCount(), 403) << "the free uses and the bought one";

  store->AddProps(PropsType::AddOneHundredBall, 5);  // granted elsewhere
  GameSetting::PropsNumChangeEvent().BroadCastEvent();
  EXPECT_EQ(freeText, "X 5");
  EXPECT_TRUE(item->freeObj->activeSelf());
}

TEST_F(PropsItemTest, UsableOncePerTurn) {
  TwoBlocks();
  PropsItem* item = Button(PropsType::BackToLastMove);
  EXPECT_TRUE(item->isCanUse());
  board->SubBlockLife(View(11, 2), 25);  // destroyed this turn: 10 points
  ASSERT_EQ(score->currLevelScore(), 10);
  item->OnClick();
  EXPECT_EQ(Cell(11, 2).remainLife(), 25) << "the turn was undone";
  EXPECT_EQ(score->currLevelScore(), 0);
  EXPECT_FALSE(item->isCanUse());
  EXPECT_FALSE(pressable);
  EXPECT_FALSE(playEffect());

  item->OnClick();  // again in the same turn
  // The refused press still clicks, which makes 2 clicks, but takes nothing: the stock stays at 3
  // - 1.
  EXPECT_EQ(store->GetPropsNum(PropsType::BackToLastMove), 2);
  EXPECT_EQ(clicks, 2);

  NextTurn();  // the next volley has landed
  EXPECT_TRUE(item->isCanUse());
  EXPECT_TRUE(pressable);
  item->OnClick();
  EXPECT_EQ(store->GetPropsNum(PropsType::BackToLastMove), 1);
}

TEST_F(PropsItemTest, TooFewDiamondsChangesNothing) {
  TwoBlocks();
  store->AddProps(PropsType::AllBlockSubLife, -3);
  // With the stock at 0 the press has to pay, and 99 is one short of the price of 100.
  store->AddDiamond(-1, false);  // 99
  PropsItem* item = Button(PropsType::AllBlockSubLife);
  item->OnClick();
  EXPECT_EQ(tips, std::vector<std::string>{"宝石不足"});
  EXPECT_EQ(store->PlayerDiamond(), 99);
  EXPECT_TRUE(item->isCanUse());
  EXPECT_FALSE(playEffect());
  // Longer than the prop's 1 second delay, so an action scheduled by mistake would show up here.
  Frames(1.1);
  EXPECT_EQ(Cell(11, 2).remainLife(), 25);
  EXPECT_TRUE(Effects(effects->rocketFlyObj).empty());
}

struct DelayCase {
  const char* name;
  PropsType type;
  float delay;
  std::function<void(BlockManager&)> before;  // nothing yet
  std::function<void(BlockManager&)> after;   // the prop has acted
  std::function<engine::Vec2(BlockManager&)> aim;  // where its effect goes
};

// Takes the row in the stored data, which matches the row on screen only while the board has 12
// rows.
int Life(BlockManager& b, int r, int c) { return b.AllBlockDatas[r][c]->remainLife(); }

class DelayedPropTest : public PropsItemTest, public testing::WithParamInterface<DelayCase> {};

TEST_P(DelayedPropTest, ActsWhenItsEffectEnds) {
  const DelayCase& c = GetParam();
  TwoBlocks();
  PropsItem* item = Button(c.type);
  item->OnClick();
  EXPECT_TRUE(playEffect());
  {
    engine::LogCapture log;
    EXPECT_FALSE(balls->ShootCheck());
    EXPECT_TRUE(log.Contains("ShootCheck isPlayEffect")) << "no shooting during the effect";
  }
  EXPECT_EQ(store->GetPropsNum(c.type), 2) << "the stock goes at the press";
  // The target is fixed at the press, before any frame has run.
  EXPECT_EQ(effects->bombPos, c.aim(*board));
  Frames(c.delay - 0.05f);
  EXPECT_TRUE(playEffect());
  c.before(*board);
  Frames(0.08);
  EXPECT_FALSE(playEffect());
  c.after(*board);
}

INSTANTIATE_TEST_SUITE_P(
    Props, DelayedPropTest,
    testing::Values(
        DelayCase{"AllBlockSubLife", PropsType::AllBlockSubLife, 1.0f,
                  [](BlockManager& b) { EXPECT_EQ(Life(b, 11, 2), 25); },
                  [](BlockManager& b) {
                    // 25 - 10, on both blocks.
                    EXPECT_EQ(Life(b, 11, 2), 15);
                    EXPECT_EQ(Life(b, 4, 7), 15);
                  },
                  [](BlockManager& b) {  // the middle of the visible board
                    return engine::Vec2(0, (b.mapBlocks[0][5]->transform().position().y +
                                            b.mapBlocks[11][5]->transform().position().y) / 2);
                  }},
        DelayCase{"DestroyLastRow", PropsType::DestroyLastRow, 1.5f,
                  [](BlockManager& b) { EXPECT_EQ(Life(b, 11, 2), 25); },
                  [](BlockManager& b) {
                    EXPECT_EQ(Life(b, 11, 2), 0);
                    EXPECT_EQ(Life(b, 4, 7), 25) << "only the last row with a live block";
                  },
                  [](BlockManager& b) { return engine::Vec2(0, b.mapBlocks[11][0]->transform().position().y); }},
        DelayCase{"AddOneNullRow", PropsType::AddOneNullRow, 1.5f,
                  [](BlockManager& b) { EXPECT_EQ(b.AllBlockDatas.size(), 12u); },
                  [](BlockManager& b) {
                    ASSERT_EQ(b.AllBlockDatas.size(), 13u);
                    EXPECT_EQ(Life(b, 11, 2), 25);
                    EXPECT_EQ(b.AllBlockDatas[12][2]->blockType(), 0) << "the empty row went in at the bottom";
                    // The board now has 13 rows and shows the last 12, so row 10 on screen holds
                    // data row 11.
                    EXPECT_EQ(b.mapBlocks[10][2]->blockData, b.AllBlockDatas[11][2]) << "redrawn";
                  },
                  [](BlockManager&) { return engine::Vec2(0, 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PropsItemTest, APropThatClearsTheBoardWinsTheLevel) {
  // Neither life is above the 10 the prop takes away, so 10 and 4 both end in an empty board.
  Put(11, 2, T::_1_Normal, 10);
  Put(6, 2, T::_1_Normal, 4);
  Draw();
  Button(PropsType::AllBlockSubLife)->OnClick();
  // Just past the 1 second delay; a win check a further second later would not have run yet.
  Frames(1.02);
  EXPECT_TRUE(board->isGameWin) << "checked as soon as the prop acted";
  EXPECT_TRUE(Called("open:GameWinWindow"));
}

TEST_F(PropsItemTest, AHundredBallGameIsOverOnAPropAfterItsVolley) {
  mode = GameMode::Hundred;
  TwoBlocks();
  // The one volley counts as played, so the press is followed by the loss check at once.
  board->currShootRound(1);
  Button(PropsType::AddOneHundredBall)->OnClick();
  EXPECT_TRUE(Called("open:GameLoseWindow"));
}

TEST_F(PropsItemTest, ClearedBoardIsNotActedOnButShootingReturns) {
  TwoBlocks();
  Button(PropsType::AllBlockSubLife)->OnClick();
  // Kept here because the life is read after ClearMap, when the board can no longer be asked for
  // the cell.
  const BlockDataPtr cell = board->AllBlockDatas[11][2];
  board->ClearMap();  // the game ended during the effect
  Frames(1.1);
  EXPECT_EQ(cell->remainLife(), 25);
  // The flag must drop even when the action is skipped, or ShootCheck would go on refusing to
  // shoot.
  EXPECT_FALSE(playEffect());
}

TEST_F(PropsItemTest, DestroyLastRowWithNothingVisibleIsRefusedFree) {
  Blank(20);
  Put(3, 4, T::_1_Normal, 8);  // above the visible window
  Draw();
  // No stock is left, so the refusal has to come before the payment to keep the 100 diamonds.
  store->AddProps(PropsType::DestroyLastRow, -3);
  PropsItem* item = Button(PropsType::DestroyLastRow);
  item->OnClick();
  EXPECT_EQ(tips, std::vector<std::string>{PropsItem::kNoRowTip});
  EXPECT_EQ(store->PlayerDiamond(), 100) << "nothing charged";
  EXPECT_TRUE(item->isCanUse());
  EXPECT_FALSE(playEffect());
  EXPECT_TRUE(Effects(effects->shipFlyObj).empty());
}

TEST_F(PropsItemTest, HundredBallsForTheNextVolley) {
  TwoBlocks();
  Button(PropsType::AddOneHundredBall)->OnClick();
  EXPECT_EQ(balls->BallAllCount(), 103);
  EXPECT_EQ(balls->AllBallList.size(), 103u);
  EXPECT_FALSE(playEffect());
  EXPECT_EQ(sounds, std::vector<std::string>{"add_ball"});
  auto bursts = Effects(effects->addBallEffect);
  ASSERT_EQ(bursts.size(), 1u);
  // The ball start position set in SetUp.
  EXPECT_EQ(bursts[0]->transform().position().xy(), engine::Vec2(1.5f, -7));
}

TEST_F(PropsItemTest, SuperAimRunsThreeHundredUnpausedSeconds) {
  TwoBlocks();
  PropsItem* item = Button(PropsType::SuperAim);
  item->OnClick();
  EXPECT_FLOAT_EQ(balls->SuperAimTime(), 300);
  EXPECT_FALSE(playEffect());
  // Frames of the longest length the engine counts in full.
  auto runFor = [](double seconds) { engine::Engine::Instance().Advance(seconds, engine::Time::kMaximumDeltaTime); };

  // Leaves 100 of the 300 seconds.
  runFor(200);
  NextTurn();
  EXPECT_FALSE(item->isCanUse());
  TurnState::Instance().isPause = true;
  // Would run the timer out if paused time counted: 100 - 150.
  runFor(150);
  NextTurn();
  EXPECT_FALSE(item->isCanUse()) << "paused time does not count";
  TurnState::Instance().isPause = false;
  runFor(99);
  NextTurn();
  EXPECT_FALSE(item->isCanUse());
  EXPECT_EQ(store->GetPropsNum(PropsType::SuperAim), 2);
  // 1 second was left, so this takes the timer below 0.
  runFor(2);
  ASSERT_LT(balls->SuperAimTime(), 0);
  EXPECT_FALSE(item->isCanUse()) << "usable again only at the next turn";
  NextTurn();
  EXPECT_TRUE(item->isCanUse());
}

}  // namespace
}  // namespace score_test
