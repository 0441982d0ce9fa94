/*
 * Pins down the rules of FEvent: which registrations count as the same handler, in what order
 * handlers run, and what happens when the list changes or a handler throws during a broadcast.
 * Listeners write their calls to a shared journal, and most tests register, remove, broadcast and
 * then compare the journal. Removal works by equality and takes all equal registrations, and a
 * token's Release is such a removal. Lifetime and argument passing are tested apart, without the
 * shared fixture.
 */
#include "ui/fevent.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using orvia::uiframework::Callback;
using orvia::uiframework::FEvent;
using orvia::uiframework::IRelease;

namespace {

// Records which listener ran, in order.
struct Journal {
  std::vector<std::string> calls;
};

struct Listener {
  Listener(Journal* j, std::string n) : journal(j), name(std::move(n)) {}
  virtual ~Listener() = default;
  void OnPing() { journal->calls.push_back(name + ".ping"); }
  void OnPong() { journal->calls.push_back(name + ".pong"); }
  // Writes name and value, so "b:7" tells both who ran and what arrived.
  void OnValue(int v) { journal->calls.push_back(name + ":" + std::to_string(v)); }
  Journal* journal;
  std::string name;
};

// A second base so that a Listener inside Window sits at a non-zero offset.
struct Widget {
  virtual ~Widget() = default;
  int depth = 0;
};
// Widget comes first among the bases, which puts the Listener part behind it and gives it another
// address than the Window.
struct Window : Widget, Listener {
  using Listener::Listener;
};

// Free functions carry no object, so they report through this pointer. The test sets it before a
// broadcast and clears it before its local vector dies.
std::vector<int>* g_freeCalls = nullptr;
void FreeHandler(int v) { g_freeCalls->push_back(v); }
// Negates the value, so the result tells which of the two functions ran.
void OtherFreeHandler(int v) { g_freeCalls->push_back(-v); }

class EventTest : public ::testing::Test {
 protected:
  Journal journal;
  Listener a{&journal, "a"};
  Listener b{&journal, "b"};
  FEvent<> ping;
  FEvent<int> value;
};

TEST_F(EventTest, FreshEventHasNoHandlersAndBroadcastIsHarmless) {
  EXPECT_FALSE(ping.HasListeners());
  ping.BroadCastEvent();
  value.BroadCastEvent(3);
  EXPECT_TRUE(journal.calls.empty());
}

// Registering the same handler twice is allowed and makes it run twice, in its own places: b, a,
// b.
TEST_F(EventTest, HandlersRunOncePerRegistrationInRegistrationOrder) {
  value.AddEventHandler(&b, &Listener::OnValue);
  value.AddEventHandler(&a, &Listener::OnValue);
  value.AddEventHandler(&b, &Listener::OnValue);
  value.BroadCastEvent(7);
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"b:7", "a:7", "b:7"}));
}

TEST_F(EventTest, OneRemoveTakesEveryEqualRegistrationAndLeavesTheRest) {
  // Three equal registrations would be a.ping, b.ping, a.ping only if the object were ignored;
  // removing a's OnPing takes the first and third and leaves b.ping and a.pong.
  ping.AddEventHandler(&a, &Listener::OnPing);
  ping.AddEventHandler(&b, &Listener::OnPing);
  ping.AddEventHandler(&a, &Listener::OnPing);
  ping.AddEventHandler(&a, &Listener::OnPong);
  // A freshly made callback for the same object and method is the same handler.
  ping.RemoveEventHandler(Callback<>(&a, &Listener::OnPing));
  ping.BroadCastEvent();
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"b.ping", "a.pong"}));
}

TEST_F(EventTest, RemovingTheLastHandlerEmptiesTheList) {
  ping.AddEventHandler(&a, &Listener::OnPing);
  ping.RemoveEventHandler(&b, &Listener::OnPing);  // not registered: nothing happens
  EXPECT_EQ(ping.ListenerCount(), 1u);
  ping.RemoveEventHandler(&a, &Listener::OnPing);
  EXPECT_FALSE(ping.HasListeners());
  ping.BroadCastEvent();
  EXPECT_TRUE(journal.calls.empty());
}

// The two subscriptions are equal although one was made from object and method and the other from
// a Callback, so either token removes both. The loop tries each token in turn.
TEST_F(EventTest, ReleasingEitherTokenOfADoubleSubscriptionRemovesBoth) {
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    auto first = ping.Subscribe(&a, &Listener::OnPing);
    auto second = ping.Subscribe(Callback<>(&a, &Listener::OnPing));
    ping.AddEventHandler(&b, &Listener::OnPing);
    (which == 0 ? first : second)->Release();
    journal.calls.clear();
    ping.BroadCastEvent();
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"b.ping"}));
    // The event is shared by both rounds; left registered, b would run twice in the second.
    ping.RemoveEventHandler(&b, &Listener::OnPing);
  }
}

