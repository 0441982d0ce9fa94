// The gold overview, the cash-out form and the bubble's gold window, opened
// from their real templates against a reward server on a loopback port.
#include "screens/gold_windows.h"

#include <gtest/gtest.h>

#include "reward/bubble_plane.h"
#include "reward/gold_list_manager.h"
#include "reward/gold_plane.h"
#include "reward/red_packet_red_move_manager.h"
#include "reward/reward_core_link.h"
#include "tests/support/reward_network.h"
#include "window_fixture.h"

namespace {

using orvia::uiframework::GameUIManager;

// Holds the player's balances for the reward code: the core's hooks read and write the fields
// here, so a test sets a balance by assigning a field and checks the outcome in the same place.
// Assigning gold directly raises no event; only the hook does.
class GoldWindowsTest : public RewardWindowTest {
 protected:
  void SetUp() override {
    RewardWindowTest::SetUp();
    // The list manager and the core are process-wide, so both start from a reset state before this
    // fixture's hooks go in.
    GoldListManager::ResetForTests();
    RewardCoreLink& core = RewardCoreLink::Get();
    core.Reset();
    core.getPlayerGold = [this] { return gold; };
    // The broadcast is what lets an open window follow a balance change made through the core.
    core.setPlayerGold = [this](int g) {
      gold = g;
      RewardCoreLink::Get().goldChange.BroadCastEvent();
    };
    core.getPlayerMoney = [this] { return money; };
    // These digits turn up again in the tests below, as the end of the order id that the form
    // shows after a submission.
    core.playerId = [] { return std::int64_t{4242}; };
  }
  void RegisterWindows() override { RegisterGoldWindows(); }
  void TearDown() override {
    // The hooks capture this fixture, so they are dropped before it is destroyed.
    RewardCoreLink::Get().Reset();
    GoldListManager::ResetForTests();
    RedPacketRedMoveManager::target() = {};
    RewardWindowTest::TearDown();
  }
  // ASSERT_TRUE returns from this helper alone, so after a timeout the calling test is marked
  // failed but still runs its remaining lines.
  template <class F>
  void Until(F done) {
    ASSERT_TRUE(bvtest::PumpReplies(done)) << "timed out";
  }
  template <class W>
  bool IsOpen() const {
    return GameUIManager::GetInstance()->GetUI<W>() != nullptr;
  }
  // The tier reaches the form through a static field and not as an argument, so it has to be set
  // before OpenUI. The frames then give the window time to finish opening.
  std::shared_ptr<GetCashWindow> OpenForm(GoldInfoCashType tier) {
    GoldInfoWindow::GoldInfoCashType = tier;
    auto w = GameUIManager::GetInstance()->OpenUI<GetCashWindow>();
    Frames(20);
    return w;
  }

  int gold = 0;
  float money = 0;
};

// Gold is shown as a whole number and money with two decimals, so 12.5 reads 12.50. The same money
// balance is measured against both the 100 and the 200 tier.
TEST_F(GoldWindowsTest, TheOverviewShowsBothBalancesAgainstTheirTiers) {
  gold = 5230;
  money = 12.5f;
  auto w = GameUIManager::GetInstance()->OpenUI<GoldInfoWindow>();
  Frames(20);
  auto* c = w->Ctrl<GoldInfoWindowCtrl>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->goldProgress->text(), "<color=#FFFFFF>5230</color>/1000000");
  EXPECT_EQ(c->moneyProgress->text(), "<color=#FFFFFF>12.50</color>/100");
  EXPECT_EQ(c->moneyProgress2->text(), "<color=#FFFFFF>12.50</color>/200");
  EXPECT_EQ(c->moneyProgressTips->text(), "Cash out at $100");
  EXPECT_EQ(c->moneyProgressTips2->text(), "Cash out at $200");
  EXPECT_EQ(c->title->text(), "My Gold");
  // The new text is expected with no frame in between, so it has to come from the goldChange event
  // and not from a per-frame refresh.
  RewardCoreLink::Get().PlayerGold(6000);
  EXPECT_EQ(c->goldProgress->text(), "<color=#FFFFFF>6000</color>/1000000");
  c->helpBtn->Click();
  Frames(20);
  ASSERT_TRUE(IsOpen<GoldHelpWindow>());
  GameUIManager::GetInstance()->GetUI<GoldHelpWindow>()->Ctrl<GoldHelpWindowCtrl>()->closeBtn->Click();
  c->closeBtn->Click();
  Frames(30);
  EXPECT_FALSE(IsOpen<GoldInfoWindow>());
  EXPECT_FALSE(IsOpen<GoldHelpWindow>());
  // Closed: the balance events no longer reach it.
  RewardCoreLink::Get().PlayerGold(7000);
}

