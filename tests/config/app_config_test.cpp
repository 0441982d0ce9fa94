/*
 * Checks how a JSON document becomes an AppConfig and what its getters then answer. Most tests go
 * through Parse, which builds a new object per call, so several documents can be compared within
 * one test; the later ones go through AppConfig::Instance, which reads the text put in place with
 * engine::Resources::Override. Answers from the platform, such as language, manifest values or
 * quit requests, are injected through AppPlatform setters before the call that needs them. Results
 * are read back from the object, from PlayerPrefs and from the captured log.
 */
#include "config/app_config.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/config/config_test_support.h"

namespace {

class AppConfigTest : public bvtest::ConfigFixture {
 protected:
  // The caller owns the result. A null pointer stands for a refused document, so check it before
  // use.
  std::unique_ptr<AppConfig> Parse(const std::string& text) { return AppConfig::FromText(text); }
};

// Covers three outcomes: known keys land in the fields of the same name while an unknown key is
// tolerated, an empty object yields the defaults, and a value of the wrong type refuses the
// document.
TEST_F(AppConfigTest, FieldsAndDefaults) {
  auto config = Parse(R"({"applicationID": "com.x", "adjustKey": "adj", "channelID": "store",
                          "appFlyersKey": "af", "trackingIOKey": "tio", "thinkingdataKey": "td",
                          "thinkingdataAppcode": "code", "thinkingdataUrl": "https://td", "RangersAppLogId": "r",
                          "umengKey": "u", "trackingIOManualInit": true, "isPercentADChose": true, "debug": false,
                          "iosInfoPlist": [{"key": "k", "value": "v"}], "libs": ["a"], "unknownKey": 1})");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->applicationID, "com.x");
  EXPECT_EQ(config->adjustKey, "adj");
  EXPECT_EQ(config->appFlyersKey, "af");
  EXPECT_EQ(config->trackingIOKey, "tio");
  EXPECT_EQ(config->thinkingdataKey, "td");
  EXPECT_EQ(config->thinkingdataAppcode, "code");
  EXPECT_EQ(config->thinkingdataUrl, "https://td");
  EXPECT_EQ(config->RangersAppLogId, "r");
  EXPECT_EQ(config->umengKey, "u");
  EXPECT_TRUE(config->trackingIOManualInit);
  EXPECT_TRUE(config->isPercentADChose);
  ASSERT_TRUE(config->iosInfoPlist.has_value());
  EXPECT_EQ((*config->iosInfoPlist)[0].value, "v");

  auto defaults = Parse("{}");
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(defaults->channelID, "default");
  EXPECT_EQ(defaults->GetAdLoadType(), AdConstant::AdLoadType::NONE);
  EXPECT_TRUE(defaults->isRequestPermission);
  EXPECT_FALSE(defaults->debug);
  EXPECT_FALSE(defaults->localizedConfigs.has_value());
  // With no localizedConfigs list at all the lookup gives null; the fallback to a first entry
  // needs a list.
  EXPECT_EQ(defaults->GetLocalizedConfig("en"), nullptr);

  // One bad value discards the whole document, not just its field, and the log names the key with
  // the expected and the found type.
  EXPECT_EQ(Parse(R"({"debug": "yes"})"), nullptr);
  EXPECT_TRUE(log.ContainsSubstring("debug: expected boolean, got string"));
  // The top level has to be an object, so even a well-formed array is refused.
  EXPECT_EQ(Parse("[1]"), nullptr);
}

// Names are matched with their case: "Percent" is known, "percent" is not and ends as NONE with a
// log line. isPercentADChose stays false throughout, so the name is all that varies.
TEST_F(AppConfigTest, AdLoadTypeByName) {
  struct Case {
    const char* name;
    AdConstant::AdLoadType expected;
  };
  const Case cases[] = {{"NONE", AdConstant::AdLoadType::NONE},
                        {"Percent", AdConstant::AdLoadType::Percent},
                        {"Composite", AdConstant::AdLoadType::Composite},
                        {"PercentEach", AdConstant::AdLoadType::PercentEach},
                        {"", AdConstant::AdLoadType::NONE},
                        {"percent", AdConstant::AdLoadType::NONE}};
  for (const auto& c : cases) {
    auto config = Parse(std::string(R"({"isPercentADChose": false, "adLoadType": ")") + c.name + "\"}");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->GetAdLoadType(), c.expected) << c.name;
  }
  EXPECT_TRUE(log.Contains("Unknown adLoadType \"percent\"; using NONE"));
}

