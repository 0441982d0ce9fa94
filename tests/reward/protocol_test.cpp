// The reward protocol records: body member order, receive types, and the
// reading rules for replies.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "reward/protocol/cg_messages.h"
#include "reward/protocol/gc_messages.h"

namespace {

// The names come out in the object's own iteration order, so comparing the result with a list
// checks order as well as presence.
std::vector<std::string> Keys(const wire::OrderedJson& j) {
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  return keys;
}

// One row of the request table. The list of members is the complete body, not a subset: a member
// added to a request class must be added here too, in the position where it is written.
struct RequestCase {
  std::function<std::unique_ptr<CGBase>()> make;
  const char* path;
  const char* receiveType;
  std::vector<std::string> members;
};

}  // namespace

TEST(Protocol, RequestsWriteUserIdFirstThenTheirMembersInOrder) {
  const std::vector<RequestCase> cases = {
      {[] { return std::make_unique<CGLogin>(); }, "login/v2", "GCLogin",
       {"userID", "device", "deviceidfa", "appversion", "deviceudid", "gamePackage", "realGamePackage", "channelId",
        "IMEI", "OAID", "Android_id"}},
      {[] { return std::make_unique<CGLookAd>(); }, "look/ad/v2", "GCLookAd", {"userID", "currentPassedID"}},
      {[] { return std::make_unique<CGCash>(); }, "cash/v2", "GCCash", {"userID"}},
      {[] { return std::make_unique<CGCashTrigger>(); }, "cash/trigger/v2", "GCCashTrigger",
       {"userID", "cashNum", "aliPayAccount", "phoneNumber", "realName"}},
      {[] { return std::make_unique<CGCashRecord>(); }, "cash/record/v2", "GCCashRecord", {"userID"}},
      {[] { return std::make_unique<CGGoldList>(); }, "gold/list", "GCGoldList", {"userID", "currentGold", "useCount"}},
      {[] { return std::make_unique<CGGoldCash>(); }, "gold/cash", "GCGoldCash",
       {"userID", "cashId", "account", "phoneNumber", "realName"}},
      {[] { return std::make_unique<CGBubble>(); }, "bubble/receive", "GCBubble", {"userID"}},
      {[] { return std::make_unique<CGTurnTableTrigger>(); }, "turntable/trigger/v2", "GCTurnTableTrigger",
       {"userID"}},
  };
  // Each row is checked from both ends. The client's object must give the path, receive type and
  // body, and the server's lookup by that path must give an object of the same class.
  for (const auto& c : cases) {
    auto req = c.make();
    EXPECT_EQ(req->path(), c.path);
    EXPECT_EQ(req->GetReceiveType(), c.receiveType);
    EXPECT_EQ(Keys(req->ToBody()), c.members) << c.path;
    // A receive type that MakeReply does not know would leave the answer to this request without a
    // record to read it into.
    EXPECT_NE(protocol::MakeReply(req->GetReceiveType()), nullptr) << c.receiveType;
    auto served = protocol::MakeRequest(c.path);
    // Stops the test here on null, because the next line dereferences the pointer.
    ASSERT_NE(served, nullptr);
    EXPECT_STREQ(served->ClassName(), req->ClassName());
  }
  // The lookup takes the whole path, version included: "login/v2" is found above, while "login/v3"
  // gives null.
  EXPECT_EQ(protocol::MakeRequest("login/v3"), nullptr);
}

TEST(Protocol, BodyValuesAsTheGameSendsThem) {
  CGLogin login;
  login.userID = 9007199254740993LL;  // past double precision: must stay exact
  // A double would round the id to 9007199254740992, so the last digit shows whether it passed
  // through one. The 39 characters end two letters into the device value, which leaves the rest of
  // that text open.
  EXPECT_EQ(login.BodyText().substr(0, 39), "{\"userID\":9007199254740993,\"device\":\"an");
  EXPECT_EQ(login.ToBody()["deviceidfa"], "") << "unset strings are written as empty text";
  // The constructor argument becomes currentPassedID. The user id is still written when nobody has
  // set it, as 0.
  CGLookAd look(-1);
  EXPECT_EQ(look.BodyText(), "{\"userID\":0,\"currentPassedID\":-1}");
  // 0.3f widened to double is about 0.3000000119, yet the body must say 0.3, so the float is
  // written in its shortest form.
  CGCashTrigger cash("acct", "123", "name", 0.3f);
  EXPECT_EQ(cash.BodyText(),
            "{\"userID\":0,\"cashNum\":0.3,\"aliPayAccount\":\"acct\",\"phoneNumber\":\"123\",\"realName\":\"name\"}");
  CGGoldCash gold("a", "00000000", "n");
  // The three-argument constructor takes no cashId; the record supplies 1 itself.
  EXPECT_EQ(gold.ToBody()["cashId"], 1);
}

