// The back key (Escape) on the red-packet panel: the panel's topmost part
// closes through its own close button, and nothing beneath it reacts.
#include <gtest/gtest.h>

#include "config/config_manager.h"
#include "platform/audio.h"
#include "reward/network_manager.h"
#include "reward/red_envelope_manager.h"
#include "screens/back_key.h"
#include "screens/game_scene.h"
#include "game_screen_fixture.h"

namespace {

class RewardBackKeyTest : public GameScreenTest {
 protected:
  void SetUp() override {
    GameScreenTest::SetUp();
    engine::Audio::UseHeadless();
    ConfigManager<BrickConfig>::Instance().SetLoadedConfigFromJson(
        {{"redPacketConfig", {{"isOpenRedEnvelope", true}, {"redPacketServerUrl", {"http://127.0.0.1:9"}}}}});
    // Requests answered from here, on the next frame.
    RedEnvelopeManager::SetTransport([](const std::shared_ptr<CGBase>& r, int) {
      if (r->path() == "login/v2")
        NetworkManager::Instance().buffer().Push(Message("GCLogin", R"({"id": 8, "sumCash": 2, "cashLimit": 100})"));
    });
  }
  void TearDown() override {
    RedEnvelopeManager::SetTransport({});
    game_scene::ClearHooks();
    ConfigManager<BrickConfig>::Instance().Reset();
    engine::Audio::SetBackend(nullptr);
    GameScreenTest::TearDown();
  }
};

TEST_F(RewardBackKeyTest, EscapeClosesThePanelsTopPartOnly) {
  game_scene::Build({.startConfigLoader = false});
  Frames(5);
  RedEnvelopeManager* core = RedEnvelopeManager::Instance();
  ASSERT_TRUE(core && core->isInit);
  ASSERT_EQ(core->playerId, 8);

  core->ShowWaitOpen();
  EXPECT_TRUE(back_key::Press());  // the close button still waits: nothing happens
  Frames(20);
  EXPECT_TRUE(core->isShowingRedEnvelope());
  Frames(120);
  EXPECT_TRUE(back_key::Press());
  Frames(20);
  EXPECT_FALSE(core->isShowingRedEnvelope());

  core->GetCashHandler();  // the balance view, then the not-enough tip over it
  core->OpenCashTips();
  Frames(40);
  ASSERT_EQ(core->OpenPanels(), (std::vector<std::string>{"haveOpen", "cashTips"}));
  back_key::Press();
  Frames(20);
  EXPECT_EQ(core->OpenPanels(), std::vector<std::string>{"haveOpen"});
  back_key::Press();
  Frames(20);
  EXPECT_TRUE(core->OpenPanels().empty());
  EXPECT_FALSE(core->isShowingRedEnvelope());
}

}  // namespace
