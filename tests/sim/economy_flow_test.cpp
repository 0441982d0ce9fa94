// The reward economy end to end: the runner plays against a brickvolley-server
// it starts itself. Turns end, the server offers packets, the dialog opens
// them (the first without an ad, later ones behind the rewarded video), the
// credit shows, closing the dialog counts, a withdrawal becomes the server's
// pending order, and with the server gone play goes on.
#include <gtest/gtest.h>

#include "tests/sim/map_text.h"
#include "tests/sim/server_flow_fixture.h"

namespace {

using nlohmann::json;

// One block of life 500 straight above the launch point, ten rows from the
// floor: every shot ends its turn with a board advance, far from danger.
std::string Map() { return simtest::Map(10, {{0, 5, 2, 500}}); }

json Scenario(const json& redPacket, const std::string& network = "loadSeconds=0.5;rewardSeconds=2") {
  json red = {{"isOpenRedEnvelope", true},       {"isAbroad", true},
              {"debugOn", true},                 {"firstRedPacketInterval", 0},
              {"getRedPacketFailInterval", 0},   {"getRedPacketSuccessInterval", 0},
              {"getRedPacketWaitInterval", 0},   {"abroadCloseRedCpInterval", 0},
              {"redPacketCloseEventNum", 2},     {"showGetEffect", false}};
  if (redPacket.is_object()) red.update(redPacket);
  return {{"seed", 3},
          // The first packet pays 60 % of the 1.00 limit, the second the rest.
          {"server",
           {{"economy.cash_limit", "1"},
            {"economy.withdraw_tiers_cents", "100"},
            {"economy.first_packet_share", "0.6,1,1"},
            {"economy.packet_jitter", "0"},
            {"economy.first_offer_interval", "0"},
            {"economy.offer_interval", "0"}}},
          {"config",
           {{"blockLifeRecent", 1.0},
            {"startExtraBall", 0},
            {"redPacketConfig", red},
            // Videos from the desktop ad network: loaded in half a second, 2 s long.
            {"adConfigs",
             {{{"adID", "max"},
               {"enableReward", true},
               {"enableInterstitial", true},
               {"rewardID", "house-reward"},
               {"interstitialID", "house-inter"},
               {"extraInfo", network}}}}}},
          {"maps", {{"1", Map()}}},
          {"levelConfig", {{"1", "1, 3, 10"}}}};
}

class EconomyFlow : public ServerFlowTest {
 public:
  static json Type(const std::string& widget, const std::string& text) { return TypeIn("RedEnvelope", widget, text); }
};

TEST_F(EconomyFlow, PacketsOpenAreCreditedAndWithdrawn) {
  Start(Scenario({}));
  json s = StartPlaying();
  EXPECT_NE(s["economy"]["playerId"], 0) << s["economy"];
  EXPECT_EQ(s["economy"]["money"], 0.0);
  EXPECT_EQ(s["economy"]["balanceText"], "$0");

  // A turn ends; the server offers the first packet.
  s = Play({Shoot(), Frames(40)});
  EXPECT_EQ(s["economy"]["windows"], json::array({"waitOpen"})) << s["economy"];
  EXPECT_TRUE(s["economy"]["showingRedEnvelope"]);
  EXPECT_TRUE(s["economy"]["isHaveRedCash"]);

  // Under 0.50 it opens without an ad.
  s = Play({Click("RedEnvelope", "waitOpenClickButton"), Frames(40)});
  EXPECT_EQ(s["economy"]["windows"], json::array({"haveOpen"})) << s["economy"];
  EXPECT_EQ(s["economy"]["money"], 0.6);
  EXPECT_FALSE(Has(s["log"], "rewarded video"));
  s = Play({Click("RedEnvelope", "haveOpenCloseBtn"), Frames(30)});
  EXPECT_FALSE(s["economy"]["showingRedEnvelope"]);
  EXPECT_EQ(s["economy"]["balanceText"], "$0.6");

  // Closed twice unopened: the listener's close event.
  for (int i = 0; i < 2; ++i) {
    s = Play({Shoot(), Frames(130), Click("RedEnvelope", "waitOpenClose"), Frames(30)});
    EXPECT_FALSE(s["economy"]["showingRedEnvelope"]);
  }
  EXPECT_TRUE(Has(s["log"], "触发红包连续关闭事件2")) << s["log"];

  // Over 0.50 the packet opens behind the rewarded video, once it has played to its end.
  s = Play({Shoot(), Frames(40), Click("RedEnvelope", "waitOpenClickButton"), Frames(40)});
  EXPECT_TRUE(Has(s["log"], "Red packet opens after the rewarded video GetRedPacket")) << s["log"];
  EXPECT_EQ(s["economy"]["money"], 0.6);
  s = Play({{{"do", "seconds"}, {"t", 1.5}}, Click("HouseAdWindow", "closeBtn"), Frames(40)});
  EXPECT_EQ(s["economy"]["money"], 1.0);
  EXPECT_EQ(s["ads"], json::parse(R"([{"kind": "reward", "position": "GetRedPacket", "served": true,
                                       "result": "rewarded"}])"));
  s = Play({Click("RedEnvelope", "haveOpenCloseBtn"), Frames(30)});

