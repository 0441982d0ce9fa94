#pragma once
// The library's texts (table "Localization"): the reward economy, ad tips and
// notifications look their texts up here, with the English column kept as a
// fallback for texts a language leaves empty.
#include <optional>
#include <string>
#include <string_view>

#include "screens/localization_manager_object.h"

namespace orvia {

// Table column = value + 1.
enum class NativeSystemLanguage : int {
  EN = 0,
  CN = 1,
  JP = 2,
  PT = 3,
  KR = 4,
  ID = 5,
  TH = 6,
  PH = 7,
  VN = 8,
  MaLai = 9,
  ES = 10,
};

const char* NativeSystemLanguageName(NativeSystemLanguage language);

// Reached through GetInstance() or Localize(key).
class LanguageLocalizationManager : public LocalizationManagerObject<LanguageLocalizationManager> {
 public:
  ORVIA_CLASS_NAME(LanguageLocalizationManager)
  // Whether the object template was registered at start-up.
  static bool TemplateRegistered();
  static std::string FullTypeName() { return "orvia.LanguageLocalizationManager"; }

  static inline const std::string kTableName = "Localization";
  static inline const std::string kPreferenceKey = "currentLanguage";
  // The EN column.
  static constexpr int kEnglishColumn = static_cast<int>(NativeSystemLanguage::EN) + 1;

  LanguageLocalizationManager();

  // GetString(key); when that is empty and the key has an English text, the
  // English text, presented the same way.
  std::string GetSecondString(const std::string& key);

  // The device language as a column of this table, logged on the first call.
  static NativeSystemLanguage GetNativeSystem();
  // An engine language of Japanese gives JP and of Korean KR; otherwise tag
  // substrings, ignoring case, first hit wins: "cn" EN (Chinese devices are
  // shown English), "jp" JP, "pt" PT, "kr" KR, "in" ID, "th" TH, "fil" PH,
  // "vi" VN, "ms" MaLai, "es" ES; no hit EN.
  static NativeSystemLanguage LanguageFor(std::string_view tag, std::string_view engineLanguage);

  // Set once the detection has been logged.
  static inline bool isDebugCurrLanuage = false;

  // Preview tools show one column whatever the device's language.
  static inline std::optional<NativeSystemLanguage> previewLanguage;
  // "EN", "JP", ... (NativeSystemLanguageName) to the language; nullopt otherwise.
  static std::optional<NativeSystemLanguage> LanguageNamed(std::string_view name);

 protected:
  int DetectLanguage() override { return static_cast<int>(previewLanguage ? *previewLanguage : GetNativeSystem()); }
};

}  // namespace orvia
