/*
 * Parses a JSON scenario into one game session and then feeds that session batches of actions, so
 * a test can look at the game between steps. Start has to succeed first, because Play and
 * AdminList both dereference the session it builds. Play sends its actions through the same
 * scenario parser and hands back the state as JSON, while AdminList runs the server binary again
 * on the session's database and returns the text left in its output file.
 */
#pragma once
// A runner session against a brickvolley-server it starts itself, played
// action by action, with the server's admin listing at hand: the fixture of
// the end-to-end economy tests.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/local_server.h"
#include "platform/child_process.h"
#include "sim/game_session.h"
#include "sim/scenario.h"

class ServerFlowTest : public ::testing::Test {
 public:
  using json = nlohmann::json;

  // The ASSERT macros return from Start alone, so a test that must stop after a failed start
  // checks HasFatalFailure itself.
  void Start(const json& scenario) {
    sim::ParseResult parsed = sim::ParseScenario(scenario.dump());
    ASSERT_TRUE(parsed.ok) << parsed.error;
    scenario_ = parsed.scenario;
    session_ = std::make_unique<sim::GameSession>(scenario_);
    std::string error;
    ASSERT_TRUE(session_->SetUp(error)) << error;
  }
  // Plays the actions and answers the snapshot after them.
  json Play(const std::vector<json>& actions) {
    // Play returns a value, which rules out ASSERT here, so after a parse error it carries on with
    // whatever was parsed.
    sim::ParseResult parsed = sim::ParseScenario(json{{"actions", json(actions)}}.dump());
    EXPECT_TRUE(parsed.ok) << parsed.error;
    actions_.push_back(parsed.scenario);
    for (const sim::Action& a : actions_.back().actions) session_->Do(a);
    json snapshot = json::parse(session_->Snapshot().dump());
    EXPECT_TRUE(session_->errors().empty()) << json(session_->errors()).dump();
    return snapshot;
  }
  static json Click(const std::string& window, const std::string& widget) {
    return {{"do", "click"}, {"window", window}, {"widget", widget}};
  }
  static json TypeIn(const std::string& window, const std::string& widget, const std::string& text) {
    return {{"do", "type"}, {"window", window}, {"widget", widget}, {"text", text}};
  }
  static json Frames(int n) { return {{"do", "frames"}, {"n", n}}; }
  static json Shoot() { return {{"do", "shoot"}, {"angle", 0}}; }
  json StartPlaying() {
    return Play({json{{"do", "launch"}}, Frames(60), Click("MapPreviewWindow", "playBtn"), Frames(60)});
  }
  static bool Has(const json& list, const std::string& text) {
    for (auto& entry : list)
      if (entry.is_string() && entry.get<std::string>().find(text) != std::string::npos) return true;
    return false;
  }

  // `brickvolley-server admin list` on the run's database.
  std::string AdminList() {
    const std::string out = session_->ServerDatabase() + ".admin.txt";
    engine::ChildProcess admin;
    std::string error;
    EXPECT_TRUE(admin.Start({LocalServer::FindBinary(), "admin", "list", "--database", session_->ServerDatabase()},
                            out, error))
        << error;
    // Waits at most 3000 times 10 ms, about 30 seconds; after that the file is read as it stands.
    for (int i = 0; i < 3000 && admin.Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Declared before session_, so it is destroyed after the session that was built from it.
  sim::Scenario scenario_;
  std::vector<sim::Scenario> actions_;
  std::unique_ptr<sim::GameSession> session_;
};
