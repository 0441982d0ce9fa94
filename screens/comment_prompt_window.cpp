/*
 * Shows a rating dialog whose buttons open the store page or just close it. Installing it
 * registers the controller and hands the native plugin a callback, which opens the window only if
 * a store link is configured. Click handlers hold the window weakly and do nothing once it is
 * gone.
 */
#include "screens/comment_prompt_window.h"

#include "config/app_config.h"
#include "platform/game_plugin.h"
#include "platform/log.h"
#include "platform/templates.h"
#include "platform/native/web_view_plugin.h"
#include "screens/language_localization_manager.h"
#include "screens/sound_manager.h"

using orvia::uiframework::GameUIManager;

namespace {

void Click() {
  if (SoundManager* s = SoundManager::Instance()) s->PlayButtonClickSound();
}

template <class Fn>
void OnClick(engine::Button* button, orvia::uiframework::WindowBase* window, Fn fn) {
  if (!button) return;
  std::weak_ptr<orvia::uiframework::WindowBase> weak = window->weak_from_this();
  button->onClick.AddListener([weak, fn] {
    if (auto w = std::dynamic_pointer_cast<CommentPromptWindow>(weak.lock())) fn(*w);
  });
}

}  // namespace

void CommentPromptCtrl::BindFields() {
  Bind("rateBtn", rateBtn);
  Bind("laterBtn", laterBtn);
  Bind("closeBtn", closeBtn);
}

std::string CommentPromptWindow::StoreUrl() {
  AppConfig* config = AppConfig::Instance();
  // A missing configuration and a blank link both come back as an empty string, so callers need
  // only one test.
  return config ? config->storeUrl : std::string();
}

void CommentPromptWindow::OnLoadSuccess() {
  WindowBase::OnLoadSuccess();
  auto* ctrl = Ctrl<CommentPromptCtrl>();
  if (!ctrl) return;
  OnClick(ctrl->rateBtn, this, [](CommentPromptWindow& w) { w.OnRate(); });
  OnClick(ctrl->laterBtn, this, [](CommentPromptWindow& w) { w.OnLater(); });
  // Closing the dialog counts as "later", so both buttons share one handler.
  OnClick(ctrl->closeBtn, this, [](CommentPromptWindow& w) { w.OnLater(); });
}

void CommentPromptWindow::OnRate() {
  Click();
  GamePlugin::openWebView(StoreUrl(), orvia::LanguageLocalizationManager::Localize("rateTitle"));
  GameUIManager::GetInstance()->CloseUI<CommentPromptWindow>();
}

void CommentPromptWindow::OnLater() {
  Click();
  GameUIManager::GetInstance()->CloseUI<CommentPromptWindow>();
}

void RegisterCommentPromptWindow() {
  if (!engine::Templates::IsComponentRegistered("CommentPromptCtrl"))
    orvia::uiframework::UICtrlBase::Register<CommentPromptCtrl>("CommentPromptCtrl");
}

void InstallCommentPrompt() {
  RegisterCommentPromptWindow();
  engine::native::WebViewPlugin::SetCommentPrompt([] {
    // The link is looked up each time the prompt is requested, not at installation, so a
    // configuration loaded afterwards still counts.
    if (CommentPromptWindow::StoreUrl().empty()) {
      engine::Log::Info("rating prompt: no store link in the app configuration");
      return;
    }
    GameUIManager::GetInstance()->OpenUI<CommentPromptWindow>();
  });
}
