/*
 * Checks the own tracker from its sampling decision to the JSON it posts, with events going to
 * /report/event and logins to /report/login. A published BrickConfig with openDataTracker on comes
 * first; then DecideSampling, called directly or reached through Frames, sets IsTrackInit and
 * shouldTrack. Most events are then sent through the manager, so its fan-out is covered as well.
 * Both flags are static, which is why tests that decide repeatedly call ResetForTests before each
 * new decision.
 */
#include "tracking/orvia_data_tracker.h"

#include <gtest/gtest.h>

#include <cmath>

#include "reward/game_utils.h"
#include "tests/tracking/tracking_fixture.h"

using bvtest::FakeTracker;
using engine::LogCapture;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

class OrviaDataTrackerTest : public bvtest::TrackingFixture {
 protected:
  OrviaDataTracker& Own() { return *OrviaDataTracker::Instance(); }
  // Registered and sampled in, under a record that `edit` may change.
  void StartOn(std::function<void(BrickConfig&)> edit = {}) {
    // The record goes out before the decision, which is not made without one that switches
    // tracking on. The switch is set before `edit` runs, so a test could still turn it off. A
    // failed ASSERT below leaves only this helper, not the test that called it.
    Publish([&](BrickConfig& c) {
      c.openDataTracker = true;
      if (edit) edit(c);
    });
    OrviaDataTracker::StartUp();
    Own().DecideSampling();
    ASSERT_TRUE(OrviaDataTracker::shouldTrack);
  }
  // Parsed as ordered_json because the tests compare the order of the keys in the body; plain json
  // would sort them.
  std::vector<ordered_json> Events() {
    std::vector<ordered_json> out;
    for (auto& p : Posts())
      if (p.path == "/report/event") out.push_back(ordered_json::parse(p.body));
    return out;
  }
};

TEST_F(OrviaDataTrackerTest, SamplingIsDrawnOncePerRunAfterTheFirstPublishedRecord) {
  // The same seed replays the same decisions; over many runs the share
  // follows the probability.
  GameUtils::GetUDID();                 // made once: its draw does not shift the later ones
  EventReport::GetInstance()->Init("");  // the init events of a thousand runs stay home
  // Returns one decision per run. The seed is set once for the whole series, so the runs take
  // successive draws instead of repeating the first one, and a second call with the same arguments
  // has to give the same list.
  auto decide = [&](double probability, uint64_t seed, int runs) {
    engine::Random::InitState(seed);
    Publish([&](BrickConfig& c) {
      c.openDataTracker = true;
      c.openDataTrackerProbability = probability;
    });
    std::vector<bool> out;
    for (int i = 0; i < runs; ++i) {
      OrviaDataTracker::ResetForTests();
      Own().DecideSampling();
      EXPECT_TRUE(OrviaDataTracker::IsTrackInit);
      out.push_back(OrviaDataTracker::shouldTrack);
    }
    return out;
  };
  auto a = decide(0.3, 11, 1000);
  EXPECT_EQ(a, decide(0.3, 11, 1000));
  long on = std::count(a.begin(), a.end(), true);
  // At 0.3 about 300 of 1000 runs are expected, with a standard deviation near 14.5, so the bounds
  // lie more than three deviations away. The seed is fixed, so the count does not vary between
  // test runs.
  EXPECT_GE(on, 250);
  EXPECT_LE(on, 350);
  auto never = decide(0.0, 11, 200);
  EXPECT_EQ(std::count(never.begin(), never.end(), true), 0);
  auto always = decide(1.0, 11, 200);
  EXPECT_EQ(std::count(always.begin(), always.end(), true), 200);

  // Made once: a later record with another probability changes nothing.
  OrviaDataTracker::ResetForTests();
  Own().DecideSampling();
  bool first = OrviaDataTracker::shouldTrack;
  Publish([&](BrickConfig& c) {
    c.openDataTracker = true;
    // Picks the probability that would force the opposite result: 0 after a run that sampled in, 1
    // after one that did not. A decision made anew would therefore show.
    c.openDataTrackerProbability = first ? 0.0 : 1.0;
  });
  Own().DecideSampling();
  EXPECT_EQ(OrviaDataTracker::shouldTrack, first);
}

