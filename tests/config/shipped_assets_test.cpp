// The configuration assets shipped with the app load through the real
// loaders without a single error, and carry no key the records do not know
// (a misspelt key would be ignored silently and leave a default in place).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/config_manager.h"
#include "config/local_server.h"
#include "config/other_configuration.h"
#include "tests/config/config_test_support.h"

namespace {

class ShippedAssetsTest : public bvtest::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    engine::Resources::SetRoot(BV_ASSETS_DIR);
  }
  std::string Load(const std::string& path) {
    auto text = engine::Resources::LoadText(path);
    EXPECT_TRUE(text.has_value()) << path;
    return text.value_or("");
  }
};

// Keys of `doc` that `known` (a written default record) lacks.
void UnknownKeys(const nlohmann::json& doc, const nlohmann::ordered_json& known, const std::string& where,
                 std::vector<std::string>& out) {
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (!known.contains(it.key())) out.push_back(where + it.key());
}

// The shipped files name the game's own server as "{localServer}"; the
// loader puts the running server's address in its place.
TEST_F(ShippedAssetsTest, GameConfigLoadsThroughTheLoader) {
  LocalServer::SetAddress("http://127.0.0.1:5555");
  const std::string text = Load(GameConfigHelper::kLocalConfigPath);
  bvtest::ConfigServer server;
  server.Script({{200, text}});
  auto& loader = ConfigManager<BrickConfig>::Instance();
  loader.Init(nullptr, server.UrlFormat(), [](const BrickConfig&) {}, {}, nullptr);
  ASSERT_TRUE(PumpUntil([] { return GameConfigHelper::IsRemoteConfigLoaded(); }));
  EXPECT_EQ(Errors(), std::vector<std::string>{});

  const auto record = loader.GetConfig();
  // The economy is on out of the box, in dollars, with the credit flying in.
  EXPECT_TRUE(record->redPacketConfig.isOpenRedEnvelope);
  EXPECT_TRUE(record->redPacketConfig.isAbroad);
  EXPECT_TRUE(record->redPacketConfig.showGetEffect);
  ASSERT_TRUE(record->redPacketConfig.redPacketServerUrl.has_value());
  EXPECT_EQ(*record->redPacketConfig.redPacketServerUrl, std::vector<std::string>{"http://127.0.0.1:5555"});
  ASSERT_TRUE(record->adConfigs.has_value());
  ASSERT_FALSE(record->adConfigs->empty());
  EXPECT_EQ((*record->adConfigs)[0].adID, "max");  // our desktop ad network
  EXPECT_FALSE(record->shouldOpenDebugLog());  // a player's game keeps its debug log to itself

  // The helpers that read the copy directly agree with it.
  EXPECT_EQ(GameConfigHelper::GetLocalAdConfig(), (*record->adConfigs)[0]);
  EXPECT_FALSE(GameConfigHelper::GetLocalConfig().empty());

  const auto doc = nlohmann::json::parse(text);
  std::vector<std::string> unknown;
  UnknownKeys(doc, engine::json::Write(GameConfigGroup<BrickConfig>{}), "", unknown);
  for (const auto& r : doc["configs"]) {
    UnknownKeys(r, engine::json::Write(BrickConfig{}), "configs[].", unknown);
    if (r.contains("redPacketConfig"))
      UnknownKeys(r["redPacketConfig"], engine::json::Write(RedPacketConfig{}), "redPacketConfig.", unknown);
    for (const auto& ad : r.value("adConfigs", nlohmann::json::array()))
      UnknownKeys(ad, engine::json::Write(AdConfig{}), "adConfigs[].", unknown);
  }
  EXPECT_EQ(unknown, std::vector<std::string>{});
  LocalServer::SetAddress("");
}

TEST_F(ShippedAssetsTest, AppConfigLoads) {
  AppPlatform::SetSystemLanguageProvider([] { return std::string("English"); });
  AppConfig* config = AppConfig::Instance();
  engine::Log::SetEnabled(true);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  ASSERT_NE(config->GetLocalizedConfig(), nullptr);
  EXPECT_EQ(config->GetLocalizedConfig()->lang, "en");
  ASSERT_TRUE(config->GetLocalizedConfig()->configURL.has_value());
  LocalServer::SetAddress("http://127.0.0.1:5555");
  const std::string url =
      GameConfigHelper::FormatConfigUrl(LocalServer::Resolve(*config->GetLocalizedConfig()->configURL), "1.0.0", 5);
  LocalServer::SetAddress("");
  EXPECT_EQ(url, "http://127.0.0.1:5555/config?version=1.0.0&t=5");
  ASSERT_NE(config->GetLocalizedConfig("cn"), nullptr);
  EXPECT_EQ(config->GetLocalizedConfig("cn")->lang, "cn");
  EXPECT_EQ(config->GetThinkingdatEvent("EnterGame"), "APP_Open");

  const auto doc = nlohmann::json::parse(Load(AppConfig::kResourcePath));
  std::vector<std::string> unknown;
  UnknownKeys(doc, engine::json::Write(AppConfig{}), "", unknown);
  for (const auto& entry : doc["localizedConfigs"])
    UnknownKeys(entry, engine::json::Write(LocalizedConfig{}), "localizedConfigs[].", unknown);
  EXPECT_EQ(unknown, std::vector<std::string>{});
}

TEST_F(ShippedAssetsTest, WheelPrizesFillEverySlot) {
  OtherConfiguration prizes;
  const auto result = engine::json::Parse(Load("other_configuration"), prizes);
  ASSERT_TRUE(result) << result.error;
  ASSERT_GE(prizes.WheelRewards.size(), 8u);
  for (const auto& prize : prizes.WheelRewards) {
    EXPECT_GE(prize.rewardType, 0);
    EXPECT_LE(prize.rewardType, 7);
    EXPECT_GT(prize.rewardNum, 0.0f);
    EXPECT_FALSE(prize.rewardDesc.empty());
  }
}

}  // namespace
