// Requests to the reward server. Each request is one POST to its `path`; the
// body is the request's members as JSON, `userID` first and then the members
// of the subclass in the order they are visited below.
//
// Header-only and free of engine code so the server links these records
// without the game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "reward/protocol/wire.h"

class GCBase;

class CGBase : public std::enable_shared_from_this<CGBase> {
 public:
  static constexpr const char* PLAYERID_KEY = "PlayerId";

  // Game side only (reward/network_manager.cpp; the server never calls these).
  // SendMessage answers the request in flight, so callbacks chained after it
  // reach that request:
  //   auto req = std::make_shared<CGLookAd>(-1);
  //   req->SendMessage(5000).AddMessageEvent<GCLookAd>(OnLookAd).AddErrorAction(OnFail);
  // A request held by a shared_ptr travels itself; any other (on the stack,
  // say) is copied and the copy travels, kept alive until it is done.
  // A failure always arrives later, on a coming frame, at the global error
  // handler and then at the error action: never inside SendMessage.
  CGBase& SendMessage(int timeoutMs);
  CGBase& AddMessageEvent(std::function<void(const GCBase&)> handler);
  template <class Reply>
  CGBase& AddMessageEvent(std::function<void(const Reply&)> handler);
  // The player id as stored under "PlayerId" (decimal text, 0 when absent).
  static std::int64_t UserId();
  static void UserId(std::int64_t id);

  virtual ~CGBase() = default;

  const std::string& path() const { return path_; }

  // "CGLogin" expects "GCLogin": the receive type keys both the handler table
  // and the reply class that parses the answer.
  virtual std::string GetReceiveType() const {
    std::string name = ClassName();
    if (name.rfind("CG", 0) == 0) name.replace(0, 2, "GC");
    return name;
  }
  virtual const char* ClassName() const = 0;
  // A copy of this request (fields and callbacks); the one sent when the
  // caller's request is not held by a shared_ptr.
  virtual std::shared_ptr<CGBase> Clone() const = 0;

  CGBase& AddErrorAction(std::function<void()> action) {
    errorAction = std::move(action);
    return *this;
  }
  void InvokeErrorAction() const {
    if (errorAction) errorAction();
  }

  // The body as it goes on the wire.
  wire::OrderedJson ToBody() const {
    wire::OrderedJson out = wire::OrderedJson::object();
    wire::Writer w(out);
    const_cast<CGBase*>(this)->VisitAll(w);
    return out;
  }
  std::string BodyText() const { return ToBody().dump(); }

  // Server side: fills the request from a parsed body. Throws
  // wire::MemberError for a body that is not an object or a member of the
  // wrong type; absent members keep their defaults.
  void ReadBody(const wire::Json& body) {
    wire::Reader r(body);
    VisitAll(r);
  }

  std::function<void()> errorAction;
  std::int64_t userID = 0;

 protected:
  explicit CGBase(std::string path) : path_(std::move(path)) {}
  CGBase(const CGBase&) = default;
  CGBase& operator=(const CGBase&) = default;
  virtual void VisitMembers(wire::MemberVisitor&) {}

 private:
  void VisitAll(wire::MemberVisitor& v) {
    v.Member("userID", userID);
    VisitMembers(v);
  }
  std::string path_;
};

class CGLogin : public CGBase {
 public:
  CGLogin() : CGBase("login/v2") {}
  const char* ClassName() const override { return "CGLogin"; }
  std::shared_ptr<CGBase> Clone() const override { return std::make_shared<CGLogin>(*this); }
  std::string device = "android";
  std::string deviceidfa;
  std::string appversion;
  std::string deviceudid;
  std::string gamePackage;
  std::string realGamePackage;
  std::string channelId;
  std::string IMEI;
  std::string OAID;
  std::string Android_id;

 protected:
  void VisitMembers(wire::MemberVisitor& v) override {
    v.Member("device", device);
    v.Member("deviceidfa", deviceidfa);
    v.Member("appversion", appversion);
    v.Member("deviceudid", deviceudid);
    v.Member("gamePackage", gamePackage);
    v.Member("realGamePackage", realGamePackage);
    v.Member("channelId", channelId);
    v.Member("IMEI", IMEI);
    v.Member("OAID", OAID);
    v.Member("Android_id", Android_id);
  }
};

class CGLookAd : public CGBase {
 public:
  CGLookAd() : CGBase("look/ad/v2") {}
  explicit CGLookAd(std::int32_t passedId) : CGLookAd() { currentPassedID = passedId; }
  const char* ClassName() const override { return "CGLookAd"; }
  std::shared_ptr<CGBase> Clone() const override { return std::make_shared<CGLookAd>(*this); }
  std::int32_t currentPassedID = -1;

