/*
 * Loads the texts, font and player names of one language and applies the texts to labels. The
 * first Lang::Instance call creates the object and fills it through ReadAsset; later calls reuse
 * it until Reset empties the slot. LangText::Awake goes through that shared object to translate
 * its label, then sets the shared default font and the size entry for the current language.
 */
#include "screens/lang.h"

#include "config/app_config.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/templates.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"

namespace OrviaGames::i18n {

namespace {

// A reference handed out by Instance is valid only until Reset destroys the object held here.
std::unique_ptr<Lang>& Slot() {
  static std::unique_ptr<Lang> lang;
  return lang;
}

template <class T>
bool ReadAsset(const std::string& path, T& out) {
  std::optional<std::string> text = engine::Resources::LoadText(path);
  // A missing asset returns false silently, while a malformed one logs its parse error below. Load
  // therefore checks Exists after a failure and adds its own message only when there is no file.
  if (!text) return false;
  engine::json::Result r = engine::json::Parse(*text, out);
  if (!r) engine::Log::Error("Lang: " + path + ": " + r.error);
  return r.ok;
}

}  // namespace

Lang& Lang::Instance() {
  if (!Slot()) {
    Slot().reset(new Lang());
    Slot()->Load();
  }
  return *Slot();
}

void Lang::Reset() { Slot().reset(); }

void Lang::Load() {
  _language = AppConfig::lang();
  const std::string path = "Lang/" + _language;
  LocalizationData data;
  if (ReadAsset(path, data)) {
    // Assignment through operator[] lets a later item with the same key replace an earlier one.
    for (const LocalizationItem& item : data.items) localizedText[item.key] = item.value;
    if (!data.fontPath.empty()) Font = engine::Fonts::Load(data.fontPath);
  } else if (!engine::Resources::Exists(path)) {
    engine::Log::Error("Lang: no language file " + path + "; texts stay untranslated");
  }
  if (!ReadAsset("Lang/name/" + _language, _langNames)) ReadAsset("Lang/name/en", _langNames);
}

std::string Lang::translate(const std::string& key) const {
  auto it = localizedText.find(key);
  return it == localizedText.end() ? key : it->second;
}

void LangText::Awake() {
  Lang& lang = Lang::Instance();
  if (!defaultFont && lang.language() != "cn") defaultFont = engine::Fonts::Load("new");
  auto* label = gameObject()->GetComponent<engine::Text>();
  if (!label) return;
  // translate gives an unknown key back unchanged, so a label without an entry shows the key
  // itself.
  label->text(lang.translate(text.empty() ? label->text() : text));
  if (defaultFont) label->font = defaultFont->name;
  for (const LangTextConfig& config : langConfigs) {
    if (config.langName != lang.language()) continue;
    label->bestFit = config.bestFit;
    if (config.fontSize != 0) label->fontSize = static_cast<float>(config.fontSize);
    // The width is read back and written unchanged, so only the height is replaced.
    if (config.height != 0)
      if (auto* rect = gameObject()->GetComponent<engine::RectTransform>())
        rect->sizeDelta({rect->sizeDelta().x, static_cast<float>(config.height)});
    // The first entry for the current language wins, and further entries for it are ignored.
    break;
  }
}

void LangText::Register() {
  if (engine::Templates::IsComponentRegistered("LangText")) return;
  engine::Templates::RegisterComponent<LangText>("LangText", [](LangText& t, engine::PropertyReader& r) {
    r.Get("text", t.text);
    nlohmann::json configs;
    if (r.GetJson("langConfigs", configs)) {
      engine::json::Result read = engine::json::Read(configs, t.langConfigs);
      if (!read) r.Fail("langConfigs", read.error);
    }
  });
}

}  // namespace OrviaGames::i18n