TEST(Protocol, ReadBodyRefusesWrongTypesAndKeepsDefaults) {
  CGCashTrigger t;
  // A partial body is accepted: the integer 100 fits the float member, "extra" is skipped, and the
  // absent realName stays empty.
  t.ReadBody(wire::Json::parse(R"({"userID":7,"cashNum":100,"extra":[1]})"));
  EXPECT_EQ(t.userID, 7);
  EXPECT_FLOAT_EQ(t.cashNum, 100.0f);
  EXPECT_EQ(t.realName, "");
  // One body for each way to be refused: a root that is not an object, text for a number, a
  // fraction for an integer, a number for text, 2^64 - 1 for a signed 64-bit id, and null.
  struct Bad {
    const char* body;
  } bad[] = {{R"([1])"}, {R"({"userID":"7"})"}, {R"({"userID":7.5})"}, {R"({"userID":7,"cashNum":"1"})"},
             {R"({"userID":7,"realName":3})"}, {R"({"userID":18446744073709551615})"}, {R"({"userID":null})"}};
  for (const Bad& b : bad) {
    CGCashTrigger r;
    EXPECT_THROW(r.ReadBody(wire::Json::parse(b.body)), wire::MemberError) << b.body;
  }
  CGGoldList g;
  // 2147483648 is one more than a 32-bit signed integer can hold, so it is refused instead of
  // wrapping to a negative count.
  EXPECT_THROW(g.ReadBody(wire::Json::parse(R"({"useCount":2147483648})")), wire::MemberError);
  // A number written with a decimal point is fine for an integer member as long as it is whole:
  // 3.0 reads as 3, while 7.5 was refused above.
  g.ReadBody(wire::Json::parse(R"({"useCount":3.0})"));
  EXPECT_EQ(g.useCount, 3);
}

TEST(Protocol, RepliesKeepZeroForAbsentMembersAndIgnoreUnknownOnes) {
  GCLogin login;
  // In the login reply goldList is a string that happens to hold array text, and it is kept as
  // text. GCGoldList below has a real array under the same name.
  login.ReadText(R"({"id":12,"goldList":"[30,20,50]","unknown":{"x":1}})");
  EXPECT_EQ(login.id, 12);
  EXPECT_EQ(login.goldList, "[30,20,50]");
  EXPECT_FALSE(login.hasRedPacket);
  EXPECT_FLOAT_EQ(login.sumCash, 0.0f);
  EXPECT_EQ(login.cashLimit, 0);

  GCGoldList list;
  list.ReadText(R"({"currentGold":5,"goldList":[1,2,3]})");
  EXPECT_EQ(list.goldList, (std::vector<std::int32_t>{1, 2, 3}));

  GCTurnTableTrigger wheel;
  // An empty object is a valid reply and leaves the numbers at zero.
  wheel.ReadText("{}");
  EXPECT_EQ(wheel.areaID, 0);
  EXPECT_DOUBLE_EQ(wheel.sumCash, 0.0);

  GCCash cash;
  // Tolerance stops at the members. Text that does not parse and a root that is not an object both
  // throw, with different exception types.
  EXPECT_THROW(cash.ReadText("not json"), wire::Json::parse_error);
  EXPECT_THROW(cash.ReadText("[1, 2]"), wire::MemberError);
}

