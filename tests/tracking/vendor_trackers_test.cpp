/*
 * Checks what the ThinkingData and Adjust trackers and the vendor outbox would send. Most tests
 * install an app configuration, start a tracker, publish a game record and send events through the
 * manager, then read the captured lines back by vendor and call. Two switches matter for
 * ThinkingData: the key in the app configuration and openThinkingDataTracker in the record.
 * Clocks, sinks and file settings are static, so whatever a test or fixture replaces is put back
 * at its end.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_dir.h"
#include "tests/tracking/tracking_fixture.h"
#include "tracking/adjust_data_tracker.h"
#include "tracking/orvia_data_tracker.h"
#include "tracking/thinking_data_tracker.h"
#include "tracking/umeng_data_tracker.h"

using engine::LogCapture;
using nlohmann::json;

namespace {

// The app code "bv" comes back in the payload's "appcode" and in front of the "@" in the user id.
constexpr const char* kThinkingBuild = R"({"thinkingdataKey":"td","thinkingdataAppcode":"bv","thinkingdataUrl":"https://td"})";

class ThinkingDataTrackerTest : public bvtest::TrackingFixture {
 protected:
  void SetUp() override {
    TrackingFixture::SetUp();
    // Must follow the base SetUp, which installs "{}" and would otherwise wipe the key.
    UseAppConfig(kThinkingBuild);
  }
  ThinkingDataTracker& TD() { return *ThinkingDataTracker::Instance(); }
  std::vector<json> Tracks() { return Lines("ThinkingData", "track"); }
  // An ad impression in the shape of the "callbackInfo" JSON; revenue and currency are what the
  // cases vary.
  static json Impression(double revenue, const std::string& currency) {
    return json{{"network_firm_id", 6},       {"adsource_index", 2}, {"adsource_price", 0.8},
                {"adsource_isheaderbidding", 1}, {"id", "imp-1"},      {"publisher_revenue", revenue},
                {"currency", currency},       {"precision", "exact"}, {"network_placement_id", "pl-9"}};
  }
};

TEST_F(ThinkingDataTrackerTest, RevenueIsSentInYuanCents) {
  // The payload's "topon_appid" is taken from the "appID" in this stored preference.
  engine::PlayerPrefs::SetString("ADManagerConfig", R"({"adID":"max","appID":"topon-app"})");
  struct Case {
    // Dollars are multiplied by 7 and then by 100: 0.002 USD gives 0.014 yuan, or 1.4 cents. Yuan
    // are multiplied by 100 alone, so 0.5 gives 50. The currency code is matched by exact case:
    // "usd" is not converted, and 0.002 becomes 0.2.
    double revenue;
    const char* currency;
    double sent;
  } cases[] = {{0.002, "USD", 1.4}, {0.5, "CNY", 50}, {0.002, "usd", 0.2}, {0, "USD", 0}};
  Publish([](BrickConfig& c) { c.openThinkingDataTracker = true; });
  for (auto& c : cases) {
    // The impression travels as JSON text inside a string parameter, hence the dump.
    AdInfoParams adInfo{{"callbackInfo", Impression(c.revenue, c.currency).dump()}};
    std::string payload = TD().GetShuJsonParams(nullptr, &adInfo);
    json j = json::parse(payload);
    // Compares doubles exactly, so a product with a floating-point tail, such as
    // 1.4000000000000001, would fail.
    EXPECT_EQ(j["publisher_revenue"].get<double>(), c.sent) << c.revenue << " " << c.currency;
    // The text on the wire is the short form.
    if (c.sent == 1.4) EXPECT_NE(payload.find(R"("publisher_revenue":1.4,)"), std::string::npos) << payload;
    EXPECT_EQ(j["topon_appid"], "topon-app");
    EXPECT_EQ(j["packagename"], AppPlatform::ApplicationIdentifier());
    EXPECT_EQ(j["network_placement_id"], "pl-9");
    EXPECT_EQ(j["appcode"], "bv");
  }
}

// "EnterGame" goes out as "APP_Open" and "Withdraw" keeps its name, while "mlp_game_start" has no
// mapping and leaves no line.
TEST_F(ThinkingDataTrackerTest, OnlyMappedEventsGoOutUnderTheirThinkingDataNames) {
  ThinkingDataTracker::StartUp();
  Publish([](BrickConfig& c) { c.openThinkingDataTracker = true; });
  Manager().trackEvent("EnterGame", {{"ScreenWidth", "1080"}});
  Manager().trackEvent("mlp_game_start", {{"level_number", "1"}});
  Manager().trackEvent("Withdraw", {{"withdrawalAmount", "0.30"}});
  std::vector<std::string> names;
  for (auto& t : Tracks()) names.push_back(t["args"]["eventName"]);
  // "APP_Active" was held from start-up and goes first.
  EXPECT_EQ(names, (std::vector<std::string>{"APP_Active", "APP_Open", "Withdraw"}));
  json withdrawal = Tracks().back()["args"]["payload"];
  // The amount is sent twice: as the number 0.3, and as the original text, which keeps the
  // trailing zero of "0.30".
  EXPECT_EQ(withdrawal["withdrawalAmount"].get<double>(), 0.3);
  EXPECT_EQ(withdrawal["withdrawalAmountString"], "0.30");
  EXPECT_EQ(Lines("ThinkingData", "init")[0]["args"]["userId"], "bv@android-7");
}

TEST_F(ThinkingDataTrackerTest, AppActiveIsSentOncePerInstall) {
  ThinkingDataTracker::StartUp();
  EXPECT_EQ(engine::PlayerPrefs::GetInt("APP_Active", 0), 1);
  // The engine's reset leaves the preferences alone, so the flag stored by the first start is
  // still 1.
  engine::Engine::Instance().Reset();  // the next launch, same preferences
  // Registered before the second StartUp, so that a repeated "APP_Active" would reach it.
  bvtest::FakeTracker* fake = AddFake();
  ThinkingDataTracker::StartUp();
  for (auto& c : fake->calls) EXPECT_NE(c.name, "APP_Active");
}

TEST_F(ThinkingDataTrackerTest, EventsWaitForARecordAndFollowIt) {
  ThinkingDataTracker::StartUp();
  Frames(1);  // the manager's "EnterGame", held too
  // With "APP_Active" and the manager's own "EnterGame", this offers kMaxHeldEvents + 5 events to
  // a queue that holds kMaxHeldEvents. The checks count events and do not pin down which ones are
  // dropped.
  for (size_t i = 0; i < ThinkingDataTracker::kMaxHeldEvents + 3; ++i) Manager().trackEvent("EnterGame");
  EXPECT_TRUE(Tracks().empty()) << "nothing leaves before a record is published";
  EXPECT_EQ(TD().heldCount(), ThinkingDataTracker::kMaxHeldEvents);
  Publish([](BrickConfig& c) { c.openThinkingDataTracker = true; });
  Frames(1);
  EXPECT_EQ(Tracks().size(), ThinkingDataTracker::kMaxHeldEvents);
  EXPECT_EQ(TD().heldCount(), 0u);

  // A record that switches the tracker off drops what was held.
  outbox.clear();
  // Takes the record away again, so the next event is held as it was before the first Publish.
  GameConfigHelper::Reset();
  Manager().trackEvent("EnterGame");
  Publish();  // openThinkingDataTracker false
  Frames(1);
  // Once a record has said no, a later event is neither sent nor held.
  Manager().trackEvent("EnterGame");
  EXPECT_TRUE(Tracks().empty());
  EXPECT_EQ(TD().heldCount(), 0u);
}

TEST_F(ThinkingDataTrackerTest, TheFirstActiveTimeIsStoredOnce) {
  std::time_t t = 1798192800;  // a fixed moment
  // The lambda holds a reference to the local `t`, so the test can move the clock, and it must be
  // removed before `t` goes out of scope.
  ThinkingDataTracker::SetLocalTime([&] { return t; });
  ThinkingDataTracker::StartUp();
  Publish([](BrickConfig& c) { c.openThinkingDataTracker = true; });
  Manager().trackEvent("EnterGame");
  std::string first = engine::PlayerPrefs::GetString("First_Active_Time", "");
  std::string formatted = engine::PlayerPrefs::GetString("Format_First_Active_Time", "");
  EXPECT_FALSE(first.empty());
  // Compares the length alone (19 characters), so the check does not depend on the exact digits.
  EXPECT_EQ(formatted.size(), std::string("2026/12/25 10:00:00").size()) << formatted;
  // An hour later a rewritten time would differ from the stored one, so equality below proves it
  // was kept.
  t += 3600;
  Manager().trackEvent("EnterGame");
  EXPECT_EQ(engine::PlayerPrefs::GetString("First_Active_Time", ""), first);
  EXPECT_EQ(engine::PlayerPrefs::GetString("Format_First_Active_Time", ""), formatted);
  EXPECT_EQ(Tracks().back()["args"]["payload"]["format_first_active_time"], formatted);
  ThinkingDataTracker::SetLocalTime({});
}

TEST_F(ThinkingDataTrackerTest, PayloadsThatCannotBeBuiltAreNotSent) {
  Publish([](BrickConfig& c) { c.openThinkingDataTracker = true; });
  LogCapture log;
  // The amount has to parse as a number; when it does not, the whole payload becomes "" rather
  // than going out without the field.
  TrackParams bad{{"withdrawalAmount", "thirty"}};
  EXPECT_EQ(TD().GetShuJsonParams(&bad, nullptr), "");
  EXPECT_TRUE(log.Contains("=======withdrawalAmount========Error"));
  // "null" is valid JSON but not an object, so there are no impression fields to read and the
  // payload is empty too.
  AdInfoParams none{{"callbackInfo", "null"}};
  EXPECT_EQ(TD().GetShuJsonParams(nullptr, &none), "");
  // ordered_json keeps the keys in the order of the text, where plain json would sort them, so
  // this pins the field order as well as the five names sent without any parameters.
  auto base = nlohmann::ordered_json::parse(TD().GetShuJsonParams(nullptr, nullptr));
  std::vector<std::string> keys;
  for (auto& [k, v] : base.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"first_active_time", "format_first_active_time", "userType",
                                            "subUserType", "appcode"}));
}

// Without the key, StartUp must stop before registering: no tracker name in the manager, and not
// even an "init" line.
TEST_F(ThinkingDataTrackerTest, WithoutAKeyTheTrackerIsNeitherRegisteredNorStarted) {
  UseAppConfig("{}");
  ThinkingDataTracker::StartUp();
  EXPECT_TRUE(Manager().TrackerNames().empty());
  EXPECT_TRUE(Lines("ThinkingData").empty());
}

class AdjustDataTrackerTest : public bvtest::TrackingFixture {
 protected:
  void SetUp() override {
    TrackingFixture::SetUp();
    // The event table is one flat list in which an event name is followed by its Adjust token.
    UseAppConfig(R"({"adjustKey":"adj-token","adjustTrackEvent":["mlp_game_finish","tok123"]})");
    // The clock reads the member `now`, which a test advances by hand; stepping frames does not
    // move it. TearDown removes the lambda because it captures `this`.
    AdjustDataTracker::SetClock([this] { return now; });
  }
  void TearDown() override {
    AdjustDataTracker::SetClock({});
    TrackingFixture::TearDown();
  }
  double now = 50;
};

TEST_F(AdjustDataTrackerTest, TheAttributionDecidesOrganicInAnyLetterCase) {
  struct Case {
    const char* network;
    bool organic;
  } cases[] = {{"Organic", true}, {"ORGANIC", true}, {"organic", true}, {"Facebook Installs", false}, {"", false}};
  for (auto& c : cases) {
    // Forgets the network stored by the case before, so each attribution is handled as a first
    // one.
    engine::PlayerPrefs::DeleteKey(AdjustDataTracker::kNetworkKey);
    AdjustDataTracker::Instance()->attributionChangedDelegate({c.network, ""});
    EXPECT_EQ(AdjustDataTracker::Instance()->isOrganic(), c.organic) << c.network;
  }
}

TEST_F(AdjustDataTrackerTest, TheFirstAttributionIsJudgedOnceAndAnsweredToWhoeverWaits) {
  bvtest::FakeTracker* fake = AddFake();
  AdjustDataTracker::StartUp();
  std::vector<bool> answers;
  // The callback is kept until an attribution arrives, so `answers` has to outlive the frames
  // stepped below.
  AdjustDataTracker::Instance()->GetInstallStatus([&](bool organic) { answers.push_back(organic); });
  EXPECT_TRUE(answers.empty()) << "no attribution yet: the caller waits";
  // The clock goes from 50 to 52.6 before the attribution arrives; the 2.6 seconds are reported as
  // "3", so the fraction is not simply cut off.
  now += 2.6;
  Frames(2);  // the desktop SDK reports "Organic" on the next frame
  ASSERT_EQ(answers, (std::vector<bool>{true}));
  std::vector<bvtest::FakeTracker::Call> judged;
  for (auto& c : fake->calls)
    if (c.name == "AdjustOrganicJudgement") judged.push_back(c);
  ASSERT_EQ(judged.size(), 1u);
  EXPECT_EQ(judged[0].parameters, (TrackParams{{"seconds", "3"}}));
  AdjustDataTracker::Instance()->GetInstallStatus([&](bool organic) { answers.push_back(organic); });
  EXPECT_EQ(answers.size(), 2u) << "known now: answered at once";
  // A second attribution by hand: the judgement event must not be sent again.
  Adjust::DeliverAttribution({"Organic", ""});
  size_t again = 0;
  for (auto& c : fake->calls) again += c.name == "AdjustOrganicJudgement";
  EXPECT_EQ(again, 1u);
  ASSERT_EQ(Lines("Adjust", "start").size(), 1u);
  EXPECT_EQ(Lines("Adjust", "start")[0]["args"]["appToken"], "adj-token");
  EXPECT_EQ(Lines("Adjust", "start")[0]["args"]["environment"], "production");
}

// The table lists "mlp_game_finish" alone, so "mlp_game_start" is left out. The event's parameters
// are passed on unchanged as partner parameters.
TEST_F(AdjustDataTrackerTest, OnlyEventsInTheTableReachAdjust) {
  AdjustDataTracker::StartUp();
  LogCapture log;
  Manager().trackEvent("mlp_game_finish", {{"level_number", "4"}});
  Manager().trackEvent("mlp_game_start", {{"level_number", "4"}});
  auto events = Lines("Adjust", "trackEvent");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["args"]["eventToken"], "tok123");
  EXPECT_EQ(events[0]["args"]["partnerParameters"], (json{{"level_number", "4"}}));
  EXPECT_TRUE(log.Contains("Adjust track eventtok123"));
}

TEST_F(AdjustDataTrackerTest, WithoutATokenAdjustWritesNothing) {
  // The event table is present but the key is not, which shows that the key decides.
  UseAppConfig(R"({"adjustTrackEvent":["mlp_game_finish","tok123"]})");
  AdjustDataTracker::StartUp();
  Manager().trackEvent("mlp_game_finish");
  Frames(2);
  EXPECT_TRUE(Lines("Adjust").empty());
}

class VendorOutboxTest : public bvtest::TrackingFixture {};

// The record switches ThinkingData on, yet no vendor has a key in the app configuration, so
// neither start-up, frames, an event nor the manual init may write a line.
TEST_F(VendorOutboxTest, AVendorSwitchedOffByConfigurationWritesNothing) {
  UseAppConfig("{}");
  Publish([](BrickConfig& c) { c.openThinkingDataTracker = true; });
  tracking::StartBeforeScene();
  tracking::StartAfterScene();
  Frames(3);
  Manager().trackEvent("Withdraw", {{"withdrawalAmount", "1"}});
  Manager().trackingIOManualInit();
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(outbox.empty()) << outbox.front().second.dump();
}

TEST_F(VendorOutboxTest, EveryVendorOfAFullBuildWritesWhatItWouldSend) {
  UseAppConfig(R"({"applicationID":"com.example","appFlyersKey":"af","adjustKey":"adj","umengKey":"um",
                   "RangersAppLogId":"rl","thinkingdataKey":"td","trackingIOKey":"tio","trackingIOManualInit":true,
                   "adjustTrackEvent":["EnterGame","tokEnter"],
                   "localizedConfigs":[{"lang":"en","talkingDataKey":"tdk"}]})");
  // ThinkingData needs this as well as its key; without it its events would be held or dropped.
  Publish([](BrickConfig& c) { c.openThinkingDataTracker = true; });
  tracking::StartBeforeScene();
  tracking::StartAfterScene();
  Frames(3);
  Manager().trackingIOManualInit();
  for (const char* vendor : {"TalkingData", "AppsFlyer", "RangersAppLog", "TrackingIO", "Adjust", "ThinkingData", "Umeng"})
    EXPECT_FALSE(Lines(vendor).empty()) << vendor;
  for (auto& [vendor, line] : outbox) {
    EXPECT_EQ(line["vendor"], vendor);
    EXPECT_TRUE(line["time"].is_string());
    EXPECT_TRUE(line["call"].is_string());
    EXPECT_TRUE(line["args"].is_object());
  }
  // The test tracks nothing itself: this is the manager's own "EnterGame", sent during the frames
  // and looked up in the table.
  EXPECT_EQ(Lines("Adjust", "trackEvent")[0]["args"]["eventToken"], "tokEnter");
  // TalkingData's key sits in the entry for a language, not at the top level like the others.
  EXPECT_EQ(Lines("TalkingData", "SessionStarted")[0]["args"]["appKey"], "tdk");
}

TEST_F(VendorOutboxTest, FilesAreJsonLinesRotatedBySize) {
  bvtest::TempDir dir;
  // Removes the fixture's capture so that the lines go to files.
  VendorOutbox::SetSink(nullptr);
  VendorOutbox::SetDirectory(dir.path());
  VendorOutbox::SetMaxBytes(1000);
  // Forty lines with vendor, time, call and arguments come to well over 1000 bytes, so the file
  // has to be rotated on the way.
  for (int i = 0; i < 40; ++i) VendorOutbox::Write("TalkingData", "TrackEvent", {{"eventName", "event " + std::to_string(i)}});
  auto file = dir / "TalkingData.jsonl";
  auto old = dir / "TalkingData.jsonl.1";
  ASSERT_TRUE(std::filesystem::exists(file));
  ASSERT_TRUE(std::filesystem::exists(old));
  // Neither file may pass the limit, so rotation has to happen before the line that would cross
  // it.
  EXPECT_LE(std::filesystem::file_size(file), 1000u);
  EXPECT_LE(std::filesystem::file_size(old), 1000u);
  std::ifstream in(file);
  std::string line, last;
  int lines = 0;
  while (std::getline(in, line)) {
    json j = json::parse(line);
    EXPECT_EQ(j["vendor"], "TalkingData");
    last = j["args"]["eventName"];
    ++lines;
  }
  EXPECT_GT(lines, 0);
  // The newest line is at the end of the current file, not in the rotated one.
  EXPECT_EQ(last, "event 39");
  // Size and directory are static and the fixture's TearDown resets only the sink, so they are put
  // back here, before the temporary directory goes.
  VendorOutbox::SetMaxBytes(0);
  VendorOutbox::SetDirectory(std::nullopt);
}

}  // namespace
