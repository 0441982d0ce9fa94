// The reward endpoints over loopback HTTP, driven like the game drives them.
#include <set>

#include "server_test_support.h"

using namespace servertest;


// The whole session the game runs, end to end; also run over TLS in
// tls_test.cpp.
void RunGameSession(GameClient& c, server::Database& db);

void RunGameSession(GameClient& c, server::Database& db) {
  auto login = c.Login();
  ASSERT_TRUE(login) << c.lastStatus;
  EXPECT_GT(login->id, 0);
  EXPECT_EQ(login->cashLimit, 1);
  EXPECT_EQ(login->surplusTurntableNum, 5);
  EXPECT_EQ(login->surplusBubbleCount, 10);
  auto list = nlohmann::json::parse(login->goldList);
  ASSERT_TRUE(list.is_array());
  EXPECT_EQ(list.size(), 5u);

  CGLookAd look(-1);
  auto offer = c.Call<GCLookAd>(look);
  ASSERT_TRUE(offer);
  EXPECT_TRUE(offer->hasRedPacket);

  CGCash open;
  auto packet = c.Call<GCCash>(open);
  ASSERT_TRUE(packet);
  EXPECT_GT(packet->redMoney, 0.0f);
  EXPECT_FLOAT_EQ(packet->sumCash, packet->redMoney);
  EXPECT_FALSE(packet->hasRedPacket);

  // Opening again without an offer is a toast, and pays nothing.
  CGCash again;
  EXPECT_FALSE(c.Call<GCCash>(again));
  EXPECT_EQ(c.lastTips, "No red packet is waiting.");
  EXPECT_EQ(BalancesOf(db, c.userId).cash, std::llround(packet->sumCash * 100));

  ASSERT_EQ(c.OpenPackets(20), 20);
  std::int64_t cash = BalancesOf(db, c.userId).cash;
  ASSERT_GE(cash, 100);

  CGCashTrigger withdraw("acct@example", "13800000000", "Test Name", 1.0f);
  auto accepted = c.Call<GCCashTrigger>(withdraw);
  ASSERT_TRUE(accepted);
  EXPECT_TRUE(accepted->isCash) << accepted->TIP;
  EXPECT_EQ(accepted->uuid.size(), 36u);
  EXPECT_EQ(std::llround(accepted->surplusCash * 100), cash - 100);

  CGCashRecord record;
  auto rec = c.Call<GCCashRecord>(record);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->uuid, accepted->uuid);
  EXPECT_EQ(rec->cashNum, 1);
  EXPECT_FALSE(rec->createTime.empty());

  CGGoldList gold;
  gold.useCount = 2;
  auto golds = c.Call<GCGoldList>(gold);
  ASSERT_TRUE(golds);
  EXPECT_EQ(golds->currentGold, list[0].get<int>() + list[1].get<int>());
  EXPECT_EQ(golds->goldList.size(), 5u);

  CGBubble bubble;
  auto b = c.Call<GCBubble>(bubble);
  ASSERT_TRUE(b);
  EXPECT_GE(b->gold, 200);
  EXPECT_LE(b->gold, 800);
  EXPECT_EQ(b->surplusBubbleCount, 9);
  EXPECT_EQ(b->currentGold, golds->currentGold + b->gold);

  CGTurnTableTrigger spin;
  auto wheel = c.Call<GCTurnTableTrigger>(spin);
  ASSERT_TRUE(wheel);
  EXPECT_GE(wheel->areaID, 1);
  EXPECT_LE(wheel->areaID, 8);
  EXPECT_EQ(wheel->surplusTurntableNum, 4);

  ExpectLedgerConsistent(db);
}

TEST(Endpoints, GameSessionOverHttp) {
  TestServer s;
  GameClient c(s.Url(), "device-http");
  RunGameSession(c, *s.db);
}

