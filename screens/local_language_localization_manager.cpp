/*
 * Picks a column of the game's own text table from the device's language tag. GetNativeSystem
 * fetches the tag and LanguageForTag maps it by substring rules; the base class receives the
 * result through DetectLanguage while loading. The enum values double as column offsets, so their
 * numbers have to follow the table's layout.
 */
#include "screens/local_language_localization_manager.h"

#include "platform/game_plugin.h"
#include "platform/log.h"
#include "platform/system_language.h"

namespace {
const bool kTemplateRegistered = (LocalLanguageLocalizationManager::RegisterTemplate(), true);
}  // namespace

bool LocalLanguageLocalizationManager::TemplateRegistered() { return kTemplateRegistered; }

// An English column of -1 makes the base class keep no second map and require no English field in
// the rows.
LocalLanguageLocalizationManager::LocalLanguageLocalizationManager()
    : LocalizationManagerObject(Settings{"LocalLanguageLocalizationManager", kTableName, kPreferenceKey, -1}) {}

LocalLanguageLocalizationManager::LocalNativeSystemLanguage LocalLanguageLocalizationManager::LanguageForTag(
    std::string_view tag) {
  using L = LocalNativeSystemLanguage;
  struct Rule {
    const char* part;
    L language;
  };
  // The first matching rule wins, so a tag holding both "es" and "ms" gives ES. A tag such as
  // "ko-KR" matches no rule and ends at EN, as this enum has no Korean column.
  static constexpr Rule kRules[] = {
      {"cn", L::EN}, {"pt", L::PT}, {"in", L::ID}, {"th", L::TH}, {"fil", L::PH},
      {"vi", L::VN}, {"es", L::ES}, {"ms", L::MaLai},
  };
  for (const Rule& rule : kRules)
    if (ContainsIgnoreCase(tag, rule.part)) return rule.language;
  return L::EN;
}

const char* LocalLanguageLocalizationManager::LanguageName(LocalNativeSystemLanguage language) {
  switch (language) {
    case LocalNativeSystemLanguage::CN: return "CN";
    case LocalNativeSystemLanguage::EN: return "EN";
    case LocalNativeSystemLanguage::PT: return "PT";
    case LocalNativeSystemLanguage::ES: return "ES";
    case LocalNativeSystemLanguage::ID: return "ID";
    case LocalNativeSystemLanguage::MaLai: return "MaLai";
    case LocalNativeSystemLanguage::PH: return "PH";
    case LocalNativeSystemLanguage::TH: return "TH";
    case LocalNativeSystemLanguage::VN: return "VN";
  }
  return "?";
}

std::optional<LocalLanguageLocalizationManager::LocalNativeSystemLanguage> LocalLanguageLocalizationManager::LanguageNamed(
    std::string_view name) {
  // VN has to remain the highest value: an enumerator added after it would not be found by name
  // until this bound moves.
  for (int v = 0; v <= static_cast<int>(LocalNativeSystemLanguage::VN); ++v) {
    const auto language = static_cast<LocalNativeSystemLanguage>(v);
    if (name == LanguageName(language)) return language;
  }
  return std::nullopt;
}

LocalLanguageLocalizationManager::LocalNativeSystemLanguage LocalLanguageLocalizationManager::GetNativeSystem() {
  const std::string tag = GamePlugin::GetLanguage();  // the native side's language tag
  const LocalNativeSystemLanguage language = LanguageForTag(tag);
  // The engine language is worked out for this log line alone and plays no part in the choice of
  // column.
  if (!isDebugCurrLanuage) {
    isDebugCurrLanuage = true;
    engine::Log::Info("LocalLanguageLocalizationManager language tag: " + tag + ", language: " +
                      LanguageName(language) + ", system language: " + engine::SystemLanguage::EngineLanguageOf(tag));
  }
  return language;
}
