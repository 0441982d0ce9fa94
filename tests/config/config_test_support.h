#pragma once
// Shared pieces of the configuration tests: a loopback configuration server
// whose answers a test scripts, and a fixture with a clean engine, memory
// preferences and a fresh loader.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "config/app_platform.h"
#include "config/config_manager.h"
#include "config/eval_utils.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "tests/support/temp_dir.h"

namespace bvtest {

// Serves GET /config from a script of answers; the last answer repeats.
class ConfigServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
  };

  ConfigServer() {
    server_.set_keep_alive_max_count(1);
    server_.Get("/config", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mutex_);
      queries_.push_back(req.params);
      Answer a = answers_.empty() ? Answer{404, ""} : answers_.front();
      if (answers_.size() > 1) answers_.pop_front();
      res.status = a.status;
      res.set_content(a.body, "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~ConfigServer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  void Script(std::vector<Answer> answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.assign(answers.begin(), answers.end());
  }
  size_t Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queries_.size();
  }
  httplib::Params Query(size_t i) {
    std::lock_guard<std::mutex> lock(mutex_);
    return queries_.at(i);
  }
  std::string UrlFormat() const { return "http://127.0.0.1:" + std::to_string(port_) + "/config?version={0}&t={1}"; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::deque<Answer> answers_;
  std::vector<httplib::Params> queries_;
};

// A port nothing listens on: connections are refused at once.
inline std::string DeadUrl() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 1;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  if (fd >= 0) ::close(fd);  // bound, never listened, now closed: connections are refused
  return "http://127.0.0.1:" + std::to_string(port) + "/config?v={0}&t={1}";
}

// A one-record document; `keys` are extra record keys, e.g. "\"startExtraBall\": 3".
inline std::string Doc(const std::string& keys) {
  return R"({"configs": [{"openDebugLog": true)" + (keys.empty() ? "" : ", " + keys) + "}]}";
}

class ConfigFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Log::SetEnabled(true);
    engine::Engine::Instance().Reset();
    engine::PlayerPrefs::UseMemoryStore();
    engine::PlayerPrefs::DeleteAll();
    engine::Random::InitState(7);
    ConfigManager<BrickConfig>::Instance().Reset();
    GameConfigHelper::Reset();
    AppConfig::Reset();
    AppPlatform::ResetProviders();
    EvalUtils::SetTrackingSender({});
    log.Clear();
  }
  void TearDown() override {
    ConfigManager<BrickConfig>::Instance().Reset();
    GameConfigHelper::Reset();
    AppConfig::Reset();
    AppPlatform::ResetProviders();
    EvalUtils::SetTrackingSender({});
    engine::Resources::ClearOverrides();
    engine::Resources::SetRoot({});
    engine::Engine::Instance().Reset();
    engine::Log::SetEnabled(true);
  }

  // Runs 0.2-second frames until `done` holds, for at most `gameSeconds` of
  // game time and five seconds of real time (HTTP answers arrive on their own
  // thread, so the loop yields briefly between frames). Timing checks stamp
  // game time in the loader's log lines rather than counting frames.
  static bool PumpUntil(const std::function<bool()>& done, double gameSeconds = 3600) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    double elapsed = 0;
    while (!done()) {
      if (elapsed > gameSeconds || std::chrono::steady_clock::now() > until) return false;
      engine::Engine::Instance().Step(0.2);
      elapsed += 0.2;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Error lines seen so far.
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto& line : log.Lines())
      if (line.level == engine::LogLevel::Error) out.push_back(line.text);
    return out;
  }

  engine::LogCapture log;
};

}  // namespace bvtest
