#pragma once
// The SDK's own translation facility, separate from the two table managers:
// texts by key from the JSON file "Lang/<code>" of the build's language code
// (AppConfig::lang(): "cn" or "en"), the font that file names, and the
// language's list of sample player names ("Lang/name/<code>", else
// "Lang/name/en"). Made on first use and kept for the run.
//
//   OrviaGames::i18n::Lang::Instance().translate("恭喜获得");  // "Congratulations! You got"
//
// LangText translates a label on creation and applies that font and the
// per-language size settings of its entry.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/json_map.h"
#include "platform/scene.h"
#include "platform/ui/font_asset.h"

namespace OrviaGames::i18n {

struct LocalizationItem {
  std::string key;
  std::string value;
};
struct LocalizationData {
  std::string fontPath;
  std::vector<LocalizationItem> items;
};
struct LangNames {
  std::vector<std::string> names;
};
BV_JSON_RECORD(LocalizationItem, key, value)
BV_JSON_RECORD(LocalizationData, fontPath, items)
BV_JSON_RECORD(LangNames, names)

class Lang {
 public:
  static Lang& Instance();
  // Forgets the loaded language (tests, or after the assets root changed).
  static void Reset();

  // The text for the key, or the key itself when there is none.
  std::string translate(const std::string& key) const;
  const std::string& language() const { return _language; }
  const LangNames& langNames() const { return _langNames; }

  std::map<std::string, std::string> localizedText;
  LangNames _langNames;
  std::string _language;
  std::optional<engine::FontAsset> Font;

 private:
  Lang() = default;
  void Load();
};

struct LangTextConfig {
  std::string langName;
  bool bestFit = false;
  int fontSize = 0;  // 0: keep
  int height = 0;    // 0: keep
};
BV_JSON_RECORD(LangTextConfig, langName, bestFit, fontSize, height)

// On the object of a Text. `text` is the key (empty: the label's own text).
class LangText : public engine::Component {
 public:
  std::string text;
  std::vector<LangTextConfig> langConfigs;
  // Shared by every LangText once loaded: the font asset "new".
  static inline std::optional<engine::FontAsset> defaultFont;

  void Awake() override;
  static void Register();
};

}  // namespace OrviaGames::i18n