// Two steps are checked: the system language becomes "cn" or "en", then that code selects an
// entry, with the first entry as the fallback.
TEST_F(AppConfigTest, LanguagePicksTheLocalizedEntry) {
  const std::string both = R"({"localizedConfigs": [{"lang": "en", "configURL": "E"}, {"lang": "cn", "configURL": "C"}]})";
  const std::string cnOnly = R"({"localizedConfigs": [{"lang": "cn", "configURL": "C"}]})";
  struct Case {
    const char* language;
    const std::string* doc;
    const char* lang;
    const char* url;
  };
  // The last row keeps the two steps apart: Japanese still gives the code "en", but the only entry
  // is "cn", so the address is "C".
  const Case cases[] = {
      {"ChineseTraditional", &both, "cn", "C"}, {"ChineseSimplified", &both, "cn", "C"},
      {"Chinese", &both, "cn", "C"},            {"Japanese", &both, "en", "E"},
      {"English", &both, "en", "E"},            {"Japanese", &cnOnly, "en", "C"},  // no "en": the first entry
  };
  for (const auto& c : cases) {
    // Copied into a string that the provider captures by value, so the provider holds its own text
    // after this pass of the loop ends.
    std::string language = c.language;
    AppPlatform::SetSystemLanguageProvider([language] { return language; });
    auto config = Parse(*c.doc);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(AppConfig::lang(), c.lang) << c.language;
    ASSERT_NE(config->GetLocalizedConfig(), nullptr);
    EXPECT_EQ(config->GetLocalizedConfig()->configURL, c.url) << c.language;
  }
}

// The channel is kept in PlayerPrefs under CHANNEL_ID_KEY, so a later build configured with "B"
// still reports "A".
TEST_F(AppConfigTest, ChannelOfTheFirstBuildStaysForGood) {
  auto buildA = Parse(R"({"channelID": "A"})");
  EXPECT_EQ(buildA->GetChannelID(), "A");
  EXPECT_TRUE(log.Contains("channelID is A"));
  auto buildB = Parse(R"({"channelID": "B"})");
  EXPECT_EQ(buildB->GetChannelID(), "A");

  // The manifest value wins over the configured one, but not over the stored one.
  engine::PlayerPrefs::DeleteKey(AppConfig::CHANNEL_ID_KEY);
  // This only has an effect because the stored "A" was deleted just above. The order of precedence
  // is stored value, manifest value, configured value.
  AppPlatform::SetManifestMetaDataProvider([](const std::string& name) { return name == "OVChannelID" ? "M" : ""; });
  auto buildC = Parse(R"({"channelID": "C"})");
  EXPECT_EQ(buildC->GetChannelID(), "M");
  // The winning value replaces the configured "C" in the field and is stored as well, so it holds
  // for later builds.
  EXPECT_EQ(buildC->channelID, "M");
  EXPECT_EQ(engine::PlayerPrefs::GetString(AppConfig::CHANNEL_ID_KEY), "M");
}

// The lists are flat and read in pairs of name and value: six strings here make three pairs, two
// of them for "Lvl".
TEST_F(AppConfigTest, EventTables) {
  auto config = Parse(R"({"trackingIOEvent": ["EnterGame", "tio_open", "Lvl", "a", "Lvl", "b"],
                          "adjustKey": "k", "adjustTrackEvent": ["EnterGame", "tok1"]})");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->GetTrackingIOEvent("EnterGame"), "tio_open");  // the build's own name first
  EXPECT_EQ(config->GetTrackingIOEvent("Lvl"), "b");                // a later pair replaces an earlier one
  EXPECT_EQ(config->GetTrackingIOEvent("Withdraw"), "Withdraw");   // then the shared table
  // In neither the build's list nor the shared table, so there is no name to send.
  EXPECT_EQ(config->GetTrackingIOEvent("Nope"), std::nullopt);
  // The trackingIOEvent list has no influence here: the same event is "tio_open" there and
  // "APP_Open" in this table.
  EXPECT_EQ(config->GetThinkingdatEvent("EnterGame"), "APP_Open");
  EXPECT_EQ(config->GetThinkingdatEvent("Uparpu_Native_Click"), "AD_Click_NATIVE");
  // 30 strings make 15 pairs, and 15 entries remain, so no name occurs twice; a repeated name
  // would leave fewer.
  EXPECT_EQ(config->thinkingdatEventDict.size(), 15u);
  EXPECT_EQ(config->thinkingdatEvent.size(), 30u);
  EXPECT_EQ(config->GetAdjustTrackEvent("EnterGame"), "tok1");
  EXPECT_EQ(config->GetAdjustTrackEvent("Withdraw"), std::nullopt);  // not listed: not sent to Adjust
}

// The tables are built in turn: trackingIO, thinkingdat, adjust. An odd list cannot be paired and
// ends the building there, so an early fault also empties the later tables, while the object
// itself is still returned.
TEST_F(AppConfigTest, OddListsStopTheTables) {
  auto odd = Parse(R"({"trackingIOEvent": ["a", "b", "c"], "adjustTrackEvent": ["x", "y"]})");
  ASSERT_NE(odd, nullptr);
  EXPECT_TRUE(log.Contains("热云事件配置长度必须是偶数!"));
  EXPECT_TRUE(odd->trackingIOEventDict.empty());
  EXPECT_TRUE(odd->thinkingdatEventDict.empty());
  EXPECT_TRUE(odd->adjustTrackEventDict.empty());

  auto badAdjust = Parse(R"({"adjustKey": "k", "adjustTrackEvent": ["x"]})");
  EXPECT_TRUE(log.Contains("adjust事件配置有误!"));
  EXPECT_EQ(badAdjust->thinkingdatEventDict.size(), 15u);  // built before the adjust table
  EXPECT_TRUE(badAdjust->adjustTrackEventDict.empty());
  // Without an Adjust key an odd list is no error.
  log.Clear();
  // The log had to be cleared first, or the message from badAdjust would still be found.
  auto noKey = Parse(R"({"adjustTrackEvent": ["x"]})");
  EXPECT_FALSE(log.Contains("adjust事件配置有误!"));
}