// A run samples in when the probability reaches the seeded engine's first
// draw, reduced to [0, 1) by our own rule, so a seed decides alike with every
// standard library (their distributions may round a draw differently). The
// draws of these seeds are ones a library's distribution rounds up: there a
// probability set exactly at the draw would sample out.
TEST_F(OrviaDataTrackerTest, ASeedDecidesAtItsOwnDrawWithEveryStandardLibrary) {
  GameUtils::GetUDID();
  EventReport::GetInstance()->Init("");
  struct Case {
    uint64_t seed;
    double draw;
  };
  for (Case c : {Case{1, 0.13387664401253263}, Case{5, 0.67306490397142793}, Case{11, 0.16571311260445665}}) {
    for (bool atDraw : {true, false}) {
      // nextafter gives the largest double below the draw. For seed 1 the run samples in at
      // 0.13387664401253263 and out one step lower, which pins the comparison to \"greater or
      // equal\".
      const double probability = atDraw ? c.draw : std::nextafter(c.draw, 0.0);
      Publish([&](BrickConfig& config) {
        config.openDataTracker = true;
        config.openDataTrackerProbability = probability;
      });
      OrviaDataTracker::ResetForTests();
      // Seeded right before the decision, so that the decision gets the first draw; another draw
      // in between would shift it.
      engine::Random::InitState(c.seed);
      Own().DecideSampling();
      EXPECT_EQ(OrviaDataTracker::shouldTrack, atDraw) << "seed " << c.seed << ", probability " << probability;
    }
  }
}

TEST_F(OrviaDataTrackerTest, NoDecisionBeforeAPublishedRecordSwitchesItOn) {
  OrviaDataTracker::StartUp();
  Frames(3);
  EXPECT_FALSE(OrviaDataTracker::IsTrackInit);
  // A record with the switch off is not a decision to stay out: IsTrackInit remains false, so the
  // next record can still start tracking.
  Publish();  // openDataTracker false
  Frames(3);
  EXPECT_FALSE(OrviaDataTracker::IsTrackInit);
  Publish([](BrickConfig& c) { c.openDataTracker = true; });
  Frames(1);
  EXPECT_TRUE(OrviaDataTracker::IsTrackInit);
  auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["eventName"], "OrviaDataTracker: Init");
}

TEST_F(OrviaDataTrackerTest, TheEventRecordCarriesTheDeviceAndPlayerButTheLogNotTheDevice) {
  engine::PlayerPrefs::SetString("PlayerId", "42");
  engine::PlayerPrefs::SetString("Red_User_Type", "B");
  StartOn();
  std::string udid = GameUtils::GetUDID();
  LogCapture log;
  // The nullopt becomes an empty string in the posted extendParams.
  TrackParams params{{"level_number", "3"}, {"absent", std::nullopt}};
  Manager().trackEvent("mlp_game_finish", &params);
  auto events = Events();
  ASSERT_EQ(events.size(), 2u);  // the init event, then this one
  const ordered_json& e = events[1];
  std::vector<std::string> keys;
  for (auto& [k, v] : e.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"eventName", "version", "gamePackage", "clientTime", "deviceUDID",
                                            "userType", "playerId", "extendParams"}));
  EXPECT_EQ(e["eventName"], "mlp_game_finish");
  EXPECT_EQ(e["deviceUDID"], udid);
  EXPECT_EQ(e["playerId"], "42");
  EXPECT_EQ(e["userType"], "B");
  // The time differs from run to run, so only its type is checked.
  EXPECT_TRUE(e["clientTime"].is_number_integer());
  // Converted to plain json, because here the order of the keys does not matter.
  EXPECT_EQ(json(e["extendParams"]), (json{{"absent", ""}, {"level_number", "3"}}));
  EXPECT_TRUE(log.ContainsSubstring("OrviaDataTracker: eventId:mlp_game_finish, params:"));
  // The capture began after StartOn, so this covers the lines logged while the event was sent.
  for (auto& l : log.Lines()) EXPECT_EQ(l.text.find(udid), std::string::npos) << l.text;
}

