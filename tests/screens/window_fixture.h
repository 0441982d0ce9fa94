#pragma once
// The screens fixture plus what a window opened from its real template needs:
// a fresh engine, default game settings and configuration, the window's own
// components (RegisterWindows) and the label components, the UI manager
// reading the templates under UI/, and a sound manager on headless audio.
// RewardWindowTest adds a reward server for the window to talk to.
#include "config/config_manager.h"
#include "game/game_setting.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/templates.h"
#include "screens/localized_text.h"
#include "screens/sound_manager.h"
#include "screens_fixture.h"
#include "tests/support/reward_network.h"
#include "tests/support/reward_server_stub.h"
#include "ui/game_ui_manager.h"

class WindowTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    engine::Engine::Instance().Reset();
    GameSetting::ResetForTests();
    ConfigManager<BrickConfig>::Instance().Reset();
    engine::Templates::ClearCache();
    RegisterWindows();
    RegisterLabelComponents();
    orvia::uiframework::ResourcesMgr::GetInstance()->SetLoadExtraPath("UI/");
    orvia::uiframework::GameUIManager::GetInstance();
    BeforeSound();
    headlessAudio = &engine::Audio::UseHeadless();
    engine::GameObject::Create("Sound")->AddComponent<SoundManager>();
  }
  void TearDown() override {
    engine::Engine::Instance().Reset();
    ScreensTest::TearDown();
  }
  // The components of the windows under test.
  virtual void RegisterWindows() = 0;
  // Set-up that must come before the sound manager exists.
  virtual void BeforeSound() {}

  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Instance().Step(1.0 / 60);
  }
  engine::HeadlessAudioBackend* headlessAudio = nullptr;
};

// A window that talks to the reward server: a stub server on a loopback port,
// the reward network pointed at it, and the tips the game shows collected.
class RewardWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    GameSetting::SetTipsSink([this](const std::string& t) { tips.push_back(t); });
    host = bvtest::ConnectRewardNetwork([this] { return server.base(); },
                                        [this](const std::string& t) { tips.push_back(t); });
  }
  void TearDown() override {
    bvtest::DisconnectRewardNetwork();
    GameSetting::SetTipsSink({});
    WindowTest::TearDown();
  }

  bvtest::RewardServerStub server;
  engine::Component* host = nullptr;
  std::vector<std::string> tips;
};