// A token does not remember one particular registration: it removes whatever equals its callback,
// including one added without a token.
TEST_F(EventTest, ReleaseAlsoRemovesRegistrationsMadeByOtherMeans) {
  auto token = value.Subscribe(&a, &Listener::OnValue);
  value.AddEventHandler(&a, &Listener::OnValue);
  token->Release();
  EXPECT_FALSE(value.HasListeners());
}

TEST_F(EventTest, ReleasingTwiceOrAfterRemovalDoesNothing) {
  auto token = ping.Subscribe(&a, &Listener::OnPing);
  ping.AddEventHandler(&b, &Listener::OnPing);
  token->Release();
  // A repeated Release finds nothing equal to remove and must leave b alone; the same holds after
  // a removal by hand.
  token->Release();
  ping.RemoveEventHandler(&a, &Listener::OnPing);
  token->Release();
  ping.BroadCastEvent();
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"b.ping"}));
}

TEST_F(EventTest, AnEmptyCallbackRegistersNothingButGivesAUsableToken) {
  // The token is not null even though nothing was registered, so a caller can store and release it
  // without a special case.
  auto token = ping.Subscribe(Callback<>());
  ASSERT_NE(token, nullptr);
  ping.AddEventHandler(Callback<>());
  EXPECT_FALSE(ping.HasListeners());
  ping.AddEventHandler(&a, &Listener::OnPing);
  // Releasing the empty token must not match a's handler, so the count stays at 1.
  token->Release();
  EXPECT_EQ(ping.ListenerCount(), 1u);
}

TEST_F(EventTest, SameMethodOnAnotherObjectOrAnotherMethodIsADifferentHandler) {
  ping.AddEventHandler(&a, &Listener::OnPing);
  ping.AddEventHandler(&b, &Listener::OnPing);
  ping.AddEventHandler(&a, &Listener::OnPong);
  // Both b and OnPong are registered, but not together, so nothing matches and all three stay.
  ping.RemoveEventHandler(&b, &Listener::OnPong);
  EXPECT_EQ(ping.ListenerCount(), 3u);
}

TEST_F(EventTest, TheSameObjectSeenThroughAnotherBaseIsTheSameTarget) {
  Window w(&journal, "w");
  Listener* asListener = &w;
  // Makes sure the two addresses do differ; if they were equal, the test would prove nothing.
  ASSERT_NE(static_cast<void*>(asListener), static_cast<void*>(&w));
  // Added through a Window pointer and removed through a Listener pointer: both must be brought to
  // the same base before targets are compared.
  value.AddEventHandler(&w, &Listener::OnValue);
  value.RemoveEventHandler(asListener, &Listener::OnValue);
  EXPECT_FALSE(value.HasListeners());
}

TEST_F(EventTest, KeyedLambdasAreRemovedByOwnerAndKey) {
  value.AddEventHandler(Callback<int>(&a, "refresh", [&](int v) { journal.calls.push_back("refresh" + std::to_string(v)); }));
  value.AddEventHandler(Callback<int>(&a, "other", [&](int) { journal.calls.push_back("other"); }));
  value.AddEventHandler(Callback<int>(&b, "refresh", [&](int) { journal.calls.push_back("b-refresh"); }));
  // Owner and key alone are compared, so an empty body is enough to remove "refresh" of a. The
  // other key of a and the same key of b stay.
  value.RemoveEventHandler(Callback<int>(&a, "refresh", [](int) {}));
  value.BroadCastEvent(1);
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"other", "b-refresh"}));
}

TEST_F(EventTest, BareLambdaIsEqualOnlyToCopiesOfItsWrapper) {
  int runs = 0;
  // Each call wraps the lambda anew, and each wrapper has its own identity because lambdas cannot
  // be compared.
  auto make = [&] { return Callback<>([&runs] { ++runs; }); };
  Callback<> kept = make();
  ping.AddEventHandler(kept);
  ping.RemoveEventHandler(make());  // another wrapper around an equal lambda
  ping.BroadCastEvent();
  EXPECT_EQ(runs, 1);
  Callback<> copy = kept;
  // A copy shares the identity of `kept`, so to remove a bare lambda later the caller has to keep
  // its wrapper.
  ping.RemoveEventHandler(copy);
  EXPECT_FALSE(ping.HasListeners());
}

TEST_F(EventTest, FreeFunctionsCompareByFunction) {
  std::vector<int> calls;
  g_freeCalls = &calls;
  value.AddEventHandler(&FreeHandler);
  value.AddEventHandler(&OtherFreeHandler);
  // Written without the ampersand, the name still converts to the same function pointer, so it
  // equals the one added.
  value.RemoveEventHandler(FreeHandler);
  value.BroadCastEvent(4);
  EXPECT_EQ(calls, (std::vector<int>{-4}));
  g_freeCalls = nullptr;
}