TEST_F(OrviaDataTrackerTest, ImpressionPropertiesAreCopiedUntilTheFirstOneMissing) {
  // `given` is the caller's map and `expected` the extendParams that are posted. The names are
  // looked up in the order adsource_index, adsource_price, publisher_revenue, adunit_format,
  // channel, then the record's extras. In the first case publisher_revenue is missing, so
  // adunit_format and channel are not copied although they are present, and one error is logged.
  // In the third the caller already holds publisher_revenue, so its absence from the callback ends
  // nothing.
  struct Case {
    const char* what;
    bool show;
    std::optional<std::vector<std::string>> extra;
    TrackParams given;
    std::string callbackInfo;
    TrackParams expected;
    int errorLines;
  } cases[] = {
      {"two of five, then the missing third ends it", true, std::nullopt, {},
       R"({"adsource_index":2,"adsource_price":0.5,"adunit_format":"inter","channel":"x"})",
       {{"adsource_index", "2"}, {"adsource_price", "0.5"}}, 1},
      {"all five and the record's extra names", true, std::vector<std::string>{"country", "network_firm_id"}, {},
       R"({"adsource_index":1,"adsource_price":0.1,"publisher_revenue":0.002,"adunit_format":"reward",
           "channel":"c","country":"US","network_firm_id":6})",
       {{"adsource_index", "1"}, {"adsource_price", "0.1"}, {"publisher_revenue", "0.002"},
        {"adunit_format", "reward"}, {"channel", "c"}, {"country", "US"}, {"network_firm_id", "6"}}, 0},
      {"a name the caller holds is kept and not looked up", true, std::nullopt,
       {{"adsource_price", "mine"}, {"publisher_revenue", "mine too"}},
       R"({"adsource_index":1,"adunit_format":"f","channel":"c"})",
       {{"adsource_index", "1"}, {"adsource_price", "mine"}, {"publisher_revenue", "mine too"},
        {"adunit_format", "f"}, {"channel", "c"}}, 0},
      {"switched off by the record", false, std::nullopt, {}, R"({"adsource_index":1})", {}, 0},
      {"not JSON", true, std::nullopt, {}, "{oops", {}, 1},
  };
  for (auto& c : cases) {
    // Each case needs a tracker started under its own record, so the one from the previous case is
    // stopped and the engine reset first.
    tracking::Stop();
    engine::Engine::Instance().Reset();
    StartOn([&](BrickConfig& r) {
      r.showAtadInfoParameters = c.show;
      r.atadInfoParameters = c.extra;
    });
    // Added after StartOn, so that it comes behind the own tracker and would see changes made to a
    // shared map.
    FakeTracker* later = AddFake();
    LogCapture log;
    AdInfoParams adInfo{{"callbackInfo", c.callbackInfo}};
    TrackParams given = c.given;
    Manager().trackEvent("Uparpu_Interstitial_Show", &given, &adInfo);
    std::string last = Own().lastEventJson();
    ASSERT_FALSE(last.empty()) << c.what;
    json sent = json::parse(last)["extendParams"];
    json expected = json::object();
    // The copied values are posted as text: the callback's 2 and 0.5 become \"2\" and \"0.5\".
    for (auto& [k, v] : c.expected) expected[k] = *v;
    EXPECT_EQ(sent, expected) << c.what;
    int errors = 0;
    for (auto& l : log.Lines())
      if (l.level == engine::LogLevel::Error && l.text.rfind("Error:", 0) == 0) ++errors;
    EXPECT_EQ(errors, c.errorLines) << c.what;
    // The caller's map and what the trackers after this one see are untouched.
    EXPECT_EQ(given, c.given) << c.what;
    ASSERT_EQ(later->calls.size(), 1u);
    EXPECT_EQ(later->calls[0].parameters, c.given) << c.what;
  }
}

