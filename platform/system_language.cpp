/*
 * Works out a language tag and turns it into the engine's name for that language. The tag comes
 * from an installed provider or else from the locale variables, whose values are trimmed and given
 * Java's codes on the way; a provider's tag is passed on as it is. The provider slot is shared
 * state behind a mutex, while the rest works on its arguments and the environment.
 */
#include "platform/system_language.h"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace engine {

namespace {

std::mutex& ProviderMutex() {
  static std::mutex m;
  return m;
}

SystemLanguage::Provider& ProviderSlot() {
  static SystemLanguage::Provider provider;
  return provider;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string SystemLanguage::GetLanguageTag() {
  // Copied under the lock and called after its release, so a provider that itself calls
  // SetProvider does not deadlock.
  Provider provider;
  {
    std::lock_guard<std::mutex> lock(ProviderMutex());
    provider = ProviderSlot();
  }
  return provider ? provider() : FromEnvironment();
}

void SystemLanguage::SetProvider(Provider provider) {
  std::lock_guard<std::mutex> lock(ProviderMutex());
  ProviderSlot() = std::move(provider);
}

std::string SystemLanguage::NormaliseLocale(std::string_view value) {
  const size_t cut = value.find_first_of(".@");
  std::string locale(value.substr(0, cut));
  if (locale == "C" || locale == "POSIX") return "";
  // Java still names these languages by their withdrawn ISO codes.
  const size_t end = locale.find_first_of("_-");
  // For "id_ID.UTF-8" the cut leaves "id_ID", language is "id" and rest is "_ID", which gives
  // "in_ID". Lower case serves the comparison; a locale that is not renamed keeps its own case.
  std::string language = locale.substr(0, end);
  for (char& c : language) c = Lower(c);
  const std::string rest = end == std::string::npos ? "" : locale.substr(end);
  if (language == "id") return "in" + rest;
  if (language == "he") return "iw" + rest;
  if (language == "yi") return "ji" + rest;
  return locale;
}

std::string SystemLanguage::FromEnvironment() {
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = Env(name);
    if (!locale.empty()) break;
  }
  const std::string normalised = NormaliseLocale(locale);
  // gettext ignores LANGUAGE while the locale is C: messages stay untranslated.
  if (normalised.empty()) return "";
  const std::string list = Env("LANGUAGE");
  size_t start = 0;
  while (start <= list.size()) {
    const size_t colon = list.find(':', start);
    const std::string entry = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    const std::string tag = NormaliseLocale(entry);
    // Empty entries and C are skipped: "C:de_DE:fr" gives "de_DE".
    if (!tag.empty()) return tag;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return normalised;
}

std::string SystemLanguage::EngineLanguageOf(std::string_view tag) {
  std::string language(tag.substr(0, tag.find_first_of("_-")));
  for (char& c : language) c = Lower(c);
  struct Name {
    const char* code;
    const char* name;
  };
  // Both "in" and "id" are listed because a provider's tag has not been through NormaliseLocale.
  static constexpr Name kNames[] = {
      {"en", "English"},    {"zh", "Chinese"}, {"ja", "Japanese"},   {"ko", "Korean"},
      {"pt", "Portuguese"}, {"es", "Spanish"}, {"in", "Indonesian"}, {"id", "Indonesian"},
      {"th", "Thai"},       {"vi", "Vietnamese"}, {"ms", "Malay"},   {"fil", "Filipino"},
  };
  for (const Name& n : kNames)
    if (language == n.code) return n.name;
  return "Unknown";
}

std::string SystemLanguage::EngineLanguage() { return EngineLanguageOf(GetLanguageTag()); }

}  // namespace engine
