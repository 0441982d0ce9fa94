/*
 * Picks a column of the library's text table from the device language and serves texts with an
 * English fallback. GetNativeSystem fetches the language tag, derives the engine language from it
 * and lets LanguageFor decide; the base class receives that choice through DetectLanguage while
 * loading. The constructor passes kEnglishColumn, which makes the base keep the second map that
 * GetSecondString falls back on.
 */
#include "screens/language_localization_manager.h"

#include "platform/game_plugin.h"
#include "platform/log.h"
#include "platform/system_language.h"

namespace orvia {

namespace {
// The comma operator runs RegisterTemplate for its effect during static initialization, then
// yields the true that is stored.
const bool kTemplateRegistered = (LanguageLocalizationManager::RegisterTemplate(), true);
}  // namespace

bool LanguageLocalizationManager::TemplateRegistered() { return kTemplateRegistered; }

const char* NativeSystemLanguageName(NativeSystemLanguage language) {
  switch (language) {
    case NativeSystemLanguage::EN: return "EN";
    case NativeSystemLanguage::CN: return "CN";
    case NativeSystemLanguage::JP: return "JP";
    case NativeSystemLanguage::PT: return "PT";
    case NativeSystemLanguage::KR: return "KR";
    case NativeSystemLanguage::ID: return "ID";
    case NativeSystemLanguage::TH: return "TH";
    case NativeSystemLanguage::PH: return "PH";
    case NativeSystemLanguage::VN: return "VN";
    case NativeSystemLanguage::MaLai: return "MaLai";
    case NativeSystemLanguage::ES: return "ES";
  }
  return "?";
}

std::optional<NativeSystemLanguage> LanguageLocalizationManager::LanguageNamed(std::string_view name) {
  // The loop runs from 0 to ES, so the enum has to stay contiguous with ES as its highest value.
  // The comparison is case-sensitive: "EN" is found, "en" is not.
  for (int v = 0; v <= static_cast<int>(NativeSystemLanguage::ES); ++v) {
    const auto language = static_cast<NativeSystemLanguage>(v);
    if (name == NativeSystemLanguageName(language)) return language;
  }
  return std::nullopt;
}

LanguageLocalizationManager::LanguageLocalizationManager()
    : LocalizationManagerObject(Settings{"LanguageLocalizationManager", kTableName, kPreferenceKey, kEnglishColumn}) {}

std::string LanguageLocalizationManager::GetSecondString(const std::string& key) {
  std::string text = GetString(key);
  // GetString has loaded the table by this point. An unknown key yields the non-empty kNotFound
  // text and returns here, so the English map is consulted only for keys whose own text is empty.
  if (!text.empty() || !secondLocalization) return text;
  const auto it = secondLocalization->find(key);
  if (it == secondLocalization->end()) return text;
  return Present(it->second);
}

NativeSystemLanguage LanguageLocalizationManager::LanguageFor(std::string_view tag, std::string_view engineLanguage) {
  using L = NativeSystemLanguage;
  if (engineLanguage == "Japanese") return L::JP;
  if (engineLanguage == "Korean") return L::KR;
  struct Rule {
    const char* part;
    L language;
  };
  // Parts match anywhere in the tag, so the order of the rules matters: "pt-TH" contains both "pt"
  // and "th" and gives PT, because that rule stands first.
  static constexpr Rule kRules[] = {
      {"cn", L::EN}, {"jp", L::JP},  {"pt", L::PT}, {"kr", L::KR},    {"in", L::ID},
      {"th", L::TH}, {"fil", L::PH}, {"vi", L::VN}, {"ms", L::MaLai}, {"es", L::ES},
  };
  for (const Rule& rule : kRules)
    if (ContainsIgnoreCase(tag, rule.part)) return rule.language;
  return L::EN;
}

NativeSystemLanguage LanguageLocalizationManager::GetNativeSystem() {
  const std::string tag = GamePlugin::GetLanguage();  // the native side's language tag
  const std::string engineLanguage = engine::SystemLanguage::EngineLanguageOf(tag);
  const NativeSystemLanguage language = LanguageFor(tag, engineLanguage);
  // The flag limits only the log line; the tag is fetched and matched again on every call.
  if (!isDebugCurrLanuage) {
    isDebugCurrLanuage = true;
    engine::Log::Info("LanguageLocalizationManager language tag: " + tag + ", language: " +
                      NativeSystemLanguageName(language) + ", system language: " + engineLanguage);
  }
  return language;
}

}  // namespace orvia
