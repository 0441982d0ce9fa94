// Gold, bubbles and the lucky wheel end to end: the runner plays against a
// brickvolley-server it starts itself. Finished turns hand out the gold list
// into the gold display, a bubble's gold comes through its window, gold is
// cashed out through the overview and the form, and the wheel stops on the
// slot the server chose and pays it; with the server gone every screen stays
// usable.
#include <gtest/gtest.h>

#include "ads/desktop_ad_network.h"
#include "platform/ui/graphics.h"
#include "reward/bubble_plane.h"
#include "reward/gold_list_manager.h"
#include "reward/gold_plane.h"
#include "reward/red_packet_red_move_manager.h"
#include "screens/gold_windows.h"
#include "screens/player_data_manager.h"
#include "screens/wheel_window.h"
#include "tests/sim/map_text.h"
#include "tests/sim/server_flow_fixture.h"
#include "ui/game_ui_manager.h"

namespace {

using nlohmann::json;

// One block of life 500 above the launch point: every shot ends its turn.
std::string Map() { return simtest::Map(10, {{0, 5, 2, 500}}); }

json Scenario(const json& server, const json& config = json::object()) {
  // No red-packet offers get in the way (the server makes none).
  json red = {{"isOpenRedEnvelope", true}, {"isAbroad", true}, {"firstRedPacketInterval", 86400},
              {"getRedPacketFailInterval", 86400}, {"abroad_GoldInterval", 0}, {"abroad_BubbleInterval", 1}};
  json cfg = {{"blockLifeRecent", 1.0}, {"startExtraBall", 0}, {"redPacketConfig", red}};
  cfg.update(config);
  json srv = {{"economy.packet_daily_cap", "0"}};
  srv.update(server);
  return {{"seed", 3}, {"server", srv}, {"config", cfg}, {"maps", {{"1", Map()}}}, {"levelConfig", {{"1", "1, 3, 10"}}}};
}

class GoldWheelFlow : public ServerFlowTest {
 public:
  // The gold list lives for the process; each run here is a fresh install.
  GoldWheelFlow() { GoldListManager::ResetForTests(); }
  static json Type(const std::string& window, const std::string& widget, const std::string& text) {
    return TypeIn(window, widget, text);
  }
  static bool Open(const json& s, const std::string& window) {
    for (auto& w : s["windows"])
      if (w == window) return true;
    return false;
  }
  // After the login's pause, taps the bubble: the snapshot once its gold
  // window has had time to open.
  json TapBubble() {
    Play({Frames(90)});  // the bubble's pause after login
    BubblePlane* bubble = BubblePlane::Instance();
    EXPECT_NE(bubble, nullptr);
    if (!bubble) return json::object();
    EXPECT_TRUE(bubble->clickBtn->gameObject()->activeInHierarchy());
    bubble->clickBtn->Click();
    return Play({Frames(40)});
  }
  static std::string GoldShown() {
    const auto& displays = GoldPlane::InstanceList();
    return displays.empty() || !displays.back()->moneyNum ? "" : displays.back()->moneyNum->text();
  }
};

TEST_F(GoldWheelFlow, FinishedTurnsHandOutTheGoldListIntoTheDisplay) {
  // Lists of two amounts of exactly 40.
  Start(Scenario({{"economy.gold_list_size", "2"}, {"economy.gold_entry_min", "40"}, {"economy.gold_entry_max", "40"}}));
  json s = StartPlaying();
  ASSERT_NE(s["economy"]["playerId"], 0) << s["economy"];
  EXPECT_EQ(s["economy"]["gold"], 0);
  EXPECT_EQ(GoldShown(), "0");
  EXPECT_EQ(GoldListManager::Instance().remainList, (std::vector<int>{40, 40}));

  // Each turn flies one entry into the display, credited when it lands.
  s = Play({Shoot(), Frames(240)});
  EXPECT_EQ(s["economy"]["gold"], 40) << s["economy"];
  EXPECT_EQ(GoldShown(), "40");
  s = Play({Shoot(), Frames(240)});
  EXPECT_EQ(s["economy"]["gold"], 80);
  // The list is used up: the server credits both entries and sends a fresh
  // list, whose first entry flies in on the same turn.
  s = Play({Shoot(), Frames(240)});
  EXPECT_TRUE(Has(s["log"], "Network Send====GCGoldList")) << s["log"];
  EXPECT_EQ(s["economy"]["gold"], 120) << s["economy"];
  EXPECT_EQ(GoldShown(), "120");
  EXPECT_EQ(s["prefs"]["GoldListManagerUseCount"], 1);
}

TEST_F(GoldWheelFlow, ATappedBubbleGrantsItsGoldThroughTheGoldWindowAndGoldIsCashedOut) {
  // Bubbles worth exactly the gold cash-out.
  Start(Scenario({{"economy.bubble_gold_min", "1000000"}, {"economy.bubble_gold_max", "1000000"}}));
  json s = StartPlaying();
  ASSERT_NE(s["economy"]["playerId"], 0);
  s = TapBubble();
  ASSERT_TRUE(Open(s, "ReceiveGoldWindow")) << s["windows"];
  EXPECT_FALSE(BubblePlane::Instance()->clickBtn->gameObject()->activeSelf());
  EXPECT_EQ(s["economy"]["gold"], 0);
  s = Play({Click("ReceiveGoldWindow", "confirmBtn"), Frames(240)});
  EXPECT_FALSE(Open(s, "ReceiveGoldWindow"));
  EXPECT_EQ(s["economy"]["gold"], 1000000) << s["economy"];
  EXPECT_EQ(GoldShown(), "1000000");

  // The gold display opens the overview; its gold tier opens the form.
  GoldPlane::InstanceList().back()->showBtn->Click();
  s = Play({Frames(40)});
  ASSERT_TRUE(Open(s, "GoldInfoWindow")) << s["windows"];
  s = Play({Click("GoldInfoWindow", "goldCashBtn"), Frames(60)});
  ASSERT_TRUE(Open(s, "GetCashWindow")) << s["windows"];
  s = Play({Type("GetCashWindow", "nameInput", "Bo Chan"), Type("GetCashWindow", "accountInput", "bo@pay.example"),
            Click("GetCashWindow", "submitBtn"), Frames(60)});
  EXPECT_TRUE(s["tips"].empty()) << s["tips"];
  // The server took the million (the list entry brought in first stays).
  EXPECT_LT(s["economy"]["gold"].get<int>(), 1000);
  const std::string pending = AdminList();
  EXPECT_NE(pending.find("bo@pay.example"), std::string::npos) << pending;
  EXPECT_NE(pending.find("Bo Chan"), std::string::npos) << pending;
}

// The bubble's gold window carries a native ad in its area while it is open
// (our desktop network's medium rectangle, drawn in the window) and hides it
// when it closes.
TEST_F(GoldWheelFlow, TheGoldWindowShowsANativeAdWhileItIsOpen) {
  const json native = {{"adID", "max"}, {"enableNative", true}, {"nativeID", "house-native"},
                       {"extraInfo", "loadSeconds=0.2"}};
  Start(Scenario(json::object(), {{"adConfigs", json::array({native})}}));
  StartPlaying();
  json s = TapBubble();
  ASSERT_TRUE(Open(s, "ReceiveGoldWindow")) << s["windows"];
  // The tap itself is an analytics event with the player's balances.
  bool tapTracked = false;
  for (auto& e : s["tracked"])
    if (e["name"] == "clickBubblePlane") {
      tapTracked = true;
      EXPECT_EQ(e["parameters"]["playerId"], std::to_string(s["economy"]["playerId"].get<long long>()));
      EXPECT_EQ(e["parameters"]["playerGold"], "0");
    }
  EXPECT_TRUE(tapTracked) << s["tracked"];
  EXPECT_EQ(s["ads"], json::parse(R"([{"kind": "native", "position": "ReceiveGoldWindow",
                                       "served": true, "result": "shown"}])"));
  auto window = orvia::uiframework::GameUIManager::GetInstance()->GetUI<ReceiveGoldWindow>();
  ASSERT_TRUE(window);
  auto* ctrl = window->Ctrl<ReceiveGoldWindowCtrl>();
  ASSERT_TRUE(ctrl && ctrl->adRect);
  EXPECT_EQ(DesktopAdNetwork::Instance().State().mrecs.size(), 1u);
  // The ad is drawn inside the window's area, which shows once filled.
  EXPECT_EQ(ctrl->adRect->gameObject()->childCount(), 1);
  EXPECT_TRUE(ctrl->adRect->gameObject()->GetComponent<engine::Image>()->enabled());

