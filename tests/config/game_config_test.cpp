/*
 * Pins the JSON form of the configuration records: key names, key order, defaults, number types
 * and the way a bad document is refused. Tables of keys and default texts give the expected form,
 * and records are mostly compared by writing them back to ordered JSON, so a difference in any
 * written key shows up. Read and Parse fill a record passed in by the caller; a missing key leaves
 * a fresh record's default in place, and a failed read leaves the record as it was. Further tests
 * cover the interface getters, the splitting of ad unit lists, and the smaller wheel and update
 * records.
 */
#include "config/game_config.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "config/other_configuration.h"

namespace {

using engine::json::Parse;
using engine::json::Read;
using engine::json::Write;
using nlohmann::json;
using nlohmann::ordered_json;

// A string default needs its own quotes inside the raw literal: R"("UserA")" parses as JSON, a
// bare UserA would not.
struct KeyDefault {
  const char* key;
  const char* value;  // JSON text of the default; null for fields without a value
};

// This marker is not valid JSON, so ExpectDefaults has to skip its row before it parses the value.
constexpr const char* kNestedRedPacketConfig = "<RedPacketConfig>";

// Every field in declaration order with its default, as the document writes it.
const KeyDefault kBrickConfigDefaults[] = {
    {"userLabel", R"("UserA")"},
    {"labelRatio", R"(100)"},
    {"adLoadInterval", R"(4)"},
    {"preloadAdBeforeShow", R"(false)"},
    {"preloadAdAfterClose", R"(false)"},
    {"preloadBeforeCheck", R"(false)"},
    {"openErrorReport", R"(false)"},
    {"openDataTracker", R"(false)"},
    {"openDataTrackerBase", R"(false)"},
    {"openQTVDataTracker", R"(false)"},
    {"openNativeTips", R"(false)"},
    {"openAH", R"(false)"},
    {"openDataTrackerProbability", R"(1.0)"},
    {"openThinkingDataTracker", R"(false)"},
    {"openManualADLoad", R"(false)"},
    {"openDebugLog", R"(false)"},
    {"atadInfoParameters", R"(null)"},
    {"showAtadInfoParameters", R"(false)"},
    {"ReenterAdTime", R"(3)"},
    {"OpenRedTimes", R"(5)"},
    {"trackIOInit", R"(0)"},
    {"trackIOInitEval", R"(null)"},
    {"showUserAgreement", R"(true)"},
    {"redPacketConfig", kNestedRedPacketConfig},
    {"adConfigs", R"(null)"},
    {"noAdTipsNum", R"(15)"},
    {"isOpenWheel", R"(true)"},
    {"blockLifeRecent", R"(0.8)"},
    {"startExtraBall", R"(15)"},
    {"levelCpInterval", R"(3)"},
    {"OpenMLP", R"(false)"},
    {"openAllLevel", R"(false)"},
    {"redPacketMinShowOneLevel", R"(5)"},
    {"isOpenDebug", R"(false)"},
    {"redPacketShootShowInterval", R"(2)"},
    {"redPacketShootShowMaxMoney", R"(250.0)"},
    {"showCommentLevel", R"(3)"},
    {"showWheelBtn", R"(false)"},
};

// The spelling of a number matters here: taskOpenCashLimit is 250.0 because it is written as a
// float, and red3_888CashLimit is 250 because it is written as an integer. Swapping the two
// spellings would fail the kind check, although the values are equal.
const KeyDefault kRedPacketConfigDefaults[] = {
    {"isOpenRedEnvelope", R"(false)"},
    {"isOpenPhoneWheel", R"(false)"},
    {"redPacketServerUrl", R"(null)"},
    {"debugOn", R"(false)"},
    {"isForceOpenRed", R"(true)"},
    {"isADSuccessCountTime", R"(false)"},
    {"getRedPacketSuccessInterval", R"(50.0)"},
    {"getRedPacketFailInterval", R"(30.0)"},
    {"getRedPacketWaitInterval", R"(20.0)"},
    {"firstRedPacketInterval", R"(15.0)"},
    {"redPacketCloseEventNum", R"(3)"},
    {"redPacketOpenEventNum", R"(5)"},
    {"isAbroad", R"(false)"},
    {"fakerPacketName", R"("")"},
    {"showGetEffect", R"(false)"},
    {"winnersUrl", R"("")"},
    {"abroadCloseRedCpInterval", R"(1)"},
    {"red2_isOpenRedRain", R"(false)"},
    {"red2_isOpenSign", R"(true)"},
    {"red2_isOpenLottery", R"(false)"},
    {"red2_isTenCountDownRed", R"(true)"},
    {"red3_isOpenTigerWheel", R"(true)"},
    {"red3_888CheckShowInterval", R"(60)"},
    {"red3_888InterVideoMinPiece", R"(0.01525)"},
    {"red3_888ShowInterval", R"(500)"},
    {"maxSignDay", R"(50)"},
    {"red3_isOpen88Plane", R"(true)"},
    {"red3_isOpen100Plane", R"(true)"},
    {"taskOpenCashLimit", R"(250.0)"},
    {"red3_888CashLimit", R"(250)"},
    {"red3_normalCloseCPInterval", R"(3)"},
    {"red3_GetRewardOpenNative", R"(false)"},
    {"aboutUsUrl", R"("")"},
    {"logoutUrl", R"("")"},
    {"isCanLogout", R"(true)"},
    {"isShowPlayerInfo", R"(true)"},
    {"red4_isOpenSign", R"(true)"},
    {"red4_isOpenFuLi", R"(true)"},
    {"red4_isOpenDailyRed", R"(true)"},
    {"red4_GamePassOpenWindowInterval", R"(15)"},
    {"red4_ContinuousCloseShowCP", R"(2)"},
    {"isOpenTask", R"(true)"},
    {"forceCloseModel", R"(null)"},
    {"red2_HaveGold", R"(true)"},
    {"red4_OpenLuckRed", R"(true)"},
    {"red5_isDaKaEnabled", R"(true)"},
    {"red5_DaKaShowMoney", R"(330)"},
    {"showImageCPInterval", R"(40.0)"},
    {"abroad_isGoldPlaneEnable", R"(true)"},
    {"abroad_BubbleInterval", R"(100.0)"},
    {"abroad_isEveryDayNotificationsEnable", R"(true)"},
    {"abroad_isMoneyNotificationsEnable", R"(true)"},
    {"abroad_GoldInterval", R"(3.0)"},
    {"red6_GamePassRewardIcon", R"(true)"},
    {"red6_PiggyBankIcon", R"(true)"},
    {"red6_isOpenWheel", R"(true)"},
    {"red6_isOpenBubble", R"(true)"},
    {"red6_isOpenCashNumAdd", R"(true)"},
    {"red6_openRedPacketImageStartTime", R"(10)"},
    {"red6_getPacketImageCPInterval", R"(1)"},
    {"red6_getPacketImageCPDelay", R"(0.5)"},
    {"isForceWechatLogin", R"(true)"},
    {"trackingCashReport", R"(true)"},
};

// null and "" are different defaults: adID starts without a value, while appID starts as an empty
// string.
const KeyDefault kAdConfigDefaults[] = {
    {"adID", R"(null)"},
    {"subAdID", R"(null)"},
    {"enableInterstitial", R"(false)"},
    {"enableReward", R"(false)"},
    {"enableBanner", R"(false)"},
    {"enableNative", R"(false)"},
    {"enableSplash", R"(false)"},
    {"enableReenterAd", R"(true)"},
    {"appID", R"("")"},
    {"rewardID", R"("")"},
    {"interstitialID", R"("")"},
    {"imageInterstitialID", R"("")"},
    {"bannerID", R"("")"},
    {"nativeID", R"("")"},
    {"splashID", R"("")"},
    {"appKey", R"("")"},
    {"testDevices", R"("")"},
    {"extraInfo", R"("")"},
    {"debug", R"(false)"},
    {"loadTimeout", R"(0)"},
    {"enableErrorReport", R"(false)"},
    {"reportInterval", R"(60)"},
    {"isIgnoreReady", R"(false)"},
    {"isIgnoreBusy", R"(false)"},
    {"atadInfoParameters", R"(null)"},
    {"showAtadInfoParameters", R"(false)"},
    {"trackingRevenue", R"(false)"},
    {"trackingInterstitialRevenue", R"(false)"},
    {"app_id", R"(null)"},
    {"slot_id", R"(null)"},
    {"adsourceId", R"(null)"},
    {"bannerAutoSwitchInterval", R"(30)"},
    {"defaultRewardPrice", R"(10.0)"},
    {"defaultInterPrice", R"(10.0)"},
    {"isHighPrice", R"(false)"},
    {"percentWeight", R"(1)"},
    {"serverReward", R"(true)"},
};

// type_name answers "number" for integers and floats alike, so they are told apart here. The float
// test must come first because is_number also holds for floats. Signed and unsigned both count as
// integer: parsing 100 gives an unsigned value, while an int field is stored as a signed one.
std::string KindOf(const ordered_json& v) {
  if (v.is_number_float()) return "float";
  if (v.is_number()) return "integer";
  return v.type_name();
}

// The written record holds exactly the table's keys, in order, with the
// table's values and JSON types (so an int field typed as float shows up).
void ExpectDefaults(const ordered_json& written, const KeyDefault* table, std::size_t count) {
  // Iterating ordered_json yields the keys in the order they were written, so comparing the two
  // lists finds missing, extra and moved keys in one step.
  std::vector<std::string> keys;
  for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
  std::vector<std::string> expectedKeys;
  for (std::size_t i = 0; i < count; ++i) expectedKeys.push_back(table[i].key);
  EXPECT_EQ(keys, expectedKeys);
  for (std::size_t i = 0; i < count; ++i) {
    const auto& entry = table[i];
    SCOPED_TRACE(entry.key);
    // Indexing a const JSON object with a missing key is undefined, so the helper returns here
    // first. The return leaves only this helper; the calling test goes on.
    ASSERT_TRUE(written.contains(entry.key));
    if (std::string(entry.value) == kNestedRedPacketConfig) continue;  // checked on its own
    const auto expected = ordered_json::parse(entry.value);
    // For a float field this also fixes the digits: blockLifeRecent has to be written as 0.8,
    // since the float widened to double would be about 0.8000000119 and compare unequal.
    EXPECT_EQ(written[entry.key], expected);
    // Catches what the line above lets through, since 15 and 15.0 compare equal in this library.
    EXPECT_EQ(KindOf(written[entry.key]), KindOf(expected));
  }
}

TEST(GameConfigDefaults, BrickConfigHoldsEveryDefaultFlatInDeclarationOrder) {
  const auto written = Write(BrickConfig{});
  ExpectDefaults(written, kBrickConfigDefaults, std::size(kBrickConfigDefaults));
  // A default record carries a default RedPacketConfig, never an absent one.
  ExpectDefaults(written["redPacketConfig"], kRedPacketConfigDefaults, std::size(kRedPacketConfigDefaults));
}

TEST(GameConfigDefaults, RedPacketConfigAndAdConfigHoldEveryDefault) {
  ExpectDefaults(Write(RedPacketConfig{}), kRedPacketConfigDefaults, std::size(kRedPacketConfigDefaults));
  ExpectDefaults(Write(AdConfig{}), kAdConfigDefaults, std::size(kAdConfigDefaults));
}

TEST(GameConfigDefaults, DocumentWithoutKeysEqualsTheDefaults) {
  BrickConfig fresh;
  // No key is required, so an empty object is a successful read and not an error.
  ASSERT_TRUE(Read(json::object(), fresh));
  EXPECT_EQ(Write(fresh), Write(BrickConfig{}));
  EXPECT_EQ(fresh.redPacketConfig, RedPacketConfig{});
  EXPECT_FALSE(fresh.adConfigs.has_value());
}

TEST(GameConfigDefaults, TheValuesANewInstallPlaysWith) {
  // The fields are read directly, without Write, so a mistake in the writer cannot hide a wrong
  // default.
  const BrickConfig config;
  EXPECT_EQ(config.startExtraBall, 15);
  EXPECT_FLOAT_EQ(config.blockLifeRecent, 0.8f);
  EXPECT_EQ(config.levelCpInterval, 3);
  EXPECT_EQ(config.userLabel, "UserA");
  EXPECT_EQ(config.labelRatio, 100);
  EXPECT_FALSE(config.redPacketConfig.isOpenRedEnvelope);
  EXPECT_FALSE(config.trackIOInitEval.has_value());
}

// Every getter of the interface reads its own field, and nothing else.
TEST(GameConfigInterface, EachGetterReturnsItsField) {
  struct Case {
    const char* key;
    const char* value;
    // The lambdas capture nothing, so they convert to this plain function pointer. Answering json
    // lets getters of different types share one table.
    json (*get)(const IGameConfig&);
  };
  // Each value differs from its field's default, so a getter that ignores the document fails. The
  // integers run from 41 to 45 without a repeat, the booleans turn a false default to true, and
  // 0.125 is exact in binary, so it still compares equal after passing through a float.
  const Case cases[] = {
      {"userLabel", R"("UserZ")", [](const IGameConfig& c) { return json(c.getUserLabel()); }},
      {"labelRatio", "41", [](const IGameConfig& c) { return json(c.getLabelRatio()); }},
      {"adLoadInterval", "42", [](const IGameConfig& c) { return json(c.getAdLoadInterval()); }},
      {"preloadAdBeforeShow", "true", [](const IGameConfig& c) { return json(c.shouldPreloadAdBeforeShow()); }},
      {"preloadAdAfterClose", "true", [](const IGameConfig& c) { return json(c.shouldPreloadAdAfterClose()); }},
      {"preloadBeforeCheck", "true", [](const IGameConfig& c) { return json(c.shouldPreLoadBeforeCheck()); }},
      {"openErrorReport", "true", [](const IGameConfig& c) { return json(c.shouldOpenErrorReport()); }},
      {"openDataTracker", "true", [](const IGameConfig& c) { return json(c.shouldOpenDataTracker()); }},
      {"openQTVDataTracker", "true", [](const IGameConfig& c) { return json(c.shouldOpenQTVDataTracker()); }},
      {"openNativeTips", "true", [](const IGameConfig& c) { return json(c.shouldOpenNativeTips()); }},
      {"openDataTrackerBase", "true", [](const IGameConfig& c) { return json(c.shouldOpenDataTrackerBase()); }},
      {"openDataTrackerProbability", "0.125",
       [](const IGameConfig& c) { return json(c.shouldOpenDataTrackerProbability()); }},
      {"openThinkingDataTracker", "true",
       [](const IGameConfig& c) { return json(c.shouldOpenThinkingDataTracker()); }},
      {"openAH", "true", [](const IGameConfig& c) { return json(c.shouldOpenAH()); }},
      {"openDebugLog", "true", [](const IGameConfig& c) { return json(c.shouldOpenDebugLog()); }},
      {"openManualADLoad", "true", [](const IGameConfig& c) { return json(c.shouldOpenADManualLoad()); }},
      {"showAtadInfoParameters", "true", [](const IGameConfig& c) { return json(c.getShowAtadInfoParameters()); }},
      {"atadInfoParameters", R"(["a","b"])", [](const IGameConfig& c) {
         // An absent list becomes JSON null, so this getter can also be compared on a default
         // record, where there is nothing to dereference.
         return c.getAtadInfoParameters() ? json(*c.getAtadInfoParameters()) : json(nullptr);
       }},
      {"ReenterAdTime", "43", [](const IGameConfig& c) { return json(c.getReenterAdTime()); }},
      {"trackIOInit", "44", [](const IGameConfig& c) { return json(c.getTrackIOInit()); }},
      {"trackIOInitEval", R"(" ecpm > 1")", [](const IGameConfig& c) {
         return c.getTrackIOInitEval() ? json(*c.getTrackIOInitEval()) : json(nullptr);
       }},
      {"OpenRedTimes", "45", [](const IGameConfig& c) { return json(c.getOpenRedTimes()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    BrickConfig config;
    // The inner pair starts with a string, so the braces build an object and not an array, for
    // example {"labelRatio": 41}.
    const auto doc = json{{c.key, json::parse(c.value)}};
    ASSERT_TRUE(Read(doc, config));
    // Calling through the base reference tests the virtual functions that the rest of the program
    // would see, not the fields of BrickConfig.
    const IGameConfig& asInterface = config;
    EXPECT_EQ(c.get(asInterface), json::parse(c.value));
    // The other getters still answer their defaults.
    const BrickConfig defaults;
    // Finds a getter tied to the wrong field. If getLabelRatio read adLoadInterval, it would
    // answer 42 in the turn that sets only adLoadInterval, where its default is expected.
    for (const auto& other : cases) {
      // Comparing addresses works because both loops hold references into the same array.
      if (&other == &c) continue;
      EXPECT_EQ(other.get(asInterface), other.get(defaults)) << "changed by " << c.key << ": " << other.key;
    }
  }
}

// A null default does not tell whether the field takes a string or a list of strings, so the list
// fields are named here. A new list field without a value has to be added, or ChangeEveryValue
// gives it a string and the full round trip fails to read.
const std::set<std::string> kStringListKeys{"atadInfoParameters", "redPacketServerUrl", "forceCloseModel"};

// Turns every written value into a different one of the same kind, so that a
// document built from it sets every field away from its default.
ordered_json ChangeEveryValue(const ordered_json& record) {
  ordered_json changed = ordered_json::object();
  for (auto it = record.begin(); it != record.end(); ++it) {
    const auto& key = it.key();
    const auto& v = it.value();
    ordered_json next;
    if (v.is_boolean()) {
      next = !v.get<bool>();
    } else if (v.is_number_integer()) {
      // ReenterAdTime goes from 3 to 10, and red3_888CashLimit from 250 to 257.
      next = v.get<int>() + 7;
    } else if (v.is_number_float()) {
      // Dropping the fraction first turns both 0.8 and 0.01525 into 1.25, and 250.0 into 251.25.
      // The result is larger than the input in each case, so no field keeps its default.
      next = std::floor(v.get<double>()) + 1.25;  // exact in float and double
    } else if (v.is_string()) {
      // Adding the key keeps fields with equal defaults apart: appID and rewardID both start empty
      // and become "-appID" and "-rewardID", so a mix-up between them shows.
      next = v.get<std::string>() + "-" + key;
    } else if (v.is_object()) {
      // Nested records follow the same rules; in a default BrickConfig this is redPacketConfig.
      next = ChangeEveryValue(v);
    } else if (key == "adConfigs") {
      // The default is null, so the elements are built here. One is changed and one is left at its
      // defaults, which shows that the values of the first do not spill into the second.
      next = ordered_json::array({ChangeEveryValue(Write(AdConfig{})), Write(AdConfig{})});
    } else if (kStringListKeys.count(key)) {
      // The empty string in the middle checks that empty list entries survive reading and writing.
      next = ordered_json::array({"first", "", key});
    } else {
      next = "set-" + key;  // an absent string
    }
    // Assigning to a new key appends it, so the copy keeps the record's key order. The round trip
    // relies on that, because comparing ordered objects takes order into account.
    changed[key] = next;
  }
  return changed;
}

TEST(GameConfigMapping, FullDocumentRoundTrips) {
  const ordered_json document = ChangeEveryValue(Write(BrickConfig{}));
  BrickConfig config;
  const auto result = Read(document, config);
  ASSERT_TRUE(result) << result.error;
  EXPECT_EQ(Write(config), document);  // same keys, same order, same values

  // Through text as well, the way the document travels.
  BrickConfig fromText;
  ASSERT_TRUE(Parse(engine::json::WriteText(config), fromText));
  EXPECT_EQ(Write(fromText), document);

  // Spot checks on the typed fields.
  EXPECT_EQ(config.userLabel, "UserA-userLabel");
  // A reader and a writer that swap the same two fields would still round trip, so some members
  // are compared with values worked out by hand: 3 + 7 = 10 here.
  EXPECT_EQ(config.ReenterAdTime, 10);
  EXPECT_TRUE(config.OpenMLP);
  // floor(0.8) + 1.25 = 1.25.
  EXPECT_FLOAT_EQ(config.blockLifeRecent, 1.25f);
  EXPECT_EQ(config.redPacketConfig.red3_888CashLimit, 257);
  EXPECT_FLOAT_EQ(config.redPacketConfig.red3_888InterVideoMinPiece, 1.25f);
  ASSERT_TRUE(config.redPacketConfig.redPacketServerUrl.has_value());
  // The count of three includes the empty middle entry.
  EXPECT_EQ(config.redPacketConfig.redPacketServerUrl->size(), 3u);
  ASSERT_TRUE(config.adConfigs.has_value());
  ASSERT_EQ(config.adConfigs->size(), 2u);
  EXPECT_EQ((*config.adConfigs)[0].app_id, "set-app_id");
  EXPECT_EQ((*config.adConfigs)[1], AdConfig{});
}

TEST(GameConfigMapping, ConfigurationDocumentWithTwoGroups) {
  // The integer 1 is accepted for the float field blockLifeRecent, and someFutureKey, which
  // belongs to no field, is passed over with its nested content.
  const char* text = R"({
    "configs": [
      {"userLabel": "UserB", "labelRatio": 30, "OpenMLP": true, "startExtraBall": 20, "blockLifeRecent": 1,
       "redPacketConfig": {"isOpenRedEnvelope": true, "getRedPacketSuccessInterval": 45.5,
                           "redPacketServerUrl": ["https://a.example/", "https://b.example/"]},
       "adConfigs": [{"adID": "max", "enableReward": true, "rewardID": "r1,r2", "loadTimeout": 30},
                     {"adID": "debug"}],
       "someFutureKey": {"nested": [1, 2, 3]}},
      {"userLabel": "UserC"}
    ],
    "enableConfigLoader": true
  })";
  GameConfigGroup<BrickConfig> group;
  const auto result = Parse(text, group);
  ASSERT_TRUE(result) << result.error;
  EXPECT_TRUE(group.enableConfigLoader);
  // The text does not mention configLoaderTimeout, so this is its default.
  EXPECT_FLOAT_EQ(group.configLoaderTimeout, 3.0f);
  ASSERT_EQ(group.configs.size(), 2u);

  const BrickConfig& b = group.configs[0];
  EXPECT_EQ(b.userLabel, "UserB");
  EXPECT_EQ(b.labelRatio, 30);
  EXPECT_TRUE(b.OpenMLP);
  EXPECT_EQ(b.startExtraBall, 20);
  EXPECT_FLOAT_EQ(b.blockLifeRecent, 1.0f);
  // levelCpInterval is absent from the first record, and getRedPacketFailInterval from its nested
  // one. Both keep their defaults next to keys that were given, so a partial nested object does
  // not blank its other fields.
  EXPECT_EQ(b.levelCpInterval, 3);
  EXPECT_TRUE(b.redPacketConfig.isOpenRedEnvelope);
  EXPECT_FLOAT_EQ(b.redPacketConfig.getRedPacketSuccessInterval, 45.5f);
  EXPECT_FLOAT_EQ(b.redPacketConfig.getRedPacketFailInterval, 30.0f);
  EXPECT_EQ(b.redPacketConfig.redPacketServerUrl,
            (std::vector<std::string>{"https://a.example/", "https://b.example/"}));
  ASSERT_TRUE(b.adConfigs.has_value());
  ASSERT_EQ(b.adConfigs->size(), 2u);
  const AdConfig& max = (*b.adConfigs)[0];
  EXPECT_EQ(max.adID, "max");
  EXPECT_TRUE(max.enableReward);
  EXPECT_TRUE(max.enableReenterAd);
  EXPECT_EQ(max.reportInterval, 60);
  // The record holds the single string "r1,r2"; the getter does the splitting.
  EXPECT_EQ(max.getRewardIDs(), (std::vector<std::string>{"r1", "r2"}));
  EXPECT_TRUE(max.checkLoadTimeout());
  AdConfig debug;
  debug.adID = "debug";
  // Compares the whole record, so a value carried over from the "max" entry before it would be
  // noticed.
  EXPECT_EQ((*b.adConfigs)[1], debug);

  // The second group keeps every default, with its own RedPacketConfig.
  BrickConfig c;
  c.userLabel = "UserC";
  // The first record changed many fields; comparing the full output shows that none of them
  // reached the second.
  EXPECT_EQ(Write(group.configs[1]), Write(c));

  // An untouched group writes configs as an empty array, not null.
  EXPECT_EQ(Write(GameConfigGroup<BrickConfig>{}),
            ordered_json::parse(R"({"configs":[],"enableConfigLoader":false,"configLoaderTimeout":3.0})"));
}

TEST(GameConfigMapping, PartialDocumentsKeepTheOtherDefaults) {
  struct Case {
    const char* doc;
    void (*adjust)(BrickConfig&);  // what the document changes on a default record
  };
  // An empty list is not the same as an absent one: [] gives adConfigs a value with no records,
  // and [{}] gives it one default record. In the last row only ReenterAdTime matches the field
  // exactly, so 9 is kept and the 8 under reenterAdTime is ignored.
  const Case cases[] = {
      {R"({"startExtraBall": 20})", [](BrickConfig& c) { c.startExtraBall = 20; }},
      {R"({"redPacketConfig": {"isAbroad": true}})", [](BrickConfig& c) { c.redPacketConfig.isAbroad = true; }},
      {R"({"redPacketConfig": {}})", [](BrickConfig&) {}},
      // null keeps the default RedPacketConfig: readers never see it absent.
      {R"({"redPacketConfig": null, "adConfigs": null})", [](BrickConfig&) {}},
      {R"({"adConfigs": []})", [](BrickConfig& c) { c.adConfigs.emplace(); }},
      {R"({"adConfigs": [{}]})", [](BrickConfig& c) { c.adConfigs = std::vector<AdConfig>{AdConfig{}}; }},
      {R"({"ReenterAdTime": 9, "reenterAdTime": 8})", [](BrickConfig& c) { c.ReenterAdTime = 9; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc);
    BrickConfig read;
    const auto result = Parse(c.doc, read);
    ASSERT_TRUE(result) << result.error;
    BrickConfig expected;
    // The expected record is a default one with just this change applied, so the comparison below
    // also fails when the read touches a field the document does not name.
    c.adjust(expected);
    EXPECT_EQ(Write(read), Write(expected));
  }
}

TEST(GameConfigMapping, KeysDifferingOnlyInCaseAreIgnored) {
  BrickConfig config;
  ASSERT_TRUE(Parse(R"({"openMLP": true, "openmlp": true, "OPENMLP": true, "reenterAdTime": 1,
                        "openRedTimes": 1, "UserLabel": "X",
                        "RedPacketConfig": {"isOpenRedEnvelope": true},
                        "redPacketConfig": {"IsOpenRedEnvelope": true}})",
                    config));
  // Had any near miss matched, a default would have moved, such as ReenterAdTime from 3 to 1. The
  // outer redPacketConfig is spelled correctly and is read, yet its inner IsOpenRedEnvelope is not
  // taken, so exact case applies at both levels.
  EXPECT_EQ(Write(config), Write(BrickConfig{}));
}

TEST(GameConfigMapping, WrongTypesAreRejectedWithTheKeyAndNothingChanges) {
  struct Case {
    const char* doc;
    const char* error;
  };
  // The message starts with the path to the bad value: dots between keys, and list positions
  // counted from 0. Values are not converted to fit: 50.5 is not rounded, and 4294967296, which is
  // 2^32, is refused by range instead of wrapping to 0. The tiny -1e-30 shows that the life factor
  // is judged by sign, without a tolerance. null is refused as a list element, although
  // redPacketConfig itself accepts it.
  const Case cases[] = {
      {R"({"OpenMLP": 1})", "OpenMLP: expected boolean, got integer"},
      {R"({"labelRatio": 50.5})", "labelRatio: expected integer, got number 50.5"},
      {R"({"labelRatio": 4294967296})", "labelRatio: integer 4294967296 out of range (-2147483648..2147483647)"},
      {R"({"blockLifeRecent": "0.8"})", "blockLifeRecent: expected number, got string"},
      // Would scale every block above one life to none: the level is won at once.
      {R"({"blockLifeRecent": -0.5})", "blockLifeRecent: life factor -0.5 is negative"},
      {R"({"blockLifeRecent": -1e-30})", "blockLifeRecent: life factor -1e-30 is negative"},
      {R"({"userLabel": 7})", "userLabel: expected string, got integer"},
      {R"({"trackIOInitEval": false})", "trackIOInitEval: expected string, got boolean"},
      {R"({"atadInfoParameters": "a,b"})", "atadInfoParameters: expected array, got string"},
      {R"({"redPacketConfig": {"isOpenRedEnvelope": "yes"}})",
       "redPacketConfig.isOpenRedEnvelope: expected boolean, got string"},
      {R"({"redPacketConfig": {"redPacketServerUrl": ["https://a/", 3]}})",
       "redPacketConfig.redPacketServerUrl[1]: expected string, got integer"},
      {R"({"redPacketConfig": true})", "redPacketConfig: expected object, got boolean"},
      {R"({"adConfigs": {"adID": "max"}})", "adConfigs: expected array, got object"},
      {R"({"adConfigs": [{}, {"loadTimeout": "30"}]})", "adConfigs[1].loadTimeout: expected integer, got string"},
      {R"({"adConfigs": [null]})", "adConfigs[0]: expected object, got null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc);
    BrickConfig config;
    // 33 is not the default of 15, so a read that reset the record before failing would be caught.
    config.startExtraBall = 33;
    auto doc = json::parse(c.doc);
    doc["noAdTipsNum"] = 99;  // a good key next to the bad one must not land either
    const auto result = Read(doc, config);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, c.error);
    BrickConfig expected;
    expected.startExtraBall = 33;
    // startExtraBall must still be 33 and noAdTipsNum still 15, so a failed read applies nothing,
    // whichever key is handled first.
    EXPECT_EQ(Write(config), Write(expected));
  }
}

// What the format allows still reads: a factor of zero (every block above
// one life drops to none, as the scaling rule says), negative zero, a large one.
TEST(GameConfigMapping, LifeFactorsFromZeroUpAreKept) {
  // -0.0 is not less than zero, so it passes the sign check, and 1e30 still fits a float. The bare
  // 0 is an integer in JSON and is accepted as well.
  for (const char* value : {"0", "-0.0", "0.8", "1e30"}) {
    BrickConfig config;
    const auto result = Parse(std::string(R"({"blockLifeRecent": )") + value + "}", config);
    EXPECT_TRUE(result) << value << ": " << result.error;
    // stof rounds the same text to a float, so an exact comparison is right here. It does not tell
    // -0.0 from 0.0, since the two compare equal.
    EXPECT_EQ(config.blockLifeRecent, std::stof(value)) << value;
  }
}

TEST(GameConfigMapping, GroupErrorsNameTheRecordIndex) {
  GameConfigGroup<BrickConfig> group;
  const auto result = Parse(R"({"configs": [{}, {"redPacketConfig": {"debugOn": 0}}]})", group);
  EXPECT_EQ(result.error, "configs[1].redPacketConfig.debugOn: expected boolean, got integer");
  // The record at index 0 was valid and is still not kept: the list is taken as a whole or not at
  // all.
  EXPECT_TRUE(group.configs.empty());
}

TEST(AdConfigOperations, UnitIdsSplitAtEveryComma) {
  struct Case {
    const char* ids;
    std::vector<std::string> expected;
  };
  // n commas give n + 1 parts: "a,,b" has two commas and gives three parts, the middle one empty.
  // Empty text therefore gives one empty part and not an empty list, and callers have to expect
  // empty ids. Spaces are kept as they are.
  const Case cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a,b", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {",", {"", ""}},
      {" a , b", {" a ", " b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ids);
    AdConfig interstitial;
    interstitial.interstitialID = c.ids;
    // Filling the opposite field makes a getter that splits the wrong one answer "other" and fail.
    interstitial.rewardID = "other";
    EXPECT_EQ(interstitial.getInterstitialIDs(), c.expected);
    AdConfig reward;
    reward.rewardID = c.ids;
    reward.interstitialID = "other";
    EXPECT_EQ(reward.getRewardIDs(), c.expected);
  }
}

TEST(AdConfigOperations, LoadTimeoutAndWeight) {
  AdConfig config;
  // Only a value above zero counts as a timeout: the default 0 and the -5 below answer false, and
  // 1 answers true.
  EXPECT_FALSE(config.checkLoadTimeout());
  config.loadTimeout = -5;
  EXPECT_FALSE(config.checkLoadTimeout());
  config.loadTimeout = 1;
  EXPECT_TRUE(config.checkLoadTimeout());
  EXPECT_EQ(config.PercentWeight(), 1);
  config.percentWeight = 7;
  EXPECT_EQ(config.PercentWeight(), 7);
}

TEST(OtherConfigurationMapping, WheelPrizesInSlotOrder) {
  OtherConfiguration other;
  // The third prize gives rewardNum as the integer 2 and has no rewardDesc, so it reads as 2.0
  // with an empty description.
  const auto result = Parse(R"({"WheelRewards": [
      {"rewardType": 6, "rewardNum": 20.6, "rewardDesc": "x20.6"},
      {"rewardType": 7, "rewardNum": 0.3, "rewardDesc": "0.3"},
      {"rewardType": 1, "rewardNum": 2}]})",
                            other);
  ASSERT_TRUE(result) << result.error;
  ASSERT_EQ(other.WheelRewards.size(), 3u);
  // Exact equality works because the text 20.6 and the literal 20.6f round to the same float.
  EXPECT_EQ(other.WheelRewards[0], (WheelReward{6, 20.6f, "x20.6"}));
  EXPECT_EQ(other.WheelRewards[1], (WheelReward{7, 0.3f, "0.3"}));
  EXPECT_EQ(other.WheelRewards[2], (WheelReward{1, 2.0f, ""}));
  // The float is written with the short digits 0.3, not as its widened double value
  // 0.30000001192092896.
  EXPECT_EQ(engine::json::WriteText(other.WheelRewards[1]), R"({"rewardType":7,"rewardNum":0.3,"rewardDesc":"0.3"})");

  OtherConfiguration empty;
  ASSERT_TRUE(Parse("{}", empty));
  EXPECT_TRUE(empty.WheelRewards.empty());
  // A number in quotes is a string and is not converted, even when its text is a valid integer.
  EXPECT_EQ(Parse(R"({"WheelRewards": [{"rewardType": "6"}]})", empty).error,
            "WheelRewards[0].rewardType: expected integer, got string");
}

TEST(IosUpdateConfigMapping, Defaults) {
  // newVersion is the text "0.0", not a number. The two default messages are compared byte for
  // byte and the JSON parser accepts only UTF-8, so this source has to stay in that encoding.
  EXPECT_EQ(Write(IosUpdateConfig{}), ordered_json::parse(R"({"updateOn":false,"newVersion":"0.0",
      "updateTitle":"更新版本","updateDesc":"发现新版本，是否更新?","forceUpdate":false,"updateURL":""})"));
}

}  // namespace
