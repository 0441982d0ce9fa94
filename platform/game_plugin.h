#pragma once
// The game's one door to the native side (platform/native/): device
// identifiers, language, OS version and country, manifest meta-data, native
// toast tips, dp/px conversion, the store-review prompt, web pages and the
// screen bounds.
//
// Every call is guarded: a native failure (a missing class, a refused
// service) is logged and answered with "" (the OS version: the engine's
// description; conversions: the value unchanged), so it never stops play.
// Callers treat "" as absent.
//
// Tips are diagnostics: ShowTips shows them only while the published
// configuration record has openNativeTips set (the gate below), or when
// the caller forces them with isDebug.
//
//   std::string tag = GamePlugin::GetLanguage();       // "ja_JP"
//   GamePlugin::ShowTips("提示开启", 0, false);          // only with openNativeTips
//   GamePlugin::openWebView(winnersUrl, "WINNERS");    // http/https only
#include <functional>
#include <string>

#include "platform/native/activity.h"
#include "platform/native/application_state.h"

class GamePlugin {
 public:
  static std::string GetIMEI();
  static std::string GetOAID();
  // The per-install id on desktop, never the machine id.
  static std::string GetAndroidID();
  static std::string GetLanguage();
  static std::string GetOSVersion();
  static std::string GetCountry();
  static std::string GetIdfv() { return ""; }
  static std::string getAndroidMetaData(const std::string& key);
  static void ShowTips(const std::string& text, int type, bool isDebug = false);
  static int Dp2Px(int dp);
  static int Px2Dp(int px);
  static void showCommentPrompt();
  static void openWebView(const std::string& url, const std::string& title);
  static engine::native::Activity& getApplicationContext();
  static float screenBoundsWidth();
  static float screenBoundsHeight();

  // Whether a configuration record is published and its openNativeTips is
  // set; the game installs it (null, the default: nothing published).
  using TipsGate = std::function<bool()>;
  static void SetTipsGate(TipsGate gate);
};

// The plain foreground listener of the bridge: it only logs. Nothing in the
// game creates it; the ad facade registers its own.
class ApplicationStateListener : public engine::native::ApplicationStateListener {
 public:
  void onForeground() override;
};
