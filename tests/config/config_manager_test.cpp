/*
 * Checks how ConfigManager holds its record when no loading routine is involved. SetLoadedConfig
 * and SetLoadedConfigFromJson install a record, and both the manager's GetConfig and
 * GameConfigHelper::GetConfig then read that same one. The manager is a single shared instance, so
 * the fixture resets it before and after each test to keep records from leaking into others.
 */
#include "config/config_manager.h"

#include <gtest/gtest.h>

namespace {

class ConfigManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { ConfigManager<BrickConfig>::Instance().Reset(); }
  void TearDown() override { ConfigManager<BrickConfig>::Instance().Reset(); }
};

TEST_F(ConfigManagerTest, HandsOutFreshDefaultsUntilARecordIsLoaded) {
  auto& manager = ConfigManager<BrickConfig>::Instance();
  const auto first = manager.GetConfig();
  const auto second = manager.GetConfig();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first.get(), second.get());  // nothing is stored before loading
  EXPECT_EQ(first->startExtraBall, 15);
  EXPECT_FLOAT_EQ(first->blockLifeRecent, 0.8f);
  // Comparing the written JSON covers all serialized fields at once.
  EXPECT_EQ(engine::json::Write(*first), engine::json::Write(BrickConfig{}));
  EXPECT_EQ(&ConfigManager<BrickConfig>::Instance(), &manager);
}

TEST_F(ConfigManagerTest, LoadedRecordIsSeenByEveryReaderUntilReset) {
  BrickConfig record;
  record.startExtraBall = 3;
  record.redPacketConfig.isOpenRedEnvelope = true;
  ConfigManager<BrickConfig>::Instance().SetLoadedConfig(record);

  const auto viaManager = ConfigManager<BrickConfig>::Instance().GetConfig();
  const auto viaHelper = GameConfigHelper::GetConfig<BrickConfig>();
  // Equal pointers mean that both ways share one object instead of handing out copies.
  EXPECT_EQ(viaManager.get(), viaHelper.get());
  EXPECT_EQ(viaHelper->startExtraBall, 3);
  EXPECT_TRUE(viaHelper->redPacketConfig.isOpenRedEnvelope);
  const IGameConfig& asInterface = *viaHelper;
  EXPECT_EQ(asInterface.getUserLabel(), "UserA");

  ConfigManager<BrickConfig>::Instance().Reset();
  EXPECT_EQ(GameConfigHelper::GetConfig<BrickConfig>()->startExtraBall, 15);
  EXPECT_EQ(viaHelper->startExtraBall, 3);  // a reader still holding the old record keeps a valid one
}

TEST_F(ConfigManagerTest, InstallingFromRecordKeys) {
  auto& manager = ConfigManager<BrickConfig>::Instance();
  auto result = manager.SetLoadedConfigFromJson(
      nlohmann::json::parse(R"({"startExtraBall": 0, "redPacketConfig": {"isAbroad": true}})"));
  ASSERT_TRUE(result) << result.error;
  // A 0 that is given counts as a value and does not fall back to the default of 15, while the
  // absent levelCpInterval below gets its default of 3.
  EXPECT_EQ(manager.GetConfig()->startExtraBall, 0);
  EXPECT_TRUE(manager.GetConfig()->redPacketConfig.isAbroad);
  EXPECT_EQ(manager.GetConfig()->levelCpInterval, 3);

  // A bad value is reported and the installed record stays as it was.
  result = manager.SetLoadedConfigFromJson(nlohmann::json::parse(R"({"startExtraBall": "5", "OpenMLP": true})"));
  EXPECT_FALSE(result);
  EXPECT_EQ(result.error, "startExtraBall: expected integer, got string");
  EXPECT_EQ(manager.GetConfig()->startExtraBall, 0);
  // OpenMLP was valid in the refused document, yet it is not taken over: a record is installed
  // whole or not at all.
  EXPECT_FALSE(manager.GetConfig()->OpenMLP);

  result = manager.SetLoadedConfigFromJson(nlohmann::json::array());
  EXPECT_EQ(result.error, "expected object, got array");
  // Still the record from the first call, after two refused ones.
  EXPECT_TRUE(manager.GetConfig()->redPacketConfig.isAbroad);
}

}  // namespace
