// Replies of the reward server. A reply is read from the JSON object by
// member name; absent members stay zero, false or empty, and so do members
// of the wrong type or null (noted for the log); unknown members are
// ignored. The server writes them with the members in the order below.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reward/protocol/wire.h"

class GCBase {
 public:
  virtual ~GCBase() = default;
  virtual const char* ClassName() const = 0;

  // A member of the wrong type, null or out of range is read as absent (it
  // keeps its default); the answer lists why, one note per such member, for
  // the log. Throws wire::MemberError for a body that is not a JSON object
  // and the parser's error for text that is not JSON.
  std::vector<std::string> Read(const wire::Json& body) {
    std::vector<std::string> notes;
    wire::Reader r(body, &notes);
    VisitMembers(r);
    return notes;
  }
  std::vector<std::string> ReadText(const std::string& text) { return Read(wire::Json::parse(text)); }

  wire::OrderedJson ToJson() const {
    wire::OrderedJson out = wire::OrderedJson::object();
    wire::Writer w(out);
    const_cast<GCBase*>(this)->VisitMembers(w);
    return out;
  }
  std::string ToText() const { return ToJson().dump(); }

 protected:
  GCBase() = default;
  GCBase(const GCBase&) = default;
  GCBase& operator=(const GCBase&) = default;
  virtual void VisitMembers(wire::MemberVisitor&) {}
};

class GCLogin : public GCBase {
 public:
  const char* ClassName() const override { return "GCLogin"; }
  std::int32_t id = 0;
  bool hasRedPacket = false;
  float sumCash = 0.0f;
  std::int32_t surplusTurntableNum = 0;
  std::int32_t surplusBubbleCount = 0;
  std::int32_t cashLimit = 0;
  std::int32_t currentGold = 0;
  std::string goldList;  // a JSON integer array written as text, "[30,20,50]"

 protected:
  void VisitMembers(wire::MemberVisitor& v) override {
    v.Member("id", id);
    v.Member("hasRedPacket", hasRedPacket);
    v.Member("sumCash", sumCash);
    v.Member("surplusTurntableNum", surplusTurntableNum);
    v.Member("surplusBubbleCount", surplusBubbleCount);
    v.Member("cashLimit", cashLimit);
    v.Member("currentGold", currentGold);
    v.Member("goldList", goldList);
  }
};

class GCLookAd : public GCBase {
 public:
  const char* ClassName() const override { return "GCLookAd"; }
  bool hasRedPacket = false;

 protected:
  void VisitMembers(wire::MemberVisitor& v) override { v.Member("hasRedPacket", hasRedPacket); }
};

class GCCash : public GCBase {
 public:
  const char* ClassName() const override { return "GCCash"; }
  float redMoney = 0.0f;
  float sumCash = 0.0f;
  bool hasRedPacket = false;
  bool isIndulge = false;

 protected:
  void VisitMembers(wire::MemberVisitor& v) override {
    v.Member("redMoney", redMoney);
    v.Member("sumCash", sumCash);
    v.Member("hasRedPacket", hasRedPacket);
    v.Member("isIndulge", isIndulge);
  }
};

class GCCashTrigger : public GCBase {
 public:
  const char* ClassName() const override { return "GCCashTrigger"; }
  bool isCash = false;
  float surplusCash = 0.0f;
  std::string uuid;
  std::string TIP;

 protected:
  void VisitMembers(wire::MemberVisitor& v) override {
    v.Member("isCash", isCash);
    v.Member("surplusCash", surplusCash);
    v.Member("uuid", uuid);
    v.Member("TIP", TIP);
  }
};

class GCCashRecord : public GCBase {
 public:
  const char* ClassName() const override { return "GCCashRecord"; }
  std::string uuid;
  std::int32_t cashNum = 0;
  std::string createTime;  // decimal milliseconds since 1970-01-01 00:00 UTC

 protected:
  void VisitMembers(wire::MemberVisitor& v) override {
    v.Member("uuid", uuid);
    v.Member("cashNum", cashNum);
    v.Member("createTime", createTime);
  }
};

class GCGoldList : public GCBase {
 public:
  const char* ClassName() const override { return "GCGoldList"; }
  std::int32_t currentGold = 0;
  std::vector<std::int32_t> goldList;

 protected:
  void VisitMembers(wire::MemberVisitor& v) override {
    v.Member("currentGold", currentGold);
    v.Member("goldList", goldList);
  }
};

class GCGoldCash : public GCBase {
 public:
  const char* ClassName() const override { return "GCGoldCash"; }
  bool result = false;
  bool isCash = false;
  std::int32_t surplusCash = 0;
  std::int32_t currentGold = 0;
  std::string uuid;
  std::string TIP;

 protected:
  void VisitMembers(wire::MemberVisitor& v) override {
    v.Member("result", result);
    v.Member("isCash", isCash);
    v.Member("surplusCash", surplusCash);
    v.Member("currentGold", currentGold);
    v.Member("uuid", uuid);
    v.Member("TIP", TIP);
  }
};

class GCBubble : public GCBase {
 public:
  const char* ClassName() const override { return "GCBubble"; }
  std::int32_t currentGold = 0;
  std::int32_t surplusBubbleCount = 0;
  std::int32_t gold = 0;

 protected:
  void VisitMembers(wire::MemberVisitor& v) override {
    v.Member("currentGold", currentGold);
    v.Member("surplusBubbleCount", surplusBubbleCount);
    v.Member("gold", gold);
  }
};

class GCTurnTableTrigger : public GCBase {
 public:
  const char* ClassName() const override { return "GCTurnTableTrigger"; }
  std::int32_t areaID = 0;
  std::int32_t currentGold = 0;
  std::int32_t surplusTurntableNum = 0;
  double sumCash = 0.0;

 protected:
  void VisitMembers(wire::MemberVisitor& v) override {
    v.Member("areaID", areaID);
    v.Member("currentGold", currentGold);
    v.Member("surplusTurntableNum", surplusTurntableNum);
    v.Member("sumCash", sumCash);
  }
};

namespace protocol {

// The reply class for a receive type ("GCLogin"), or null when unknown.
inline std::unique_ptr<GCBase> MakeReply(const std::string& receiveType) {
  if (receiveType == "GCLogin") return std::make_unique<GCLogin>();
  if (receiveType == "GCLookAd") return std::make_unique<GCLookAd>();
  if (receiveType == "GCCash") return std::make_unique<GCCash>();
  if (receiveType == "GCCashTrigger") return std::make_unique<GCCashTrigger>();
  if (receiveType == "GCCashRecord") return std::make_unique<GCCashRecord>();
  if (receiveType == "GCGoldList") return std::make_unique<GCGoldList>();
  if (receiveType == "GCGoldCash") return std::make_unique<GCGoldCash>();
  if (receiveType == "GCBubble") return std::make_unique<GCBubble>();
  if (receiveType == "GCTurnTableTrigger") return std::make_unique<GCTurnTableTrigger>();
  return nullptr;
}

}  // namespace protocol
