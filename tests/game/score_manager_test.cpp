/*
 * Checks how destroyed blocks become combo points, stars, records, rewards and floating texts.
 * Points arrive through the board's SubBlockLife or straight from AddScore. LevelStart zeroes the
 * score and, in Normal mode, begins to follow the board's turn counter; ReRound restarts the combo
 * at each turn, and LevelOver stops listening and stores the results. Stars need a level loaded
 * through LoadLevel, because the thresholds come from its block count and multiplier.
 */
#include <gtest/gtest.h>

#include "game/block_type.h"
#include "game/brick_manager.h"
#include "score_fixture.h"

namespace score_test {
namespace {

using T = BlockType;

class ScoreManagerTest : public ScoreTest {
 protected:
  void FourOnTheBoard() {
    for (int c = 0; c < 4; ++c) Put(11, c, T::_1_Normal, 1);
    Put(5, 8, T::_1_Normal, 9);  // keeps the level from being won
    Draw();
  }
  // The four blocks destroyed through the board in one turn.
  void DestroyFour() {
    // The nth block of a turn earns 10 x n points, so four give 100.
    for (int c = 0; c < 4; ++c) board->SubBlockLife(board->mapBlocks[11][c], 1);
  }
};

TEST_F(ScoreManagerTest, ComboGrowsByTenWithinATurnAndRestartsAtTheNext) {
  score->LevelStart();
  FourOnTheBoard();
  int raised = 0;
  auto token = GameSetting::PlayerCurrLevelTotalScoreChange().Subscribe([&raised] { ++raised; });
  DestroyFour();
  EXPECT_EQ(score->currLevelScore(), 100);  // 10 + 20 + 30 + 40
  EXPECT_EQ(score->currRoundScore, 100);
  EXPECT_EQ(score->currRoundBlockCount, 4);
  EXPECT_EQ(raised, 4);

  board->currShootRound(board->currShootRound() + 1);  // the next turn
  EXPECT_EQ(score->currRoundScore, 0);
  score->AddScore({0, 0});
  // The combo begins at 10 again; had it run on, the fifth block would have brought 50.
  EXPECT_EQ(score->currLevelScore(), 110);
  token->Release();
}

TEST_F(ScoreManagerTest, TheDirectorStartsTheScoreAndReadsTheHighestLevel) {
  // Fills BrickManager's shared hooks with calls that reach this score manager and the store, so
  // the case empties them at the end.
  score->AttachDirector();
  score->currLevelScore(70);
  store->PlayerMaxLevel(9);
  BrickManager::hooks().levelStart();
  EXPECT_EQ(score->currLevelScore(), 0);
  EXPECT_EQ(BrickManager::hooks().playerMaxLevel(), 9);
  BrickManager::hooks() = {};
}

TEST_F(ScoreManagerTest, TurnCountersStayWhileBallsAreStillFlying) {
  bool flying = true;
  // ReRound asks this hook and leaves the turn counters alone while balls fly.
  score->hooks.isBallFlyOver = [&flying] { return !flying; };
  score->LevelStart();
  score->AddScore({0, 0});
  score->AddScore({0, 0});
  score->ReRound();
  EXPECT_EQ(score->currRoundBlockCount, 2);
  flying = false;
  score->ReRound();
  EXPECT_EQ(score->currRoundBlockCount, 0);
  // 10 + 20: clearing the turn does not touch the level total.
  EXPECT_EQ(score->currLevelScore(), 30);
}

TEST_F(ScoreManagerTest, OnlyNormalModeFollowsTheTurnCounterAndLevelOverStopsIt) {
  mode = GameMode::Hundred;
  score->LevelStart();
  score->AddScore({0, 0});
  board->currShootRound(1);
  EXPECT_EQ(score->currRoundBlockCount, 1) << "Hundred mode keeps its combo across turn changes";

  mode = GameMode::Normal;
  score->LevelStart();
  // A second registration would survive a single removal in LevelOver, and the change to round 2
  // would then clear the count checked below.
  score->LevelStart();  // started twice: still one listener
  score->AddScore({0, 0});
  score->LevelOver(false);
  board->currShootRound(2);
  EXPECT_EQ(score->currRoundBlockCount, 1) << "unsubscribed at the end of the level";
  // Clears the turn's counters and starts listening again, which the change to round 3 shows.
  score->LevelBack();
  EXPECT_EQ(score->currRoundBlockCount, 0);
  score->AddScore({0, 0});
  board->currShootRound(3);
  EXPECT_EQ(score->currRoundBlockCount, 0) << "a second chance listens again";
}

TEST_F(ScoreManagerTest, UndoRemovesOnlyTheTurnsPoints) {
  score->LevelStart();
  // Sets the level total only; the turn's own score stays 0, so the undo takes off just the 100
  // earned by the four blocks.
  score->currLevelScore(50);  // earlier turns
  FourOnTheBoard();
  DestroyFour();
  ASSERT_EQ(score->currLevelScore(), 150);
  board->BackLastMap(false);
  EXPECT_EQ(score->currLevelScore(), 50);
  EXPECT_EQ(board->AllBlockDatas[11][0]->remainLife(), 1) << "the board came back too";
}

TEST_F(ScoreManagerTest, NewGameStartsAtZeroWhateverTheLastOneScored) {
  mode = GameMode::Hundred;
  score->LevelStart();
  // 10 + 20 + 30 + 40 + 50 = 150.
  for (int i = 0; i < 5; ++i) score->AddScore({0, 0});
  score->LevelOver(false);
  EXPECT_EQ(store->PlayerHundredMaxScore(), 150);
  score->LevelStart();
  EXPECT_EQ(score->currLevelScore(), 0);
  EXPECT_EQ(score->currRoundScore, 0);
  score->AddScore({0, 0});
  score->LevelOver(true);
  EXPECT_EQ(store->PlayerHundredMaxScore(), 150) << "a lower score never replaces the best";
}

TEST_F(ScoreManagerTest, InfiniteBestCountsTheTurnBeingPlayed) {
  mode = GameMode::Infinite;
  store->PlayerInfiniteMaxRound(4);
  // The counter holds finished turns, so 3 means turn 4 is being played, which only equals the
  // stored best. At 7 the result is 8.
  board->currShootRound(3);
  score->LevelOver(false);
  EXPECT_EQ(store->PlayerInfiniteMaxRound(), 4);
  board->currShootRound(7);
  score->LevelOver(false);
  EXPECT_EQ(store->PlayerInfiniteMaxRound(), 8);
}

// Level 1 with 9 blocks and multiplier 50: thresholds 450 / 315 / 22.
struct StarCase {
  const char* name;
  int score;
  bool win;
  int storedStars;
  int storedScore;
  // `stars` and `added` are what the score manager reports; the rest is what the store holds
  // afterwards.
  int stars, added, savedStars, savedScore, totalStars;
};

class StarTest : public ScoreTest, public testing::WithParamInterface<StarCase> {};

TEST_P(StarTest, StarsFromThresholdsAndRecordKeeping) {
  const StarCase& c = GetParam();
  LoadLevel(9, 50);
  ASSERT_EQ(LevelManager::Instance().levelData().oneStarScore(), 22);
  score->LevelStart();
  if (c.storedStars > 0) store->SavePlayerLevelData({1, c.storedStars, c.storedScore});
  store->PlayerTotalStar(c.storedStars);
  score->currLevelScore(c.score);
  score->LevelOver(c.win);
  EXPECT_EQ(score->currLevelStarCount(), c.stars);
  EXPECT_EQ(score->currLevelStarAdd(), c.added);
  const PlayerLevelRecord saved = store->GetPlayerLevelData(1);
  EXPECT_EQ(saved.starNum, c.savedStars);
  EXPECT_EQ(saved.maxScore, c.savedScore);
  EXPECT_EQ(store->PlayerTotalStar(), c.totalStars);
}

// A record is replaced only by a win with more stars. 450 over one star adds 3 - 1 = 2 and brings
// the total to 3, while 440 earns the two stars already held and the old 320 stays. A lost level
// still reports its stars but adds none.
INSTANTIATE_TEST_SUITE_P(
    Levels, StarTest,
    testing::Values(
        StarCase{"OneStarFirstWin", 300, true, 0, 0, 1, 1, 1, 300, 1},
        StarCase{"OneStarAgainSavesNothing", 300, true, 1, 120, 1, 0, 1, 120, 1},
        StarCase{"ThreeStarsOverOne", 450, true, 1, 120, 3, 2, 3, 450, 3},
        StarCase{"TwoStarsAtTheThreshold", 315, true, 0, 0, 2, 2, 2, 315, 2},
        StarCase{"BelowOneStar", 21, true, 0, 0, 0, 0, 0, 0, 0},
        StarCase{"HigherScoreSameStarsNotKept", 440, true, 2, 320, 2, 0, 2, 320, 2},
        StarCase{"LostLevelCountsButSavesNothing", 450, false, 1, 120, 3, 0, 1, 120, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScoreManagerTest, NoLoadedLevelEarnsNoStars) {
  score->LevelStart();
  // No loaded level means no thresholds to reach, so even a high score must not count as three
  // stars.
  score->currLevelScore(1000);
  score->LevelOver(true);
  EXPECT_EQ(score->currLevelStarCount(), 0);
  EXPECT_EQ(store->PlayerTotalStar(), 0);
  EXPECT_EQ(store->savedRecordCount(), 0);
}

TEST_F(ScoreManagerTest, WinThroughTheBoardRecordsStarsAndRaisesTheLevel) {
  // Only supplies the star thresholds; the board itself is filled by Put.
  LoadLevel(9, 50);
  score->LevelStart();
  Put(11, 0, T::_1_Normal, 1);
  Draw();
  score->currLevelScore(440);  // + 10 for the last block: 450, three stars
  board->SubBlockLife(board->mapBlocks[11][0], 1);
  Frames(1.1);  // the win check one second after the last life
  EXPECT_TRUE(board->isGameWin);
  EXPECT_TRUE(score->isPlayerNewBreakLevel);
  EXPECT_EQ(store->PlayerMaxLevel(), 2);
  EXPECT_EQ(score->currLevelStarCount(), 3);
  EXPECT_EQ(store->GetPlayerLevelData(1), (PlayerLevelRecord{1, 3, 450}));
}

TEST_F(ScoreManagerTest, DiamondBlockGrantsOneOrTwoOnceAndFliesThem) {
  score->LevelStart();
  // Two lives, so the first hit shows that damage alone pays nothing.
  Put(11, 0, T::_25_DiamondReward, 2);
  Put(5, 8, T::_1_Normal, 9);
  Draw();
  engine::LogCapture log;
  board->SubBlockLife(board->mapBlocks[11][0], 1);
  EXPECT_EQ(store->PlayerDiamond(), 100);
  int raised = 0;
  auto token = GameSetting::PlayerDiamondChangeFEvent().Subscribe([&raised] { ++raised; });
  board->SubBlockLife(board->mapBlocks[11][0], 1);
  const int got = store->PlayerDiamond() - 100;
  EXPECT_TRUE(got == 1 || got == 2) << got;
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(log.Contains("获得" + std::to_string(got) + "个钻石"));
  EXPECT_EQ(Effects(effects->diamondRewardObj).size(), 1u);
  // Hits a block that is already destroyed, which must not pay again.
  board->SubBlockLife(board->mapBlocks[11][0], 1);
  EXPECT_EQ(store->PlayerDiamond() - 100, got) << "granted once";
  token->Release();
}

TEST_F(ScoreManagerTest, RedPacketBlockCountsForTheLevel) {
  // Starts above 0 to show that the block adds 1 to the count rather than setting it.
  LevelManager::Instance().LevelRedPacket(2);
  Put(11, 0, T::_26_RedPacketReward, 1);
  Put(5, 8, T::_1_Normal, 9);
  Draw();
  board->SubBlockLife(board->mapBlocks[11][0], 1);
  EXPECT_EQ(LevelManager::Instance().LevelRedPacket(), 3);
  EXPECT_TRUE(board->isHaveRedPacket);
  EXPECT_EQ(Effects(effects->redPacketRewardObj).size(), 1u);
}

// ------------------------------------------------------------ floating text

TEST_F(ScoreManagerTest, FloatingTextDropsRisesAndGoes) {
  engine::GameObject* obj = score->ScoresEffect(ScoreEffectType::Score, {1.5f, 2}, 40);
  ScoreText* text = obj->GetComponent<ScoreText>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "40");
  EXPECT_EQ(text->fontSize, ScoreText::kSmallFontSize);
  EXPECT_EQ(text->color, ScoreText::kScoreColor);
  EXPECT_FLOAT_EQ(obj->transform().position().z, GameSetting::LAYER_TEXT_EFFECT);
  // Turns false once the object is destroyed, while `obj` would be left dangling.
  engine::Ref<engine::GameObject> ref = obj;
  // The times add up: the text drops 0.5 in the first 0.3 s, is opaque at 0.7 s, partly faded at
  // 0.9 s and gone by 1.08 s.
  Frames(0.3);
  EXPECT_NEAR(obj->transform().position().y, 1.5f, 1e-3);
  Frames(0.4);  // rising, still fully shown
  EXPECT_FLOAT_EQ(text->color.a, 1.0f);
  Frames(0.2);  // fading over the end of the rise
  EXPECT_GT(text->color.a, 0.2f);
  EXPECT_LT(text->color.a, 0.8f);
  Frames(0.14);  // nearly up: 1.5 above the drop, nearly gone
  ASSERT_TRUE(ref);
  EXPECT_NEAR(obj->transform().position().y, 3.0f, 0.05f);
  EXPECT_GT(obj->transform().position().y, 2.9f);
  EXPECT_LT(text->color.a, 0.1f);
  Frames(0.04);
  EXPECT_FALSE(ref);
}

struct TextCase {
  ScoreEffectType type;
  int score;
  const char* text;
  engine::Color color;
  int fontSize;
};

TEST(ScoreTextTest, SetScoreByType) {
  // 99 and 100 lie on either side of the change from the small font to size 6; a diamond reward
  // uses size 6 even for 2.
  const TextCase cases[] = {
      {ScoreEffectType::Score, 99, "99", ScoreText::kScoreColor, ScoreText::kSmallFontSize},
      {ScoreEffectType::Score, 100, "100", ScoreText::kScoreColor, 6},
      {ScoreEffectType::DiamondReward, 2, "+2", ScoreText::kDiamondColor, 6},
  };
  for (const TextCase& c : cases) {
    engine::GameObject* obj = engine::GameObject::Create("t");
    ScoreText* text = obj->AddComponent<ScoreText>();
    text->SetScore(c.type, c.score);
    EXPECT_EQ(text->text, c.text);
    EXPECT_EQ(text->color, c.color);
    EXPECT_EQ(text->fontSize, c.fontSize);
    // No fixture cleans the scene here, so each object is removed by hand.
    engine::DestroyImmediate(obj);
  }
  engine::GameObject* obj = engine::GameObject::Create("t");
  ScoreText* text = obj->AddComponent<ScoreText>();
  text->text = "keep";
  // A type that is neither of the two above leaves the text as it was.
  text->SetScore(static_cast<ScoreEffectType>(7), 3);
  EXPECT_EQ(text->text, "keep");
  engine::DestroyImmediate(obj);
}

}  // namespace
}  // namespace score_test
