/*
 * Drives the tracking manager's calls and checks both places where an event ends up. Registered
 * trackers are played by FakeTracker, which records what it receives; calls to the vendors' SDKs
 * are read back with Lines, by vendor and method name. The usual order is to set preferences and
 * configuration, call Init with the vendor keys, add the trackers, and only then send the event.
 * Work that the manager does per frame, such as late login reports, is moved on with Frames.
 */
#include "tracking/data_tracking_manager.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/application.h"
#include "tests/tracking/tracking_fixture.h"
#include "tracking/orvia_data_tracker.h"

using bvtest::FakeTracker;
using engine::LogCapture;

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class DataTrackingManagerTest : public bvtest::TrackingFixture {};

TEST_F(DataTrackingManagerTest, AnEventWithoutParametersReachesTalkingDataBareAndTheTrackersAbsent) {
  // The first argument is the TalkingData key and the last the AppsFlyer key, which is left empty
  // here.
  DataTrackingManager::Instance()->Init("td-key", "store", "");
  FakeTracker* fake = AddFake();
  LogCapture log;
  Manager().trackEvent("Plain");
  ASSERT_EQ(fake->calls.size(), 1u);
  // No parameters is not the same as an empty map: the optional itself must hold no value, so that
  // a tracker can tell the two apart.
  EXPECT_FALSE(fake->calls[0].parameters.has_value());
  EXPECT_FALSE(fake->calls[0].adInfo.has_value());
  EXPECT_TRUE(log.Contains("+++++++++++++++++++++trackEvent:Plain, jsonParams:"));
  auto td = Lines("TalkingData", "TrackEvent");
  ASSERT_EQ(td.size(), 1u);
  EXPECT_EQ(td[0]["args"]["eventName"], "Plain");
  EXPECT_TRUE(Lines("TalkingData", "TrackEventWithParameters").empty());
}

TEST_F(DataTrackingManagerTest, AnAbsentValueReachesTalkingDataAsEmptyButTheTrackersUnchanged) {
  engine::PlayerPrefs::SetString("userLabel", "UserB");
  DataTrackingManager::Instance()->Init("td-key", "store", "");
  FakeTracker* fake = AddFake();
  // One absent value takes three forms: the trackers get the nullopt itself, TalkingData an empty
  // string, and the log a JSON null.
  TrackParams params{{"kept", "1"}, {"absent", std::nullopt}};
  LogCapture log;
  Manager().trackEvent("WithHole", &params);
  ASSERT_EQ(fake->calls.size(), 1u);
  EXPECT_EQ(fake->calls[0].label, "UserB");
  EXPECT_EQ(fake->calls[0].parameters, params);
  auto td = Lines("TalkingData", "TrackEventWithParameters");
  ASSERT_EQ(td.size(), 1u);
  EXPECT_EQ(td[0]["args"]["label"], "UserB");
  EXPECT_EQ(td[0]["args"]["parameters"], (nlohmann::json{{"absent", ""}, {"kept", "1"}}));
  EXPECT_TRUE(log.Contains(R"(+++++++++++++++++++++trackEvent:WithHole, jsonParams:{"absent":null,"kept":"1"})"));
}