// A thinkingdatEvent list in the document does not fail the parse: it asks the application to
// quit, logs a message and gives way to the built-in table.
TEST_F(AppConfigTest, ThinkingDataListInTheResourceAsksToQuit) {
  int quits = 0;
  // Installed before Parse, because the request comes during the parse and is counted right after
  // it.
  AppPlatform::SetQuitHandler([&] { ++quits; });
  auto config = Parse(R"({"thinkingdatEvent": ["x", "y"]})");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(log.Contains("移除thinkingdatEvent配置"));
  EXPECT_EQ(config->GetThinkingdatEvent("x"), std::nullopt);  // replaced by the built-in table
  EXPECT_EQ(config->GetThinkingdatEvent("EnterGame"), "APP_Open");
}

TEST_F(AppConfigTest, ApplicationIdAndCapitalize) {
  AppPlatform::SetApplicationIdentifierProvider([] { return std::string("com.real"); });
  EXPECT_EQ(Parse("{}")->GetFakeOrRealApplicationID(), "com.real");
  // An empty fake id counts as absent, so the real one is used.
  EXPECT_EQ(Parse(R"({"fakeApplicationID": ""})")->GetFakeOrRealApplicationID(), "com.real");
  EXPECT_EQ(Parse(R"({"fakeApplicationID": "com.fake"})")->GetFakeOrRealApplicationID(), "com.fake");
  EXPECT_EQ(Utils::Capitialize(""), "");
  EXPECT_EQ(Utils::Capitialize("max"), "Max");
  EXPECT_EQ(Utils::Capitialize("M"), "M");
}

// A failed read is not remembered: "{" gives null, and the next call reads the resource again.
// After a success the same object is returned for good.
TEST_F(AppConfigTest, InstanceReadsTheResourceOnceAndRetriesAfterAFailure) {
  ASSERT_TRUE(engine::Resources::Override(AppConfig::kResourcePath, "{"));
  EXPECT_EQ(AppConfig::Instance(), nullptr);
  EXPECT_TRUE(log.ContainsSubstring("App configuration Configs/AppConfig does not parse"));

  std::vector<std::pair<std::string, int>> tips;
  // Has to be in place before the next Instance() call, since loading a configuration with debug
  // set shows the tip.
  AppPlatform::SetNativeTipHandler([&](const std::string& text, int type) { tips.emplace_back(text, type); });
  ASSERT_TRUE(engine::Resources::Override(AppConfig::kResourcePath, R"({"debug": true, "channelID": "D"})"));
  AppConfig* config = AppConfig::Instance();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->channelID, "D");
  EXPECT_TRUE(engine::Log::Enabled());
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(tips[0], (std::pair<std::string, int>{"Debug模式", 1}));

  ASSERT_TRUE(engine::Resources::Override(AppConfig::kResourcePath, R"({"channelID": "other"})"));
  // Comparing pointers shows that the replaced resource was not read again.
  EXPECT_EQ(AppConfig::Instance(), config);  // kept for the run

  // A debug build keeps the log on when a record wants it off.
  BrickConfig quiet;
  GameConfigHelper::ApplyDebugLogSwitch(quiet);
  EXPECT_TRUE(engine::Log::Enabled());
}

// Loading through Instance() applies the debug field to the log switch as a side effect, with no
// further call needed.
TEST_F(AppConfigTest, ReleaseBuildSwitchesTheDebugLogOff) {
  ASSERT_TRUE(engine::Resources::Override(AppConfig::kResourcePath, R"({"debug": false})"));
  ASSERT_NE(AppConfig::Instance(), nullptr);
  EXPECT_FALSE(engine::Log::Enabled());
}

TEST_F(AppConfigTest, AVerboseRunKeepsTheDebugLogOverAReleaseConfiguration) {
  // Set before Instance(), which decides on the log while it loads; the debug build flag outweighs
  // "debug": false.
  GameConfigHelper::SetDebugBuild(true);  // what --verbose asks for
  ASSERT_TRUE(engine::Resources::Override(AppConfig::kResourcePath, R"({"debug": false})"));
  ASSERT_NE(AppConfig::Instance(), nullptr);
  EXPECT_TRUE(engine::Log::Enabled());
  BrickConfig quiet;
  // The same flag also outweighs a record that is applied later.
  GameConfigHelper::ApplyDebugLogSwitch(quiet);
  EXPECT_TRUE(engine::Log::Enabled());
}

}  // namespace
