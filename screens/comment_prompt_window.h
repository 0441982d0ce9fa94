#pragma once
// The store-rating prompt: a dialog over the win window asking the player to
// rate the game. "Rate now" opens the store page of the app configuration
// (storeUrl) in the browser through GamePlugin::openWebView; "Later" and the
// close button just close it. Its texts are the library's (table
// "Localization"), so it speaks every language the reward screens do.
//
// The desktop's native WebViewPlugin::ShowComment lands here once
// InstallCommentPrompt() has run; without a store link nothing is shown.
#include <string>

#include "platform/ui/widgets.h"
#include "ui/game_ui_manager.h"

class CommentPromptCtrl : public orvia::uiframework::UICtrlBase {
 public:
  engine::Button* rateBtn = nullptr;
  engine::Button* laterBtn = nullptr;
  engine::Button* closeBtn = nullptr;
  void BindFields() override;
};

class CommentPromptWindow : public orvia::uiframework::WindowBase {
 public:
  ORVIA_CLASS_NAME(CommentPromptWindow)
  void OnLoadSuccess() override;
  void OnRate();
  void OnLater();

  // The store page, "" when the app configuration has none.
  static std::string StoreUrl();
};

// Registers the controller for the template.
void RegisterCommentPromptWindow();
// Points the native rating prompt at this dialog.
void InstallCommentPrompt();
