/*
 * Checks the player store that answers when none is installed, and the limits MemoryPlayerStore
 * puts on its numbers. The installed store, the tips sink and the events are shared by the whole
 * process, so the fixture resets them around each case.
 */
#include <gtest/gtest.h>

#include "game/game_setting.h"
#include "game/player_store.h"
#include "platform/log.h"

namespace {

class PlayerStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    GameSetting::ResetForTests();
    GameSetting::SetTipsSink([this](const std::string& t) { tips.push_back(t); });
  }
  void TearDown() override {
    PlayerStore::Install(nullptr);
    GameSetting::ResetForTests();
  }
  std::vector<std::string> tips;
};

TEST_F(PlayerStoreTest, InMemoryUntilOneIsInstalledWithAFreshInstallsValues) {
  PlayerStore::Install(nullptr);
  engine::LogCapture log;
  PlayerStore& store = PlayerStore::Current();
  // Asked twice on purpose: the warning must appear once, and both calls must answer the same
  // store.
  PlayerStore::Current();
  int warnings = 0;
  for (const auto& line : log.Lines()) warnings += line.text.find("no persistent store installed") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(store.PlayerDiamond(), 100);
  EXPECT_EQ(store.PlayerMaxLevel(), 1);
  EXPECT_EQ(store.GetPropsNum(PropsType::DestroyLastRow), 3);
  EXPECT_EQ(store.GetPlayerLevelData(5), (PlayerLevelRecord{5, 0, 0}));
  EXPECT_EQ(&PlayerStore::Current(), &store) << "one store for the run";
}

TEST_F(PlayerStoreTest, MemoryStoreKeepsTheLimits) {
  MemoryPlayerStore store;
  int raised = 0;
  auto token = GameSetting::PlayerDiamondChangeFEvent().Subscribe([&raised] { ++raised; });
  // 100 + 99999 would be 100099; the total stops at 99999. The false flag keeps the change event
  // from being raised.
  store.AddDiamond(99999, false);
  EXPECT_EQ(store.PlayerDiamond(), 99999);
  EXPECT_EQ(raised, 0);
  store.AddDiamond(-200000, true);
  EXPECT_EQ(store.PlayerDiamond(), 0);
  EXPECT_EQ(raised, 1);
  EXPECT_FALSE(store.BuySth(1));
  EXPECT_EQ(tips, std::vector<std::string>{"宝石不足"});
  store.AddProps(PropsType::SuperAim, -10);
  EXPECT_EQ(store.GetPropsNum(PropsType::SuperAim), 0);
  EXPECT_EQ(store.GetPropsNum(static_cast<PropsType>(9)), 0);
  store.PlayerTotalStar(5000);
  // 1240 levels x 3 stars.
  EXPECT_EQ(store.PlayerTotalStar(), 3720);
  store.PlayerMaxLevel(1300);
  EXPECT_EQ(store.PlayerMaxLevel(), 1240);
  store.PlayerHundredMaxScore(-4);
  EXPECT_EQ(store.PlayerHundredMaxScore(), 0);
  // The handler writes to the local `raised`, so it is released before that goes away.
  token->Release();
}

}  // namespace