// One member of the wrong type, null or out of range must not lose the rest
// of the reply (a login reply with a null balance still logs the player in):
// that member keeps its default and a note says why.
TEST(Protocol, RepliesReadAMemberOfTheWrongTypeOrNullAsAbsentAndNoteIt) {
  struct Case {
    const char* body;
    std::vector<std::string> notes;
  } cases[] = {
      {R"({"id":12,"sumCash":null,"hasRedPacket":true})", {"sumCash is null; read as absent"}},
      {R"({"id":12,"sumCash":"3.5","hasRedPacket":true})", {"sumCash must be a number; read as absent"}},
      {R"({"id":12,"hasRedPacket":1,"cashLimit":2.5})",
       {"hasRedPacket must be a boolean; read as absent", "cashLimit must be an integer; read as absent"}},
      {R"({"id":12,"currentGold":4294967296,"goldList":[30]})",
       {"currentGold out of range; read as absent", "goldList must be a string; read as absent"}},
      {R"({"id":12,"hasRedPacket":true,"sumCash":1.5})", {}},
  };
  for (const Case& c : cases) {
    GCLogin login;
    // Set by hand so that the zero expected below means the reader left the field alone.
    login.currentGold = 0;
    // The notes are compared as a whole list, so a surplus note fails as well. For 4294967296,
    // which is 2^32, the note is the real evidence: cut to 32 bits it would also be 0.
    EXPECT_EQ(login.ReadText(c.body), c.notes) << c.body;
    EXPECT_EQ(login.id, 12) << c.body;  // the rest of the reply is read
    EXPECT_EQ(login.goldList, "") << c.body;
    EXPECT_EQ(login.currentGold, 0) << c.body;
    EXPECT_EQ(login.cashLimit, 0) << c.body;
  }
  // An array with one bad entry is absent as a whole, not half read.
  GCGoldList list;
  // The note names the array member but describes the type its entries need. The valid 1 before
  // "two" must not survive.
  EXPECT_EQ(list.ReadText(R"({"currentGold":7,"goldList":[1,"two",3]})"),
            (std::vector<std::string>{"goldList must be an integer; read as absent"}));
  EXPECT_TRUE(list.goldList.empty());
  EXPECT_EQ(list.currentGold, 7);
  // Requests on the server stay strict: a wrong type there is refused.
  CGCashTrigger trigger;
  EXPECT_THROW(trigger.ReadBody(wire::Json::parse(R"({"cashNum":null})")), wire::MemberError);
}

TEST(Protocol, RepliesWriteMembersInOrderWithShortFloats) {
  GCCash cash;
  cash.redMoney = 0.3f;
  cash.sumCash = 12.34f;
  // 12.34f is not exactly 12.34 either, so both amounts test the short float form. Unset flags are
  // written as false, not left out.
  EXPECT_EQ(cash.ToText(), R"({"redMoney":0.3,"sumCash":12.34,"hasRedPacket":false,"isIndulge":false})");
  GCCashTrigger t;
  EXPECT_EQ(Keys(t.ToJson()), (std::vector<std::string>{"isCash", "surplusCash", "uuid", "TIP"}));
  GCGoldCash g;
  EXPECT_EQ(Keys(g.ToJson()),
            (std::vector<std::string>{"result", "isCash", "surplusCash", "currentGold", "uuid", "TIP"}));
  GCLogin l;
  EXPECT_EQ(Keys(l.ToJson()), (std::vector<std::string>{"id", "hasRedPacket", "sumCash", "surplusTurntableNum",
                                                         "surplusBubbleCount", "cashLimit", "currentGold",
                                                         "goldList"}));
  // A reply read back from its own text is the same reply.
  GCTurnTableTrigger w;
  w.areaID = 5;
  w.sumCash = 1.05;
  GCTurnTableTrigger back;
  back.ReadText(w.ToText());
  EXPECT_EQ(back.areaID, 5);
  EXPECT_DOUBLE_EQ(back.sumCash, 1.05);
}

TEST(Protocol, ErrorActionRunsOnlyWhenSet) {
  CGBubble b;
  b.InvokeErrorAction();
  int calls = 0;
  // The call is chained on the result of AddErrorAction, so it must return the request itself for
  // the counter to reach 1. The bare call before it shows that an unset action is simply skipped.
  b.AddErrorAction([&] { ++calls; }).InvokeErrorAction();
  EXPECT_EQ(calls, 1);
  EXPECT_STREQ(CGBase::PLAYERID_KEY, "PlayerId");
}