TEST_F(DataTrackingManagerTest, AppsFlyerHearsOfEventsOnlyWithAKey) {
  struct Case {
    const char* key;
    size_t richEvents;
  } cases[] = {{"", 0}, {"af-key", 2}};
  // Both cases run against the same manager, so the recorded calls, the AppsFlyer state and the
  // stored key are cleared first; otherwise the second case could pass or fail on what the first
  // left. The configuration has to be in place before PrivateInit, which is handed
  // AppConfig::Instance().
  for (auto& c : cases) {
    outbox.clear();
    AppsFlyer::Reset();
    Manager()._appFlyersKey.reset();
    UseAppConfig(R"({"applicationID": "com.example.bricks"})");
    Manager().PrivateInit(AppConfig::Instance());
    Manager().Init("", "ch", c.key);
    Manager().trackEvent("One");
    Manager().trackEvent("Two", {{"a", "b"}});
    auto rich = Lines("AppsFlyer", "trackRichEvent");
    EXPECT_EQ(rich.size(), c.richEvents) << c.key;
    if (c.richEvents == 0) {
      EXPECT_TRUE(Lines("AppsFlyer").empty()) << "no AppsFlyer call at all without a key";
    } else {
      EXPECT_EQ(Lines("AppsFlyer", "setAppID")[0]["args"]["appId"], "com.example.bricks");
      // Index 1 is the event \"Two\"; \"One\" went out before it without parameters.
      EXPECT_EQ(rich[1]["args"]["parameters"], (nlohmann::json{{"a", "b"}}));
    }
  }
}

TEST_F(DataTrackingManagerTest, ASecondTrackerOfTheSameClassIsRefusedAndTheFirstKept) {
  FakeTracker* first = AddFake("Twin");
  LogCapture log;
  // Built by hand instead of with AddFake, so that the test makes the second registration itself
  // and can see it return false.
  auto* second = engine::GameObject::Create("Twin2")->AddComponent<FakeTracker>();
  second->trackerName = "Twin";
  EXPECT_FALSE(Manager().RegisterTracker(second, second));
  int errors = 0;
  for (auto& l : log.Lines())
    if (l.text == "Tracker [Twin] has been registered!" && l.level == engine::LogLevel::Error) ++errors;
  EXPECT_EQ(errors, 1);
  Manager().trackEvent("E");
  EXPECT_EQ(first->calls.size(), 1u);
  EXPECT_TRUE(second->calls.empty());
}

TEST_F(DataTrackingManagerTest, ATrackerThatThrowsDoesNotStopTheOthersNorTheVendors) {
  DataTrackingManager::Instance()->Init("td-key", "store", "");
  // The second case throws an int, which a handler for std::exception alone would let through to
  // the caller.
  struct Case {
    const char* name;
    std::function<void()> thrower;
  } cases[] = {{"std::exception", [] { throw std::runtime_error("tracker down"); }},
               {"anything else", [] { throw 42; }}};
  // The failing tracker stands between two good ones. The one after it shows that the loop goes
  // on, and the one before it that its delivery is not undone.
  FakeTracker* before = AddFake("Before");
  FakeTracker* bad = AddFake("Bad");
  FakeTracker* after = AddFake("After");
  for (auto& c : cases) {
    bad->throwWith = c.thrower;
    LogCapture log;
    Manager().trackEvent(c.name);
    EXPECT_EQ(after->calls.back().name, c.name);
    EXPECT_EQ(before->calls.back().name, c.name);
    EXPECT_TRUE(log.ContainsSubstring("error in tracker [Bad]")) << c.name;
    // The recorded calls pile up over the cases, so the last one is the one to compare.
    EXPECT_EQ(Lines("TalkingData", "TrackEvent").back()["args"]["eventName"], c.name);
  }
  // The other fan-outs guard each tracker the same way.
  bad->throwWith = {};
  Manager().userSet({{"k", "v"}});
  Manager().trackLevel("Normal", "3");
  Manager().login();
  EXPECT_EQ(after->userSets, (std::vector<std::string>{R"({"k":"v"})"}));
  EXPECT_EQ(after->levels, (std::vector<std::string>{"Normal:3"}));
  EXPECT_EQ(after->logins, 1);
}