// Tries each button with a balance just short of its tier and with one exactly on it, so the
// limits are inclusive: 99.99 is refused with a tip while 100 opens the form. The "gold short" row
// also holds 500 in money, which must not help the gold button.
TEST_F(GoldWindowsTest, EachTierOpensTheFormOnlyWithEnoughBalance) {
  struct Case {
    const char* what;
    int gold;
    float money;
    int button;  // 0 gold, 1 money 100, 2 money 200
    bool opens;
    GoldInfoCashType tier;
    // An empty tip means that no tip at all may appear.
    std::string tip;
  };
  const Case cases[] = {
      {"gold short", 999999, 500, 0, false, GoldInfoCashType::One, "Not enough gold coins to cash out"},
      {"gold", 1000000, 0, 0, true, GoldInfoCashType::One, ""},
      {"99.99", 0, 99.99f, 1, false, GoldInfoCashType::Two, "Cash out when you reach $100"},
      {"100", 0, 100, 1, true, GoldInfoCashType::Two, ""},
      {"199", 0, 199, 2, false, GoldInfoCashType::Three, "Cash out when you reach $200"},
      {"200", 0, 200, 2, true, GoldInfoCashType::Three, ""},
  };
  // One reply serves every pass; its first entry, 25, is the amount that the gold row expects to
  // be added.
  server.Reply("/gold/list", 200, R"({"currentGold":1000000,"goldList":[25,30]})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tips.clear();
    gold = c.gold;
    money = c.money;
    auto w = GameUIManager::GetInstance()->OpenUI<GoldInfoWindow>();
    Frames(20);
    auto* ctrl = w->Ctrl<GoldInfoWindowCtrl>();
    // The order must match the numbering of the button field in the table.
    engine::Button* buttons[] = {ctrl->goldCashBtn, ctrl->moneyCashBtn, ctrl->moneyCashBtn2};
    buttons[c.button]->Click();
    Frames(20);
    EXPECT_EQ(IsOpen<GetCashWindow>(), c.opens);
    EXPECT_EQ(tips, c.tip.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.tip});
    if (c.opens) {
      EXPECT_EQ(GoldInfoWindow::GoldInfoCashType, c.tier);
      auto form = GameUIManager::GetInstance()->GetUI<GetCashWindow>();
      // The tier's numeric value is the dollar amount printed on the form, so Two ends the line
      // with $100.
      EXPECT_EQ(form->Ctrl<GetCashWindowCtrl>()->cashLimitText->text(),
                "Cash out when you reach $" + std::to_string(static_cast<int>(c.tier)));
    }
    if (c.button == 0 && c.opens) {
      // The gold tier first brings in the list entry in hand, silently.
      Until([&] { return !GoldListManager::Instance().isSendMsg; });
      // 1000000 plus the first list entry, 25, gives 1000025; the second entry, 30, is not added.
      EXPECT_EQ(gold, 1000025);
      EXPECT_FALSE(GoldListManager::Instance().isAddingGold);
    }
    // A form left open would make the next row's IsOpen check pass or fail for the wrong reason.
    GameUIManager::GetInstance()->CloseAllUI();
    Frames(30);
  }
}

// Each refused click gives one tip, for the first field still empty: name, then account. The third
// click sends the request and the fourth must be ignored.
TEST_F(GoldWindowsTest, TheFormChecksItsFieldsAndSubmitsOnce) {
  server.Reply("/cash/trigger/v2", 200, R"({"isCash":true,"surplusCash":20,"uuid":"abcdefgh-1234","TIP":""})");
  auto w = OpenForm(GoldInfoCashType::Two);
  auto* c = w->Ctrl<GetCashWindowCtrl>();
  c->submitBtn->Click();
  c->nameInput->text("Ana");
  c->submitBtn->Click();
  EXPECT_EQ(tips, (std::vector<std::string>{"Please enter your name", "Please enter your account"}));
  c->accountInput->text("ana@example.com");
  c->submitBtn->Click();
  c->submitBtn->Click();  // a second submit while the first is on its way
  // isHaveSub stays true while the request is under way and turns false once the reply has been
  // dealt with, so waiting on it makes the form ready to inspect.
  Until([&] { return !w->isHaveSub; });
  // A single path shows that neither the two incomplete clicks nor the repeated one reached the
  // server.
  ASSERT_EQ(server.paths(), std::vector<std::string>{"/cash/trigger/v2"});
  const std::string body = server.bodies()[0];
  EXPECT_NE(body.find("\"cashNum\":100"), std::string::npos) << body;
  EXPECT_NE(body.find("\"aliPayAccount\":\"ana@example.com\",\"phoneNumber\":\"00000000\",\"realName\":\"Ana\""),
            std::string::npos)
      << body;
  EXPECT_FALSE(c->fillInfoObj->activeSelf());
  EXPECT_TRUE(c->subInfoObj->activeSelf());
  EXPECT_EQ(c->accountText->text(), "ana@example.com");
  // The id is the first eight characters of the uuid followed by the player id: abcdefgh from
  // abcdefgh-1234, then 4242.
  EXPECT_EQ(c->idText->text(), "abcdefgh4242");
}

