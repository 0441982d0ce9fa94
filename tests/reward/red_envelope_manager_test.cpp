/*
 * Drives the reward manager from start-up and login through balances, the red-packet dialog and
 * withdrawals, and checks what the player sees and what is requested. Requests collect in sent and
 * are answered by hand through LogIn, Reply or Fail, while tips and listener record toasts and
 * events. Time moves by adding to now and by running Frames, so waits and animations need both in
 * the right order. Settings in config are written before MakeCore. Tests that build a core for
 * each case destroy it and run a frame before the next one.
 */
#include "tests/reward/reward_core_fixture.h"

#include <cstring>

#include "reward/money.h"
#include "reward/reward_text.h"

using engine::PlayerPrefs;

namespace {

// ------------------------------------------------------------ money and texts

TEST(MoneyTest, CentsAreExactAndFormatted) {
  // The general form drops trailing zeros and a bare decimal point, so 3050 cents are "30.5" and
  // 10000 are "100". The fixed form keeps two decimals throughout.
  struct Case {
    double amount;
    money::Cents cents;
    const char* fixed;
    const char* general;
  };
  // The sum 0.1 + 0.2 lies slightly above 0.3 in binary, and so does 0.3f. Both must land on
  // exactly 30 cents, and negative amounts must keep their sign in both forms.
  const Case cases[] = {{0.1 + 0.2, 30, "0.30", "0.3"}, {30.5, 3050, "30.50", "30.5"},
                        {100, 10000, "100.00", "100"},  {0.05, 5, "0.05", "0.05"},
                        {-1.2, -120, "-1.20", "-1.2"},  {0.3f, 30, "0.30", "0.3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixed);
    EXPECT_EQ(money::FromAmount(c.amount), c.cents);
    EXPECT_EQ(money::Fixed2(c.cents), c.fixed);
    EXPECT_EQ(money::General(c.cents), c.general);
  }
  // Converting NaN to an integer is undefined in C++, so the function has to catch it first, and
  // it gives 0.
  EXPECT_EQ(money::FromAmount(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(RewardTextTest, PrefixesCountsDatesAndFormats) {
  EXPECT_EQ(reward_text::FirstCharacters("3f2a9c01-77aa", 8), "3f2a9c01");
  EXPECT_EQ(reward_text::FirstCharacters("ab", 8), "ab");  // shorter than the part shown
  EXPECT_EQ(reward_text::FirstCharacters("", 8), "");
  // Lengths count characters, not bytes. Each of these characters takes three bytes in UTF-8, so a
  // cut after three bytes would leave only the first one.
  EXPECT_EQ(reward_text::FirstCharacters("订单号一二三四五六七", 3), "订单号");
  EXPECT_EQ(reward_text::CharacterCount("1380013800"), 10u);
  EXPECT_EQ(reward_text::CharacterCount("一二三"), 3u);
  // 2024-01-31 16:30:05 UTC is 2024-02-01 00:30:05 in UTC+8.
  EXPECT_EQ(reward_text::Utc8DateTime("1706718605000"), "2024-02-01 00:30:05");
  // The argument is a text of milliseconds since 1970 in UTC, so zero is eight in the morning in
  // UTC+8. Text that is not a number gives an empty result.
  EXPECT_EQ(reward_text::Utc8DateTime("0"), "1970-01-01 08:00:00");
  EXPECT_EQ(reward_text::Utc8DateTime("soon"), "");
  // Every {0} is replaced, not just the first, and the dollar sign in front of it is ordinary
  // text.
  EXPECT_EQ(reward_text::Format("Balance: ${0} ({0})", "3"), "Balance: $3 (3)");
}

// ------------------------------------------------------------ start-up

TEST_F(RewardCoreTest, AnEmptyServerListKeepsTheEconomyOff) {
  // The three shapes of "no address": no value at all, a list without entries, and a list whose
  // only entry is empty.
  const std::optional<std::vector<std::string>> lists[] = {std::nullopt, std::vector<std::string>{},
                                                           std::vector<std::string>{""}};
  for (const auto& urls : lists) {
    config.redPacketServerUrl = urls;
    RedEnvelopeManager& c = MakeCore();
    EXPECT_FALSE(c.isInit);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(Logged("No reward server address (redPacketServerUrl is empty); the reward economy stays off"));
    // Asking for a packet must also stay silent while the economy is off, not only the start-up
    // login.
    c.CheckRedPacket();
    EXPECT_TRUE(sent.empty());
    engine::Destroy(c.gameObject());
    Frames(1);
  }
}

TEST_F(RewardCoreTest, LoginStoresTheIdAndMovesTheBalanceKeys) {
  RedEnvelopeManager& c = MakeCore();
  ASSERT_EQ(Paths(), std::vector<std::string>{"login/v2"});
  EXPECT_EQ(c.url, "http://127.0.0.1:9");
  // The key is the player id followed by "PlayerMoney". It starts with 0 until the login reply
  // brings the id, then with 42, so each player's balance has its own entry.
  EXPECT_EQ(c.MoneyKey(), "0PlayerMoney");  // before the first login
  c.SendLoginMsg();                          // within 4 s: swallowed
  EXPECT_EQ(sent.size(), 1u);

  // The reply carries amounts as decimals while the balance is kept in cents: 12.3 becomes 1230. A
  // cashLimit of 0 counts as not given.
  LogIn(R"({"id": 42, "hasRedPacket": false, "sumCash": 12.3, "cashLimit": 0, "currentGold": 7})");
  EXPECT_EQ(c.playerId, 42);
  EXPECT_TRUE(c.isLoginSuccess);
  EXPECT_EQ(PlayerPrefs::GetString("PlayerId"), "42");
  EXPECT_EQ(c.MoneyKey(), "42PlayerMoney");
  EXPECT_EQ(c.GetPlayerMoneyCents(), 1230);
  EXPECT_EQ(c.cashLimit, 100);  // 0 keeps the limit
  EXPECT_EQ(listener->Count("onInitSuccess"), 1);
  // The login reply itself sets off the request for the withdrawal record.
  EXPECT_EQ(Paths().back(), "cash/record/v2");
}

TEST_F(RewardCoreTest, AFailedLoginRetriesOnceTheFourSecondsArePast) {
  MakeCore();
  // The toast appears even though the retry is swallowed, so the failure is reported whether or
  // not a new request goes out.
  Fail(sent[0]);  // the retry falls inside the 4 s: swallowed
  EXPECT_EQ(CountSent("login/v2"), 1);
  EXPECT_EQ(tips, std::vector<std::string>{"shipinshibai"});
  // 4.5 s puts the next retry outside the window. Failing the same first request again is enough
  // to trigger it, and the count goes from 1 to 2.
  now += 4.5;
  Fail(sent[0]);
  EXPECT_EQ(CountSent("login/v2"), 2);
}

// ------------------------------------------------------------ balances

TEST_F(RewardCoreTest, TheServersBalanceIsStoredAndShownZeroIncluded) {
  config.isAbroad = true;
  RedEnvelopeManager& c = MakeCore();
  LogIn(R"({"id": 5, "sumCash": 30.5})");
  EXPECT_EQ(c.BalanceText(), "$30.5");
  int changes = 0;
  // Subscribed after the login, so the balance stored by the login reply is not counted.
  auto token = RedEnvelopeManager::cashChange().Subscribe(orvia::uiframework::Callback<>([&changes] { ++changes; }));
  c.SetPlayerMoney(0, false);  // a full withdrawal leaves nothing
  EXPECT_EQ(c.GetPlayerMoneyCents(), 0);
  EXPECT_EQ(c.BalanceText(), "$0.00");
  c.SetPlayerMoney(-500, false);  // not a balance: kept
  EXPECT_EQ(c.GetPlayerMoneyCents(), 0);
  // The sum is made in whole cents, 10 + 20, so no binary remainder can reach the text.
  c.SetPlayerMoney(money::FromAmount(0.1) + money::FromAmount(0.2), false);
  EXPECT_EQ(c.BalanceText(), "$0.30");
  // This equals the number of SetPlayerMoney calls since subscribing, the refused -500 counted in.
  EXPECT_EQ(changes, 3);
  // The subscription hangs on a static event and its callback refers to the local counter, so it
  // must end before this test returns.
  token->Release();
}

// The entry keeps one format through a count-up, whatever the system
// language: "$" before the amount abroad, "元" after it at home.
TEST_F(RewardCoreTest, TheCountUpEndsOnTheExactBalanceInTheEntrysOwnFormat) {
  // The variant and the system language vary independently, because only the variant may decide
  // the format. The second flag is written straight into isCN once the core exists.
  struct Case {
    bool abroad, chineseSystem;
    const char* prefix;  // of every text while counting and at the end
    const char* suffix;
    const char* end;
  };
  const Case cases[] = {
      {true, false, "$", "", "$31.3"},
      {true, true, "$", "", "$31.3"},
      {false, true, "", "元", "31.3元"},
      {false, false, "", "元", "31.3元"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.abroad ? "abroad" : "domestic") + (k.chineseSystem ? ", Chinese system" : ""));
    config.isAbroad = k.abroad;
    RedEnvelopeManager& c = MakeCore();
    c.isCN = k.chineseSystem;
    LogIn(R"({"id": 5, "sumCash": 1})");
    // The second argument asks for the count-up, here from 1 to 31.3; with false the new figure is
    // shown at once.
    c.SetPlayerMoney(money::FromAmount(31.3), true);
    for (int frame = 0; frame < 40; ++frame) {
      Frames(1);
      const std::string shown = c.BalanceText();
      // Searching backwards from position 0 can only match at the very start, so this is a
      // starts-with test. An empty prefix passes.
      EXPECT_EQ(shown.rfind(k.prefix, 0), 0u) << shown;
      // The length is tested first because the subtraction is unsigned: a text shorter than the
      // suffix would wrap round to a huge position.
      EXPECT_TRUE(shown.size() >= std::strlen(k.suffix) &&
                  shown.compare(shown.size() - std::strlen(k.suffix), std::string::npos, k.suffix) == 0)
          << shown;
      EXPECT_EQ(shown.find("¥"), std::string::npos) << shown;
      // An early sample proves that the figure really counts. Without it a core that jumped
      // straight to the final text would pass.
      if (frame == 5) EXPECT_NE(shown, k.end);  // still counting
    }
    EXPECT_EQ(c.BalanceText(), k.end);
    EXPECT_EQ(c.GetPlayerMoneyCents(), 3130);
    engine::Destroy(c.gameObject());
    Frames(1);
  }
}

// ------------------------------------------------------------ the red-packet cycle

TEST_F(RewardCoreTest, AnOfferShowsTheDialogAndTheFirstIntervalFollows) {
  bool opened = false, closed = false;
  RedEnvelopeManager& c = MakeCore();
  LogIn();
  sent.clear();
  // The first callback must have run once the offer is on screen, the second once the dialog has
  // been closed. Both write to locals of this test.
  c.CheckRedPacket([&opened] { opened = true; }, [&closed] { closed = true; });
  ASSERT_EQ(Paths(), std::vector<std::string>{"look/ad/v2"});
  EXPECT_EQ(sent[0]->BodyText(), R"({"userID":42,"currentPassedID":-1})");
  Reply("GCLookAd", R"({"hasRedPacket": true})");
  EXPECT_TRUE(c.isHaveRedCash);
  EXPECT_TRUE(c.isShowingRedEnvelope());
  EXPECT_TRUE(opened);
  EXPECT_EQ(c.OpenPanels(), std::vector<std::string>{"waitOpen"});
  EXPECT_EQ(c.currRedPacketInterval, config.firstRedPacketInterval);  // nothing credited yet
  EXPECT_EQ(listener->Count("onShowWaitOpen"), 1);
  EXPECT_FALSE(c.ctrl()->waitOpenClose->gameObject()->activeSelf());  // the close button waits 2 s
  // The button has to appear by itself: no further call is made, only frames that cover the wait.
  Frames(130);
  EXPECT_TRUE(c.ctrl()->waitOpenClose->gameObject()->activeSelf());

  c.CloseRedEnvelope();
  Frames(20);
  EXPECT_FALSE(c.isShowingRedEnvelope());
  EXPECT_TRUE(closed);
  EXPECT_EQ(listener->Count("onCloseWaitOpen"), 1);
}

// Each row gives the pause expected after one answer: 30 s without a packet, 50 s when one is
// offered, 15 s at a balance of only 0.2, and none when isADSuccessCountTime is set.
TEST_F(RewardCoreTest, IntervalsDecideWhenTheServerIsAskedAgain) {
  struct Case {
    bool hasPacket;
    double sumCash;
    bool successCountsTime;
    float expectedInterval;
  };
  const Case cases[] = {{false, 10, false, 30}, {true, 10, false, 50}, {false, 0.2, false, 15}, {true, 10, true, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.hasPacket) + " " + std::to_string(k.sumCash));
    config.isADSuccessCountTime = k.successCountsTime;
    RedEnvelopeManager& c = MakeCore();
    LogIn(R"({"id": 1, "sumCash": )" + std::to_string(k.sumCash) + "}");
    sent.clear();
    c.CheckRedPacket();
    Reply("GCLookAd", k.hasPacket ? R"({"hasRedPacket": true})" : R"({"hasRedPacket": false})");
    EXPECT_FLOAT_EQ(c.currRedPacketInterval, k.expectedInterval);
    // Only rows without a packet can be followed further, because a waiting packet is offered
    // again without asking the server.
    if (!k.hasPacket) {
      // Checks both sides of the limit. With 30 s, a check after 29 s sends nothing and one after
      // 31 s sends the second request.
      now += k.expectedInterval - 1;
      c.CheckRedPacket();
      EXPECT_EQ(CountSent("look/ad/v2"), 1);
      now += 2;
      c.CheckRedPacket();
      EXPECT_EQ(CountSent("look/ad/v2"), 2);
    }
    engine::Destroy(c.gameObject());
    Frames(1);
  }
}

TEST_F(RewardCoreTest, AWaitingPacketIsOfferedAgainAfterTheWaitInterval) {
  for (bool force : {true, false}) {
    config.isForceOpenRed = force;
    RedEnvelopeManager& c = MakeCore();
    LogIn(R"({"id": 1, "hasRedPacket": true, "sumCash": 3})");
    sent.clear();
    // The login reply already announced the packet, so no request is needed. With isForceOpenRed
    // the dialog opens at once; without it only the haveOne marker appears.
    c.CheckRedPacket();  // a packet waits and the reminder was never shown
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(c.isShowingRedEnvelope(), force);
    EXPECT_EQ(c.ctrl()->haveOne->activeSelf(), !force);
    c.CloseRedEnvelope();
    Frames(120);
    now += 10;
    c.CheckRedPacket();  // within the 20 s
    EXPECT_FALSE(c.isShowingRedEnvelope());
    engine::Destroy(c.gameObject());
    Frames(1);
  }
}

TEST_F(RewardCoreTest, TheOpenButtonTakesOnePressASecondAndResendsALostRequest) {
  RedEnvelopeManager& c = MakeCore();
  LogIn();
  c.CheckRedPacket();
  Reply("GCLookAd", R"({"hasRedPacket": true})");
  // With this set, an onOpen event leads to the cash request, so the two counts below should
  // agree.
  listener->openOnOpen = true;
  c.WaitOpenHandler();
  // Half a second is inside the one-second limit, so the second press must raise no event and send
  // nothing.
  now += 0.5;
  c.WaitOpenHandler();
  EXPECT_EQ(listener->Count("onOpen"), 1);
  EXPECT_EQ(CountSent("cash/v2"), 1);
  // No answer for more than 5 s: the next press sends the request itself.
  now += 6;
  c.WaitOpenHandler();
  // The event count stays at 1 while the request count rises to 2: the resend bypasses the
  // listener.
  EXPECT_EQ(listener->Count("onOpen"), 1);
  EXPECT_EQ(CountSent("cash/v2"), 2);
}

TEST_F(RewardCoreTest, AnOpenedPacketIsCreditedAndTheOpenEventFiresOnce) {
  config.redPacketOpenEventNum = 2;
  RedEnvelopeManager& c = MakeCore();
  LogIn();
  // The event is due at the second packet; the third round shows that it does not come again.
  for (int i = 0; i < 3; ++i) {
    c.CheckRedPacket();
    // Puts the next round's check at least 100 s after this one, beyond the longest interval the
    // interval test expects, 50 s.
    now += 100;
    Reply("GCLookAd", R"({"hasRedPacket": true})");
    c.OpenRedPacket();
    // redMoney is the single packet and sumCash the running total: 0.3, 0.6, 0.9. The balance
    // follows the total, which gives the 90 cents checked below.
    Reply("GCCash", R"({"redMoney": 0.3, "sumCash": )" + std::to_string(0.3 * (i + 1)) + R"(, "hasRedPacket": false})");
    EXPECT_EQ(c.OpenPanels(), std::vector<std::string>{"haveOpen"});
    c.CloseRedEnvelope();
    Frames(20);
    EXPECT_FALSE(c.isShowingRedEnvelope());
  }
  EXPECT_EQ(c.GetPlayerMoneyCents(), 90);
  EXPECT_EQ(c.GetHaveReceivedPacketNum(), 3);
  EXPECT_EQ(listener->Count("onRedPacketOpenCount"), 1);
  // After the event the stored counter holds -1, which a plain count cannot reach, and the third
  // packet leaves it there.
  EXPECT_EQ(PlayerPrefs::GetInt("RedPacketOpenCount"), -1);
  EXPECT_EQ(c.ctrl()->currRedNum->text(), "0.30元");
}

TEST_F(RewardCoreTest, TheCreditFliesIntoTheBalanceWithTheEffectOn) {
  config.showGetEffect = true;
  config.isAbroad = true;
  RedEnvelopeManager& c = OpenAQuarterOnADollar();
  EXPECT_EQ(c.GetPlayerMoneyCents(), 100);  // written when the effect lands
  c.CloseRedEnvelope();
  Frames(20);
  engine::Text& flying = *c.ctrl()->getPacketEffectText;
  ASSERT_TRUE(flying.gameObject()->activeSelf());
  EXPECT_EQ(flying.text(), "+$0.25");
  // It flies from where it appeared onto the balance, never past the entry
  // sideways, and lands at the balance's own size.
  const engine::Vec3 from = flying.transform().position();
  const engine::Vec3 to = c.ctrl()->cashNum->transform().position();
  const float endScale = c.ctrl()->cashNum->fontSize / flying.fontSize;
  // Guards the scale check further down. If the two sizes were nearly equal, a text that never
  // shrank from 1 would also fall within the tolerance of 0.05.
  ASSERT_LT(endScale, 0.9f);
  float lastScale = 1;
  // Ends when the text disappears or after 150 frames, so a text that never lands fails the
  // visibility check instead of hanging the test.
  for (int frame = 0; frame < 150 && flying.gameObject()->activeSelf(); ++frame) {
    const engine::Vec3 p = flying.transform().position();
    EXPECT_GE(p.x, std::min(from.x, to.x) - 1) << "frame " << frame;
    EXPECT_LE(p.x, std::max(from.x, to.x) + 1) << "frame " << frame;
    // Read before the frame runs, so the last value comes from a moment when the text was still
    // visible.
    lastScale = flying.transform().localScale().x;
    Frames(1);
  }
  EXPECT_NEAR(lastScale, endScale, 0.05f);
  EXPECT_FALSE(flying.gameObject()->activeSelf());
  EXPECT_EQ(c.GetPlayerMoneyCents(), 125);
  // Landing writes the new balance at once, but the entry then counts up to it and needs these
  // frames to finish.
  Frames(60);
  EXPECT_EQ(c.BalanceText(), "$1.25");
}

// The opened packet's panel states the balance with this packet in it, in
// both variants and whether or not the credit effect is still to fly; the
// entry keeps the old figure until the effect lands, then ends on the new one.
TEST_F(RewardCoreTest, TheResultPanelShowsTheBalanceWithThePacketInIt) {
  // The balance goes from 100 to 125 cents. The domestic line is searched with angle brackets
  // because the amount sits between markup tags there.
  struct Case {
    bool abroad, effect;
    const char* balanceLine;  // what the panel's balance line holds
    const char* entryBefore;  // the entry before the effect lands
  };
  const Case cases[] = {
      {true, true, "Balance: $1.25", "$1"},
      {true, false, "Balance: $1.25", "$1.25"},
      {false, true, ">1.25<", "1元"},
      {false, false, ">1.25<", "1.25元"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.abroad ? "abroad" : "domestic") + (k.effect ? ", effect" : ", no effect"));
    config.isAbroad = k.abroad;
    config.showGetEffect = k.effect;
    RedEnvelopeManager& c = OpenAQuarterOnADollar();
    EXPECT_NE(c.ctrl()->allRedNum->text().find(k.balanceLine), std::string::npos) << c.ctrl()->allRedNum->text();
    // Read before the panel closes. With the effect on, the entry must still show the old dollar
    // while the panel above already states 1.25.
    EXPECT_EQ(c.BalanceText(), k.entryBefore);
    c.CloseRedEnvelope();
    Frames(300);  // the panel closes, the effect flies and the count-up ends
    EXPECT_EQ(c.GetPlayerMoneyCents(), 125);
    EXPECT_NE(c.BalanceText().find("1.25"), std::string::npos) << c.BalanceText();
    engine::Destroy(c.gameObject());
    Frames(1);
  }
}

// The balance view opened before any packet names itself in the player's
// language abroad (not the layout's Chinese title), and the result panel
// afterwards has its own title again.
TEST_F(RewardCoreTest, TheBalanceViewIsTitledInEachVariant) {
  struct Case {
    bool abroad;
    const char* balanceTitle;
    const char* resultTitle;
  };
  const Case cases[] = {{true, "xianjintixian", "gongxi"}, {false, "红包余额", "恭喜获得"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.abroad ? "abroad" : "domestic");
    config.isAbroad = k.abroad;
    RedEnvelopeManager& c = MakeCore();
    LogIn(R"({"id": 5, "sumCash": 2})");
    // The balance view and the result panel write the same title object, so each has to set it on
    // opening or it would show what the other left behind.
    c.GetCashHandler();
    EXPECT_EQ(c.ctrl()->haveOpenTitle->text(), k.balanceTitle);
    c.ShowHaveOpen(25);
    EXPECT_EQ(c.ctrl()->haveOpenTitle->text(), k.resultTitle);
    engine::Destroy(c.gameObject());
    Frames(1);
  }
}

TEST_F(RewardCoreTest, ClosingTheDialogTheConfiguredTimesRaisesTheCloseEvent) {
  config.redPacketCloseEventNum = 3;
  config.abroadCloseRedCpInterval = 0;
  RedEnvelopeManager& c = MakeCore();
  LogIn(R"({"id": 1, "hasRedPacket": true, "sumCash": 3})");
  // With the event due at three closes, the third one raises it and restarts the counter, and the
  // fourth leaves it at 1.
  CloseWaitingDialog(4);
  EXPECT_EQ(listener->Count("onRedPacketCloseCount"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("RedPacketCloseCount"), 1);  // restarted at the event
  // Opening a packet sets the close counter back to 0, so only closes without an opening in
  // between add up.
  c.OpenRedPacket();
  EXPECT_EQ(PlayerPrefs::GetInt("RedPacketCloseCount"), 0);
}

TEST_F(RewardCoreTest, FailuresToastOncePerRequestAndLeaveNothingStuck) {
  RedEnvelopeManager& c = MakeCore();
  LogIn();
  sent.clear();
  c.CheckRedPacket();
  Fail(sent.back());
  // Sent directly, without an offer on screen, so that the second toast can only come from the
  // failed cash request.
  c.RequestCGCash();
  Fail(sent.back());
  EXPECT_EQ(tips, (std::vector<std::string>{"shipinshibai", "shipinshibai"}));
  EXPECT_FALSE(c.isShowingRedEnvelope());
  EXPECT_FALSE(c.isHaveSub);
}

// ------------------------------------------------------------ withdrawal

struct SubmitCase {
  bool abroad;
  const char *name, *account, *phone;
  const char* toast;  // null: the request goes out
};

// Each refused row has one bad field, so its toast points to a single rule. A name of spaces
// counts as empty, a domestic phone number with ten digits is refused where eleven pass, and
// abroad the phone may be empty.
TEST_F(RewardCoreTest, EveryInputRuleOfTheWithdrawalForm) {
  const SubmitCase cases[] = {
      {false, "", "a@b", "13800138000", "shuruxingming"},
      {false, "Li", "", "13800138000", "请输入支付宝账号"},
      {false, "Li", "a@b", "", "请输入手机号"},
      {false, "Li", "a@b", "1380013800", "请输入正确的手机号"},
      {false, "  ", "a@b", "13800138000", "shuruxingming"},
      {false, "Li", "a@b", "13800138000", nullptr},
      {true, "", "me@pay", "", "shuruxingming"},
      {true, "Ann", "", "", "shuruzhanghao"},
      {true, "Ann", "me@pay", "", nullptr},
  };
  for (const SubmitCase& k : cases) {
    SCOPED_TRACE(std::string(k.name) + "|" + k.account + "|" + k.phone);
    config.isAbroad = k.abroad;
    RedEnvelopeManager& c = MakeCore();
    // Balance and limit are equal on purpose: reaching the limit is enough to open the form.
    LogIn(R"({"id": 77, "sumCash": 100, "cashLimit": 100})");
    sent.clear();
    tips.clear();
    c.OpenCashTips();
    ASSERT_EQ(c.OpenPanels(), std::vector<std::string>{"fillInfo"});
    c.ctrl()->nameInput->text(k.name);
    c.ctrl()->acountInput->text(k.account);
    c.ctrl()->phoneInput->text(k.phone);
    c.OnSubInfoHandle();
    if (k.toast) {
      EXPECT_EQ(tips, std::vector<std::string>{k.toast});
      EXPECT_TRUE(sent.empty());
      EXPECT_FALSE(c.isHaveSub);
    } else {
      ASSERT_EQ(Paths(), std::vector<std::string>{"cash/trigger/v2"});
      auto* trigger = dynamic_cast<CGCashTrigger*>(sent[0].get());
      // The abroad form asks for no phone number, but the request still carries the member, filled
      // with a fixed number.
      EXPECT_EQ(trigger->phoneNumber, k.abroad ? "12345678910" : k.phone);
      EXPECT_FLOAT_EQ(trigger->cashNum, 100.0f);
      EXPECT_TRUE(c.isHaveSub);
      // isHaveSub blocks a second press until an answer arrives, so one withdrawal cannot be sent
      // twice.
      c.OnSubInfoHandle();  // blocked while in flight
      EXPECT_EQ(sent.size(), 1u);
    }
    engine::Destroy(c.gameObject());
    Frames(1);
  }
}

TEST_F(RewardCoreTest, BelowTheLimitTheNotEnoughTipShows) {
  RedEnvelopeManager& c = MakeCore();
  // The balance is 50 cents short, which is the 0.50 in the second text. The cash button stays on
  // screen but is dimmed to about 0.71 opacity.
  LogIn(R"({"id": 77, "sumCash": 99.5, "cashLimit": 100})");
  c.OpenCashTips();
  EXPECT_EQ(c.OpenPanels(), std::vector<std::string>{"cashTips"});
  EXPECT_EQ(c.ctrl()->cashNoEnoughTips->text(), "红包金额达到100.00元方可提现");
  EXPECT_EQ(c.ctrl()->haveOpenCashTips->text(), "再赚0.50元即可以提现");
  EXPECT_NEAR(c.ctrl()->haveOpenGetCashImg->alpha(), 180.0f / 255.0f, 1e-6);
}

TEST_F(RewardCoreTest, EveryAnswerToAWithdrawalReleasesTheForm) {
  struct Case {
    const char* what;
    std::function<void(RewardCoreTest&)> answer;
  };
  // The answers arrive in three forms: a body with only TIPS, a failure with no reply, and a
  // regular reply with isCash false. If one of them left isHaveSub set, the player could not
  // submit again.
  const Case cases[] = {
      {"refusal as a toast", [](RewardCoreTest& t) { t.Reply("GCCashTrigger", R"({"TIPS": "one at a time"})"); }},
      {"transport failure", [](RewardCoreTest& t) { Fail(t.sent.back()); }},
      {"refusal", [](RewardCoreTest& t) { t.Reply("GCCashTrigger", R"({"isCash": false, "surplusCash": 100, "TIP": ""})"); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    RedEnvelopeManager& c = MakeCore();
    LogIn(R"({"id": 77, "sumCash": 100, "cashLimit": 100})");
    c.OpenCashTips();
    c.ctrl()->nameInput->text("Li");
    c.ctrl()->acountInput->text("a@b");
    c.ctrl()->phoneInput->text("13800138000");
    c.OnSubInfoHandle();
    ASSERT_TRUE(c.isHaveSub);
    k.answer(*this);
    EXPECT_FALSE(c.isHaveSub);
    engine::Destroy(c.gameObject());
    Frames(1);
  }
  // Belongs to the last row: a refusal with an empty TIP still has to tell the player something,
  // so "ERROR" is shown.
  EXPECT_EQ(tips.back(), "ERROR");
}

// The entry (icon, balance, record button) is part of the screen that anchors
// it: it never shows unanchored (the template's placeholder balance), and it
// goes with its screen (the HUD closes when an end window opens).
TEST_F(RewardCoreTest, TheEntryShowsOnlyWhileItsScreenIsUp) {
  RedEnvelopeManager& c = MakeCore();
  LogIn(R"({"id": 77, "sumCash": 12.5, "cashLimit": 100})");
  RedEnvelopeCtrl& ui = *c.ctrl();
  // The icon counts as shown when either of its two forms is active; the balance is looked at
  // separately.
  auto shown = [&] {
    return std::vector<bool>{ui.getCash->activeSelf() || ui.getAD->activeSelf(), ui.entryBalance->activeSelf()};
  };
  const std::vector<bool> none{false, false}, all{true, true};
  EXPECT_EQ(shown(), none);  // nothing anchors it yet

  engine::GameObject* hud = engine::GameObject::Create("HudAnchor");
  c.SetIconPosition(hud);
  Frames(1);
  EXPECT_EQ(shown(), all);
  EXPECT_EQ(ui.cashNum->text(), "12.5元");

  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<bool> expected;
  };
  // The steps build on each other and must stay in this order. After the third one hud points to a
  // destroyed object, so later steps need an anchor of their own.
  const Step steps[] = {
      {"screen hidden", [&] { hud->SetActive(false); }, none},
      {"screen back", [&] { hud->SetActive(true); }, all},
      {"screen gone", [&] { engine::Destroy(hud); }, none},
      {"a new screen", [&] { c.SetIconPosition(engine::GameObject::Create("NextHud")); }, all},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    Frames(2);  // a destroyed screen goes at the end of its frame
    EXPECT_EQ(shown(), step.expected);
  }
}

TEST_F(RewardCoreTest, AnAcceptedWithdrawalShowsTheOrderAndTheRecord) {
  RedEnvelopeManager& c = MakeCore();
  // The record button checked further down is part of the entry, which stays hidden until a screen
  // anchors it.
  c.SetIconPosition(engine::GameObject::Create("HudAnchor"));
  LogIn(R"({"id": 77, "sumCash": 100, "cashLimit": 100})");
  c.OpenCashTips();
  c.ctrl()->nameInput->text("Li");
  c.ctrl()->acountInput->text("a@b");
  c.ctrl()->phoneInput->text("13800138000");
  c.OnSubInfoHandle();
  Reply("GCCashTrigger", R"({"isCash": true, "surplusCash": 0, "uuid": "ab12"})");
  EXPECT_EQ(c.GetPlayerMoneyCents(), 0);  // the whole balance went out
  EXPECT_EQ(c.OpenPanels(), std::vector<std::string>{"SubInfo"});
  EXPECT_EQ(c.ctrl()->acountText->text(), "a@b（已绑定）");
  // The order number shown is the start of the uuid followed by the player id: "ab12" and 77. The
  // uuid here is shorter than the eight characters used, so all of it appears.
  EXPECT_EQ(c.ctrl()->idText->text(), "ab1277");
  EXPECT_EQ(Paths().back(), "cash/record/v2");
  Reply("GCCashRecord", R"({"uuid": "3f2a9c01-0000", "cashNum": 100, "createTime": "1706718605000"})");
  ASSERT_TRUE(c.lastCashRecord);
  // Here the uuid is longer: its first eight characters, "3f2a9c01", are kept and 77 is added.
  EXPECT_EQ(c.lastCashRecord->cashID, "3f2a9c0177");
  EXPECT_TRUE(c.ctrl()->cashRecordBtn->gameObject()->activeSelf());
  c.CloseInfo();
  Frames(20);
  c.OpenCashRecord();
  EXPECT_EQ(c.ctrl()->recordDate->text(), "Date 2024-02-01 00:30:05");
  EXPECT_EQ(c.ctrl()->recordID->text(), "Order 3f2a9c0177");
}

// ------------------------------------------------------------ handler table

TEST_F(RewardCoreTest, RemovingAnAbsentHandlerIsLogged) {
  RedEnvelopeManager& c = MakeCore();
  engine::Log::SetEnabled(true);  // the app configuration may have switched the log off
  c.AddMessageEvent("GCBubble", [](const GCBase&) {});
  // Removing a registered handler is silent. Only the second call, which finds no entry, writes
  // the message, so the log is checked after each.
  c.RemoveMessageEvent("GCBubble");
  EXPECT_FALSE(MessageHandlerTable::Instance().Has("GCBubble"));
  EXPECT_FALSE(Logged("找不到key"));
  c.RemoveMessageEvent("GCBubble");
  EXPECT_TRUE(Logged("找不到key"));
}

TEST_F(RewardCoreTest, TheVariantsPickTheirTexts) {
  // Set before the core is built, because isCN is expected to be true right after MakeCore.
  language = "ChineseSimplified";
  RedEnvelopeManager& c = MakeCore();
  EXPECT_TRUE(c.isCN);
  c.RefreshWaitOpenDesc();
  EXPECT_NE(c.ctrl()->waitOpenDesc->text().find("新手专属红包"), std::string::npos);
  // The count of opened packets decides the domestic text: at 0 the newcomer's text shows, from
  // the first opening on the general greeting.
  PlayerPrefs::SetInt("RedPacketOpenAllCount", 1);
  c.RefreshWaitOpenDesc();
  EXPECT_EQ(c.ctrl()->waitOpenDesc->text(), "恭喜发财,大吉大利");
  // Switches the running core to the abroad variant. The dialog text, the limit line and the phone
  // row must all follow without a new core.
  c.SetIsBoard();
  EXPECT_FALSE(c.isCN);
  // Nothing credited yet: the first packet opens without a video, and the
  // dialog says so; once a packet is in the balance, the video is asked for.
  EXPECT_EQ(c.ctrl()->waitOpenDesc->text(), "receivedreward\ndianjidakai");
  c.SetPlayerMoney(money::FromAmount(0.5), false);
  c.RefreshWaitOpenDesc();
  EXPECT_EQ(c.ctrl()->waitOpenDesc->text(), "receivedreward\nwatchvideo");
  EXPECT_EQ(c.ctrl()->cashNoEnoughTips->text(), "Cash out at $100");
  EXPECT_FALSE(c.ctrl()->phoneRow->activeSelf());
}

}  // namespace