// The session's login report: each tracker gets it once, in the frame it is
// ready for it (at once when it already is), a tracker that registers later
// too; more logins in the session send nothing more.
TEST_F(DataTrackingManagerTest, TheSessionLoginReachesEachTrackerOnceWhenItIsReady) {
  FakeTracker* ready = AddFake("Ready");
  FakeTracker* waiting = AddFake("Waiting");
  waiting->ready = false;
  // Frames alone must report nothing, even to a tracker that is ready: the report needs a
  // SessionLogin first.
  Frames(2);
  EXPECT_EQ(ready->logins + waiting->logins, 0);  // nobody has logged in
  Manager().SessionLogin();
  EXPECT_EQ(ready->logins, 1);
  Frames(3);
  EXPECT_EQ(waiting->logins, 0);
  waiting->ready = true;
  // The manager has to look at readiness again in each frame, for nothing announces the change;
  // one frame is enough for the report.
  Frames(1);
  EXPECT_EQ(waiting->logins, 1);
  // Registered after the session's login, this tracker still gets its report. The repeated
  // SessionLogin must not raise the counts of the other two, which stay at 1.
  FakeTracker* late = AddFake("Late");
  Manager().SessionLogin();
  Frames(3);
  EXPECT_EQ(ready->logins, 1);
  EXPECT_EQ(waiting->logins, 1);
  EXPECT_EQ(late->logins, 1);
}

TEST_F(DataTrackingManagerTest, ADestroyedTrackerIsDroppedFromTheFanOut) {
  FakeTracker* gone = AddFake("Gone");
  FakeTracker* stays = AddFake("Stays");
  engine::Destroy(gone->gameObject());
  // The frame gives the destruction time to take effect before the event. From here on `gone` is
  // not used again, since its object has been destroyed.
  Frames(1);
  Manager().trackEvent("After");
  EXPECT_EQ(Manager().TrackerNames(), (std::vector<std::string>{"Stays"}));
  EXPECT_EQ(stays->calls.back().name, "After");
}

TEST_F(DataTrackingManagerTest, NativeEventsInBothLayouts) {
  FakeTracker* fake = AddFake();
  // The first layout nests the event's values under \"parameters\" and the ad callback under
  // \"atadInfoParameters\"; the iOS one has \"position\" and \"callbackInfo\" beside the name.
  // Values arrive as text, so the number 3 becomes \"3\", and callbackInfo stays a string holding
  // JSON. A null `log` means that no log text is checked, not that nothing may be logged.
  struct Case {
    const char* json;
    bool ios;
    std::optional<std::string> name;  // absent: no event
    TrackParams params;
    AdInfoParams adInfo;
    const char* log;
  } cases[] = {
      {R"({"eventName":"OnlyName"})", false, "OnlyName", {}, {}, nullptr},
      {R"({"eventName":"Uparpu_Interstitial_Show","parameters":{"position":"end","n":3},
           "atadInfoParameters":{"callbackInfo":"{\"adsource_index\":1}"}})",
       false, "Uparpu_Interstitial_Show", {{"n", "3"}, {"position", "end"}},
       {{"callbackInfo", R"({"adsource_index":1})"}}, nullptr},
      {R"({"parameters":{"a":"b"}})", false, std::nullopt, {}, {}, nullptr},
      {"not json", false, std::nullopt, {}, {}, "JavaTrackEvent Error"},
      {"", false, std::nullopt, {}, {}, nullptr},
      {R"({"eventName":"Uparpu_RewardedVideo_Show","position":"wheel","callbackInfo":"{}"})", true,
       "Uparpu_RewardedVideo_Show", {{"position", "wheel"}}, {{"callbackInfo", "{}"}}, nullptr},
      {R"({"eventName":"Bare"})", true, "Bare", {}, {}, nullptr},
      {"[1,", true, std::nullopt, {}, {}, "IOSrackEvent Error"},
  };
  for (auto& c : cases) {
    fake->calls.clear();
    LogCapture log;
    if (c.ios)
      Manager().IOSNativeTrackEvent(c.json);
    else
      Manager().NativeTrackEvent(c.json);
    if (!c.name) {
      EXPECT_TRUE(fake->calls.empty()) << c.json;
    } else {
      ASSERT_EQ(fake->calls.size(), 1u) << c.json;
      EXPECT_EQ(fake->calls[0].name, *c.name);
      // The fake holds an optional, which equals an empty map only when it has a value. A native
      // event without parameters therefore arrives with an empty map, unlike a plain trackEvent,
      // which passes none.
      EXPECT_EQ(fake->calls[0].parameters, c.params) << c.json;
      EXPECT_EQ(fake->calls[0].adInfo, c.adInfo) << c.json;
    }
    if (c.log) EXPECT_TRUE(log.Contains(c.log)) << c.json;
  }
}

