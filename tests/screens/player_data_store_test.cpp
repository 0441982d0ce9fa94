/*
 * Checks that calls made through the PlayerStore interface end up in the PlayerPrefs entries that
 * hold the player's data. The fixture installs the implementation before each test and removes it
 * afterwards; the test writes through the interface and reads the raw keys.
 */
#include <gtest/gtest.h>

#include "game/player_store.h"
#include "platform/prefs.h"
#include "screens/player_data_store.h"
#include "screens_fixture.h"

namespace {

class PlayerDataStoreTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    PlayerDataStore::Install();
  }
  void TearDown() override {
    // The installed store is global, so it is removed before the base fixture is torn down.
    PlayerStore::Install(nullptr);
    ScreensTest::TearDown();
  }
};

TEST_F(PlayerDataStoreTest, TheGameCoreWritesThePlayersKeys) {
  PlayerStore& store = PlayerStore::Current();
  EXPECT_EQ(store.PlayerDiamond(), 100);
  EXPECT_EQ(store.GetPropsNum(PropsType::SuperAim), 3);
  EXPECT_EQ(store.GetPlayerLevelData(12), (PlayerLevelRecord{12, 0, 0}));

  // Starts from the defaults read above: 100 + 5 gives 105 diamonds, and 3 - 1 leaves 2 props.
  store.AddDiamond(5, false);
  store.AddProps(PropsType::SuperAim, -1);
  store.SavePlayerLevelData({12, 2, 340});
  store.PlayerTotalStar(7);
  store.PlayerHundredMaxScore(900);
  store.PlayerInfiniteMaxRound(14);
  store.PlayerMaxLevel(13);
  using engine::PlayerPrefs;
  EXPECT_EQ(PlayerPrefs::GetInt("PLAYER_DIAMOND_KEY"), 105);
  EXPECT_EQ(PlayerPrefs::GetInt("PLAYER_PROPS_DATASuperAim"), 2);
  EXPECT_EQ(PlayerPrefs::GetString("PLAYER_LEVEL_DATA12"), R"({"level":12,"starNum":2,"maxScore":340})");
  EXPECT_EQ(PlayerPrefs::GetInt("PLAYER_TOTAl_STAR"), 7);
  EXPECT_EQ(PlayerPrefs::GetInt("PLAYER_HUNDRED_MAX_SCORE_KEY"), 900);
  EXPECT_EQ(PlayerPrefs::GetInt("PLAYER_INFINITE_MAX_ROUND_KEY"), 14);
  EXPECT_EQ(PlayerPrefs::GetInt("PLAYER_MAX_LEVEL"), 13);
  EXPECT_EQ(store.GetPlayerLevelData(12), (PlayerLevelRecord{12, 2, 340}));

  EXPECT_FALSE(store.BuySth(200));
  // 105 is the whole balance, so this purchase succeeds and leaves 0.
  EXPECT_TRUE(store.BuySth(105));
  EXPECT_EQ(store.PlayerDiamond(), 0);
}

}  // namespace
