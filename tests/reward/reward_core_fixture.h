#pragma once
// A reward core on a manual wall clock, with requests caught instead of sent
// and replies pushed into the network queue, so the dispatch step, the
// handler table and the core run exactly as in the game.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/app_platform.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "reward/network_manager.h"
#include "reward/red_envelope_manager.h"
#include "reward/red_packet_triggers.h"

struct RecordingListener : RedPacketListener {
  std::vector<std::string> calls;
  bool openOnOpen = false;  // onOpen opens at once, as the game does for a first packet
  void onOpen() override {
    calls.push_back("onOpen");
    if (openOnOpen) RedEnvelopeManager::Instance()->OpenRedPacket();
  }
  void onInitSuccess(const GCLogin&) override { calls.push_back("onInitSuccess"); }
  void onRedPacketOpenCount() override { calls.push_back("onRedPacketOpenCount"); }
  void onRedPacketCloseCount() override { calls.push_back("onRedPacketCloseCount"); }
  void onShowWaitOpen() override { calls.push_back("onShowWaitOpen"); }
  void onCloseWaitOpen() override { calls.push_back("onCloseWaitOpen"); }
  int Count(const std::string& name) const { return static_cast<int>(std::count(calls.begin(), calls.end(), name)); }
};

class RewardCoreTest : public ::testing::Test {
 public:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Engine::Instance().Reset();
    engine::PlayerPrefs::UseMemoryStore();
    AppPlatform::SetSystemLanguageProvider([this] { return language; });
    logToken = engine::Log::AddListener([this](engine::LogLevel, const std::string& text) { log.push_back(text); });
    RegisterRewardComponents();
    MessageHandlerTable::Instance().Clear();
    NetworkManager::errorHandlerAction = {};
    RedEnvelopeManager::SetWallClock([this] { return now; });
    RedEnvelopeManager::SetTransport([this](const std::shared_ptr<CGBase>& r, int) { sent.push_back(r); });
    auto& h = RedEnvelopeManager::hooks();
    h = {};
    h.showTips = [this](const std::string& t) { tips.push_back(t); };
    h.localize = [](const std::string& key) {
      static const std::map<std::string, std::string> texts{
          {"多少钱", "${0}"},        {"yue", "Balance: ${0}"}, {"cashLimit", "Cash out at ${0}"},
          {"jine", "Amount: ${0}"}, {"cashnum", "Reach ${0}"}, {"dingdanhao", "Order {0}"},
          {"riqi", "Date {0}"}};
      auto it = texts.find(key);
      return it == texts.end() ? key : it->second;
    };
    config.isOpenRedEnvelope = true;
    config.redPacketServerUrl = std::vector<std::string>{"http://127.0.0.1:9"};
    config.isADSuccessCountTime = false;
    config.showGetEffect = false;
    listener = std::make_shared<RecordingListener>();
  }

  void TearDown() override {
    RedEnvelopeManager::SetWallClock({});
    RedEnvelopeManager::SetTransport({});
    RedEnvelopeManager::hooks() = {};
    NetworkManager::errorHandlerAction = {};
    AppPlatform::ResetProviders();
    engine::Log::RemoveListener(logToken);
    engine::Engine::Instance().Reset();
  }

  // A core, initialised with `config` (a login goes out).
  RedEnvelopeManager& MakeCore() {
    core = engine::GameObject::Create("RedEnvelopeManager")->AddComponent<RedEnvelopeManager>();
    engine::Engine::Instance().Step(0);
    core->Init(config, listener);
    return *core;
  }

  // Answers with `json` for reply type `type` and runs the frame that dispatches it.
  void Reply(const std::string& type, const std::string& json) {
    NetworkManager::Instance().buffer().Push(Message(type, json));
    Frames(1);
  }
  // A transport failure of `request`, as the network layer reports it.
  static void Fail(const std::shared_ptr<CGBase>& request) {
    if (NetworkManager::errorHandlerAction) NetworkManager::errorHandlerAction(*request);
    request->InvokeErrorAction();
  }
  void LogIn(const std::string& reply = R"({"id": 42, "sumCash": 0, "cashLimit": 100})") {
    Reply("GCLogin", reply);
  }
  // The waiting dialog shown and closed unopened, `times` times.
  void CloseWaitingDialog(int times) {
    for (int i = 0; i < times; ++i) {
      core->ShowWaitOpen();
      core->CloseRedEnvelope();
      Frames(20);
    }
  }
  // A player with $1, offered a packet, opens $0.25.
  RedEnvelopeManager& OpenAQuarterOnADollar() {
    RedEnvelopeManager& c = MakeCore();
    LogIn(R"({"id": 3, "sumCash": 1})");
    c.CheckRedPacket();
    Reply("GCLookAd", R"({"hasRedPacket": true})");
    c.OpenRedPacket();
    Reply("GCCash", R"({"redMoney": 0.25, "sumCash": 1.25})");
    return c;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Instance().Step(1.0f / 60.0f);
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (auto& r : sent) paths.push_back(r->path());
    return paths;
  }
  int CountSent(const std::string& path) const {
    int n = 0;
    for (auto& r : sent) n += r->path() == path;
    return n;
  }
  bool Logged(const std::string& text) const { return std::find(log.begin(), log.end(), text) != log.end(); }

  double now = 1'000'000.0;
  std::string language = "English";
  RedPacketConfig config;
  std::shared_ptr<RecordingListener> listener;
  RedEnvelopeManager* core = nullptr;
  std::vector<std::shared_ptr<CGBase>> sent;
  std::vector<std::string> tips, log;
  int logToken = 0;
};
