#pragma once
// The device's language, as the native bridge reports it ("zh_CN", "in_ID",
// "fil_PH": Java locale names, so Indonesian is "in") and as the engine names
// it ("Chinese", "Japanese", ...).
//
// On desktop the tag comes from the environment in gettext's precedence: the
// locale is LC_ALL, else LC_MESSAGES, else LANG; when it is set and not "C" or
// "POSIX", the first entry of LANGUAGE (a colon-separated list) wins over it.
// The codeset and modifier are dropped ("de_DE.UTF-8@euro" gives "de_DE") and
// the ISO codes Java renamed are given in Java's form (id -> in, he -> iw,
// yi -> ji), so a desktop tag reads like the one the phone would send.
// A provider installed with SetProvider replaces the environment (the native
// bridge, tests).
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class SystemLanguage {
 public:
  using Provider = std::function<std::string()>;

  // The language tag; "" when nothing is known.
  static std::string GetLanguageTag();
  // Null goes back to the environment.
  static void SetProvider(Provider provider);

  // The engine's name of the language of the current tag: "English",
  // "Chinese", "Japanese", "Korean", "Portuguese", "Spanish", "Indonesian",
  // "Thai", "Vietnamese", "Malay", "Filipino", or "Unknown".
  static std::string EngineLanguage();
  static std::string EngineLanguageOf(std::string_view tag);

  // The tag the environment gives, by the rules above.
  static std::string FromEnvironment();
  // Normalises one locale value ("pt_BR.UTF-8" -> "pt_BR"); "" for C/POSIX.
  static std::string NormaliseLocale(std::string_view value);
};

}  // namespace engine