 protected:
  void VisitMembers(wire::MemberVisitor& v) override { v.Member("currentPassedID", currentPassedID); }
};

class CGCash : public CGBase {
 public:
  CGCash() : CGBase("cash/v2") {}
  const char* ClassName() const override { return "CGCash"; }
  std::shared_ptr<CGBase> Clone() const override { return std::make_shared<CGCash>(*this); }
};

class CGCashTrigger : public CGBase {
 public:
  CGCashTrigger() : CGBase("cash/trigger/v2") {}
  CGCashTrigger(std::string account, std::string phone, std::string name, float amount) : CGCashTrigger() {
    aliPayAccount = std::move(account);
    phoneNumber = std::move(phone);
    realName = std::move(name);
    cashNum = amount;
  }
  const char* ClassName() const override { return "CGCashTrigger"; }
  std::shared_ptr<CGBase> Clone() const override { return std::make_shared<CGCashTrigger>(*this); }
  float cashNum = 0.0f;
  std::string aliPayAccount;
  std::string phoneNumber;
  std::string realName;

 protected:
  void VisitMembers(wire::MemberVisitor& v) override {
    v.Member("cashNum", cashNum);
    v.Member("aliPayAccount", aliPayAccount);
    v.Member("phoneNumber", phoneNumber);
    v.Member("realName", realName);
  }
};

class CGCashRecord : public CGBase {
 public:
  CGCashRecord() : CGBase("cash/record/v2") {}
  const char* ClassName() const override { return "CGCashRecord"; }
  std::shared_ptr<CGBase> Clone() const override { return std::make_shared<CGCashRecord>(*this); }
};

class CGGoldList : public CGBase {
 public:
  CGGoldList() : CGBase("gold/list") {}
  const char* ClassName() const override { return "CGGoldList"; }
  std::shared_ptr<CGBase> Clone() const override { return std::make_shared<CGGoldList>(*this); }
  std::int64_t currentGold = 0;
  std::int32_t useCount = 0;

 protected:
  void VisitMembers(wire::MemberVisitor& v) override {
    v.Member("currentGold", currentGold);
    v.Member("useCount", useCount);
  }
};

class CGGoldCash : public CGBase {
 public:
  CGGoldCash() : CGBase("gold/cash") {}
  CGGoldCash(std::string acct, std::string phone, std::string name) : CGGoldCash() {
    account = std::move(acct);
    phoneNumber = std::move(phone);
    realName = std::move(name);
  }
  const char* ClassName() const override { return "CGGoldCash"; }
  std::shared_ptr<CGBase> Clone() const override { return std::make_shared<CGGoldCash>(*this); }
  std::int32_t cashId = 1;
  std::string account;
  std::string phoneNumber;
  std::string realName;

 protected:
  void VisitMembers(wire::MemberVisitor& v) override {
    v.Member("cashId", cashId);
    v.Member("account", account);
    v.Member("phoneNumber", phoneNumber);
    v.Member("realName", realName);
  }
};

class CGBubble : public CGBase {
 public:
  CGBubble() : CGBase("bubble/receive") {}
  const char* ClassName() const override { return "CGBubble"; }
  std::shared_ptr<CGBase> Clone() const override { return std::make_shared<CGBubble>(*this); }
};

class CGTurnTableTrigger : public CGBase {
 public:
  CGTurnTableTrigger() : CGBase("turntable/trigger/v2") {}
  const char* ClassName() const override { return "CGTurnTableTrigger"; }
  std::shared_ptr<CGBase> Clone() const override { return std::make_shared<CGTurnTableTrigger>(*this); }
};

namespace protocol {

// The request class served at `path` ("login/v2"), or null for an unknown path.
inline std::unique_ptr<CGBase> MakeRequest(const std::string& path) {
  if (path == "login/v2") return std::make_unique<CGLogin>();
  if (path == "look/ad/v2") return std::make_unique<CGLookAd>();
  if (path == "cash/v2") return std::make_unique<CGCash>();
  if (path == "cash/trigger/v2") return std::make_unique<CGCashTrigger>();
  if (path == "cash/record/v2") return std::make_unique<CGCashRecord>();
  if (path == "gold/list") return std::make_unique<CGGoldList>();
  if (path == "gold/cash") return std::make_unique<CGGoldCash>();
  if (path == "bubble/receive") return std::make_unique<CGBubble>();
  if (path == "turntable/trigger/v2") return std::make_unique<CGTurnTableTrigger>();
  return nullptr;
}

inline const char* const kRequestPaths[] = {"login/v2",       "look/ad/v2", "cash/v2",
                                            "cash/trigger/v2", "cash/record/v2", "gold/list",
                                            "gold/cash",       "bubble/receive", "turntable/trigger/v2"};

}  // namespace protocol
