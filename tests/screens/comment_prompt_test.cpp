// The rating prompt after a won level: the dialog the desktop's native side
// opens, and its store link taking the browser path.
#include "screens/comment_prompt_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/config_manager.h"
#include "config/game_config.h"
#include "game/game_setting.h"
#include "platform/engine.h"
#include "platform/native/web_view_plugin.h"
#include "platform/templates.h"
#include "screens/end_windows.h"
#include "screens_fixture.h"

namespace {

using orvia::uiframework::GameUIManager;

// Drives the rating dialog from both sides: a won level that should bring it up, and its buttons
// once it is open. Win() opens the win window and runs half a second of frames, and Prompt() then
// returns the dialog or null. Links the dialog opens land in `opened` through the replaced
// WebViewPlugin opener, so no browser starts. The tests steer the outcome through `level`, held
// against showCommentLevel 3, and through the store link installed by UseStoreUrl.
class CommentPromptTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    engine::Engine::Instance().Reset();
    engine::Templates::ClearCache();
    GameSetting::ResetForTests();
    orvia::uiframework::ResourcesMgr::GetInstance()->SetLoadExtraPath("UI/");
    RegisterEndFlowWindows();
    InstallCommentPrompt();
    BrickConfig config;
    config.showCommentLevel = 3;
    ConfigManager<BrickConfig>::Instance().SetLoadedConfig(config);
    EndFlowGame::Get() = EndFlowGame{};
    EndFlowGame::Get().currLevel = [this] { return level; };
    engine::native::WebViewPlugin::SetOpener([this](const std::vector<std::string>& argv) {
      opened.push_back(argv);
      return true;
    });
    AppConfig::Reset();
    AppConfig::Instance();  // the shipped one; reading it switches the log to its debug flag
    // Has to come after AppConfig::Instance(), which sets the log by the configuration; one test
    // reads log lines back.
    engine::Log::SetEnabled(true);
  }
  void TearDown() override {
    GameUIManager::GetInstance()->CloseAllUI();
    engine::Engine::Instance().Reset();
    EndFlowGame::Get() = EndFlowGame{};
    // The opener captures this fixture, so it must not outlive it.
    engine::native::WebViewPlugin::SetOpener(nullptr);
    engine::native::WebViewPlugin::SetCommentPrompt(nullptr);
    AppConfig::Reset();
    engine::Log::SetEnabled(true);
    GameSetting::ResetForTests();
    ScreensTest::TearDown();
  }
  void Frames(double seconds) { engine::Engine::Instance().Advance(seconds, 1.0 / 60.0); }
  static std::shared_ptr<CommentPromptWindow> Prompt() {
    return GameUIManager::GetInstance()->GetUI<CommentPromptWindow>();
  }
  void Win() {
    GameUIManager::GetInstance()->OpenUI<GameWinWindow>();
    Frames(0.5);
  }
  static void UseStoreUrl(const std::string& url) {
    auto config = std::make_unique<AppConfig>();
    config->storeUrl = url;
    AppConfig::Install(std::move(config));
  }

  int level = 3;
  std::vector<std::vector<std::string>> opened;
};

TEST_F(CommentPromptTest, TheFirstWinFromTheConfiguredLevelShowsTheDialogOverTheWinWindow) {
  // One below the configured level 3, so this win must bring no dialog.
  level = 2;
  Win();
  EXPECT_EQ(Prompt(), nullptr);
  GameUIManager::GetInstance()->CloseUI<GameWinWindow>();
  Frames(0.5);

  level = 3;
  Win();
  auto prompt = Prompt();
  ASSERT_NE(prompt, nullptr);
  auto win = GameUIManager::GetInstance()->GetUI<GameWinWindow>();
  ASSERT_NE(win, nullptr);
  EXPECT_GT(GameUIManager::GetInstance()->GetLayerThanTNum<GameWinWindow>(), 0);  // above the win window
  auto* ctrl = prompt->Ctrl<CommentPromptCtrl>();
  ASSERT_NE(ctrl, nullptr);
  ASSERT_NE(ctrl->rateBtn, nullptr);

  // The store link of the shipped app configuration goes to the browser.
  EXPECT_TRUE(ctrl->rateBtn->Click());
  Frames(0.5);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], (std::vector<std::string>{"xdg-open", AppConfig::Instance()->storeUrl}));
  // rfind with position 0 matches at the very start only, which makes this a prefix test.
  EXPECT_EQ(opened[0][1].rfind("https://", 0), 0u);
  EXPECT_EQ(Prompt(), nullptr);
  EXPECT_NE(GameUIManager::GetInstance()->GetUI<GameWinWindow>(), nullptr);  // the win window stays

  // Offered once per install.
  GameUIManager::GetInstance()->CloseUI<GameWinWindow>();
  Frames(0.5);
  // Level 4 also meets the threshold of 3, so what holds the dialog back here is the earlier
  // offer.
  level = 4;
  Win();
  EXPECT_EQ(Prompt(), nullptr);
}

TEST_F(CommentPromptTest, LaterAndCloseLeaveWithoutOpeningAnything) {
  for (const char* button : {"later", "close"}) {
    SCOPED_TRACE(button);
    GameUIManager::GetInstance()->OpenUI<CommentPromptWindow>();
    Frames(0.5);
    auto* ctrl = Prompt()->Ctrl<CommentPromptCtrl>();
    ASSERT_NE(ctrl, nullptr);
    // Neither button may reach the opener; `opened` is checked once after both rounds.
    EXPECT_TRUE((std::string(button) == "later" ? ctrl->laterBtn : ctrl->closeBtn)->Click());
    Frames(0.5);
    EXPECT_EQ(Prompt(), nullptr);
  }
  EXPECT_TRUE(opened.empty());
}

TEST_F(CommentPromptTest, AStoreLinkThatIsNotAWebAddressIsRefusedAndNoLinkShowsNoDialog) {
  UseStoreUrl("javascript:alert(1)");
  engine::LogCapture log;
  GameUIManager::GetInstance()->OpenUI<CommentPromptWindow>();
  Frames(0.5);
  ASSERT_NE(Prompt(), nullptr);
  Prompt()->Ctrl<CommentPromptCtrl>()->rateBtn->Click();
  // Checked before another frame runs: the refusal happens within the click itself.
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(log.ContainsSubstring("openWebView refused"));
  Frames(0.5);

  UseStoreUrl("");
  // The dialog above was opened directly, not by a win, so the offer is still unused and level 3
  // qualifies for it.
  Win();
  EXPECT_EQ(Prompt(), nullptr);
  EXPECT_TRUE(log.Contains("rating prompt: no store link in the app configuration"));
  // The offer counts as made even though the empty link kept the dialog away.
  EXPECT_TRUE(GameWinWindow::isShowComment());
}

}  // namespace
