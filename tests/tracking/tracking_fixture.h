/*
 * Gives a tracking test control over what goes in and a view of what comes out. Input is the app
 * configuration, the published game record and the number of frames stepped; output is read from
 * `outbox`, from the report server's posts and from a FakeTracker's lists. The code under test
 * keeps its state in singletons and statics, so SetUp and TearDown both reset it, and a derived
 * fixture has to call them from its own overrides.
 */
#pragma once
// The tracking tests' fixture: a clean engine and preferences, an app
// configuration of the test's choosing, vendor outboxes captured in memory,
// a loopback report server, and a fake tracker that records what it gets.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/app_config.h"
#include "config/config_manager.h"
#include "config/game_config.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "reward/device_info.h"
#include "reward/http_report.h"
#include "tests/support/reward_server_stub.h"
#include "tracking/data_tracking_manager.h"
#include "tracking/tracking_startup.h"
#include "tracking/vendor_outbox.h"
#include "tracking/vendor_sdks.h"

namespace bvtest {

// Records every call; throws from trackEvent while `throwWith` is set.
class FakeTracker : public engine::Component, public DataTracker {
 public:
  // The optionals keep a null pointer (nullopt) apart from a parameter map that was passed but
  // empty.
  struct Call {
    std::string name, label;
    std::optional<TrackParams> parameters;
    std::optional<AdInfoParams> adInfo;
  };
  std::string TrackerName() const override { return trackerName; }
  void init(const std::string&) override {}
  void login() override { ++logins; }
  bool readyForLogin() const override { return ready; }
  void trackEvent(const std::string& eventName, const std::string& label, const TrackParams* parameters,
                  const AdInfoParams* adInfo) override {
    // The parameters arrive as borrowed pointers, so the call stores copies that a test can read
    // later.
    Call c{eventName, label, std::nullopt, std::nullopt};
    if (parameters) c.parameters = *parameters;
    if (adInfo) c.adInfo = *adInfo;
    calls.push_back(std::move(c));
    // Runs after the push, so a call that throws is still found in `calls`.
    if (throwWith) throwWith();
  }
  void trackLevel(const std::string& type, const std::string& level) override { levels.push_back(type + ":" + level); }
  void userSet(const std::string& parameters) override { userSets.push_back(parameters); }

  std::string trackerName = "FakeTracker";
  std::function<void()> throwWith;
  std::vector<Call> calls;
  std::vector<std::string> levels, userSets;
  int logins = 0;
  bool ready = true;  // readyForLogin's answer
};

class TrackingFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Engine::Instance().Reset();
    engine::PlayerPrefs::UseMemoryStore();
    // A fixed seed, so random draws repeat from one test to the next.
    engine::Random::InitState(7);
    GameConfigHelper::Reset();
    tracking::Stop();
    // The sink captures `this`, so TearDown must clear it before the fixture and its `outbox` are
    // gone. Parsing here also makes a line that is not valid JSON fail the test.
    VendorOutbox::SetSink([this](const std::string& vendor, const std::string& line) {
      outbox.push_back({vendor, nlohmann::json::parse(line)});
    });
    EventReport::GetInstance()->Init(server.base());
    DeviceInfo::SetProvider(DeviceInfo::Fact::AndroidID, [] { return std::string("android-7"); });
    // An empty configuration is the default; a test or derived fixture calls UseAppConfig again to
    // replace it.
    UseAppConfig("{}");
  }
  void TearDown() override {
    tracking::Stop();
    VendorOutbox::SetSink(nullptr);
    DeviceInfo::ResetProviders();
    EventReport::GetInstance()->Init("");
    GameConfigHelper::Reset();
    AppConfig::Reset();
    engine::Engine::Instance().Reset();
  }

  static void UseAppConfig(const std::string& json) {
    auto config = AppConfig::FromText(json);
    // A fatal assertion leaves this function but not the calling test; the configuration installed
    // before stays in place.
    ASSERT_NE(config, nullptr) << json;
    AppConfig::Install(std::move(config));
  }
  // Publishes a record as the loader does once the server has answered.
  static std::shared_ptr<BrickConfig> Publish(std::function<void(BrickConfig&)> edit = {}) {
    auto record = std::make_shared<BrickConfig>();
    // The edit comes before SetGameConfig, so the record is complete when it is published.
    if (edit) edit(*record);
    GameConfigHelper::SetGameConfig(record);
    return record;
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Instance().Step(1.0 / 60);
  }
  static DataTrackingManager& Manager() { return *DataTrackingManager::Instance(); }
  FakeTracker* AddFake(const std::string& name = "FakeTracker") {
    auto* fake = engine::GameObject::Create(name)->AddComponent<FakeTracker>();
    fake->trackerName = name;
    // The fake is both a Component and a DataTracker, so the same pointer serves for both
    // arguments.
    Manager().RegisterTracker(fake, fake);
    return fake;
  }

  // The report server's posts once the game's transfers are done.
  std::vector<RewardServerStub::Post> Posts() {
    while (engine::Http::InFlight() > 0) engine::Http::Poll();
    // Read after the loop has drained the transfers; earlier, a post might still be under way.
    return server.posts();
  }
  // The outbox lines of one vendor (and call, when given).
  std::vector<nlohmann::json> Lines(const std::string& vendor, const std::string& call = "") const {
    std::vector<nlohmann::json> out;
    for (auto& [v, line] : outbox)
      if (v == vendor && (call.empty() || line["call"] == call)) out.push_back(line);
    return out;
  }

  ReportServer server;
  // Vendor name and parsed line, in the order written.
  std::vector<std::pair<std::string, nlohmann::json>> outbox;
};

}  // namespace bvtest
