/*
 * Decides the language a text is drawn in: the one its font asset names, else the text language
 * set for the whole program. Assets are small JSON documents read on first use and cached by name
 * in one static state, which Reset replaces as a whole.
 */
#include "platform/ui/font_asset.h"

#include <cctype>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/resources.h"

namespace engine {

namespace {

struct State {
  // An empty optional records a failed read, so a bad name is not looked up again.
  std::map<std::string, std::optional<FontAsset>> loaded;
  std::string textLanguage;
};

State& S() {
  static State s;
  return s;
}

std::optional<FontAsset> Read(const std::string& name) {
  const std::string path = "Fonts/" + name;
  std::optional<std::string> text = Resources::LoadText(path);
  if (!text) {
    Log::Warning("font asset " + path + " not found");
    return std::nullopt;
  }
  // With exceptions off, malformed text gives a discarded value instead of a throw.
  nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    Log::Error("font asset " + path + " is not a JSON object");
    return std::nullopt;
  }
  FontAsset font{name, ""};
  // A missing language is valid and stays empty, which makes LanguageFor fall back; one of the
  // wrong type rejects the asset.
  if (auto it = doc.find("language"); it != doc.end()) {
    if (!it->is_string()) {
      Log::Error("font asset " + path + ": \"language\" is not a string");
      return std::nullopt;
    }
    font.language = it->get<std::string>();
  }
  return font;
}

}  // namespace

std::optional<FontAsset> Fonts::Load(const std::string& name) {
  if (name.empty()) return std::nullopt;
  auto it = S().loaded.find(name);
  if (it == S().loaded.end()) it = S().loaded.emplace(name, Read(name)).first;
  return it->second;
}

void Fonts::SetTextLanguage(const std::string& language) { S().textLanguage = language; }
const std::string& Fonts::TextLanguage() { return S().textLanguage; }

std::string Fonts::LanguageFor(const std::string& font) {
  if (auto asset = Load(font); asset && !asset->language.empty()) return asset->language;
  return S().textLanguage;
}

std::string Fonts::LanguageOfTag(const std::string& tag) {
  std::string lower;
  // The cast matters because tolower is undefined for negative char values.
  for (char c : tag) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string language = lower.substr(0, lower.find_first_of("_-"));
  if (language == "ja") return "ja";
  if (language == "ko") return "ko";
  if (language != "zh") return "";
  // "zh_TW" splits into "zh" and "_tw", which contains "tw" and gives "zh-Hant"; plain "zh" leaves
  // an empty rest and gives "zh-Hans".
  const std::string rest = lower.substr(language.size());
  for (const char* traditional : {"hant", "tw", "hk", "mo"})
    if (rest.find(traditional) != std::string::npos) return "zh-Hant";
  return "zh-Hans";
}

void Fonts::Reset() { S() = State{}; }

}  // namespace engine
