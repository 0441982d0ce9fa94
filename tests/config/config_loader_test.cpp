/*
 * Runs the loading routine of ConfigManager<BrickConfig> against a scripted server, a shipped copy
 * and an optional outside source, and checks which record ends up in use. A load asks the server
 * first, falls back to the shipped copy, and after a fallback keeps asking the server until a
 * usable document can be published. Start notes the hooks as strings in events, and PumpUntil
 * advances the engine until a condition holds, so order is checked as well as values. The loader
 * and GameConfigHelper keep state between loads, so a test that loads repeatedly resets both.
 * Further tests cover the label choice, the address format and the shipped-copy helpers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/config_manager.h"
#include "tests/config/config_test_support.h"

namespace {

using bvtest::ConfigServer;
using bvtest::Doc;

class ConfigLoaderTest : public bvtest::ConfigFixture {
 protected:
  ConfigManager<BrickConfig>& loader() { return ConfigManager<BrickConfig>::Instance(); }

  // Starts loading against `url` and records every hook in order.
  void Start(const std::string& url) {
    // Each hook writes its name and the record's startExtraBall, so "loaded:7" tells both what
    // fired and with which record. The static hooks below are set after Init and still expected
    // for the first record, so loading must not complete inside Init.
    loader().Init(
        nullptr, url, [this](const BrickConfig& c) { events.push_back("loaded:" + std::to_string(c.startExtraBall)); },
        [this] { events.push_back("failed"); }, nullptr,
        [this](const BrickConfig& c) { events.push_back("remote:" + std::to_string(c.startExtraBall)); });
    GameConfigHelper::SetonConfigLoadedEvent([this](const IGameConfig& c) {
      // The static hooks receive the interface. Casting to a reference throws std::bad_cast for
      // another record type, where a pointer cast would give null.
      events.push_back("static-loaded:" + std::to_string(dynamic_cast<const BrickConfig&>(c).startExtraBall));
    });
    GameConfigHelper::SetonRemoteConfigLoadedEvent([this](const IGameConfig& c) {
      events.push_back("static-remote:" + std::to_string(dynamic_cast<const BrickConfig&>(c).startExtraBall));
    });
  }
  // Returns void because the ASSERT_ macros can only be used in a function that does.
  void ShipLocalCopy(const std::string& text) {
    ASSERT_TRUE(engine::Resources::Override(GameConfigHelper::kLocalConfigPath, text));
  }
  // Stricter than IsConfigLoaded(): it stays false while only the shipped copy is in use.
  bool Published() { return GameConfigHelper::IsRemoteConfigLoaded(); }

  std::vector<std::string> events;
};

// When the first answer is usable, one request serves both phases: record 7 is loaded and then
// published at once, and the shipped copy with 1 plays no part.
TEST_F(ConfigLoaderTest, ServerAnswersFirstTime_LoadedThenPublishedWithTheSameRecord) {
  ConfigServer server;
  server.Script({{200, Doc(R"("startExtraBall": 7)")}});
  ShipLocalCopy(Doc(R"("startExtraBall": 1)"));
  Start(server.UrlFormat());

  ASSERT_TRUE(PumpUntil([&] { return Published(); }));
  EXPECT_EQ(events, (std::vector<std::string>{"loaded:7", "static-loaded:7", "remote:7", "static-remote:7"}));
  EXPECT_EQ(loader().GetConfig()->startExtraBall, 7);
  EXPECT_EQ(GameConfigHelper::GetRemoteConfig<BrickConfig>()->startExtraBall, 7);
  EXPECT_EQ(server.Requests(), 1u);
  EXPECT_FALSE(log.Contains("use local gameconfig!"));
  EXPECT_TRUE(log.Contains("Start Load Config!"));
  EXPECT_TRUE(log.Contains("Config Loaded!"));
  // The record already came from the server, so the separate remote phase is skipped.
  EXPECT_FALSE(log.Contains("Start Load Remote Config!"));

  // The request address carries the version and a millisecond time stamp.
  const auto query = server.Query(0);
  EXPECT_EQ(query.find("version")->second, AppPlatform::Version());
  const std::string stamp = query.find("t")->second;
  // The bound fits milliseconds only: a stamp in seconds would be about a thousand times smaller
  // and fail.
  EXPECT_GT(std::stoll(stamp), 1'600'000'000'000LL);
  EXPECT_TRUE(log.ContainsSubstring("config url:http://127.0.0.1:"));
}

// The four replies are used up in order: the 503 sends the start phase to the shipped copy with 2,
// the 500 and the empty body are retried in the remote phase, and the last one publishes 9.
TEST_F(ConfigLoaderTest, ServerDownAtStart_ShippedCopyFirstThenServerAfterRetries) {
  ConfigServer server;
  server.Script({{503, "busy"}, {500, ""}, {200, ""}, {200, Doc(R"("startExtraBall": 9)")}});
  ShipLocalCopy(Doc(R"("startExtraBall": 2)"));
  Start(server.UrlFormat());

  // Waits for any record instead of the published one, so the state between the two phases can be
  // examined.
  ASSERT_TRUE(PumpUntil([&] { return loader().IsConfigLoaded(); }));
  EXPECT_TRUE(log.Contains("use local gameconfig!"));
  EXPECT_TRUE(log.Contains("HTTP 503, readLocal:True"));
  EXPECT_EQ(events, (std::vector<std::string>{"loaded:2", "static-loaded:2"}));
  EXPECT_FALSE(Published());
  // GetRemoteConfig answers for published records alone, while GetConfig below already gives the
  // shipped one.
  EXPECT_EQ(GameConfigHelper::GetRemoteConfig<BrickConfig>(), nullptr);
  EXPECT_EQ(loader().GetConfig()->startExtraBall, 2);

  // Retried every second: a 500, an empty body, then the document.
  ASSERT_TRUE(PumpUntil([&] { return Published(); }));
  EXPECT_EQ(server.Requests(), 4u);
  EXPECT_TRUE(log.Contains("Start Load Remote Config!"));
  EXPECT_TRUE(log.Contains("HTTP 500, readLocal:False"));
  EXPECT_TRUE(log.Contains("Remote Config Loaded!"));
  // The loaded hooks do not fire again for the server's record, and neither the HTTP errors nor
  // the empty body add a "failed".
  EXPECT_EQ(events, (std::vector<std::string>{"loaded:2", "static-loaded:2", "remote:9", "static-remote:9"}));
  EXPECT_EQ(loader().GetConfig()->startExtraBall, 9);
  EXPECT_EQ(GameConfigHelper::GetRemoteConfig<BrickConfig>()->startExtraBall, 9);

  // Published once: the routine has ended and asks the server no more.
  PumpUntil([] { return false; }, 3);
  // The condition above can never hold, so the pump runs to its limit and gives a routine that was
  // still alive the chance to ask again.
  EXPECT_EQ(server.Requests(), 4u);
}

TEST_F(ConfigLoaderTest, RemotePhaseRetriesWithoutEndASecondApart) {
  ConfigServer server;
  server.Script({{500, ""}});
  ShipLocalCopy(Doc(""));
  // Game time of every remote attempt, stamped as the loader starts it.
  std::vector<float> attempts;
  const int listener = engine::Log::AddListener([&](engine::LogLevel, const std::string& text) {
    // The log line marks the start of an attempt. ReadLocal=False belongs to the remote phase, so
    // the first attempt, which may read the shipped copy, is not counted.
    if (text == "Load Config. ReadLocal=False") attempts.push_back(engine::Time::time());
  });
  Start(server.UrlFormat());
  const bool enough = PumpUntil([&] { return attempts.size() >= 4; }, 60);
  // Removed before the assertion, which may leave the test early while the listener still refers
  // to its locals.
  engine::Log::RemoveListener(listener);
  ASSERT_TRUE(enough);
  // Four stamps give at least three gaps. 0.999 instead of 1 leaves room for rounding in the float
  // game time.
  for (size_t i = 1; i < attempts.size(); ++i) EXPECT_GE(attempts[i] - attempts[i - 1], 0.999f) << i;
  EXPECT_FALSE(Published());
  // The shipped record stays in use however long the server fails.
  EXPECT_EQ(loader().GetConfig()->userLabel, "UserA");
}

TEST_F(ConfigLoaderTest, NoServerNoShippedCopy_FailsAndRetriesEveryFiveSeconds) {
  engine::Resources::SetRoot(bvtest::TempDir().path());  // an assets root without the copy
  std::vector<float> attempts;
  const int listener = engine::Log::AddListener([&](engine::LogLevel, const std::string& text) {
    // ReadLocal=True marks attempts of the start phase, which is the one repeated here because
    // nothing has been loaded yet.
    if (text == "Load Config. ReadLocal=True") attempts.push_back(engine::Time::time());
  });
  Start(bvtest::DeadUrl());
  ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events, std::vector<std::string>{"failed"});
  EXPECT_TRUE(log.ContainsSubstring("load config fail!"));
  EXPECT_EQ(loader().GetConfig()->startExtraBall, 15);  // defaults meanwhile

  // Supplied between two attempts: the next one finds it, so a failed read of the copy is not
  // remembered by the loader.
  ShipLocalCopy(Doc(R"("startExtraBall": 4)"));
  const bool loaded = PumpUntil([&] { return loader().IsConfigLoaded(); });
  engine::Log::RemoveListener(listener);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(events, (std::vector<std::string>{"failed", "loaded:4", "static-loaded:4"}));
  ASSERT_EQ(attempts.size(), 2u);
  // The gap should be five seconds; the bound is slightly lower to allow for float rounding.
  EXPECT_GE(attempts[1] - attempts[0], 4.999f);
}

// Server documents that cannot be used never replace the record in use.
struct BadDocument {
  // Becomes the last part of the test's name, so it has to be unique among the documents.
  const char* name;
  std::string body;
  // Looked up as a substring of the log, so the fixed part of the message is enough.
  const char* logged;
};

// Takes Start, events and the loader from the fixture and adds one BadDocument per run through
// GetParam().
class MalformedServerDocument : public ConfigLoaderTest, public ::testing::WithParamInterface<BadDocument> {};

TEST_P(MalformedServerDocument, KeepsThePreviousRecordAndRetries) {
  ConfigServer server;
  // The 500 brings in the shipped copy with 3, so there is a record to protect; the bad body then
  // arrives twice before a good document with 8 ends the retries.
  server.Script({{500, ""}, {200, GetParam().body}, {200, GetParam().body}, {200, Doc(R"("startExtraBall": 8)")}});
  ShipLocalCopy(Doc(R"("startExtraBall": 3)"));
  Start(server.UrlFormat());
  // Attempts follow one another, so a third request means the first bad body has been dealt with,
  // and the good document has not been published yet.
  ASSERT_TRUE(PumpUntil([&] { return server.Requests() >= 3; }));
  EXPECT_EQ(loader().GetConfig()->startExtraBall, 3);
  EXPECT_FALSE(Published());
  EXPECT_TRUE(log.ContainsSubstring(GetParam().logged)) << GetParam().name;
  EXPECT_TRUE(log.ContainsSubstring("keeping the current record"));

  ASSERT_TRUE(PumpUntil([&] { return Published(); }));
  EXPECT_EQ(loader().GetConfig()->startExtraBall, 8);
  // Each unusable body adds a "failed", while the opening 500 adds none. The loaded hooks fire for
  // the shipped record alone.
  EXPECT_EQ(events, (std::vector<std::string>{"loaded:3", "static-loaded:3", "failed", "failed", "remote:8",
                                              "static-remote:8"}));
}

// The documents fail at different depths: text that is no JSON, a wrong top level, a wrong type
// with its path down to the field, a value out of range, nesting beyond the limit, and a list of
// records that is empty or absent. The last two are reported alike, as having no records.
INSTANTIATE_TEST_SUITE_P(
    Documents, MalformedServerDocument,
    ::testing::Values(BadDocument{"html", "<html>502 Bad Gateway</html>", "is not a valid configuration group"},
                      BadDocument{"array", "[1, 2]", "expected object, got array"},
                      BadDocument{"wrong type", Doc(R"("startExtraBall": "many")"),
                                  "configs[0].startExtraBall: expected integer, got string"},
                      BadDocument{"nested wrong type", Doc(R"("redPacketConfig": {"isAbroad": 1})"),
                                  "configs[0].redPacketConfig.isAbroad: expected boolean"},
                      BadDocument{"no records", R"({"configs": []})", "has no records"},
                      // Used to abort the game: the library throws on a number beyond a double.
                      BadDocument{"number out of range", Doc(R"("blockLifeRecent": 1e400)"),
                                  "number overflow parsing '1e400'"},
                      // Would win every level on the first shot with its blocks standing.
                      BadDocument{"negative life factor", Doc(R"("blockLifeRecent": -0.5)"),
                                  "configs[0].blockLifeRecent: life factor -0.5 is negative"},
                      BadDocument{"nested too deep",
                                  Doc(R"("extra": )" + std::string(100000, '[') + std::string(100000, ']')),
                                  "JSON nested deeper than 256 levels"},
                      BadDocument{"configs missing", R"({"enableConfigLoader": false})", "has no records"}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "wrong type" becomes
      // "wrong_type".
      std::string name = info.param.name;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

// A reply of 200 with unusable text does fire "failed", unlike an HTTP error, but the same load
// then goes on to the shipped copy. The remote phase follows and gets the second reply.
TEST_F(ConfigLoaderTest, UnusableServerDocumentAtStartFallsBackToTheShippedCopy) {
  ConfigServer server;
  server.Script({{200, "not json"}, {200, Doc(R"("startExtraBall": 6)")}});
  ShipLocalCopy(Doc(R"("startExtraBall": 5)"));
  Start(server.UrlFormat());
  ASSERT_TRUE(PumpUntil([&] { return Published(); }));
  EXPECT_EQ(events,
            (std::vector<std::string>{"failed", "loaded:5", "static-loaded:5", "remote:6", "static-remote:6"}));
}

// A copy cut off in the middle ends the load just as a missing one does: "failed" fires and no
// record is installed. The log gives the source as "shipped", which tells it from a bad server
// document.
TEST_F(ConfigLoaderTest, BrokenShippedCopyCountsAsMissing) {
  ShipLocalCopy("{\"configs\": [");
  Start(bvtest::DeadUrl());
  ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events, std::vector<std::string>{"failed"});
  EXPECT_FALSE(loader().IsConfigLoaded());
  EXPECT_TRUE(log.ContainsSubstring("Config document from shipped is not a valid configuration group"));
}

// The loaded hook throws before publication, so reaching Published() shows that the exception was
// caught and did not end the routine. The failure hook is left empty, which Init accepts.
TEST_F(ConfigLoaderTest, ThrowingHooksAreLoggedAndLoadingGoesOn) {
  ConfigServer server;
  server.Script({{200, Doc("")}});
  loader().Init(
      nullptr, server.UrlFormat(), [](const BrickConfig&) { throw std::runtime_error("ads exploded"); }, {},
      nullptr, [](const BrickConfig&) { throw std::runtime_error("red packet exploded"); });
  ASSERT_TRUE(PumpUntil([&] { return Published(); }));
  EXPECT_TRUE(log.Contains("Config loaded callback failed: ads exploded"));
  EXPECT_TRUE(log.Contains("Remote config callback failed: red packet exploded"));
}

TEST_F(ConfigLoaderTest, SecondInitIsRefused) {
  ConfigServer server;
  server.Script({{200, Doc("")}});
  Start(server.UrlFormat());
  int second = 0;
  // Neither replaces the hooks given first nor starts a second load: the counter stays at 0 and
  // the server sees a single request.
  loader().Init(nullptr, server.UrlFormat(), [&](const BrickConfig&) { ++second; }, {}, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Published(); }));
  EXPECT_EQ(second, 0);
  EXPECT_EQ(server.Requests(), 1u);
  EXPECT_TRUE(log.Contains("Config loader already started; Init ignored"));
}

TEST_F(ConfigLoaderTest, DebugLogFollowsTheRecord) {
  ConfigServer server;
  server.Script({{200, R"({"configs": [{"openDebugLog": false}]})"}});
  Start(server.UrlFormat());
  ASSERT_TRUE(PumpUntil([&] { return Published(); }));
  // Loading applies the record's openDebugLog to the log switch.
  EXPECT_FALSE(engine::Log::Enabled());

  // A debug build keeps it on whatever the record says.
  engine::Log::SetEnabled(true);
  // The record had turned the log off, so it was switched on by hand above. What is checked is
  // that the debug build leaves it on.
  GameConfigHelper::SetDebugBuild(true);
  BrickConfig quiet;
  GameConfigHelper::ApplyDebugLogSwitch(quiet);
  EXPECT_TRUE(engine::Log::Enabled());
}

// --- Label choice ----------------------------------------------------------

GameConfigGroup<BrickConfig> Group(const std::vector<std::pair<std::string, int>>& labelsAndRatios) {
  // Records keep the order of the pairs, which matters because the first record is the fallback
  // when a draw hits none.
  GameConfigGroup<BrickConfig> group;
  for (const auto& [label, ratio] : labelsAndRatios) {
    BrickConfig record;
    record.userLabel = label;
    record.labelRatio = ratio;
    group.configs.push_back(record);
  }
  return group;
}

TEST(GetConfigByLabel, MatchesExactlyOtherwiseDrawsByRatio) {
  // The ratios add up to 100, so every draw is covered. The third record has no share and is there
  // to be found by its empty label.
  const auto group = Group({{"A", 30}, {"B", 70}, {"", 0}});
  EXPECT_EQ(group.GetConfigByLabel("B")->userLabel, "B");
  EXPECT_EQ(group.GetConfigByLabel("")->userLabel, "");     // an empty label matches an install without one
  EXPECT_NE(group.GetConfigByLabel("b")->userLabel, "b");   // ordinal, case-sensitive

  // Over many draws the shares follow the ratios.
  engine::Random::InitState(11);
  int a = 0, b = 0;
  for (int i = 0; i < 2000; ++i) (group.GetConfigByLabel("other")->userLabel == "A" ? a : b)++;
  // The fixed seed makes the draws repeatable. A ratio of 30 in 100 should give about 600 of 2000,
  // and the tolerance accepts 500 to 700.
  EXPECT_NEAR(a / 2000.0, 0.3, 0.05);
  EXPECT_EQ(a + b, 2000);

  // Two default ratios of 100: always the first. Ratios that leave draws
  // uncovered fall back to the first too.
  const auto defaults = Group({{"X", 100}, {"Y", 100}});
  const auto uncovered = Group({{"P", 0}, {"Q", 1}});
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(defaults.GetConfigByLabel("none")->userLabel, "X");
    EXPECT_NE(uncovered.GetConfigByLabel("none"), nullptr);
  }
  int q = 0;
  for (int i = 0; i < 2000; ++i) q += uncovered.GetConfigByLabel("none")->userLabel == "Q";
  // A ratio of 1 in 100 gives Q about 20 times in 2000 draws; the others fall back to P. The limit
  // of 60 leaves room for chance.
  EXPECT_LT(q, 60);
  // An empty group has no first record to fall back to, so the result is null.
  EXPECT_EQ(GameConfigGroup<BrickConfig>{}.GetConfigByLabel("A"), nullptr);
}

TEST_F(ConfigLoaderTest, ChosenLabelIsStoredAndStaysAcrossDocuments) {
  ConfigServer server;
  auto loadWith = [&](const std::string& doc) {
    // Both resets are needed: a started loader ignores Init, and a record still published from the
    // previous round would end the wait below at once. The stored label in PlayerPrefs survives
    // them.
    loader().Reset();
    GameConfigHelper::Reset();
    server.Script({{200, doc}});
    loader().Init(nullptr, server.UrlFormat(), [](const BrickConfig&) {}, {}, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return Published(); }));
    return loader().GetConfig()->userLabel;
  };
  // Ratios of 0 and 100 make the draw certain, so the expected label does not depend on chance.
  const std::string first =
      R"({"configs": [{"userLabel": "A", "labelRatio": 0, "openDebugLog": true},
                      {"userLabel": "B", "labelRatio": 100, "openDebugLog": true}]})";
  EXPECT_EQ(loadWith(first), "B");
  EXPECT_EQ(engine::PlayerPrefs::GetString("userLabel"), "B");
  EXPECT_TRUE(log.Contains("UserLabel:B"));

  // The ratios flip, but the user keeps the group of the stored label.
  const std::string flipped =
      R"({"configs": [{"userLabel": "A", "labelRatio": 100, "openDebugLog": true},
                      {"userLabel": "B", "labelRatio": 0, "openDebugLog": true}]})";
  // A new draw would give A here, so B can only come from the stored label.
  EXPECT_EQ(loadWith(flipped), "B");

  // Once no record has the stored label, the user is re-assigned and the new label stored.
  const std::string without = R"({"configs": [{"userLabel": "C", "openDebugLog": true}]})";
  // The stored "B" matches nothing in this document, so the choice is made afresh and C replaces
  // it in PlayerPrefs.
  EXPECT_EQ(loadWith(without), "C");
  EXPECT_EQ(engine::PlayerPrefs::GetString("userLabel"), "C");
}

// --- Outside source --------------------------------------------------------

class FakeSource : public ThirdPartyConfigLoader {
 public:
  explicit FakeSource(std::string replacement) : replacement_(std::move(replacement)) {}
  std::string getConfig() override { return replacement_; }
  // Notes what the loader passes in and finishes one frame later, so the loader has to wait for
  // it. The replacement text is fixed at construction and comes from getConfig. The document is
  // taken by value, as a coroutine may outlive the caller's string.
  engine::Routine loadConfig(std::string defaultConfig, float timeout) override {
    seenDefault = std::move(defaultConfig);
    seenTimeout = timeout;
    co_await engine::WaitNextFrame{};
  }
  std::string seenDefault;
  float seenTimeout = 0;

 private:
  std::string replacement_;
};

// The replacement counts only if the served document enables the loader and the replacement itself
// gives a usable record; otherwise the served record with 1 stays.
TEST_F(ConfigLoaderTest, OutsideSourceReplacesTheDocumentWhenEnabledAndUsable) {
  struct Case {
    std::string served;
    std::string replacement;
    int expected;
  };
  const std::string enabled = R"({"enableConfigLoader": true, "configLoaderTimeout": 1.5, "configs": [{"startExtraBall": 1, "openDebugLog": true}]})";
  const std::vector<Case> cases = {
      {enabled, Doc(R"("startExtraBall": 2)"), 2},
      {enabled, R"({"configs": []})", 1},  // empty replacement ignored
      {enabled, "garbage", 1},             // unparsable replacement ignored
      {Doc(R"("startExtraBall": 1)"), Doc(R"("startExtraBall": 2)"), 1},  // not enabled
  };
  for (const auto& c : cases) {
    // Each case is a complete load, so the loader and the published record must be cleared, or
    // Init would be ignored.
    loader().Reset();
    GameConfigHelper::Reset();
    ConfigServer server;
    server.Script({{200, c.served}});
    auto source = std::make_shared<FakeSource>(c.replacement);
    loader().Init(nullptr, server.UrlFormat(), [](const BrickConfig&) {}, {}, source);
    ASSERT_TRUE(PumpUntil([&] { return Published(); }));
    EXPECT_EQ(loader().GetConfig()->startExtraBall, c.expected) << c.replacement;
    // True for the first three cases. The source must receive the served text unchanged, along
    // with the 1.5 from configLoaderTimeout.
    if (c.served == enabled) {
      EXPECT_EQ(source->seenDefault, enabled);
      EXPECT_FLOAT_EQ(source->seenTimeout, 1.5f);
    }
  }
}

// --- Address and shipped-copy helpers ----------------------------------------

TEST(FormatConfigUrl, ReplacesVersionAndTime) {
  struct Case {
    const char* format;
    const char* expected;
  };
  // {0} is the version and {1} the time, and a repeated placeholder is filled in each time.
  // Doubled braces stand for single literal ones, so "{{0}}" becomes "{0}" and is not replaced; an
  // unclosed "{1" is copied as it is.
  const Case cases[] = {
      {"https://c.example/cfg?v={0}&t={1}", "https://c.example/cfg?v=1.2.3&t=1700000000123"},
      {"https://c.example/{0}/{0}.json", "https://c.example/1.2.3/1.2.3.json"},
      {"https://c.example/plain", "https://c.example/plain"},
      {"a{{0}}b{1", "a{0}b{1"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GameConfigHelper::FormatConfigUrl(c.format, "1.2.3", 1700000000123LL), c.expected) << c.format;
}

TEST_F(ConfigLoaderTest, LocalCopyHelpers) {
  ShipLocalCopy(R"({"configs": [{"userLabel": "L", "adConfigs": [{"adID": "debug", "loadTimeout": 4}]}]})");
  // The helper returns the text of the first record, not of the whole group, so userLabel sits at
  // the top level.
  const auto record = nlohmann::json::parse(GameConfigHelper::GetLocalConfig());
  EXPECT_EQ(record["userLabel"], "L");
  // Takes the first entry of the first record's adConfigs.
  const auto ad = GameConfigHelper::GetLocalAdConfig();
  ASSERT_TRUE(ad.has_value());
  EXPECT_EQ(ad->adID, "debug");
  EXPECT_EQ(ad->loadTimeout, 4);
  EXPECT_TRUE(ad->enableReenterAd);  // defaults for absent keys

  // Each text breaks the way to that entry at another point: no text, no object, no records, no ad
  // entries, a field of the wrong type, and JSON that ends too early.
  const std::vector<std::string> broken = {"", "[]", R"({"configs": []})", R"({"configs": [{"adConfigs": []}]})",
                                           R"({"configs": [{"adConfigs": [{"loadTimeout": "x"}]}]})", "{"};
  for (const auto& text : broken) {
    GameConfigHelper::Reset();  // the copy is cached after the first read
    ShipLocalCopy(text);
    EXPECT_FALSE(GameConfigHelper::GetLocalAdConfig().has_value()) << text;
  }
  GameConfigHelper::Reset();
  ShipLocalCopy("{");
  // Text that cannot be parsed gives an empty string, not an exception.
  EXPECT_EQ(GameConfigHelper::GetLocalConfig(), "");
}

TEST_F(ConfigLoaderTest, GetConfigBeforeLoadingHandsOutDistinctDefaults) {
  auto first = loader().GetConfig();
  auto second = loader().GetConfig();
  // Both pointers are still held, so different addresses really mean two objects.
  EXPECT_NE(first.get(), second.get());
  EXPECT_FALSE(GameConfigHelper::IsRemoteConfigLoaded());
  BrickConfig published;
  published.startExtraBall = 1;
  // Publishing directly is enough for IsRemoteConfigLoaded(), without any run of the loader.
  GameConfigHelper::SetGameConfig(std::make_shared<const BrickConfig>(published));
  EXPECT_TRUE(GameConfigHelper::IsRemoteConfigLoaded());
  EXPECT_EQ(GameConfigHelper::GetRemoteConfig<BrickConfig>()->startExtraBall, 1);
}

}  // namespace
