#pragma once
// What the configuration subsystem needs to know about the running app and
// the device. Each is a settable provider, so tests and the headless runner
// can pose as any device; meta-data and tips default to the native bridge
// (GamePlugin), the rest to desktop answers.
#include <functional>
#include <string>

class AppPlatform {
 public:
  // The app's version string, e.g. "1.0.0".
  static std::string Version();
  // The real application identifier (package name).
  static std::string ApplicationIdentifier();
  // The system language by name: "English", "Chinese", "ChineseSimplified",
  // "ChineseTraditional", "Japanese", ...
  static std::string SystemLanguage();
  // A manifest meta-data value by name; "" when absent.
  static std::string ManifestMetaData(const std::string& name);
  // A native toast, shown whether or not a record is published; `type` as
  // the bridge defines it.
  static void ShowNativeTip(const std::string& text, int type);
  // Asks the app to end.
  static void Quit();

  static void SetVersionProvider(std::function<std::string()> fn);
  static void SetApplicationIdentifierProvider(std::function<std::string()> fn);
  static void SetSystemLanguageProvider(std::function<std::string()> fn);
  static void SetManifestMetaDataProvider(std::function<std::string(const std::string&)> fn);
  static void SetNativeTipHandler(std::function<void(const std::string&, int)> fn);
  static void SetQuitHandler(std::function<void()> fn);
  // Back to the desktop defaults.
  static void ResetProviders();
};
