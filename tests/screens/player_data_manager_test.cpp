/*
 * Checks the player's saved progress from both sides: through the getters of PlayerDataManager and
 * through the raw PlayerPrefs entries behind them. The fixture supplies a skin count, collects
 * tips and counts the diamond and ball events, so a call can be judged by what it stores, shows
 * and announces. Several tests put odd or out-of-range values straight into the store, because the
 * limits must hold on reading as well as on writing. The file-store test switches stores partway
 * through to tell saved values from remembered ones.
 */
#include "screens/player_data_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/game_setting.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "screens/local_language_localization_manager.h"
#include "tests/screens/screens_fixture.h"
#include "tests/support/temp_dir.h"

using engine::PlayerPrefs;

namespace {

// Ball indexes count from 1, so this is also the highest valid one: 12 is accepted and 13 is
// refused.
constexpr int kSkinCount = 12;

class PlayerDataTest : public ScreensTest {
 protected:
  // The base fixture goes first; the provider, the sink and the subscriptions are then added on
  // top of it.
  void SetUp() override {
    ScreensTest::SetUp();
    PlayerDataManager::SetBallSkinCountProvider([] { return kSkinCount; });
    GameSetting::SetTipsSink([this](const std::string& text) { tips.push_back(text); });
    diamondToken = GameSetting::PlayerDiamondChangeFEvent().Subscribe([this] { ++diamondEvents; });
    ballToken = GameSetting::PlayerBallChangeFEvent().Subscribe([this] { ++ballEvents; });
  }
  // Undoes SetUp in reverse order of the fixtures. The sink and both subscriptions hold lambdas
  // that capture this fixture, and the sink and provider are static, so leaving them in place
  // would let a later test call into a destroyed object.
  void TearDown() override {
    diamondToken->Release();
    ballToken->Release();
    GameSetting::SetTipsSink(nullptr);
    PlayerDataManager::SetBallSkinCountProvider(nullptr);
    ScreensTest::TearDown();
  }

