/*
 * Drives GameConfigManager from Init through a load, fed by a loopback server or a shipped copy,
 * and checks which game hooks run and in what order. The fixture's hooks append labels to one
 * list, so a test compares the whole sequence at once. They also keep the open and close callbacks
 * of the reward economy, which lets a test play the part of its panel.
 */
#include "config/game_config_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/config/config_test_support.h"

namespace {

class GameConfigManagerTest : public bvtest::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    GameConfigManager::GameHooks hooks;
    // An absent ad list and an empty one both give the label ads:0.
    hooks.initAds = [this](const std::optional<std::vector<AdConfig>>& ads, const BrickConfig&) {
      calls.push_back("ads:" + std::to_string(ads ? ads->size() : 0));
    };
    hooks.initRedEnvelope = [this](const RedPacketConfig& rp, std::function<void()> open, std::function<void()> close) {
      calls.push_back(std::string("redpacket:") + (rp.isAbroad ? "abroad" : "home"));
      onOpen = std::move(open);
      onClose = std::move(close);
    };
    hooks.configLoadOver = [this] { calls.push_back("loadOver"); };
    // This and the next two hooks share one flag, so the manager sees the effect of its own pause
    // calls.
    hooks.isPaused = [this] { return paused; };
    hooks.pauseAllBalls = [this] { paused = true; calls.push_back("pause"); };
    hooks.resumeAllBalls = [this] { paused = false; calls.push_back("resume"); };
    GameConfigManager::SetGameHooks(hooks);
  }
  // The hooks capture this, so they are dropped before the fixture is destroyed.
  void TearDown() override {
    GameConfigManager::SetGameHooks({});
    ConfigFixture::TearDown();
  }
  void InstallAppConfig(const std::string& url) {
    // The raw literal ends just behind the opening quote of the address, and the last literal
    // closes it. The address goes in unescaped, so it must hold no quote or backslash.
    AppConfig::Install(AppConfig::FromText(R"({"localizedConfigs": [{"lang": "en", "configURL": ")" + url + "\"}]}"));
  }

  std::vector<std::string> calls;
  std::function<void()> onOpen, onClose;
  bool paused = false;
};

TEST_F(GameConfigManagerTest, LoadedRecordStartsAdsAndRewardEconomyThenAnnouncesIt) {
  bvtest::ConfigServer server;
  server.Script({{200, bvtest::Doc(R"("adConfigs": [{"adID": "debug"}], "redPacketConfig": {"isOpenRedEnvelope": true, "isAbroad": true})")}});
  InstallAppConfig(server.UrlFormat());
  GameConfigManager* manager = GameConfigManager::Instance();
  ASSERT_NE(manager, nullptr);
  EXPECT_FALSE(manager->isLoadConfig());
  manager->Init();
  ASSERT_TRUE(PumpUntil([] { return GameConfigHelper::IsRemoteConfigLoaded(); }));
  EXPECT_TRUE(manager->isLoadConfig());
  // Loaded hook, then the remote hook re-runs the reward economy's start.
  EXPECT_EQ(calls, (std::vector<std::string>{"ads:1", "redpacket:abroad", "loadOver", "redpacket:abroad"}));

  // Windows call it without a record: the loader's current one is used.
  calls.clear();
  manager->InitRedPacket();
  EXPECT_EQ(calls, std::vector<std::string>{"redpacket:abroad"});
}

TEST_F(GameConfigManagerTest, RewardEconomySwitchedOffIsNotStarted) {
  bvtest::ConfigServer server;
  server.Script({{200, bvtest::Doc("")}});
  InstallAppConfig(server.UrlFormat());
  GameConfigManager::Instance()->Init();
  ASSERT_TRUE(PumpUntil([] { return GameConfigHelper::IsRemoteConfigLoaded(); }));
  // The served record leaves isOpenRedEnvelope at its default of false, so neither the loaded hook
  // nor the remote hook adds a redpacket label.
  EXPECT_EQ(calls, (std::vector<std::string>{"ads:0", "loadOver"}));
}

TEST_F(GameConfigManagerTest, RedPacketPanelPausesAndResumesUnlessAlreadyPaused) {
  BrickConfig record;
  record.redPacketConfig.isOpenRedEnvelope = true;
  GameConfigManager* manager = GameConfigManager::Instance();
  manager->InitRedPacket(&record);
  // Calling an empty std::function would throw, so both are checked first.
  ASSERT_TRUE(onOpen && onClose);
  calls.clear();
  onOpen();
  onClose();
  EXPECT_EQ(calls, (std::vector<std::string>{"pause", "resume"}));

  calls.clear();
  paused = true;  // the player had paused before the panel opened
  onOpen();
  EXPECT_TRUE(manager->isPauseBeforeOpen());
  onClose();
  // Opening still calls the pause hook; only the resume is skipped, because the state from before
  // the opening is remembered.
  EXPECT_EQ(calls, std::vector<std::string>{"pause"});
  EXPECT_TRUE(paused);
}

TEST_F(GameConfigManagerTest, WithoutAnAddressOnlyTheShippedCopyLoads) {
  AppConfig::Install(AppConfig::FromText("{}"));
  ASSERT_TRUE(engine::Resources::Override(GameConfigHelper::kLocalConfigPath, bvtest::Doc("")));
  GameConfigManager::Instance()->Init();
  EXPECT_TRUE(log.Contains("No configuration address for this language; only the shipped configuration can load"));
  ASSERT_TRUE(PumpUntil([] { return ConfigManager<BrickConfig>::Instance().IsConfigLoaded(); }));
  EXPECT_TRUE(GameConfigManager::Instance()->isLoadConfig());
  // The shipped copy counts as a loaded configuration but not as a remote one.
  EXPECT_FALSE(GameConfigHelper::IsRemoteConfigLoaded());
}

}  // namespace