// A broadcast runs the handlers that were registered when it began, so adding one from inside a
// handler neither disturbs the loop nor runs the new one early.
TEST_F(EventTest, HandlerAddedDuringBroadcastRunsFromTheNextOne) {
  ping.AddEventHandler(Callback<>(&a, "adder", [&] {
    journal.calls.push_back("adder");
    ping.AddEventHandler(&b, &Listener::OnPing);
  }));
  ping.BroadCastEvent();
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"adder"}));
  journal.calls.clear();
  // Otherwise the next broadcast would run "adder" again and register b a second time.
  ping.RemoveEventHandler(Callback<>(&a, "adder", [] {}));
  ping.BroadCastEvent();
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"b.ping"}));
}

TEST_F(EventTest, HandlerRemovedDuringBroadcastStillRunsInThatBroadcast) {
  // Declared before the handler that captures it by reference, and filled in afterwards, because b
  // has to be registered behind "remover".
  std::shared_ptr<IRelease> bToken;
  ping.AddEventHandler(Callback<>(&a, "remover", [&] {
    journal.calls.push_back("remover");
    bToken->Release();
  }));
  bToken = ping.Subscribe(&b, &Listener::OnPing);
  ping.BroadCastEvent();
  // b was removed before its turn came, yet still runs. A handler must therefore expect one late
  // call after its token was released from within a broadcast.
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"remover", "b.ping"}));
  journal.calls.clear();
  ping.BroadCastEvent();
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"remover"}));
}

TEST_F(EventTest, AThrowingHandlerEndsTheBroadcastAndReachesTheCaller) {
  ping.AddEventHandler(&a, &Listener::OnPing);
  ping.AddEventHandler(Callback<>(&a, "boom", [] { throw std::runtime_error("boom"); }));
  ping.AddEventHandler(&b, &Listener::OnPing);
  // The exception is not swallowed: a has run, b after it has not.
  EXPECT_THROW(ping.BroadCastEvent(), std::runtime_error);
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"a.ping"}));
  // The event is intact afterwards.
  ping.RemoveEventHandler(Callback<>(&a, "boom", [] {}));
  journal.calls.clear();
  ping.BroadCastEvent();
  // With the throwing handler removed, a and b are still registered in their old order.
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"a.ping", "b.ping"}));
}

TEST(EventLifetime, ReleasingATokenAfterItsEventIsGoneIsHarmless) {
  auto shortLived = std::make_unique<FEvent<int>>();
  std::shared_ptr<IRelease> token = shortLived->Subscribe(Callback<int>([](int) {}));
  // The token outlives its event here, so Release must notice that the event is gone instead of
  // reaching for its list.
  shortLived.reset();
  // Without the guard this writes into freed memory (the sanitizer build reports it).
  token->Release();
  token->Release();
}

// Every arity hands the same arguments to every handler.
TEST(EventArity, ZeroToFourArgumentsReachEveryHandler) {
  std::vector<std::string> seen;
  FEvent<> e0;
  FEvent<int> e1;
  FEvent<int, std::string> e2;
  FEvent<int, std::string, float> e3;
  FEvent<int, std::string, float, bool> e4;
  // Two handlers per event, both taking strings by value: if the first were given the argument by
  // move, the second would record "2" instead of "2x".
  for (int i = 0; i < 2; ++i) {
    e0.AddEventHandler(Callback<>([&] { seen.push_back("0"); }));
    e1.AddEventHandler(Callback<int>([&](int a) { seen.push_back(std::to_string(a)); }));
    e2.AddEventHandler(Callback<int, std::string>([&](int a, std::string b) { seen.push_back(std::to_string(a) + b); }));
    e3.AddEventHandler(Callback<int, std::string, float>(
        [&](int a, std::string b, float c) { seen.push_back(std::to_string(a) + b + std::to_string(int(c * 2))); }));
    // The float is doubled and cut to an integer to keep the text exact: 0.5 gives 1, so 4, "z",
    // 0.5 and true read "4z1T".
    e4.AddEventHandler(Callback<int, std::string, float, bool>([&](int a, std::string b, float c, bool d) {
      seen.push_back(std::to_string(a) + b + std::to_string(int(c * 2)) + (d ? "T" : "F"));
    }));
  }
  e0.BroadCastEvent();
  e1.BroadCastEvent(1);
  e2.BroadCastEvent(2, "x");
  e3.BroadCastEvent(3, "y", 1.5f);
  e4.BroadCastEvent(4, "z", 0.5f, true);
  EXPECT_EQ(seen, (std::vector<std::string>{"0", "0", "1", "1", "2x", "2x", "3y3", "3y3", "4z1T", "4z1T"}));
}

}  // namespace