  PlayerDataManager data;  // a fresh object over the fresh store
  std::vector<std::string> tips;
  int diamondEvents = 0;
  int ballEvents = 0;
  // Subscription handles; the counters above go up only until these are released.
  std::shared_ptr<orvia::uiframework::IRelease> diamondToken;
  std::shared_ptr<orvia::uiframework::IRelease> ballToken;
};

TEST_F(PlayerDataTest, FreshInstallReadsTheDefaults) {
  struct Case {
    const char* name;
    // Called inside the loop, so the read happens there and not while the table is being built.
    std::function<int()> read;
    int expected;
  };
  const std::vector<Case> cases = {
      {"PlayerMaxLevel", [&] { return data.PlayerMaxLevel(); }, 1},
      {"PlayerTotalStar", [&] { return data.PlayerTotalStar(); }, 0},
      {"PlayerStarRewardProgress", [&] { return data.PlayerStarRewardProgress(); }, 5},
      {"PlayerDiamond", [&] { return data.PlayerDiamond(); }, 100},
      {"currUseBall", [&] { return data.currUseBall(); }, 1},
      {"PlayerInfiniteMaxRound", [&] { return data.PlayerInfiniteMaxRound(); }, 0},
      {"PlayerHundredMaxScore", [&] { return data.PlayerHundredMaxScore(); }, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(), c.expected) << c.name;
  for (PropsType type : kAllPropsTypes) EXPECT_EQ(data.GetPropsNum(type), 3) << PropsTypeName(type);
  EXPECT_EQ(data.playerHaveBallList(), std::vector<int>{1});
  EXPECT_TRUE(data.isPlayerHaveBall(1));
  // A level with no record still gives a usable one: zero stars, zero score and the level that was
  // asked for.
  for (int level = 1; level <= 3; ++level)
    EXPECT_EQ(data.GetPlayerLevelData(level), (PlayerLevelData{level, 0, 0}));
  EXPECT_EQ(data.surplusTurntableNum, 0);
  // Reading wrote nothing.
  EXPECT_TRUE(PlayerPrefs::Keys().empty());
}

// Writes through each setter, then looks at the raw entry, so the clamp is shown to happen before
// storing and not just on reading. Levels are held to 1..1240 and stars to 0..3720, which is 3 ×
// 1240. The reward progress passes through unchanged, even when negative, while the two record
// scores only have a floor of 0.
TEST_F(PlayerDataTest, WritesAreClampedUnderTheirKeys) {
  struct Case {
    const char* key;
    std::function<void(int)> write;
    int value;
    int stored;
  };
  const auto maxLevel = [&](int v) { data.PlayerMaxLevel(v); };
  const auto stars = [&](int v) { data.PlayerTotalStar(v); };
  const auto progress = [&](int v) { data.PlayerStarRewardProgress(v); };
  const auto infinite = [&](int v) { data.PlayerInfiniteMaxRound(v); };
  const auto hundred = [&](int v) { data.PlayerHundredMaxScore(v); };
  const std::vector<Case> cases = {
      {"PLAYER_MAX_LEVEL", maxLevel, 1300, 1240},
      {"PLAYER_MAX_LEVEL", maxLevel, -5, 1},
      {"PLAYER_MAX_LEVEL", maxLevel, 0, 1},
      {"PLAYER_MAX_LEVEL", maxLevel, 1240, 1240},
      {"PLAYER_MAX_LEVEL", maxLevel, 37, 37},
      {"PLAYER_TOTAl_STAR", stars, 5000, 3720},
      {"PLAYER_TOTAl_STAR", stars, -1, 0},
      {"PLAYER_TOTAl_STAR", stars, 3720, 3720},
      {"PLAYER_STAR_REWARD_PROGRESS", progress, -7, -7},
      {"PLAYER_STAR_REWARD_PROGRESS", progress, 99999, 99999},
      {"PLAYER_INFINITE_MAX_ROUND_KEY", infinite, -3, 0},
      {"PLAYER_INFINITE_MAX_ROUND_KEY", infinite, 42, 42},
      {"PLAYER_HUNDRED_MAX_SCORE_KEY", hundred, -1, 0},
      {"PLAYER_HUNDRED_MAX_SCORE_KEY", hundred, 123456, 123456},
  };
  // The rows share one store and run in order, so the last row for a key decides what the getters
  // return after the loop: 37 for the level and 3720 for the stars.
  for (const Case& c : cases) {
    c.write(c.value);
    // The fallback -999 matches no expected value, so a key that was never written fails here.
    EXPECT_EQ(PlayerPrefs::GetInt(c.key, -999), c.stored) << c.key << " <- " << c.value;
  }
  EXPECT_EQ(data.PlayerMaxLevel(), 37);
  EXPECT_EQ(data.PlayerTotalStar(), 3720);
}

// The balance is held to 0..99999 and the event fires only when asked for. 100 + 99999 stops at
// 99999, and 100 - 500 stops at 0. The row adding the largest int to 99990 would overflow plain
// int arithmetic, yet it must still end at the upper limit.
TEST_F(PlayerDataTest, DiamondsStayInRangeAndAnnounceOnRequest) {
  struct Case {
    int start;
    int add;
    bool broadcast;
    int stored;
  };
  const std::vector<Case> cases = {
      {100, 99999, false, 99999},
      {100, -500, true, 0},
      {100, 50, true, 150},
      {99990, std::numeric_limits<int>::max(), false, 99999},
      {5, std::numeric_limits<int>::min(), true, 0},
  };
  for (const Case& c : cases) {
    // Seeding the store directly sets the start balance without raising an event.
    PlayerPrefs::SetInt("PLAYER_DIAMOND_KEY", c.start);
    diamondEvents = 0;
    data.AddDiamond(c.add, c.broadcast);
    EXPECT_EQ(PlayerPrefs::GetInt("PLAYER_DIAMOND_KEY"), c.stored) << c.start << " + " << c.add;
    EXPECT_EQ(diamondEvents, c.broadcast ? 1 : 0) << c.start << " + " << c.add;
  }
}

// The balance here is the default 100 and has no stored entry. A refused purchase must not create
// one, which is why the key's absence is checked along with the amount.
TEST_F(PlayerDataTest, BuyingWithTooFewDiamondsShowsTheTipAndChangesNothing) {
  EXPECT_FALSE(data.BuySth(200));
  EXPECT_EQ(data.PlayerDiamond(), 100);
  EXPECT_EQ(diamondEvents, 0);
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(tips[0], LocalLanguageLocalizationManager::Localize("宝石不足"));
  // Without this check, a missing translation would make both sides of the comparison above the
  // same placeholder, and the test would still pass.
  EXPECT_NE(tips[0], "String not found!");
  EXPECT_FALSE(PlayerPrefs::HasKey("PLAYER_DIAMOND_KEY"));

  // A price equal to the balance is accepted and leaves 0; the purchase announces the change and
  // adds no second tip.
  EXPECT_TRUE(data.BuySth(100));
  EXPECT_EQ(data.PlayerDiamond(), 0);
  EXPECT_EQ(diamondEvents, 1);
  EXPECT_EQ(tips.size(), 1u);
}

TEST_F(PlayerDataTest, OwnedBallsAreParsedFromTheStoredText) {
  struct Case {
    const char* stored;
    std::vector<int> balls;
  };
  // Entries are split at # and judged one by one, so a bad entry is dropped without losing its
  // neighbours. In " 5 #+6#3x#0#" the spaces and the plus sign are tolerated, giving 5 and 6,
  // while 3x and 0 are dropped. Stored order and duplicates are kept, 99 passes although it
  // exceeds the skin count, and 99999999999 is dropped because it does not fit an int.
  const std::vector<Case> cases = {
      {"1##x#3", {1, 3}},
      {"", {}},
      {"1#4#2", {1, 4, 2}},
      {"2#2#99", {2, 2, 99}},
      {" 5 #+6#3x#0#", {5, 6}},
      {"#7", {7}},
      {"99999999999#8", {8}},
  };
  for (const Case& c : cases) {
    PlayerPrefs::SetString("PLAYER_BALL_DATA", c.stored);
    EXPECT_EQ(data.playerHaveBallList(), c.balls) << '"' << c.stored << '"';
  }
}

// A ball counts as owned only if it is both listed and within 1..12; 13 fails the range and 2
// fails the list.
TEST_F(PlayerDataTest, OwnershipNeedsAnIndexWithinTheSkinCount) {
  PlayerPrefs::SetString("PLAYER_BALL_DATA", "1#13#0#-2");
  EXPECT_TRUE(data.isPlayerHaveBall(1));
  EXPECT_FALSE(data.isPlayerHaveBall(13));  // listed, but past the catalogue
  EXPECT_FALSE(data.isPlayerHaveBall(0));
  EXPECT_FALSE(data.isPlayerHaveBall(-2));
  EXPECT_FALSE(data.isPlayerHaveBall(2));
}

TEST_F(PlayerDataTest, AddingABallAppendsItOnceAndAnnouncesIt) {
  // Ball 1 is already owned by default and the others are out of range, so none of these calls may
  // write or announce anything. The fallback "none" coming back shows that the key was not
  // created.
  for (int index : {1, 0, -1, kSkinCount + 1}) data.AddPlayerHaveBall(index);
  EXPECT_EQ(PlayerPrefs::GetString("PLAYER_BALL_DATA", "none"), "none");
  EXPECT_EQ(ballEvents, 0);

  // The first real addition stores the default ball too, giving "1#4", so ball 1 is not lost once
  // the key exists. The repeated 4 is ignored, which leaves two events for three calls.
  data.AddPlayerHaveBall(4);
  data.AddPlayerHaveBall(kSkinCount);
  data.AddPlayerHaveBall(4);
  EXPECT_EQ(PlayerPrefs::GetString("PLAYER_BALL_DATA"), "1#4#12");
  EXPECT_EQ(data.playerHaveBallList(), (std::vector<int>{1, 4, 12}));
  EXPECT_EQ(ballEvents, 2);
}

// With no provider the skin count is 0, so even the default ball 1 falls outside the valid range
// and additions are refused.
TEST_F(PlayerDataTest, WithoutASkinCatalogueNoBallIndexIsValid) {
  PlayerDataManager::SetBallSkinCountProvider(nullptr);
  EXPECT_EQ(PlayerDataManager::GetBallSkinLength(), 0);
  EXPECT_FALSE(data.isPlayerHaveBall(1));
  data.AddPlayerHaveBall(2);
  EXPECT_FALSE(PlayerPrefs::HasKey("PLAYER_BALL_DATA"));
}

// Choosing a ball raises the same event as gaining one, and leaves the diamond event alone.
TEST_F(PlayerDataTest, ChoosingABallStoresItAndAnnouncesIt) {
  data.currUseBall(5);
  EXPECT_EQ(PlayerPrefs::GetInt("PLAYER_CURR_BALL_KEY"), 5);
  EXPECT_EQ(data.currUseBall(), 5);
  EXPECT_EQ(ballEvents, 1);
  EXPECT_EQ(diamondEvents, 0);
}

// Each prop has its own key, made of the common prefix and the prop's name with no separator, so
// renaming a prop would cut players off from their saved stock.
TEST_F(PlayerDataTest, PropStocksAreKeptPerPropAndNeverNegative) {
  const std::vector<std::pair<PropsType, std::string>> keys = {
      {PropsType::BackToLastMove, "PLAYER_PROPS_DATABackToLastMove"},
      {PropsType::AllBlockSubLife, "PLAYER_PROPS_DATAAllBlockSubLife"},
      {PropsType::AddOneHundredBall, "PLAYER_PROPS_DATAAddOneHundredBall"},
      {PropsType::DestroyLastRow, "PLAYER_PROPS_DATADestroyLastRow"},
      {PropsType::AddOneNullRow, "PLAYER_PROPS_DATAAddOneNullRow"},
      {PropsType::SuperAim, "PLAYER_PROPS_DATASuperAim"},
  };
  // Each prop gets a different amount, 1 to 6 on top of the default 3, so the stocks become 4 to 9
  // and a mix-up between two keys would show.
  int amount = 1;
  for (const auto& [type, key] : keys) {
    data.AddProps(type, amount);
    EXPECT_EQ(PlayerPrefs::GetInt(key), 3 + amount) << key;
    ++amount;
  }
  data.AddProps(PropsType::SuperAim, -100);
  EXPECT_EQ(data.GetPropsNum(PropsType::SuperAim), 0);
  EXPECT_EQ(data.GetPropsNum(PropsType::AddOneNullRow), 8);  // untouched by the other prop

  data.AddProps(PropsType::DestroyLastRow, 1000000);
  EXPECT_EQ(data.GetPropsNum(PropsType::DestroyLastRow), 1000007);
  // 1000007 plus the largest int would overflow; the stock must stop at the largest int instead of
  // wrapping to a negative number.
  data.AddProps(PropsType::DestroyLastRow, std::numeric_limits<int>::max());
  EXPECT_EQ(data.GetPropsNum(PropsType::DestroyLastRow), std::numeric_limits<int>::max());
}

TEST_F(PlayerDataTest, LevelRecordsRoundTripAsCompactJson) {
  data.SavePlayerLevelData(PlayerLevelData{12, 2, 3400});
  // Compares the exact text, so member order and the lack of spaces are part of the stored format;
  // reading, as the level 5 record shows, accepts another order.
  EXPECT_EQ(PlayerPrefs::GetString("PLAYER_LEVEL_DATA12"), R"({"level":12,"starNum":2,"maxScore":3400})");
  EXPECT_EQ(data.GetPlayerLevelData(12), (PlayerLevelData{12, 2, 3400}));

  // The record's own level member is what counts once stored.
  PlayerPrefs::SetString("PLAYER_LEVEL_DATA5", R"({"maxScore":10,"level":7,"starNum":1})");
  EXPECT_EQ(data.GetPlayerLevelData(5), (PlayerLevelData{7, 1, 10}));

  // Saving null is ignored: the store still holds just the entries for levels 12 and 5.
  data.SavePlayerLevelData(nullptr);
  EXPECT_EQ(PlayerPrefs::Keys().size(), 2u);

  // Clearing keeps the key in the store, and the level then reads as if it had no record.
  data.ClearPlayerLevelData(12);
  EXPECT_TRUE(PlayerPrefs::HasKey("PLAYER_LEVEL_DATA12"));
  EXPECT_EQ(PlayerPrefs::GetString("PLAYER_LEVEL_DATA12", "x"), "");
  EXPECT_EQ(data.GetPlayerLevelData(12), (PlayerLevelData{12, 0, 0}));
}

// A record that cannot be read gives the zero record for its level and logs its key, while the
// stored text is left exactly as it was. This covers a wrong member type as well as text that is
// not JSON.
TEST_F(PlayerDataTest, ADamagedLevelRecordReadsAsNoRecordAndStaysStored) {
  engine::LogCapture log;
  PlayerPrefs::SetString("PLAYER_LEVEL_DATA3", R"({"level":3,"starNum":"two"})");
  EXPECT_EQ(data.GetPlayerLevelData(3), (PlayerLevelData{3, 0, 0}));
  EXPECT_TRUE(log.ContainsSubstring("PLAYER_LEVEL_DATA3"));
  PlayerPrefs::SetString("PLAYER_LEVEL_DATA4", "{not json");
  EXPECT_EQ(data.GetPlayerLevelData(4), (PlayerLevelData{4, 0, 0}));
  EXPECT_EQ(PlayerPrefs::GetString("PLAYER_LEVEL_DATA4"), "{not json");
  // Numbers no double holds, or nesting deep enough to exhaust the stack,
  // used to abort the game at every start: now they are damage like any other.
  const std::string deep = R"({"level":5,"maxScore":)" + std::string(50000, '[') + std::string(50000, ']') + "}";
  // 1e400 is well-formed JSON but lies beyond the largest double, about 1.8e308; the other text
  // nests 50000 arrays.
  const std::pair<int, std::string> worse[] = {{5, R"({"level":5,"maxScore":1e400})"}, {6, deep}};
  for (const auto& [level, text] : worse) {
    PlayerPrefs::SetString(PlayerDataManager::LevelDataKey(level), text);
    EXPECT_EQ(data.GetPlayerLevelData(level), (PlayerLevelData{level, 0, 0}));
    EXPECT_TRUE(log.ContainsSubstring(PlayerDataManager::LevelDataKey(level) + " is not valid"));
    EXPECT_EQ(PlayerPrefs::GetString(PlayerDataManager::LevelDataKey(level)), text);
  }
}

// The range to clear comes from the highest unlocked level. With that at 3, records 1 to 3 are
// cleared and record 4 survives, as do the diamonds (100 + 10) and the level itself.
TEST_F(PlayerDataTest, ClearingAllDataClearsOnlyTheUnlockedLevelRecords) {
  data.PlayerMaxLevel(3);
  for (int level = 1; level <= 4; ++level) data.SavePlayerLevelData(PlayerLevelData{level, 3, level * 100});
  data.AddDiamond(10, false);
  data.ClearAllPlayerData();
  for (int level = 1; level <= 3; ++level) EXPECT_EQ(PlayerPrefs::GetString(PlayerDataManager::LevelDataKey(level), "x"), "");
  EXPECT_EQ(data.GetPlayerLevelData(4), (PlayerLevelData{4, 3, 400}));
  EXPECT_EQ(data.PlayerDiamond(), 110);
  EXPECT_EQ(data.PlayerMaxLevel(), 3);
}

TEST_F(PlayerDataTest, TheLevelArrayCoversTheUnlockedLevelsAfterARefresh) {
  // Lookups use the in-memory array, which stays empty until a refresh, so callers must be ready
  // for null.
  EXPECT_EQ(data.GetPlayerHaveLevelData(1), nullptr);  // not refreshed yet
  data.PlayerMaxLevel(3);
  data.SavePlayerLevelData(PlayerLevelData{2, 1, 50});
  data.RefreshPlayerHaveData();
  ASSERT_EQ(data.playerLevelDatas().size(), 3u);
  ASSERT_NE(data.GetPlayerHaveLevelData(2), nullptr);
  EXPECT_EQ(*data.GetPlayerHaveLevelData(2), (PlayerLevelData{2, 1, 50}));
  EXPECT_EQ(*data.GetPlayerHaveLevelData(3), (PlayerLevelData{3, 0, 0}));
  // The argument is a level number counted from 1, so 0 and 4 both lie outside an array of three
  // levels.
  EXPECT_EQ(data.GetPlayerHaveLevelData(0), nullptr);
  EXPECT_EQ(data.GetPlayerHaveLevelData(4), nullptr);

  // The array is a snapshot until the next refresh.
  data.SavePlayerLevelData(PlayerLevelData{3, 2, 70});
  EXPECT_EQ(data.GetPlayerHaveLevelData(3)->starNum, 0);
  data.RefreshPlayerHaveData();
  EXPECT_EQ(data.GetPlayerHaveLevelData(3)->starNum, 2);
}

// The limits are applied again on reading, so values written past the setters cannot get through:
// -40 diamonds read as 0, and a price of 1 is then refused.
TEST_F(PlayerDataTest, AnEditedStoreCannotPushValuesOutOfRange) {
  PlayerPrefs::SetInt("PLAYER_DIAMOND_KEY", -40);
  EXPECT_EQ(data.PlayerDiamond(), 0);
  EXPECT_FALSE(data.BuySth(1));
  // The refresh builds one record per unlocked level, so an unlimited value here would mean over
  // two billion of them.
  PlayerPrefs::SetInt("PLAYER_MAX_LEVEL", std::numeric_limits<int>::max());
  data.RefreshPlayerHaveData();
  EXPECT_EQ(data.playerLevelDatas().size(), 1240u);
  // Read back within the levels there are, so nothing counts past the int range.
  EXPECT_EQ(data.PlayerMaxLevel(), 1240);
  PlayerPrefs::SetInt("PLAYER_MAX_LEVEL", std::numeric_limits<int>::min());
  EXPECT_EQ(data.PlayerMaxLevel(), 1);
}

TEST_F(PlayerDataTest, ProgressSurvivesReopeningTheFileStore) {
  bvtest::TempDir dir;
  const auto path = dir / "prefs.db";
  ASSERT_TRUE(PlayerPrefs::UseFileStore(path));
  data.PlayerMaxLevel(9);
  data.PlayerTotalStar(14);
  data.AddDiamond(-30, false);
  data.AddPlayerHaveBall(6);
  data.currUseBall(6);
  data.AddProps(PropsType::SuperAim, -2);
  data.SavePlayerLevelData(PlayerLevelData{8, 3, 999});

  // Switching to an empty memory store makes the level read 1 again, which proves that the manager
  // keeps no copy and that the values below can come only from the file.
  PlayerPrefs::UseMemoryStore();
  EXPECT_EQ(data.PlayerMaxLevel(), 1);
  ASSERT_TRUE(PlayerPrefs::UseFileStore(path));

  // The expected values combine defaults with the changes made above: 100 - 30 gives 70 diamonds,
  // and 3 - 2 leaves 1 prop.
  PlayerDataManager reopened;
  EXPECT_EQ(reopened.PlayerMaxLevel(), 9);
  EXPECT_EQ(reopened.PlayerTotalStar(), 14);
  EXPECT_EQ(reopened.PlayerDiamond(), 70);
  EXPECT_EQ(reopened.playerHaveBallList(), (std::vector<int>{1, 6}));
  EXPECT_EQ(reopened.currUseBall(), 6);
  EXPECT_EQ(reopened.GetPropsNum(PropsType::SuperAim), 1);
  EXPECT_EQ(reopened.GetPlayerLevelData(8), (PlayerLevelData{8, 3, 999}));
  // Leaves the file store while the temporary directory object still exists, as it goes out of
  // scope right after this line.
  PlayerPrefs::UseMemoryStore();
}

// Compares addresses only, so it needs neither the fixture nor a store.
TEST(PlayerDataInstance, IsOneObjectForTheWholeRun) {
  EXPECT_EQ(&PlayerDataManager::Instance(), &PlayerDataManager::Instance());
}

}  // namespace