TEST_F(DataTrackingManagerTest, EnterGameGoesOutOnceAfterTheTrackersRegistered) {
  // The size has to be set before the start, because EnterGame reports it, as text.
  engine::Screen::SetSize(720, 1280);
  tracking::StartBeforeScene();
  FakeTracker* fake = AddFake();  // registers after the manager exists, as the trackers do
  // More than one frame, so that an event sent in each frame would be counted three times and
  // fail.
  Frames(3);
  int enterGame = 0;
  for (auto& c : fake->calls)
    if (c.name == "EnterGame") {
      ++enterGame;
      EXPECT_EQ(c.parameters, (TrackParams{{"ScreenHeight", "1280"}, {"ScreenWidth", "720"}}));
    }
  EXPECT_EQ(enterGame, 1);
  engine::Screen::SetSize(1080, 1920);
}

TEST_F(DataTrackingManagerTest, FocusChangesBecomeTheOwnTrackersBaseEvents) {
  // Published before the start, so the own tracker can make its sampling decision within the two
  // frames below.
  Publish([](BrickConfig& c) {
    c.openDataTracker = true;
    c.openDataTrackerBase = true;
  });
  tracking::StartBeforeScene();
  tracking::StartAfterScene();
  Frames(2);  // the sampling decision (probability 1)
  ASSERT_TRUE(OrviaDataTracker::shouldTrack);
  engine::Application::NotifyFocus(false);
  engine::Application::NotifyFocus(true);
  std::vector<std::string> names;
  for (auto& p : Posts()) names.push_back(nlohmann::json::parse(p.body)["eventName"]);
  // Stepping back two from the end needs at least two names. Only the last two are compared, since
  // other events may be posted before the focus changes.
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
            (std::vector<std::string>{"Base_Backstage", "Base_Reception"}));
  EXPECT_EQ(std::count(names.begin(), names.end(), "Base_StartGame"), 0) << "sent before any record: never";
  engine::Application::Reset();
}

TEST_F(DataTrackingManagerTest, TheAccountIdReachesTheLogMasked) {
  // The id has 16 characters: the last four stay readable and the first twelve become asterisks.
  engine::PlayerPrefs::SetString("orvia_account", "0123456789abcdef");
  LogCapture log;
  Manager().trackingLogin();
  Manager().trackingRegister();
  EXPECT_TRUE(log.Contains("tracking login:************cdef"));
  EXPECT_TRUE(log.Contains("tracking Register:************cdef"));
}

TEST_F(DataTrackingManagerTest, TrackingIOStartsOnlyWhenTheBuildSaysManually) {
  struct Case {
    const char* config;
    // A key alone must not start the SDK; the configuration also has to set trackingIOManualInit
    // to true.
    bool started;
  } cases[] = {{R"({"trackingIOKey":"tio"})", false}, {R"({"trackingIOKey":"tio","trackingIOManualInit":true})", true}};
  for (auto& c : cases) {
    outbox.clear();
    TrackingIO::Reset();
    UseAppConfig(c.config);
    Manager().PrivateInit(AppConfig::Instance());
    LogCapture log;
    Manager().trackingIOManualInit();
    EXPECT_EQ(TrackingIO::started(), c.started) << c.config;
    EXPECT_EQ(log.Contains("TrackingIO manual init!"), c.started);
    if (c.started) EXPECT_EQ(Lines("TrackingIO", "init")[0]["args"]["appKey"], "tio");
  }
}

}  // namespace