  s = Play({Click("ReceiveGoldWindow", "confirmBtn"), Frames(240)});
  EXPECT_FALSE(Open(s, "ReceiveGoldWindow"));
  EXPECT_TRUE(DesktopAdNetwork::Instance().State().mrecs.empty());
  EXPECT_GT(s["economy"]["gold"].get<int>(), 0) << "the ad kept no gold from the player";
}

TEST_F(GoldWheelFlow, TheWheelStopsOnTheServersSlotAndPaysIt) {
  struct Case {
    const char* weights;
    int slot;  // 0-based
    int diamonds;
    int superAims;
  };
  const Case cases[] = {{"0,0,0,1,0,0,0,0", 3, 50, 0}, {"0,0,0,0,0,0,0,1", 7, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weights);
    session_.reset();
    json scenario = Scenario({{"economy.wheel_weights", c.weights}}, {{"showWheelBtn", true}});
    scenario["prefs"] = {{"PLAYER_MAX_LEVEL", 2}};  // not a first run: the level selection opens
    Start(scenario);
    json s = Play({json{{"do", "launch"}}, Frames(60)});
    ASSERT_TRUE(Open(s, "ChoseLevelWindow")) << s["windows"];
    const int diamonds = PlayerDataManager::Instance().PlayerDiamond();
    const int aims = PlayerDataManager::Instance().GetPropsNum(PropsType::SuperAim);
    // From the level selection's wheel button (shown by the record's switch);
    // the spins left come with the login.
    s = Play({Click("ChoseLevelWindow", "wheelBtn"), Frames(40)});
    ASSERT_TRUE(Open(s, "WheelWindow")) << s["windows"];
    auto wheel = orvia::uiframework::GameUIManager::GetInstance()->GetUI<WheelWindow>();
    EXPECT_EQ(wheel->_wheelCtrl->countText->text(), "Spins left: 5/5");
    s = Play({Click("WheelWindow", "playBtn"), Frames(60)});
    EXPECT_TRUE(wheel->isStart) << s["log"];
    EXPECT_EQ(wheel->lastResult, c.slot);
    s = Play({Frames(180)});
    EXPECT_FALSE(wheel->isStart);
    EXPECT_FLOAT_EQ(wheel->_wheelCtrl->wheelItemList->transform().localRotation(), -1440.0f + 45.0f * c.slot);
    EXPECT_EQ(wheel->_wheelCtrl->countText->text(), "Spins left: 4/5");
    EXPECT_EQ(PlayerDataManager::Instance().PlayerDiamond() - diamonds, c.diamonds);
    EXPECT_EQ(PlayerDataManager::Instance().GetPropsNum(PropsType::SuperAim) - aims, c.superAims);
    s = Play({Click("WheelWindow", "closeBtn"), Frames(40)});
    EXPECT_FALSE(Open(s, "WheelWindow"));
  }
}

