/*
 * Forwards the game's requests to the native layer and turns a thrown exception into a log line
 * plus a fallback value. Most methods pass a lambda to Guard or GuardVoid, which run it at once on
 * the calling thread. The one piece of state kept here is the tips gate: SetTipsGate stores it,
 * ShowTips consults it, and both reach it under the same mutex.
 */
#include "platform/game_plugin.h"

#include <mutex>

#include "platform/application.h"
#include "platform/log.h"
#include "platform/native/device_plugin.h"
#include "platform/native/web_view_plugin.h"

namespace native = engine::native;
using engine::Log;

namespace {

// Guards the object returned by Gate(); hold it for each read or write of that object. As a
// function-local static it is built on first use, so a call made during another file's static
// initialization still finds a live mutex.
std::mutex& GateMutex() {
  static std::mutex m;
  return m;
}

GamePlugin::TipsGate& Gate() {
  static GamePlugin::TipsGate gate;
  return gate;
}

// Rethrows the stored exception so that the catch clauses can sort it by type. The pointer must
// not be null; both guards and GetOSVersion call this inside a catch block, where
// current_exception() is set.
std::string What(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "unknown error";
  }
}

// Runs a native call; on failure logs `errorPrefix` + the error and answers `fallback`.
template <class Fn, class T>
T Guard(const std::string& errorPrefix, Fn&& fn, T fallback) {
  // T is deduced from `fallback`, not from `fn`, which is why callers pass std::string() rather
  // than "": a literal would make T a const char*, and the lambda's string could not be returned.
  try {
    return fn();
  } catch (...) {
    Log::Error(errorPrefix + What(std::current_exception()));
    return fallback;
  }
}

template <class Fn>
void GuardVoid(const std::string& errorPrefix, Fn&& fn) {
  try {
    fn();
  } catch (...) {
    Log::Error(errorPrefix + What(std::current_exception()));
  }
}

}  // namespace

std::string GamePlugin::GetIMEI() {
  return Guard("GetIMEI Error", [] {
    std::string id = native::TelephonyManager::get().getDeviceId();
    Log::Info("IMEI===" + id);
    return id;
  }, std::string());
}

std::string GamePlugin::GetOAID() {
  return Guard("GetOAID Error", [] {
    std::string id = getApplicationContext().GetOAID();
    Log::Info("OAID===" + id);
    return id;
  }, std::string());
}

std::string GamePlugin::GetAndroidID() {
  return Guard("GetAndroidID Error", [] {
    std::string id = native::SecureSettings::getString("android_id");
    Log::Info("AndroidID===" + id);
    return id;
  }, std::string());
}

std::string GamePlugin::GetLanguage() {
  return Guard("GetLanguage Error", [] {
    std::string v = native::GamePlugin::getInstance().GetLanguage();
    Log::Info("language===" + v);
    return v;
  }, std::string());
}

std::string GamePlugin::GetOSVersion() {
  // Spelled out instead of using Guard because Guard takes its fallback as an argument, so
  // OperatingSystemDescription() would run on every call, not just after a failure.
  try {
    std::string v = native::GamePlugin::getInstance().GetOSVersion();
    Log::Info("OSVersion===" + v);
    return v;
  } catch (...) {
    Log::Error("GetOSVersion Error" + What(std::current_exception()));
    return native::OperatingSystemDescription();
  }
}

std::string GamePlugin::GetCountry() {
  return Guard("GetCountry Error", [] {
    std::string v = native::GamePlugin::getInstance().GetCountry();
    Log::Info("Country===" + v);
    return v;
  }, std::string());
}

std::string GamePlugin::getAndroidMetaData(const std::string& key) {
  return Guard("getAndroidMetaData Error", [&] { return native::GamePlugin::getAndroidMetaData(key); },
               std::string());
}

void GamePlugin::ShowTips(const std::string& text, int type, bool isDebug) {
  if (!isDebug) {
    // The gate is copied under the lock but called after it is released. std::mutex is not
    // recursive, so a gate that itself called SetTipsGate would otherwise deadlock.
    TipsGate gate;
    {
      std::lock_guard<std::mutex> lock(GateMutex());
      gate = Gate();
    }
    // An unset gate counts as closed, and so does one that throws, after its error is logged.
    const bool open = gate && Guard("ShowTips Error", [&] { return gate(); }, false);
    if (!open) return;
  }
  GuardVoid("ShowTips Error", [&] { native::GamePlugin::getInstance().ShowTips(text, type); });
}

int GamePlugin::Dp2Px(int dp) {
  // On failure the input comes back, as if the scale were 1: Dp2Px(16) answers 16.
  return Guard("Dp2Px Error", [&] { return native::GamePlugin::getInstance().Dp2Px(dp); }, dp);
}

int GamePlugin::Px2Dp(int px) {
  return Guard("Px2Dp Error", [&] { return native::GamePlugin::getInstance().Px2Dp(px); }, px);
}

void GamePlugin::showCommentPrompt() {
  GuardVoid("showCommentPrompt Error", [] { native::WebViewPlugin::getInstance().ShowComment(); });
}

void GamePlugin::openWebView(const std::string& url, const std::string& title) {
  GuardVoid("openWebView Error", [&] { native::WebViewPlugin::getInstance().openWebView(url, title); });
}

// Returns a reference, for which there is no fallback value, so it runs outside Guard. GetOAID
// calls it inside its own lambda, where an exception is still caught.
native::Activity& GamePlugin::getApplicationContext() { return native::Activity::current().getApplicationContext(); }

float GamePlugin::screenBoundsWidth() { return static_cast<float>(engine::Screen::width()); }
float GamePlugin::screenBoundsHeight() { return static_cast<float>(engine::Screen::height()); }

void GamePlugin::SetTipsGate(TipsGate gate) {
  std::lock_guard<std::mutex> lock(GateMutex());
  Gate() = std::move(gate);
}

void ApplicationStateListener::onForeground() { Log::Info("ApplicationStateListener onForeground"); }