TEST(Endpoints, LoginBindsTheUserToItsDevice) {
  TestServer s;
  GameClient a(s.Url(), "device-a");
  auto first = a.Login();
  ASSERT_TRUE(first);

  // The same device with user id 0 (a reinstall without preferences) gets
  // the same user back; a second device gets its own.
  GameClient again(s.Url(), "device-a");
  EXPECT_EQ(again.Login()->id, first->id);
  GameClient b(s.Url(), "device-b");
  auto other = b.Login();
  ASSERT_TRUE(other);
  EXPECT_NE(other->id, first->id);

  // Device b claiming a's user id: a login finds b's own user (its stored
  // id may come from a copied preferences file), everything else is refused.
  GameClient thief(s.Url(), "device-b");
  thief.userId = first->id;
  CGLogin login;
  auto own = thief.Call<GCLogin>(login);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->id, other->id);
  CGLookAd look(-1);
  EXPECT_EQ(thief.Send(look).status, 403);
  CGBubble bubble;
  EXPECT_EQ(thief.Send(bubble).status, 403);
  EXPECT_EQ(Count(*s.db, "SELECT COUNT(*) FROM ledger"), 0);

  // No header at all is refused; user id 0 (sent before the first login
  // reply is in) is the device's own user.
  a.userId = first->id;
  EXPECT_EQ(a.Post("/bubble/receive", bubble.BodyText(), "").status, 401);
  a.userId = 0;
  EXPECT_EQ(a.Send(bubble).status, 200);
  EXPECT_EQ(BalancesOf(*s.db, first->id).gold, Count(*s.db, "SELECT COALESCE(SUM(amount), 0) FROM ledger"));

  // A body naming another installation than the header is refused too.
  CGLogin mismatched;
  mismatched.deviceudid = "device-c";
  EXPECT_EQ(a.Send(mismatched).status, 403);
}

TEST(Endpoints, UnknownUserIdAtLoginFallsBackToTheDevice) {
  TestServer s;
  GameClient c(s.Url(), "device-x");
  c.userId = 9999;  // stored by a server whose data is gone
  CGLogin login;
  login.deviceudid = "device-x";
  auto reply = c.Call<GCLogin>(login);
  ASSERT_TRUE(reply);
  EXPECT_NE(reply->id, 9999);
  EXPECT_GT(reply->id, 0);
}

TEST(Endpoints, PacketOffersFollowIntervalsAndTheDailyCap) {
  auto rules = FastRules();
  rules.firstOfferIntervalMs = 10'000;
  rules.offerIntervalMs = 60'000;
  rules.firstPackets = 2;
  rules.packetDailyCap = 3;
  rules.packetShare = 0.03;
  TestServer s({}, rules);
  GameClient c(s.Url(), "device-p");
  ASSERT_TRUE(c.Login());
  auto offered = [&] {
    CGLookAd look(-1);
    auto r = c.Call<GCLookAd>(look);
    return r && r->hasRedPacket;
  };
  auto open = [&] {
    CGCash cash;
    return c.Call<GCCash>(cash);
  };
  ASSERT_TRUE(offered());
  EXPECT_TRUE(offered()) << "a waiting packet stays offered";
  auto first = open();
  ASSERT_TRUE(first);
  EXPECT_FALSE(offered()) << "first interval not yet over";
  s.now += 10'000;
  ASSERT_TRUE(offered());
  auto second = open();
  ASSERT_TRUE(second);
  s.now += 10'000;
  EXPECT_FALSE(offered()) << "the regular interval applies after the first packets";
  s.now += 50'000;
  ASSERT_TRUE(offered());
  auto third = open();
  ASSERT_TRUE(third);
  s.now += 3'600'000;
  EXPECT_FALSE(offered()) << "daily cap reached";
  // First packets are larger, later ones shrink as the limit nears.
  EXPECT_GT(first->redMoney, third->redMoney);
  s.now += 86'400'000;
  EXPECT_TRUE(offered()) << "the cap resets the next day";
  ExpectLedgerConsistent(*s.db);
}

TEST(Endpoints, PacketsShrinkAsTheBalanceNearsTheLimit) {
  auto rules = FastRules();
  rules.cashLimitCents = 10000;
  rules.packetShare = 0.03;
  rules.packetJitter = 0;
  TestServer s({}, rules);
  GameClient c(s.Url(), "device-limit");
  ASSERT_TRUE(c.Login());
  std::vector<float> amounts;
  for (int i = 0; i < 40; ++i) {
    CGLookAd look(-1);
    ASSERT_TRUE(c.Call<GCLookAd>(look));
    CGCash open;
    auto r = c.Call<GCCash>(open);
    ASSERT_TRUE(r);
    amounts.push_back(r->redMoney);
    EXPECT_LT(r->sumCash, 100.0f);
  }
  EXPECT_FLOAT_EQ(amounts[0], 30.0f) << "the first packet takes 30 % of the way";
  for (size_t i = 1; i < amounts.size(); ++i) EXPECT_LE(amounts[i], amounts[i - 1]) << i;
  EXPECT_LT(amounts.back(), amounts[3]);
}

