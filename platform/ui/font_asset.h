#pragma once
// Font assets and the text language. Where scripts share code points (Han
// characters are written differently in Japanese, Korean, Simplified and
// Traditional Chinese), the language decides which forms are drawn. A font
// asset, "Fonts/<name>" ({"language": "ja"}), names the language of the
// texts that use it (Text::font); texts without one follow the text
// language, which the game sets from the device's language at start.
// The faces themselves are the system's Noto families (the SDL backend).
// Main thread only.
#include <optional>
#include <string>

namespace engine {

struct FontAsset {
  std::string name;
  std::string language;  // BCP 47: "ja", "ko", "zh-Hans", "zh-Hant"; "" follows the text language
};

class Fonts {
 public:
  // The asset "Fonts/<name>", read once; nullopt (logged once) when it is
  // missing or malformed.
  static std::optional<FontAsset> Load(const std::string& name);

  // The language of texts without a font asset ("" : no preference, which
  // draws Han characters in Simplified Chinese forms).
  static void SetTextLanguage(const std::string& language);
  static const std::string& TextLanguage();
  // The language a text with this font asset is drawn in.
  static std::string LanguageFor(const std::string& font);

  // A locale tag's language for drawing: "ja_JP" -> "ja", "ko" -> "ko",
  // "zh_TW", "zh_HK", "zh-Hant" -> "zh-Hant", other Chinese -> "zh-Hans",
  // anything else "" (no shared code points to decide).
  static std::string LanguageOfTag(const std::string& tag);

  // Forgets loaded assets and the text language (tests).
  static void Reset();
};

}  // namespace engine
