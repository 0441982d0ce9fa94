// "{localServer}" in configuration stands for the game's own server.
#include "config/local_server.h"

#include <gtest/gtest.h>

#include "config/app_config.h"
#include "config/config_manager.h"
#include "tests/config/config_test_support.h"

namespace {

TEST(LocalServerAddress, ThePlaceholderBecomesTheRunningServersAddress) {
  LocalServer::SetAddress("http://127.0.0.1:4321");
  const std::pair<const char*, const char*> cases[] = {
      {"{localServer}", "http://127.0.0.1:4321"},
      {"{localServer}/config?version={0}&t={1}", "http://127.0.0.1:4321/config?version={0}&t={1}"},
      {R"({"a":["{localServer}","{localServer}/x"]})", R"({"a":["http://127.0.0.1:4321","http://127.0.0.1:4321/x"]})"},
      {"https://rewards.example", "https://rewards.example"},
      {"{localserver}", "{localserver}"},  // the name is exact
      {"", ""},
  };
  for (auto [text, resolved] : cases) EXPECT_EQ(LocalServer::Resolve(text), resolved) << text;
  // None running: left as it is (the address cannot be reached).
  LocalServer::SetAddress("");
  EXPECT_EQ(LocalServer::Resolve("{localServer}/login/v2"), "{localServer}/login/v2");
}

// The desktop game starts its own server only when its configuration names
// it: in the document address or in a record of the shipped copy.
class LocalServerChoiceTest : public bvtest::ConfigFixture {};

TEST_F(LocalServerChoiceTest, OnlyConfigurationThatNamesTheLocalServerStartsOne) {
  struct Case {
    const char* configUrl;
    const char* shippedServer;
    bool starts;
  } cases[] = {
      {"{localServer}/config?version={0}&t={1}", "{localServer}", true},
      {"https://config.example/config?version={0}&t={1}", "{localServer}", true},
      {"{localServer}/config?version={0}&t={1}", "https://rewards.example", true},
      {"https://config.example/config?version={0}&t={1}", "https://rewards.example", false},
  };
  for (const Case& c : cases) {
    GameConfigHelper::Reset();  // the shipped copy is read once and cached
    AppConfig::Install(AppConfig::FromText(std::string(R"({"localizedConfigs": [{"lang": "en", "configURL": ")") +
                                           c.configUrl + "\"}]}"));
    engine::Resources::Override(GameConfigHelper::kLocalConfigPath,
                                std::string(R"({"configs": [{"redPacketConfig": {"redPacketServerUrl": [")") +
                                    c.shippedServer + "\"]}}]}");
    EXPECT_EQ(LocalServer::ConfigurationNamesLocalServer(), c.starts) << c.configUrl << " / " << c.shippedServer;
  }
}

}  // namespace