  // The withdrawal form: each missing input has its message.
  s = Play({Click("RedEnvelope", "getCash"), Frames(40), Click("RedEnvelope", "haveOpenGetCashBtn"), Frames(40)});
  EXPECT_TRUE(Has(s["economy"]["windows"], "fillInfo")) << s["economy"];
  s = Play({Click("RedEnvelope", "subInfoBtn")});
  EXPECT_EQ(s["tips"], json::array({"Please enter your name"}));
  s = Play({Type("nameInput", "Ann Lee"), Click("RedEnvelope", "subInfoBtn")});
  EXPECT_EQ(s["tips"], json::array({"Please enter your account"}));
  s = Play({Type("acountInput", "ann@pay.example"), Click("RedEnvelope", "subInfoBtn"), Frames(40)});
  EXPECT_TRUE(s["tips"].empty()) << s["tips"];
  EXPECT_TRUE(Has(s["economy"]["windows"], "SubInfo")) << s["economy"];
  EXPECT_EQ(s["economy"]["money"], 0.0);  // the server's remaining balance, 0 included

  const std::string pending = AdminList();
  EXPECT_NE(pending.find("ann@pay.example"), std::string::npos) << pending;
  EXPECT_NE(pending.find("Ann Lee"), std::string::npos) << pending;
}

// The video was ready, then failed to play: the player is told, the packet
// stays unopened in its dialog (which still closes), nothing is credited.
TEST_F(EconomyFlow, AVideoThatFailsToPlayLeavesThePacketUnopenedAndSaysSo) {
  Start(Scenario({}, "loadSeconds=0.5;rewardSeconds=2;displayFail=1"));
  json s = StartPlaying();
  ASSERT_NE(s["economy"]["playerId"], 0);
  // The first packet opens without an ad.
  s = Play({Shoot(), Frames(40), Click("RedEnvelope", "waitOpenClickButton"), Frames(40),
            Click("RedEnvelope", "haveOpenCloseBtn"), Frames(30)});
  ASSERT_EQ(s["economy"]["money"], 0.6);
  s = Play({Shoot(), Frames(130), Click("RedEnvelope", "waitOpenClickButton"), Frames(40)});
  EXPECT_EQ(s["ads"], json::parse(R"([{"kind": "reward", "position": "GetRedPacket", "served": false,
                                       "result": "failed"}])"));
  EXPECT_EQ(s["tips"], json::array({"Video failed to load. Please try again later."})) << s["tips"];
  EXPECT_EQ(s["economy"]["windows"], json::array({"waitOpen"})) << s["economy"];
  EXPECT_EQ(s["economy"]["money"], 0.6);
  EXPECT_FALSE(Has(s["windows"], "HouseAdWindow")) << s["windows"];
  s = Play({Click("RedEnvelope", "waitOpenClose"), Frames(30)});
  EXPECT_FALSE(s["economy"]["showingRedEnvelope"]);
  EXPECT_TRUE(s["isGameStart"]);
}

TEST_F(EconomyFlow, WithTheServerStoppedPlayGoesOnAndEachFailureToastsOnce) {
  Start(Scenario({}));
  json s = StartPlaying();
  ASSERT_NE(s["economy"]["playerId"], 0);
  session_->StopRewardServer();
  for (int turn = 0; turn < 2; ++turn) {
    s = Play({Shoot(), Frames(30)});
    EXPECT_EQ(s["tips"], json::array({"Video failed to load. Please try again later."})) << s["tips"];
    EXPECT_FALSE(s["economy"]["showingRedEnvelope"]);
    EXPECT_TRUE(s["isGameStart"]);
    EXPECT_EQ(s["round"], turn + 1);
  }
  // The withdrawal form is never left locked by a failure.
  s = Play({Click("RedEnvelope", "getCash"), Frames(40)});
  EXPECT_EQ(s["economy"]["windows"], json::array({"haveOpen"})) << s["economy"];
}

TEST_F(EconomyFlow, ARecordPublishedWithTheEconomyOffStopsTheOffersInTheSameRun) {
  Start(Scenario({{"firstRedPacketInterval", 0}}));
  json s = StartPlaying();
  s = Play({Shoot(), Frames(130), Click("RedEnvelope", "waitOpenClose"), Frames(30)});
  EXPECT_TRUE(Has(s["log"], "CheckRedEnvelope")) << s["log"];
  EXPECT_FALSE(s["economy"]["showingRedEnvelope"]);
  s = Play({json{{"do", "publishConfig"},
                  {"config", {{"blockLifeRecent", 1.0}, {"redPacketConfig", {{"isOpenRedEnvelope", false}}}}}},
            json{{"do", "seconds"}, {"t", 1.1}}});
  s = Play({Shoot(), Frames(40)});
  EXPECT_FALSE(s["economy"]["showingRedEnvelope"]);
  EXPECT_FALSE(Has(s["log"], "Network Send====GCLookAd")) << s["log"];
  EXPECT_FALSE(Has(s["log"], "CheckRedEnvelope")) << s["log"];
}

}  // namespace
