/*
 * Carries a reward request from CGBase::SendMessage to the handler registered for its reply type.
 * Sending fills in the player id, finds the server address and starts a routine that posts the
 * JSON body and waits for the answer across frames. An answer with a body is queued in the
 * MessageBuffer under its reply type, while a failure goes to the error actions instead.
 * DispatchOne later removes one message and either shows it as a tip or parses it and calls the
 * handler that the caller's lookup finds.
 */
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
  // Test and removal share one lock, so two consumers cannot both claim the last message. On an
  // empty queue `out` is left untouched.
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
  // Without a loaded config, debug output counts as off.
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
  if (NetworkManager::errorHandlerAction) NetworkManager::errorHandlerAction(*request);
  request->InvokeErrorAction();
}

// A failure found before anything was sent still arrives on a later frame,
// after the caller has attached its error action.
engine::Routine FailNextFrame(std::shared_ptr<CGBase> request, std::string error) {
  co_await engine::WaitNextFrame{};
  Fail(request, error);
}

void Start(const engine::Ref<engine::Component>& host, engine::Routine routine) {
  // When the reference gives no component, the routine runs without a host instead of being
  // dropped.
  if (engine::Component* h = host.get())
    engine::StartRoutine(h, std::move(routine));
  else
    engine::StartRoutine(std::move(routine));
}

// The parameters are taken by value because the routine outlives the call that started it;
// references could dangle after the first suspension.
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
  // The callback stores the response before it sets done, so the routine finds a complete answer
  // when it resumes.
  co_await engine::WaitUntil([pending] { return pending->done; });
  const engine::HttpResponse& r = pending->response;
  if (!r.transportOk()) {
    Fail(request, r.error);
    co_return;
  }
  // Any status from 400 up is a failure whatever its body says: 404 is reported as "HTTP/1.1 404".
  if (r.status >= 400) {
    Fail(request, "HTTP/1.1 " + std::to_string(r.status));
    co_return;
  }
  // An empty body queues nothing, so for such an answer neither the handler nor the error action
  // runs.
  if (!r.body.empty()) buffer->Push(Message(receiveType, r.body));
}

}  // namespace

std::function<void(const CGBase&)> NetworkManager::errorHandlerAction;

// The division rounds down: 5999 gives 5, while 400, 0 and negative values give 1.
int NetworkManager::TimeoutSeconds(int timeoutMs) { return timeoutMs < 1000 ? 1 : timeoutMs / 1000; }

void NetworkManager::Init(engine::Component* host) {
  host_ = host;
  orvia::MainThreadDispatcher::Instance();
  // Routines already under way hold the previous buffer through their own shared pointer, so their
  // late answers stay out of the new queue.
  buffer_ = std::make_shared<MessageBuffer>();
  // Certificates and host names are always verified by engine::Http.
}

void NetworkManager::SendMessage(std::shared_ptr<CGBase> request, const std::string& url,
                                 const std::string& receiveType, std::string json, int timeoutMs) {
  // Read at each send, so a changed package name applies from the next request on; without a link
  // the header is empty.
  std::string package = link.gamePackage ? link.gamePackage() : "";
  Start(host_, SendRoutine(std::move(request), url, receiveType, std::move(json), timeoutMs, buffer_,
                           std::move(package)));
}

void NetworkManager::FailLater(std::shared_ptr<CGBase> request, std::string error) {
  Start(host_, FailNextFrame(std::move(request), std::move(error)));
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
  // The whole text must be a number that fits. "12a" stops before the end, and an empty or
  // overflowing text sets an error; each of these reads as 0, the value taken as "not logged in"
  // below.
  return ec == std::errc() && end == text.data() + text.size() ? id : 0;
}

void CGBase::UserId(std::int64_t id) { engine::PlayerPrefs::SetString(PLAYERID_KEY, std::to_string(id)); }

