#include "reward/network_manager.h"

#include <charconv>

#include "config/config_manager.h"
#include "config/game_config.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/routine.h"
#include "reward/game_utils.h"
#include "ui/main_thread_dispatcher.h"

using engine::Log;

// ---------------------------------------------------------------- buffer

void MessageBuffer::Push(Message m) {
  std::lock_guard<std::mutex> hold(lock_);
  queue_.push_back(std::move(m));
}

bool MessageBuffer::TryPop(Message& out) {
  std::lock_guard<std::mutex> hold(lock_);
  if (queue_.empty()) return false;
  out = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

bool MessageBuffer::Empty() const {
  std::lock_guard<std::mutex> hold(lock_);
  return queue_.empty();
}

size_t MessageBuffer::Count() const {
  std::lock_guard<std::mutex> hold(lock_);
  return queue_.size();
}

// ---------------------------------------------------------------- sending

namespace {

bool DebugOn() {
  auto config = GameConfigHelper::GetConfig<BrickConfig>();
  return config && config->redPacketConfig.debugOn;
}

// Shared between a send routine and its transfer's callback, so a routine
// stopped with its host leaves nothing dangling.
struct Pending {
  bool done = false;
  engine::HttpResponse response;
};

void Fail(const std::shared_ptr<CGBase>& request, const std::string& error) {
  Log::Error(error);
  if (!request) return;
  if (NetworkManager::errorHandlerAction) NetworkManager::errorHandlerAction(*request);
  request->InvokeErrorAction();
}

engine::Routine SendRoutine(std::shared_ptr<CGBase> request, std::string url, std::string receiveType,
                            std::string json, int timeoutMs, std::shared_ptr<MessageBuffer> buffer,
                            std::string gamePackage) {
  Log::Info("Network Send====" + receiveType);
  auto pending = std::make_shared<Pending>();
  engine::HttpRequest http;
  http.method = "POST";
  http.url = url;
  http.body = std::move(json);
  http.headers = {{"gamePackage", gamePackage}, {"deviceudid", GameUtils::GetUDID()}};
  http.timeoutSeconds = NetworkManager::TimeoutSeconds(timeoutMs);
  engine::Http::Send(std::move(http), [pending](const engine::HttpResponse& r) {
    pending->response = r;
    pending->done = true;
  });
  co_await engine::WaitUntil([pending] { return pending->done; });
  const engine::HttpResponse& r = pending->response;
  if (!r.transportOk()) {
    Fail(request, r.error);
    co_return;
  }
  if (r.status >= 400) {
    Fail(request, "HTTP/1.1 " + std::to_string(r.status));
    co_return;
  }
  if (!r.body.empty()) buffer->Push(Message(receiveType, r.body));
}

}  // namespace

std::function<void(const CGBase&)> NetworkManager::errorHandlerAction;

int NetworkManager::TimeoutSeconds(int timeoutMs) { return timeoutMs < 1000 ? 1 : timeoutMs / 1000; }

void NetworkManager::Init(engine::Component* host) {
  host_ = host;
  orvia::MainThreadDispatcher::Instance();
  buffer_ = std::make_shared<MessageBuffer>();
  // Certificates and host names are always verified by engine::Http.
}

void NetworkManager::SendMessage(std::shared_ptr<CGBase> request, const std::string& url,
                                 const std::string& receiveType, std::string json, int timeoutMs) {
  std::string package = link.gamePackage ? link.gamePackage() : "";
  engine::Routine routine = SendRoutine(std::move(request), url, receiveType, std::move(json), timeoutMs, buffer_,
                                        std::move(package));
  if (engine::Component* host = host_.get())
    engine::StartRoutine(host, std::move(routine));
  else
    engine::StartRoutine(std::move(routine));
}

bool NetworkManager::HasBufferedMessage() const { return !buffer_->Empty(); }

Message NetworkManager::GetBufferedMessage() {
  Message m;
  buffer_->TryPop(m);
  return m;
}

// ---------------------------------------------------------------- requests

std::int64_t CGBase::UserId() {
  std::string text = engine::PlayerPrefs::GetString(PLAYERID_KEY, "0");
  std::int64_t id = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  return ec == std::errc() && end == text.data() + text.size() ? id : 0;
}

void CGBase::UserId(std::int64_t id) { engine::PlayerPrefs::SetString(PLAYERID_KEY, std::to_string(id)); }

CGBase& CGBase::SendMessage(int timeoutMs) {
  NetworkManager& network = NetworkManager::Instance();
  const RewardLink& link = network.link;
  bool connected = link.isConnected ? link.isConnected() : UserId() != 0;
  if (!connected && path() != "login/v2" && link.requestLogin) link.requestLogin();
  userID = UserId();
  if (DebugOn()) Log::Info("向服务器发送" + path());
  std::shared_ptr<CGBase> self = weak_from_this().lock();
  if (!self) Log::Error("reward request " + std::string(ClassName()) + " is not shared: its callbacks cannot run");
  std::string base = link.serverBaseUrl ? link.serverBaseUrl() : "";
  if (base.empty()) {
    Fail(self, "no reward server address for " + path());
    return *this;
  }
  network.SendMessage(self, base + "/" + path(), GetReceiveType(), BodyText(), timeoutMs);
  return *this;
}

CGBase& CGBase::AddMessageEvent(std::function<void(const GCBase&)> handler) {
  MessageHandlerTable::Instance().AddMessageEvent(GetReceiveType(), std::move(handler));
  return *this;
}

// ---------------------------------------------------------------- dispatch

MessageHandlerTable& MessageHandlerTable::Instance() {
  static MessageHandlerTable* table = new MessageHandlerTable();
  return *table;
}

void MessageHandlerTable::AddMessageEvent(const std::string& receiveType, Handler handler) {
  handlers_[receiveType] = std::move(handler);
}

void MessageHandlerTable::AddTipsEvent(const std::string& receiveType, std::function<void()> onTips) {
  tipsHandlers_[receiveType] = std::move(onTips);
}

bool MessageHandlerTable::Has(const std::string& receiveType) const {
  auto it = handlers_.find(receiveType);
  return it != handlers_.end() && it->second;
}

namespace {
// Drops the first `count` characters of UTF-8 text (not bytes).
std::string DropCharacters(const std::string& text, size_t count) {
  size_t i = 0;
  for (size_t seen = 0; i < text.size() && seen < count; ++seen) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return text.substr(i);
}
}  // namespace

void MessageHandlerTable::DispatchOne(NetworkManager& network) {
  if (!network.HasBufferedMessage()) return;
  Message m = network.GetBufferedMessage();
  const std::string& text = m.Payload();
  if (DebugOn()) {
    Log::Info("收到服务器消息" + m.Type());
    Log::Info("收到服务器消息" + text);
  }
  if (text.find("TIPS") != std::string::npos) {
    if (network.link.showTips) network.link.showTips(DropCharacters(text, 5));
    auto tips = tipsHandlers_.find(m.Type());
    if (tips != tipsHandlers_.end() && tips->second) tips->second();
    return;
  }
  try {
    std::unique_ptr<GCBase> reply = protocol::MakeReply(m.Type());
    if (!reply) throw std::runtime_error("no reply class for this type");
    reply->ReadText(text);
    auto it = handlers_.find(m.Type());
    if (it != handlers_.end() && it->second) it->second(*reply);
  } catch (const std::exception& e) {
    Log::Error("捕获到消息错误,类型为:" + m.Type());
    Log::Error(e.what());
  }
}
