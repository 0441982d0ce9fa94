/*
 * Answers questions about the app and device through replaceable functions held in one shared set.
 * Each query calls its provider if one is set and otherwise takes a default: a constant, the
 * environment's locale, the native bridge or, for quitting, a warning in the log. Setters take
 * effect from the next query, and nothing is cached. The shared set has no lock, so setting and
 * querying must not overlap across threads.
 */
#include "config/app_platform.h"

#include <cstdlib>
#include <string_view>

#include "platform/game_plugin.h"
#include "platform/log.h"

#ifndef BV_APP_VERSION
// Used only when the build does not define the version itself.
#define BV_APP_VERSION "1.0.0"
#endif

namespace {

// An empty function means "use the default", so passing an empty one to a setter restores that
// single default.
struct Providers {
  std::function<std::string()> version;
  std::function<std::string()> applicationIdentifier;
  std::function<std::string()> systemLanguage;
  std::function<std::string(const std::string&)> metaData;
  std::function<void(const std::string&, int)> nativeTip;
  std::function<void()> quit;
};

Providers& P() {
  static Providers providers;
  return providers;
}

// The desktop answer: the locale of the environment, as the phone would name it.
std::string LanguageFromEnvironment() {
  // The first variable that is set and not empty decides alone: LC_ALL=en_US with LANG=zh_CN gives
  // "English".
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string_view v(value);
    // "ja_JP.UTF-8" gives "Japanese", while "de_DE" and "C" both give "English".
    if (v.substr(0, 2) != "zh") return v.substr(0, 2) == "ja" ? "Japanese" : "English";
    // "zh_TW.UTF-8" and "zh_HK" count as traditional; "zh_CN" or a bare "zh" falls through to
    // simplified.
    if (v.find("TW") != std::string_view::npos || v.find("HK") != std::string_view::npos ||
        v.find("Hant") != std::string_view::npos)
      return "ChineseTraditional";
    return "ChineseSimplified";
  }
  return "English";
}

}  // namespace

std::string AppPlatform::Version() { return P().version ? P().version() : BV_APP_VERSION; }

std::string AppPlatform::ApplicationIdentifier() {
  return P().applicationIdentifier ? P().applicationIdentifier() : "com.brickvolley.desktop";
}

std::string AppPlatform::SystemLanguage() {
  return P().systemLanguage ? P().systemLanguage() : LanguageFromEnvironment();
}

std::string AppPlatform::ManifestMetaData(const std::string& name) {
  return P().metaData ? P().metaData(name) : GamePlugin::getAndroidMetaData(name);
}

void AppPlatform::ShowNativeTip(const std::string& text, int type) {
  // The app configuration's tips are shown even before a record is published.
  if (P().nativeTip)
    P().nativeTip(text, type);
  else
    GamePlugin::ShowTips(text, type, true);
}

// May return to the caller, so code after a call must cope with the app still running.
void AppPlatform::Quit() {
  if (P().quit)
    P().quit();
  else
    engine::Log::Warning("Quit requested; no quit handler installed");
}

void AppPlatform::SetVersionProvider(std::function<std::string()> fn) { P().version = std::move(fn); }
void AppPlatform::SetApplicationIdentifierProvider(std::function<std::string()> fn) {
  P().applicationIdentifier = std::move(fn);
}
void AppPlatform::SetSystemLanguageProvider(std::function<std::string()> fn) { P().systemLanguage = std::move(fn); }
void AppPlatform::SetManifestMetaDataProvider(std::function<std::string(const std::string&)> fn) {
  P().metaData = std::move(fn);
}
void AppPlatform::SetNativeTipHandler(std::function<void(const std::string&, int)> fn) { P().nativeTip = std::move(fn); }
void AppPlatform::SetQuitHandler(std::function<void()> fn) { P().quit = std::move(fn); }
void AppPlatform::ResetProviders() { P() = Providers{}; }
