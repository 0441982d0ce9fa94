/*
 * Drives the reward network layer from a sent request to the callback that receives its outcome,
 * using a stub server and hand-stepped engine frames. SendMessage starts a transfer, stepping the
 * engine moves it along, and a usable answer ends up in the manager's buffer as a type name with
 * its text. DispatchOne then takes one message, builds the typed reply and calls the handler
 * registered for that type. Failures skip the buffer and run the error callbacks on a later frame.
 * The manager, the handler table and the preferences are shared by the whole process, so the
 * fixture sets them afresh for each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/engine.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "reward/game_utils.h"
#include "reward/install_secret.h"
#include "reward/network_manager.h"
#include "tests/support/reward_server_stub.h"

using namespace engine;

namespace {

using bvtest::RewardServerStub;

// Gives each test a server of its own and a manager wired to it. The hooks capture the fixture, so
// they must not stay installed once it is gone.
class NetworkManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Engine::Instance().Reset();
    // Starts without a stored player id, which is why request bodies carry userID 0 unless a test
    // sets one.
    PlayerPrefs::UseMemoryStore();
    host = GameObject::Create("RewardCore")->AddComponent<Component>();
    net().Init(host);
    // Clears hooks a previous test may have set. Those not assigned below stay empty; without
    // addMessageEvent, handlers are registered in MessageHandlerTable.
    net().link = {};
    net().link.serverBaseUrl = [this] { return server.base(); };
    net().link.gamePackage = [] { return "com.example.bricks"; };
    net().link.showTips = [this](const std::string& t) { tips.push_back(t); };
    NetworkManager::errorHandlerAction = nullptr;
    // Handlers capture local variables of the test that added them by reference, so one left over
    // from an earlier test would write to variables that no longer exist.
    MessageHandlerTable::Instance().Clear();
  }
  void TearDown() override {
    NetworkManager::errorHandlerAction = nullptr;
    net().link = {};
    Engine::Instance().Reset();
  }
  static NetworkManager& net() { return NetworkManager::Instance(); }

  // Runs frames until `ready` holds or five seconds pass.
  template <class F>
  void PumpUntil(F ready) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ready() && std::chrono::steady_clock::now() < until) {
      // The step lets the engine advance its transfers, and the sleep gives the server real time
      // to answer; a simulated frame takes almost none.
      Engine::Instance().Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A fatal failure leaves only this helper, not the test that called it, so the lines after a
    // PumpUntil still run after a timeout.
    ASSERT_TRUE(ready()) << "timed out";
  }
  // For checks that something does not happen: with no condition to wait for, a late effect is
  // given a fixed number of frames to show itself.
  void PumpFrames(int n) {
    for (int i = 0; i < n; ++i) {
      Engine::Instance().Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  RewardServerStub server;
  Component* host = nullptr;
  std::vector<std::string> tips;
};

TEST_F(NetworkManagerTest, LoginTravelsWithHeadersAndItsAnswerReachesTheTypedHandler) {
  server.Reply("/login/v2", 200, R"({"id":77,"hasRedPacket":true,"sumCash":1.5,"goldList":"[30,20]"})");
  auto login = std::make_shared<CGLogin>();
  login->appversion = "1.0.3";
  GCLogin got;
  login->SendMessage(5000).AddMessageEvent<GCLogin>([&](const GCLogin& r) { got = r; });
  // Pumping only brings the answer into the buffer. The handler runs in the DispatchOne call that
  // follows, on this thread.
  PumpUntil([&] { return net().HasBufferedMessage(); });
  MessageHandlerTable::Instance().DispatchOne(net());
  EXPECT_EQ(got.id, 77);
  EXPECT_TRUE(got.hasRedPacket);
  EXPECT_FLOAT_EQ(got.sumCash, 1.5f);
  // The list arrives as a JSON string and is kept as text, not parsed into numbers.
  EXPECT_EQ(got.goldList, "[30,20]");

  ASSERT_EQ(server.requests(), 1u);
  std::string body = server.bodies()[0];
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(body.rfind("{\"userID\":0,\"device\":\"android\",", 0), 0u) << body;  // fresh install: id 0, member order
  EXPECT_NE(body.find("\"appversion\":\"1.0.3\""), std::string::npos);
  // The stub records the three header values joined by "|". Asking for the device id and the
  // secret again must give the values that were sent.
  EXPECT_EQ(server.headers()[0], "com.example.bricks|" + GameUtils::GetUDID() + "|" + InstallSecret::Get());
}

TEST_F(NetworkManagerTest, RequestsBeforeLoginAskForOneAndStillGoOut) {
  int logins = 0;
  // While this returns false, each request other than a login asks for one through requestLogin,
  // but is sent at once instead of waiting for it.
  net().link.isConnected = [] { return false; };
  net().link.requestLogin = [&] { ++logins; };
  CGBase::UserId(12345);
  server.Reply("/look/ad/v2", 200, R"({"hasRedPacket":false})");
  auto lookAd = std::make_shared<CGLookAd>(-1);
  lookAd->SendMessage(5000);
  auto login = std::make_shared<CGLogin>();
  login->SendMessage(5000);
  EXPECT_EQ(logins, 1);  // not for the login itself
  PumpUntil([&] { return server.requests() == 2; });
  std::vector<std::string> bodies = server.bodies();
  // Both requests are in flight together, so the check looks at every body and does not rely on
  // their order of arrival.
  for (const auto& b : bodies) EXPECT_EQ(b.rfind("{\"userID\":12345,", 0), 0u) << b;
}

TEST_F(NetworkManagerTest, OneMessageIsDispatchedPerStepOldestFirst) {
  std::vector<bool> seen;
  MessageHandlerTable::Instance().AddMessageEvent("GCLookAd", [&](const GCBase& r) {
    // The cast holds because the type name the handler is registered under is also the one that
    // selects the class of the reply.
    seen.push_back(static_cast<const GCLookAd&>(r).hasRedPacket);
  });
  // Pushing straight into the buffer leaves the network out, so the order is known exactly.
  net().buffer().Push(Message("GCLookAd", R"({"hasRedPacket":true})"));
  net().buffer().Push(Message("GCLookAd", R"({"hasRedPacket":false})"));
  net().buffer().Push(Message("GCLookAd", R"({})"));  // absent members stay false
  for (size_t expected = 1; expected <= 3; ++expected) {
    MessageHandlerTable::Instance().DispatchOne(net());
    EXPECT_EQ(seen.size(), expected);
  }
  EXPECT_EQ(seen, (std::vector<bool>{true, false, false}));
  MessageHandlerTable::Instance().DispatchOne(net());  // empty queue: nothing
  EXPECT_EQ(seen.size(), 3u);
}

// The text is searched for TIPS before it is treated as a reply. The second message is valid JSON
// for a registered type, yet it too is shown as a tip and used up.
TEST_F(NetworkManagerTest, AnythingWithTipsIsAToastAndNoHandlerRuns) {
  int handled = 0;
  MessageHandlerTable::Instance().AddMessageEvent("GCCashTrigger", [&](const GCBase&) { ++handled; });
  net().buffer().Push(Message("GCCashTrigger", "TIPS:提现金额不足"));
  net().buffer().Push(Message("GCCashTrigger", R"({"TIP":"see TIPS here","isCash":true})"));
  MessageHandlerTable::Instance().DispatchOne(net());
  MessageHandlerTable::Instance().DispatchOne(net());
  EXPECT_EQ(handled, 0);
  ASSERT_EQ(tips.size(), 2u);
  EXPECT_EQ(tips[0], "提现金额不足");  // five characters dropped, not five bytes
  // The cut is counted from the start of the message, not from where TIPS was found: the five
  // characters {"TIP are dropped and everything after them is shown.
  EXPECT_EQ(tips[1], "\":\"see TIPS here\",\"isCash\":true}");
}

// Handlers belong to the reply type, not to the request they were chained to. The second
// registration replaces the first, so it also receives the answer to the first request.
TEST_F(NetworkManagerTest, TheLastRegisteredHandlerGetsEveryAnswerOfItsType) {
  server.Reply("/cash/trigger/v2", 200, R"({"isCash":true,"uuid":"abcdef123456"})");
  int first = 0, second = 0;
  auto a = std::make_shared<CGCashTrigger>();
  a->SendMessage(5000).AddMessageEvent<GCCashTrigger>([&](const GCCashTrigger&) { ++first; });
  auto b = std::make_shared<CGCashTrigger>();
  b->SendMessage(5000).AddMessageEvent<GCCashTrigger>([&](const GCCashTrigger&) { ++second; });
  // Waits for both answers before dispatching, so that each DispatchOne below has a message to
  // take.
  PumpUntil([&] { return net().buffer().Count() == 2; });
  MessageHandlerTable::Instance().DispatchOne(net());
  MessageHandlerTable::Instance().DispatchOne(net());
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 2);
}

TEST_F(NetworkManagerTest, FailuresRunTheGlobalHandlerThenTheRequestsOwnAndQueueNothing) {
  server.Reply("/cash/v2", 500, "oops");
  std::vector<std::string> order;
  // Both callbacks write to one list, which makes their relative order visible.
  NetworkManager::errorHandlerAction = [&](const CGBase& r) { order.push_back(std::string("global:") + r.ClassName()); };
  LogCapture log;
  auto cash = std::make_shared<CGCash>();
  cash->SendMessage(5000).AddErrorAction([&] { order.push_back("own"); });
  PumpUntil([&] { return order.size() == 2; });
  EXPECT_EQ(order, (std::vector<std::string>{"global:CGCash", "own"}));
  EXPECT_TRUE(log.Contains("HTTP/1.1 500"));
  EXPECT_FALSE(net().HasBufferedMessage());

  order.clear();
  net().link.serverBaseUrl = [] { return "http://127.0.0.1:1"; };  // nothing listens there
  std::make_shared<CGBubble>()->SendMessage(5000).AddErrorAction([&] { order.push_back("own"); });
  PumpUntil([&] { return order.size() == 2; });
  EXPECT_EQ(order[0], "global:CGBubble");

  // An answer past the client's size bound is a failure too, never queued.
  order.clear();
  net().link.serverBaseUrl = [this] { return server.base(); };
  // Leading spaces are legal JSON whitespace, so this reply would parse as an empty object; only
  // its size can make it fail.
  server.Reply("/gold/list", 200, std::string(engine::kDefaultMaxReplyBytes + 1, ' ') + "{}");
  bool handled = false;
  std::make_shared<CGGoldList>()
      ->SendMessage(5000)
      .AddMessageEvent<GCGoldList>([&](const GCGoldList&) { handled = true; })
      .AddErrorAction([&] { order.push_back("own"); });
  PumpUntil([&] { return order.size() == 2; });
  EXPECT_EQ(order, (std::vector<std::string>{"global:CGGoldList", "own"}));
  // The figure is 4 * 1024 * 1024, the value of kDefaultMaxReplyBytes.
  EXPECT_TRUE(log.Contains("reply larger than 4194304 bytes; cut off"));
  // A few more frames, in case the oversized reply were still queued after its failure had been
  // reported.
  PumpFrames(3);
  EXPECT_FALSE(net().HasBufferedMessage());
  EXPECT_FALSE(handled);
}

// An empty body with status 200 counts neither as an answer nor as a failure, so no callback of
// the request runs.
TEST_F(NetworkManagerTest, EmptyAnswersAreDroppedSilently) {
  server.Reply("/bubble/receive", 200, "");
  bool failed = false, handled = false;
  auto bubble = std::make_shared<CGBubble>();
  bubble->SendMessage(5000).AddMessageEvent<GCBubble>([&](const GCBubble&) { handled = true; }).AddErrorAction([&] {
    failed = true;
  });
  // Nothing on the client's side signals this outcome, so the wait is for the server to have seen
  // the request. The frames after it give the empty answer time to come back.
  PumpUntil([&] { return server.requests() == 1; });
  PumpFrames(10);
  EXPECT_FALSE(net().HasBufferedMessage());
  EXPECT_FALSE(failed);
  EXPECT_FALSE(handled);
}

// A message leaves the queue even when reading or handling it fails, so one bad message cannot
// block those behind it. The error is logged with the message's type name.
TEST_F(NetworkManagerTest, BrokenAnswersAndFailingHandlersAreCaughtAndDispatchGoesOn) {
  LogCapture log;
  int good = 0;
  MessageHandlerTable::Instance().AddMessageEvent("GCLookAd", [&](const GCBase&) { ++good; });
  MessageHandlerTable::Instance().AddMessageEvent("GCBubble", [](const GCBase&) { throw std::runtime_error("boom"); });
  net().buffer().Push(Message("GCLookAd", "{not json"));
  net().buffer().Push(Message("GCBubble", R"({"gold":5})"));
  net().buffer().Push(Message("GCLookAd", R"({"hasRedPacket":true})"));
  for (int i = 0; i < 3; ++i) MessageHandlerTable::Instance().DispatchOne(net());
  // Two GCLookAd messages were queued, but the first fails to parse and never reaches the handler.
  EXPECT_EQ(good, 1);
  EXPECT_TRUE(log.Contains("捕获到消息错误,类型为:GCLookAd"));
  EXPECT_TRUE(log.Contains("捕获到消息错误,类型为:GCBubble"));
  EXPECT_TRUE(log.Contains("boom"));
}

// A member of the wrong type or null is read as absent and logged; the
// reply still reaches its handler (a login reply keeps the player's id).
TEST_F(NetworkManagerTest, AReplyWithAnOddMemberStillReachesItsHandler) {
  LogCapture log;
  GCLogin got;
  int calls = 0;
  MessageHandlerTable::Instance().AddMessageEvent("GCLogin", [&](const GCBase& r) {
    got = static_cast<const GCLogin&>(r);
    ++calls;
  });
  net().buffer().Push(Message("GCLogin", R"({"id":31,"sumCash":null,"hasRedPacket":"yes","currentGold":40})"));
  MessageHandlerTable::Instance().DispatchOne(net());
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(got.id, 31);
  EXPECT_EQ(got.currentGold, 40);
  // A member read as absent keeps its default, here 0 and below false, while the sound members
  // around it keep the values that were sent.
  EXPECT_FLOAT_EQ(got.sumCash, 0.0f);
  EXPECT_FALSE(got.hasRedPacket);
  EXPECT_TRUE(log.Contains("Reply GCLogin: sumCash is null; read as absent"));
  EXPECT_TRUE(log.Contains("Reply GCLogin: hasRedPacket must be a boolean; read as absent"));
  // The odd members are dealt with one by one. Had the error ended the whole read, this message
  // would be in the log and the handler would not have run.
  EXPECT_FALSE(log.Contains("捕获到消息错误"));
}

// Every failure, whatever the request's ownership and however early it is
// found, reaches the global handler and then the request's own error action,
// on a coming frame (never inside SendMessage, where the error action chained
// after it is not attached yet).
TEST_F(NetworkManagerTest, EveryFailureReachesBothCallbacksOnALaterFrame) {
  // Declared outside the loop, because the callbacks hold references to it and run only after the
  // statement that sent the request.
  std::vector<std::string> order;
  NetworkManager::errorHandlerAction = [&](const CGBase& r) { order.push_back(std::string("global:") + r.ClassName()); };
  struct Case {
    const char* what;
    std::function<std::string()> base;  // the server address
    bool shared;
  } cases[] = {
      {"no address, shared", [] { return std::string(); }, true},
      {"no address, on the stack", [] { return std::string(); }, false},
      {"address function missing", nullptr, true},
      {"nothing listens, on the stack", [] { return std::string("http://127.0.0.1:1"); }, false},
  };
  for (const Case& c : cases) {
    order.clear();
    // The null entry leaves the hook itself empty, which is a different case from a hook that
    // returns an empty address.
    net().link.serverBaseUrl = c.base;
    auto own = [&] { order.push_back("own"); };
    if (c.shared) {
      // The temporary pointer is released at the end of this statement, so the pending failure has
      // to keep the request alive by itself.
      std::make_shared<CGCash>()->SendMessage(5000).AddErrorAction(own);
    } else {
      CGCash cash;  // gone before the failure arrives
      cash.SendMessage(5000).AddErrorAction(own);
    }
    EXPECT_TRUE(order.empty()) << c.what;
    PumpUntil([&] { return order.size() == 2; });
    EXPECT_EQ(order, (std::vector<std::string>{"global:CGCash", "own"})) << c.what;
  }
}

// A request on the stack is copied when sent: its answer and its callbacks
// still arrive after it is gone.
TEST_F(NetworkManagerTest, ARequestNotHeldSharedStillGetsItsAnswer) {
  server.Reply("/look/ad/v2", 200, R"({"hasRedPacket":true})");
  // Lives outside the inner block, since the handler writes to it after the request is gone.
  bool answered = false;
  {
    CGLookAd look(-1);
    look.SendMessage(5000).AddMessageEvent<GCLookAd>([&](const GCLookAd& r) { answered = r.hasRedPacket; });
  }
  PumpUntil([&] { return net().HasBufferedMessage(); });
  MessageHandlerTable::Instance().DispatchOne(net());
  EXPECT_TRUE(answered);
  // Shows the copy was complete: the constructor's -1 is in the body, after the userID that comes
  // first.
  EXPECT_EQ(server.bodies(), (std::vector<std::string>{R"({"userID":0,"currentPassedID":-1})"}));
}

// The reward core lends its own handler table; the dispatch step reads
// from whatever table its caller holds.
TEST_F(NetworkManagerTest, HandlersGoToTheTableTheCoreLends) {
  std::map<std::string, NetworkManager::Handler> core;
  // With this hook set, AddMessageEvent hands the handler over here and leaves MessageHandlerTable
  // untouched.
  net().link.addMessageEvent = [&](const std::string& type, NetworkManager::Handler h) { core[type] = std::move(h); };
  int got = 0;
  auto look = std::make_shared<CGLookAd>(-1);
  // A handler can be registered without sending anything; the request only gives access to the
  // registration.
  look->AddMessageEvent<GCLookAd>([&](const GCLookAd&) { ++got; });
  ASSERT_EQ(core.count("GCLookAd"), 1u);
  EXPECT_FALSE(MessageHandlerTable::Instance().Has("GCLookAd"));
  net().buffer().Push(Message("GCLookAd", R"({"hasRedPacket":true})"));
  net().buffer().Push(Message("GCCash", R"({"redMoney":1})"));  // no handler: read, then dropped
  // Returns a pointer into the map, valid as long as that entry is not erased, or null when the
  // type has no handler.
  auto lookup = [&](const std::string& type) -> const NetworkManager::Handler* {
    auto it = core.find(type);
    return it == core.end() ? nullptr : &it->second;
  };
  // The first call runs the GCLookAd handler. The second takes the GCCash message, finds no
  // handler and still removes it, leaving the buffer empty.
  net().DispatchOne(lookup);
  net().DispatchOne(lookup);
  EXPECT_EQ(got, 1);
  EXPECT_FALSE(net().HasBufferedMessage());
}

TEST(NetworkTimeout, WholeSecondsAndNeverUnlimited) {
  // Milliseconds are cut down to whole seconds with a floor of one: 5999 gives 5, while 999 would
  // give 0 and is raised to 1, as are zero and negative values.
  const std::pair<int, int> cases[] = {{5000, 5}, {5999, 5}, {1000, 1}, {999, 1}, {1, 1}, {0, 1}, {-3, 1}};
  for (auto [ms, s] : cases) EXPECT_EQ(NetworkManager::TimeoutSeconds(ms), s) << ms;
}

TEST(UserId, ReadsTheStoredDecimalTextAndWritesItBack) {
  PlayerPrefs::UseMemoryStore();
  EXPECT_EQ(CGBase::UserId(), 0);
  // This is 2^53 + 1, the first whole number a double cannot hold. Passing the id through a double
  // would turn it into 9007199254740992.
  CGBase::UserId(9007199254740993LL);
  EXPECT_EQ(PlayerPrefs::GetString("PlayerId"), "9007199254740993");
  EXPECT_EQ(CGBase::UserId(), 9007199254740993LL);
  // Text with anything but a number in it is rejected as a whole and read as 0, not as the leading
  // 12.
  PlayerPrefs::SetString("PlayerId", "12abc");
  EXPECT_EQ(CGBase::UserId(), 0);
}

}  // namespace