CGBase& CGBase::SendMessage(int timeoutMs) {
  NetworkManager& network = NetworkManager::Instance();
  const RewardLink& link = network.link;
  bool connected = link.isConnected ? link.isConnected() : UserId() != 0;
  // The login request itself is excluded, or sending it would ask for a login again. Asking does
  // not hold this request back: it goes on with whatever id is stored.
  if (!connected && path() != "login/v2" && link.requestLogin) link.requestLogin();
  userID = UserId();
  if (DebugOn()) Log::Info("向服务器发送" + path());
  // The request in flight must live until its answer or failure: a request
  // nobody shares is copied, and the copy is the one answered.
  std::shared_ptr<CGBase> self = weak_from_this().lock();
  // Cloned after userID is set, so the copy carries the current id.
  if (!self) self = Clone();
  std::string base = link.serverBaseUrl ? link.serverBaseUrl() : "";
  if (base.empty()) {
    network.FailLater(self, "no reward server address for " + path());
    return *self;
  }
  network.SendMessage(self, base + "/" + path(), GetReceiveType(), self->BodyText(), timeoutMs);
  // Returns the object that will be answered, which may be the copy, so an error action must be
  // attached to this result and not to the original. A copy is owned by its routine; do not keep
  // the reference.
  return *self;
}

CGBase& CGBase::AddMessageEvent(std::function<void(const GCBase&)> handler) {
  // The table is chosen at the time of the call; handlers registered here before the link is
  // filled in are not moved over.
  const RewardLink& link = NetworkManager::Instance().link;
  if (link.addMessageEvent)
    link.addMessageEvent(GetReceiveType(), std::move(handler));
  else
    MessageHandlerTable::Instance().AddMessageEvent(GetReceiveType(), std::move(handler));
  return *this;
}

// ---------------------------------------------------------------- dispatch

MessageHandlerTable& MessageHandlerTable::Instance() {
  // Never destroyed, so it stays usable while other statics are torn down at exit.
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
  // An entry holding an empty function counts as absent.
  return it != handlers_.end() && it->second;
}

namespace {
// Drops the first `count` characters of UTF-8 text (not bytes).
std::string DropCharacters(const std::string& text, size_t count) {
  // Bytes of the form 10xxxxxx continue a character and are skipped with its first byte. A
  // three-byte character therefore counts as one, and text shorter than `count` gives "".
  size_t i = 0;
  for (size_t seen = 0; i < text.size() && seen < count; ++seen) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return text.substr(i);
}
}  // namespace

void MessageHandlerTable::DispatchOne(NetworkManager& network) {
  // The lookups hand out pointers into the maps. Adding other types leaves them valid, but
  // removing the entry itself does not.
  network.DispatchOne(
      [this](const std::string& type) -> const Handler* {
        auto it = handlers_.find(type);
        return it == handlers_.end() ? nullptr : &it->second;
      },
      [this](const std::string& type) -> const std::function<void()>* {
        auto it = tipsHandlers_.find(type);
        return it == tipsHandlers_.end() ? nullptr : &it->second;
      });
}

void NetworkManager::DispatchOne(const HandlerLookup& lookup, const TipsLookup& tips) {
  NetworkManager& network = *this;
  if (!network.HasBufferedMessage()) return;
  // Removed before it is handled, so a message that fails is not tried again.
  Message m = network.GetBufferedMessage();
  const std::string& text = m.Payload();
  if (DebugOn()) {
    Log::Info("收到服务器消息" + m.Type());
    Log::Info("收到服务器消息" + text);
  }
  // A tip skips both parsing and the reply handler. Five characters are cut, so "TIPS:Try later"
  // shows "Try later"; the two hooks then tell waiting callers that no normal reply will follow.
  if (text.find("TIPS") != std::string::npos) {
    if (network.link.showTips) network.link.showTips(DropCharacters(text, 5));
    if (network.link.onTipsReply) network.link.onTipsReply(m.Type());
    const std::function<void()>* onTips = tips ? tips(m.Type()) : nullptr;
    if (onTips && *onTips) (*onTips)();
    return;
  }
  try {
    std::unique_ptr<GCBase> reply = protocol::MakeReply(m.Type());
    // Thrown so that an unknown type ends in the same log path as a broken text or a failing
    // handler.
    if (!reply) throw std::runtime_error("no reply class for this type");
    for (const std::string& note : reply->ReadText(text)) Log::Warning("Reply " + m.Type() + ": " + note);
    const Handler* handler = lookup ? lookup(m.Type()) : nullptr;
    // The reply is destroyed when this block ends, so a handler must copy what it wants to keep. A
    // typed handler given another class throws, and the catch below logs it.
    if (handler && *handler) (*handler)(*reply);
  } catch (const std::exception& e) {
    Log::Error("捕获到消息错误,类型为:" + m.Type());
    Log::Error(e.what());
  }
}