TEST_F(GoldWheelFlow, WithTheServerGoneTheBubbleTheWheelAndTheFormStayUsable) {
  Start(Scenario(json::object(), {{"showWheelBtn", true}}));
  json s = StartPlaying();
  ASSERT_NE(s["economy"]["playerId"], 0);
  s = Play({Frames(90)});
  session_->StopRewardServer();
  BubblePlane* bubble = BubblePlane::Instance();
  ASSERT_NE(bubble, nullptr);
  bubble->clickBtn->Click();
  s = Play({Frames(60)});
  EXPECT_FALSE(bubble->isSendMsg);
  EXPECT_TRUE(bubble->clickBtn->gameObject()->activeSelf());
  EXPECT_FALSE(Open(s, "ReceiveGoldWindow"));

  // The wheel answers the next press after a failed one.
  auto& ui = *orvia::uiframework::GameUIManager::GetInstance();
  ui.OpenUI<WheelWindow>();
  s = Play({Frames(40), Click("WheelWindow", "playBtn"), Frames(60)});
  auto wheel = ui.GetUI<WheelWindow>();
  EXPECT_FALSE(wheel->isRequest);
  EXPECT_FALSE(wheel->isStart);
  s = Play({Click("WheelWindow", "playBtn"), Frames(60)});
  EXPECT_FALSE(wheel->isRequest);
  s = Play({Click("WheelWindow", "closeBtn"), Frames(40)});
  EXPECT_FALSE(Open(s, "WheelWindow"));

  // The cash-out form lets the player submit again.
  ui.OpenUI<GetCashWindow>();
  s = Play({Frames(40), Type("GetCashWindow", "nameInput", "Cy"), Type("GetCashWindow", "accountInput", "cy"),
            Click("GetCashWindow", "submitBtn"), Frames(60)});
  EXPECT_FALSE(ui.GetUI<GetCashWindow>()->isHaveSub);
  EXPECT_TRUE(Has(s["tips"], "Video failed to load")) << s["tips"];
}

}  // namespace