TEST_F(OrviaDataTrackerTest, AdShowEventsGetTheAhExtensionWhenTheRecordAsks) {
  // The provider also offers level_number, with the value \"x\". The event's own \"3\" must win,
  // so the extension only adds names that the event does not have.
  AHPlugin::SetParamsProvider([] { return std::string(R"({"ah_id":"device-secret-1234","level_number":"x"})"); });
  StartOn([](BrickConfig& c) { c.openAH = true; });
  LogCapture log;
  TrackParams params{{"level_number", "3"}};
  Manager().trackEvent("Uparpu_RewardedVideo_Show", &params);
  EXPECT_EQ(json::parse(Own().lastEventJson())["extendParams"],
            (json{{"ah_id", "device-secret-1234"}, {"level_number", "3"}}));
  EXPECT_TRUE(log.ContainsSubstring("OrviaDataTracker: ahParameters:"));
  for (auto& l : log.Lines()) EXPECT_EQ(l.text.find("device-secret"), std::string::npos) << l.text;
  // The same parameters under a name that is no ad show: ah_id must not appear, although the
  // record still asks for the extension.
  Manager().trackEvent("mlp_game_start", &params);
  EXPECT_EQ(json::parse(Own().lastEventJson())["extendParams"], (json{{"level_number", "3"}}));
}

TEST_F(OrviaDataTrackerTest, TheLoginRecordGoesToReportLoginOnlyWhenSampledIn) {
  engine::PlayerPrefs::SetString("PlayerId", "7");
  OrviaDataTracker::StartUp();
  // This call is not kept for later: after the start below exactly one login is posted, the one
  // from the second call. SessionLogin, in the next test, does wait.
  Manager().login();  // nothing published yet
  EXPECT_TRUE(Posts().empty());
  StartOn();
  LogCapture log;
  Manager().login();
  std::vector<ordered_json> logins;
  // The path has to be checked, because the init event is among the posts too.
  for (auto& p : Posts())
    if (p.path == "/report/login") logins.push_back(ordered_json::parse(p.body));
  ASSERT_EQ(logins.size(), 1u);
  std::vector<std::string> keys;
  for (auto& [k, v] : logins[0].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"device", "deviceModel", "operatingSystem", "version", "deviceIdfa",
                                            "internet", "gamePackage", "deviceUDID", "channel", "AndroidID", "IMEI",
                                            "OAID", "playerId", "userType"}));
  EXPECT_EQ(logins[0]["deviceUDID"], GameUtils::GetUDID());
  EXPECT_EQ(logins[0]["playerId"], "7");
  EXPECT_EQ(logins[0]["device"], "desktop");  // this build is no Android phone
  EXPECT_TRUE(log.Contains("OrviaDataTracker: login7"));
}

// The reward login usually comes before the server's record is published
// (it runs on the shipped one): the session's login report waits for the
// own tracker's decision, then goes out once.
TEST_F(OrviaDataTrackerTest, ALoginBeforeThePublishedRecordIsReportedOnceItIsPublished) {
  // Adds the comparison as 0 or 1, counting the login posts since the test began, so a repeated
  // report would show as 2.
  auto logins = [this] {
    int n = 0;
    for (auto& p : Posts()) n += p.path == "/report/login";
    return n;
  };
  engine::PlayerPrefs::SetString("PlayerId", "7");
  OrviaDataTracker::StartUp();
  Manager().SessionLogin();
  Frames(3);
  EXPECT_EQ(logins(), 0);
  Publish([](BrickConfig& c) { c.openDataTracker = true; });
  Frames(3);
  EXPECT_EQ(logins(), 1);
  Manager().SessionLogin();  // another login reply in the same session
  Frames(3);
  EXPECT_EQ(logins(), 1);
}

}  // namespace