TEST(Endpoints, WithdrawalRulesAndAdminDecisions) {
  TestServer s;
  GameClient c(s.Url(), "device-w");
  ASSERT_TRUE(c.Login());
  CGCashTrigger early("acct", "13800000000", "Name", 1.0f);
  auto refused = c.Call<GCCashTrigger>(early);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->isCash);
  EXPECT_FALSE(refused->TIP.empty());

  ASSERT_EQ(c.OpenPackets(30), 30);
  struct Case {
    const char* what;
    float amount;
    const char* account;
    const char* name;
  } cases[] = {{"amount not a tier", 0.5f, "acct", "Name"},
               {"no account", 1.0f, "", "Name"},
               {"no name", 1.0f, "acct", ""}};
  for (const Case& k : cases) {
    CGCashTrigger bad(k.account, "1", k.name, k.amount);
    auto r = c.Call<GCCashTrigger>(bad);
    ASSERT_TRUE(r) << k.what;
    EXPECT_FALSE(r->isCash) << k.what;
  }
  EXPECT_EQ(Count(*s.db, "SELECT COUNT(*) FROM withdrawals"), 0);

  std::int64_t before = BalancesOf(*s.db, c.userId).cash;
  CGCashTrigger ok("acct", "13800000000", "Name", 1.0f);
  auto first = c.Call<GCCashTrigger>(ok);
  ASSERT_TRUE(first && first->isCash);
  EXPECT_EQ(BalancesOf(*s.db, c.userId).cash, before - 100);
  // One pending withdrawal at a time.
  auto second = c.Call<GCCashTrigger>(ok);
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->isCash);

  server::WithdrawalAdmin admin(*s.db);
  auto pending = admin.ListPending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].orderId, first->uuid);
  EXPECT_EQ(pending[0].account, "acct");
  EXPECT_EQ(admin.Reject(first->uuid), std::nullopt);
  EXPECT_EQ(BalancesOf(*s.db, c.userId).cash, before) << "a rejection refunds";
  EXPECT_NE(admin.Reject(first->uuid), std::nullopt) << "and only once";
  EXPECT_NE(admin.MarkPaid(first->uuid), std::nullopt) << "a rejected order cannot be paid";

  auto third = c.Call<GCCashTrigger>(ok);
  ASSERT_TRUE(third && third->isCash);
  EXPECT_EQ(admin.MarkPaid(third->uuid), std::nullopt);
  EXPECT_NE(admin.MarkPaid(third->uuid), std::nullopt) << "paid twice";
  EXPECT_NE(admin.Reject(third->uuid), std::nullopt);
  EXPECT_EQ(BalancesOf(*s.db, c.userId).cash, before - 100);
  EXPECT_NE(admin.MarkPaid("no-such-order"), std::nullopt);
  ExpectLedgerConsistent(*s.db);
}

TEST(Endpoints, GoldListCreditsOnlyIssuedEntries) {
  TestServer s;
  GameClient c(s.Url(), "device-g");
  auto login = c.Login();
  ASSERT_TRUE(login);
  auto list = nlohmann::json::parse(login->goldList).get<std::vector<int>>();
  CGGoldList claim;
  claim.useCount = 1000;         // more than were issued
  claim.currentGold = 99999999;  // the client's figure is not trusted
  auto r = c.Call<GCGoldList>(claim);
  ASSERT_TRUE(r);
  int sum = 0;
  for (int g : list) sum += g;
  EXPECT_EQ(r->currentGold, sum);
  // The same sync again credits the new list, never the old one twice.
  CGGoldList none;
  none.useCount = 0;
  auto r2 = c.Call<GCGoldList>(none);
  ASSERT_TRUE(r2);
  EXPECT_EQ(r2->currentGold, sum);
  CGGoldList negative;
  negative.useCount = -1;
  EXPECT_EQ(c.Send(negative).status, 400);
  ExpectLedgerConsistent(*s.db);
}

TEST(Endpoints, GoldWithdrawalNeedsTheGoldAmount) {
  auto rules = FastRules();
  rules.goldWithdrawAmount = 1000;
  rules.bubbleGoldMin = rules.bubbleGoldMax = 400;
  TestServer s({}, rules);
  GameClient c(s.Url(), "device-gc");
  ASSERT_TRUE(c.Login());
  CGGoldCash cash("acct", "00000000", "Name");
  auto poor = c.Call<GCGoldCash>(cash);
  ASSERT_TRUE(poor);
  EXPECT_FALSE(poor->result);
  for (int i = 0; i < 3; ++i) {
    CGBubble b;
    ASSERT_TRUE(c.Call<GCBubble>(b));
  }
  auto rich = c.Call<GCGoldCash>(cash);
  ASSERT_TRUE(rich);
  EXPECT_TRUE(rich->result) << rich->TIP;
  EXPECT_EQ(rich->currentGold, 200);
  EXPECT_EQ(BalancesOf(*s.db, c.userId).gold, 200);
  ExpectLedgerConsistent(*s.db);
}

