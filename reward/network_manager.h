#pragma once
// The game's side of the reward protocol: requests go out as JSON posts on
// frame-stepped routines, whole answers are queued as messages, and the
// reward core dispatches at most one message per frame to the one handler
// registered for its reply type.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/scene.h"
#include "reward/protocol/cg_messages.h"
#include "reward/protocol/gc_messages.h"
#include "ui/singleton.h"

// One queued answer: the reply type and the raw body.
class Message {
 public:
  Message() = default;
  Message(std::string type, std::string payload) : mType(std::move(type)), mPayload(std::move(payload)) {}
  const std::string& Type() const { return mType; }
  const std::string& Payload() const { return mPayload; }

  std::string mType;
  std::string mPayload;
};

// First in, first out, under a lock: a producer may sit on another thread.
class MessageBuffer {
 public:
  void Push(Message m);
  bool TryPop(Message& out);
  bool Empty() const;
  size_t Count() const;

 private:
  mutable std::mutex lock_;
  std::deque<Message> queue_;
};

// What the reward core lends this layer; every member may be left empty.
struct RewardLink {
  std::function<bool()> isConnected;            // the player id is known
  std::function<void()> requestLogin;           // login on demand (the core rate-limits it)
  std::function<std::string()> serverBaseUrl;   // without the trailing "/"
  std::function<std::string()> gamePackage;     // reported package name ("gamePackage" header)
  std::function<void(const std::string&)> showTips;
  // A "TIPS" answer came for this reply type (its handler will not run).
  std::function<void(const std::string& receiveType)> onTipsReply;
  // The core's handler table (AddMessageEvent by receive type, replacing the
  // handler there). Empty: this layer's own MessageHandlerTable.
  std::function<void(const std::string&, std::function<void(const GCBase&)>)> addMessageEvent;
};

class NetworkManager : public orvia::Manager<NetworkManager> {
 public:
  using orvia::Manager<NetworkManager>::Init;
  // Remembers the component the send routines run on and starts a fresh queue.
  void Init(engine::Component* host);
  void SendMessage(std::shared_ptr<CGBase> request, const std::string& url, const std::string& receiveType,
                   std::string json, int timeoutMs);
  bool HasBufferedMessage() const;
  // Removes and answers the oldest message; an empty one when there is none.
  Message GetBufferedMessage();
  MessageBuffer& buffer() { return *buffer_; }

  // The dispatch step, for whoever holds the handler table (the reward core
  // runs it once per frame): takes at most one queued message; a text with
  // "TIPS" goes to the toast; anything else is read as the reply class of
  // its type (members of the wrong type read as absent, each logged) and
  // handed to the handler `lookup` answers for the type, if any. A broken
  // text or a failing handler is caught and logged; dispatch goes on.
  using Handler = std::function<void(const GCBase&)>;
  using HandlerLookup = std::function<const Handler*(const std::string& receiveType)>;
  // What runs instead of the handler when a reply of a type is a "TIPS" toast.
  using TipsLookup = std::function<const std::function<void()>*(const std::string& receiveType)>;
  void DispatchOne(const HandlerLookup& lookup, const TipsLookup& tips = {});

  // Reports `request` failed on a coming frame: the global handler, then its
  // own error action. Failures never reach callers inside SendMessage.
  void FailLater(std::shared_ptr<CGBase> request, std::string error);

  // Runs for every failed request, before the request's own error action.
  static std::function<void(const CGBase&)> errorHandlerAction;

  RewardLink link;

  // The transfer timeout for a request's timeout: whole seconds, at least one
  // (a sub-second value must not turn into "no limit").
  static int TimeoutSeconds(int timeoutMs);

 private:
  engine::Ref<engine::Component> host_;
  std::shared_ptr<MessageBuffer> buffer_ = std::make_shared<MessageBuffer>();
};

// Handlers by reply type, one each; the last registration wins. This
// layer's own table, used while the reward core has not lent its own
// (RewardLink::addMessageEvent) and by tests of this layer.
class MessageHandlerTable {
 public:
  using Handler = std::function<void(const GCBase&)>;
  static MessageHandlerTable& Instance();

  void AddMessageEvent(const std::string& receiveType, Handler handler);
  bool Has(const std::string& receiveType) const;
  // False when the type has no entry.
  bool Remove(const std::string& receiveType) { return handlers_.erase(receiveType) > 0; }
  // Runs instead of the handler when a reply of this type is a "TIPS" toast,
  // so a caller waiting for the answer can let go; the last one wins.
  void AddTipsEvent(const std::string& receiveType, std::function<void()> onTips);
  // The dispatch step: handles at most one queued message.
  void DispatchOne(NetworkManager& network);
  void Clear() {
    handlers_.clear();
    tipsHandlers_.clear();
  }

 private:
  std::map<std::string, Handler> handlers_;
  std::map<std::string, std::function<void()>> tipsHandlers_;
};

template <class Reply>
CGBase& CGBase::AddMessageEvent(std::function<void(const Reply&)> handler) {
  return AddMessageEvent([handler = std::move(handler)](const GCBase& reply) {
    const auto* typed = dynamic_cast<const Reply*>(&reply);
    if (!typed) throw std::runtime_error(std::string("reply is ") + reply.ClassName() + ", not the one the handler takes");
    handler(*typed);
  });
}
