#pragma once
// The game's own texts (table "LocalLocalization"): the screens and the
// director look their texts up here, keyed by the Chinese source text.
#include <optional>
#include <string>
#include <string_view>

#include "screens/localization_manager_object.h"

// Reached through GetInstance() or Localize(key).
class LocalLanguageLocalizationManager : public LocalizationManagerObject<LocalLanguageLocalizationManager> {
 public:
  ORVIA_CLASS_NAME(LocalLanguageLocalizationManager)
  // Whether the object template was registered at start-up.
  static bool TemplateRegistered();

  // Table column = value + 1.
  enum class LocalNativeSystemLanguage : int {
    CN = 0,
    EN = 1,
    PT = 2,
    ES = 3,
    ID = 4,
    MaLai = 5,
    PH = 6,
    TH = 7,
    VN = 8,
  };

  static inline const std::string kTableName = "LocalLocalization";
  static inline const std::string kPreferenceKey = "localCurrentLCanguage";

  LocalLanguageLocalizationManager();

  // The device language as a column of this table, logged on the first call.
  static LocalNativeSystemLanguage GetNativeSystem();
  // Tag substrings, ignoring case, first hit wins: "cn" EN (Chinese devices
  // are shown English), "pt" PT, "in" ID, "th" TH, "fil" PH, "vi" VN,
  // "es" ES, "ms" MaLai; no hit EN.
  static LocalNativeSystemLanguage LanguageForTag(std::string_view tag);
  static const char* LanguageName(LocalNativeSystemLanguage language);

  // Set once the detection has been logged.
  static inline bool isDebugCurrLanuage = false;

  // A column shown whatever the device says, for layout previews of each
  // translation (the Chinese column is otherwise never detected). Takes
  // effect at the next load.
  static inline std::optional<LocalNativeSystemLanguage> previewLanguage;
  // The language named as LanguageName writes it ("CN", "TH", ...), if any.
  static std::optional<LocalNativeSystemLanguage> LanguageNamed(std::string_view name);

 protected:
  int DetectLanguage() override { return static_cast<int>(previewLanguage ? *previewLanguage : GetNativeSystem()); }
};