TEST(Endpoints, BubbleQuotaRunsOutAndResetsDaily) {
  auto rules = FastRules();
  rules.bubbleDailyQuota = 2;
  TestServer s({}, rules);
  GameClient c(s.Url(), "device-b");
  ASSERT_TRUE(c.Login());
  for (int expectLeft : {1, 0}) {
    CGBubble b;
    auto r = c.Call<GCBubble>(b);
    ASSERT_TRUE(r);
    EXPECT_GT(r->gold, 0);
    EXPECT_EQ(r->surplusBubbleCount, expectLeft);
  }
  // None left: refused with a toast, and no gold moves.
  std::int64_t gold = BalancesOf(*s.db, c.userId).gold;
  CGBubble extra;
  EXPECT_FALSE(c.Call<GCBubble>(extra));
  EXPECT_FALSE(c.lastTips.empty());
  EXPECT_EQ(BalancesOf(*s.db, c.userId).gold, gold);
  s.now += 86'400'000;
  EXPECT_EQ(c.Login()->surplusBubbleCount, 2);
}

TEST(Endpoints, WheelGivesFiveSpinsOnVisibleSlotsAndCreditsCash) {
  TestServer s;
  auto prizes = ShippedPrizes();
  std::set<int> seen;
  std::int64_t expectedCash = 0;
  for (int user = 0; user < 12; ++user) {
    GameClient c(s.Url(), "device-wheel-" + std::to_string(user));
    ASSERT_TRUE(c.Login());
    for (int spin = 0; spin < 5; ++spin) {
      CGTurnTableTrigger t;
      auto r = c.Call<GCTurnTableTrigger>(t);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->surplusTurntableNum, 4 - spin);
      ASSERT_GE(r->areaID, 1);
      ASSERT_LE(r->areaID, 8);
      seen.insert(r->areaID);
      const auto& prize = prizes[static_cast<size_t>(r->areaID - 1)];
      if (prize.rewardType == 7) expectedCash += std::llround(prize.rewardNum * 100);
    }
    CGTurnTableTrigger sixth;
    EXPECT_FALSE(c.Call<GCTurnTableTrigger>(sixth));
    EXPECT_EQ(c.lastTips, "No spins left today.");
  }
  // The client never stops on slots 1 and 3, so the server never picks them.
  EXPECT_FALSE(seen.count(1));
  EXPECT_FALSE(seen.count(3));
  EXPECT_GE(seen.size(), 4u);
  EXPECT_EQ(Count(*s.db, "SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE kind = 'wheel'"), expectedCash);
}

TEST(Endpoints, CashRecordIsEmptyBeforeTheFirstWithdrawal) {
  TestServer s;
  GameClient c(s.Url(), "device-r");
  ASSERT_TRUE(c.Login());
  CGCashRecord record;
  Sent sent = c.Send(record);
  EXPECT_EQ(sent.status, 200);
  EXPECT_TRUE(sent.body.empty());
}

TEST(WheelConfig, RefusesWeightsTheClientCannotShow) {
  auto prizes = ShippedPrizes();
  EXPECT_EQ(server::CheckWheel(prizes, {0, 20, 0, 15, 5, 20, 25, 15}), std::nullopt);
  EXPECT_NE(server::CheckWheel(prizes, {1, 20, 0, 15, 5, 20, 25, 15}), std::nullopt);
  EXPECT_NE(server::CheckWheel(prizes, {0, 20, 3, 15, 5, 20, 25, 15}), std::nullopt);
  EXPECT_NE(server::CheckWheel(prizes, {0, 0, 0, 0, 0, 0, 0, 0}), std::nullopt);
  EXPECT_NE(server::CheckWheel(prizes, {0, 20, 0}), std::nullopt);
  EXPECT_NE(server::CheckWheel({prizes.begin(), prizes.begin() + 7}, {0, 20, 0, 15, 5, 20, 25, 15}), std::nullopt);
}

TEST(Endpoints, RepeatedLoginRefreshesTheLoginTimeOnceAMinute) {
  TestServer s;
  GameClient c(s.Url(), "device-lt");
  ASSERT_TRUE(c.Login());
  auto loginTime = [&] { return Count(*s.db, "SELECT last_login_at FROM users WHERE id = ?", {c.userId}); };
  std::int64_t first = loginTime();
  s.now += 30'000;
  ASSERT_TRUE(c.Login());
  EXPECT_EQ(loginTime(), first);
  s.now += 30'000;
  ASSERT_TRUE(c.Login());
  EXPECT_EQ(loginTime(), first + 60'000);
}