// An accepted cash-out replaces the balance with the server's currentGold, so 1000100 becomes 200
// with no subtraction on the client. A refusal shows TIP, or ERROR when the reply has none; a 500
// shows nothing; a body starting with TIPS: shows the rest of its text.
TEST_F(GoldWindowsTest, GoldCashOutSetsTheServersGoldAndRefusalsSayWhy) {
  struct Case {
    const char* what;
    int status;
    std::string reply;
    bool submitted;
    std::vector<std::string> tips;
    int goldAfter;
  };
  const Case cases[] = {
      {"accepted", 200, R"({"result":true,"currentGold":200,"uuid":"0123456789","TIP":""})", true, {}, 200},
      {"refused", 200, R"({"result":false,"currentGold":1000100,"TIP":"Not enough gold."})", false, {"Not enough gold."}, 1000100},
      {"refused, no reason", 200, R"({"result":false,"currentGold":1000100})", false, {"ERROR"}, 1000100},
      {"failed", 500, "", false, {}, 1000100},
      {"toast", 200, "TIPS:Busy", false, {"Busy"}, 1000100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tips.clear();
    gold = 1000100;
    server.Reply("/gold/cash", c.status, c.reply);
    auto w = OpenForm(GoldInfoCashType::One);
    auto* ctrl = w->Ctrl<GetCashWindowCtrl>();
    ctrl->nameInput->text("Bo");
    ctrl->accountInput->text("bo-account");
    ctrl->submitBtn->Click();
    // Checked before waiting, because Until would succeed at once if the click had sent nothing.
    EXPECT_TRUE(w->isHaveSub);
    Until([&] { return !w->isHaveSub; });
    EXPECT_EQ(ctrl->subInfoObj->activeSelf(), c.submitted);
    EXPECT_EQ(gold, c.goldAfter);
    EXPECT_EQ(tips, c.tips);
    // The first eight characters of 0123456789 are 01234567, and the player id 4242 follows.
    if (c.submitted) EXPECT_EQ(ctrl->idText->text(), "012345674242");
    GameUIManager::GetInstance()->CloseAllUI();
    Frames(30);
  }
}

// The amount is credited only after the window has closed and the flight has ended, so gold is
// read twice: still 1000 after 30 frames, then 1000 + 350 = 1350 after 200 more.
TEST_F(GoldWindowsTest, TheBubblesGoldFliesIntoTheDisplayWhenItsWindowCloses) {
  // A gold display on screen, as the game screen has.
  engine::GameObject* plane = engine::CreateUIObject("GoldPlane", nullptr);
  engine::GameObject* btn = engine::CreateUIObject("Btn", plane);
  btn->AddComponent<engine::Image>();
  auto* goldPlane = plane->AddComponent<GoldPlane>();
  // The button is assigned before Awake is called by hand, so the display already has it when it
  // wakes.
  goldPlane->showBtn = btn->AddComponent<engine::Button>();
  goldPlane->Awake();
  gold = 1000;
  GCBubble reply;
  reply.gold = 350;
  // Calls the hook directly with a hand-made reply, so this test needs no server answer.
  BubblePlane::openReceiveGold()(reply);
  Frames(20);
  auto w = GameUIManager::GetInstance()->GetUI<ReceiveGoldWindow>();
  ASSERT_NE(w, nullptr);
  auto* c = w->Ctrl<ReceiveGoldWindowCtrl>();
  EXPECT_EQ(c->moneyNum->text(), "+350<size=40>Gold</size>");
  c->confirmBtn->Click();
  Frames(30);
  EXPECT_FALSE(IsOpen<ReceiveGoldWindow>());
  EXPECT_EQ(gold, 1000);  // on its way
  Frames(200);
  EXPECT_EQ(gold, 1350);
  // A bubble that brought nothing opens nothing.
  reply.gold = 0;
  BubblePlane::openReceiveGold()(reply);
  Frames(20);
  EXPECT_FALSE(IsOpen<ReceiveGoldWindow>());
}

}  // namespace
