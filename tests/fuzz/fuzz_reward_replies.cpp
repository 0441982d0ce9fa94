// The game's side of reward server replies: bodies queued as the network
// layer queues them, read leniently into their reply class and handed to the
// handlers the reward core (and the gold list) registered for them, one per
// frame, as in the game. The input is a run of replies separated by 0xFF
// bytes (never part of UTF-8 text); each reply's first byte picks its type.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "config/app_platform.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "reward/gold_list_manager.h"
#include "reward/network_manager.h"
#include "reward/red_envelope_manager.h"
#include "reward/red_packet_triggers.h"

namespace {

const char* const kReplyTypes[] = {"GCLogin",    "GCLookAd",   "GCCash",   "GCCashTrigger",     "GCCashRecord",
                                   "GCGoldList", "GCGoldCash", "GCBubble", "GCTurnTableTrigger"};
constexpr size_t kMaxReplies = 16;

struct Listener : RedPacketListener {
  void onOpen() override {}
  void onInitSuccess(const GCLogin&) override {}
  void onRedPacketOpenCount() override {}
  void onRedPacketCloseCount() override {}
  void onShowWaitOpen() override {}
  void onCloseWaitOpen() override {}
};

void Frames(int n) {
  for (int i = 0; i < n; ++i) engine::Engine::Instance().Step(1.0f / 60.0f);
}

RedEnvelopeManager& FreshCore() {
  static const bool once = [] {
    engine::Log::SetEcho(false);
    AppPlatform::SetSystemLanguageProvider([] { return std::string("English"); });
    RedEnvelopeManager::SetWallClock([] { return 1'000'000.0; });
    RedEnvelopeManager::SetTransport([](const std::shared_ptr<CGBase>&, int) {});  // nothing leaves
    return true;
  }();
  (void)once;
  engine::Engine::Instance().Reset();
  engine::PlayerPrefs::UseMemoryStore();
  RegisterRewardComponents();
  MessageHandlerTable::Instance().Clear();
  GoldListManager::ResetForTests();
  NetworkManager::errorHandlerAction = {};
  auto& hooks = RedEnvelopeManager::hooks();
  hooks = {};
  hooks.showTips = [](const std::string&) {};
  hooks.localize = [](const std::string& key) { return key + " ${0} {0}"; };
  RedPacketConfig config;
  config.isOpenRedEnvelope = true;
  config.redPacketServerUrl = std::vector<std::string>{"http://127.0.0.1:9"};
  config.isADSuccessCountTime = false;
  config.showGetEffect = false;
  auto* core = engine::GameObject::Create("RedEnvelopeManager")->AddComponent<RedEnvelopeManager>();
  engine::Engine::Instance().Step(0);
  core->Init(config, std::make_shared<Listener>());
  // Every request the core makes registers the handler of its reply.
  core->CheckRedPacket();
  core->RequestCGCash();
  core->RequestCashRecord();
  MessageHandlerTable::Instance().AddMessageEvent("GCGoldList", [](const GCBase& reply) {
    GoldListManager::Instance().ReceiveGoldListMsg(static_cast<const GCGoldList&>(reply));
  });
  return *core;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FreshCore();
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  NetworkManager& network = NetworkManager::Instance();
  for (size_t n = 0; !rest.empty() && n < kMaxReplies; ++n) {
    const size_t end = rest.find('\xFF');
    std::string_view reply = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (reply.empty()) continue;
    const char* type = kReplyTypes[static_cast<unsigned char>(reply[0]) % std::size(kReplyTypes)];
    network.buffer().Push(Message(type, std::string(reply.substr(1))));
    Frames(1);
  }
  Frames(30);  // what the replies started (counters, animations) runs on
  engine::Engine::Instance().Reset();
  return 0;
}
