/*
 * Turns the resource text into the one configuration the process holds and answers lookups against
 * it. Instance() loads on first use through FromText(), which parses and then runs init() to build
 * the event maps; Install() and Reset() replace or drop the same held object. Event getters read
 * those maps, so a configuration filled in by hand needs init() first. The channel also depends on
 * manifest data and stored preferences, and the language on the device.
 */
#include "config/app_config.h"

#include <cctype>

#include "config/app_platform.h"
#include "config/config_manager.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"

namespace {

// Hands out the owning pointer itself, so callers can replace it. A raw pointer obtained from
// Instance() dangles once Install() or Reset() drops the object.
std::unique_ptr<AppConfig>& Loaded() {
  static std::unique_ptr<AppConfig> instance;
  return instance;
}

// Adds entries 0 and 1, 2 and 3, ... of a flat list; a later pair replaces
// an earlier one with the same name.
void AddPairs(const std::vector<std::string>& flat, std::map<std::string, std::string>& table) {
  // The bound i + 1 < size leaves out an unpaired last entry: three strings give one pair. It also
  // avoids the wrap-around that size() - 1 would have on an empty list.
  for (std::size_t i = 0; i + 1 < flat.size(); i += 2) table[flat[i]] = flat[i + 1];
}

// An empty optional means the name is not listed, which differs from a name mapped to "".
std::optional<std::string> Lookup(const std::map<std::string, std::string>& table, const std::string& name) {
  const auto it = table.find(name);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

}  // namespace

// Matching is exact and case-sensitive, so "percent" gives no value, and init() then logs it and
// leaves the enum unchanged.
std::optional<AdConstant::AdLoadType> AdConstant::ParseAdLoadType(const std::string& name) {
  if (name == "NONE") return AdLoadType::NONE;
  if (name == "Percent") return AdLoadType::Percent;
  if (name == "Composite") return AdLoadType::Composite;
  if (name == "PercentEach") return AdLoadType::PercentEach;
  return std::nullopt;
}

const std::vector<std::pair<std::string, std::string>>& AppConfig::BuiltInEventTable() {
  static const std::vector<std::pair<std::string, std::string>> table = {
      {"APP_Active", "APP_Active"},
      {"EnterGame", "APP_Open"},
      {"Uparpu_RewardedVideo_Show", "AD_Show_REWARD"},
      {"Uparpu_Interstitial_Show", "AD_Show_INT"},
      {"Uparpu_Image_Interstitial_Show", "AD_Show_INT_CARD"},
      {"Uparpu_Image_Interstitial_Click", "AD_Click_INT_CARD"},
      {"Uparpu_Banner_Show", "AD_Show_BANNER"},
      {"Uparpu_Banner_Click", "AD_Click_BANNER"},
      {"Uparpu_RewardedVideo_Click", "AD_Click_REWARD"},
      {"Uparpu_Interstitial_Click", "AD_Click_INT"},
      {"Uparpu_Splash_Show", "AD_Show_SPLASH"},
      {"Uparpu_Splash_Click", "AD_Click_SPLASH"},
      {"Uparpu_Native_Show", "AD_Show_NATIVE"},
      {"Uparpu_Native_Click", "AD_Click_NATIVE"},
      {"Withdraw", "Withdraw"},
  };
  return table;
}

// Null means only that parsing failed. Errors init() finds in the event lists are logged, and the
// configuration is still returned.
std::unique_ptr<AppConfig> AppConfig::FromText(const std::string& text) {
  auto config = std::make_unique<AppConfig>();
  const auto result = engine::json::Parse(text, *config);
  if (!result) {
    engine::Log::Error(std::string("App configuration ") + kResourcePath + " does not parse: " + result.error);
    return nullptr;
  }
  config->init();
  return config;
}

// The log switch and the tip belong to loading, so they do not run again for a held configuration,
// nor for one put there by Install().
AppConfig* AppConfig::Instance() {
  auto& loaded = Loaded();
  if (loaded) return loaded.get();
  const auto text = engine::Resources::LoadText(kResourcePath);
  if (!text) {
    engine::Log::Error(std::string("App configuration ") + kResourcePath + " is missing");
    return nullptr;
  }
  loaded = FromText(*text);
  if (!loaded) return nullptr;
  // A run asked to be verbose (--verbose) stays verbose whatever the shipped
  // configuration says.
  const bool debug = loaded->debug || GameConfigHelper::DebugBuild();
  engine::Log::SetEnabled(debug);
  // The combined flag is written back, so after a debug configuration has loaded, a later load
  // following Reset() still counts as debug unless other code clears it.
  GameConfigHelper::SetDebugBuild(debug);
  // Tests the configuration's own flag, so a verbose run of a non-debug configuration shows no
  // tip.
  if (loaded->debug) AppPlatform::ShowNativeTip("Debug模式", 1);
  return loaded.get();
}

// Does not run init(); a caller that did not use FromText() must have done so.
void AppConfig::Install(std::unique_ptr<AppConfig> config) { Loaded() = std::move(config); }

void AppConfig::Reset() { Loaded().reset(); }

// The steps run in order and a bad list ends them: an odd trackingIOEvent returns before the
// ThinkingData and Adjust maps are filled.
void AppConfig::init() {
  if (adLoadType && !adLoadType->empty()) {
    if (auto parsed = AdConstant::ParseAdLoadType(*adLoadType))
      adLoadTypeEnum = *parsed;
    else
      engine::Log::Error("Unknown adLoadType \"" + *adLoadType + "\"; using NONE");
  }
  if (trackingIOEvent.size() % 2 != 0) {
    engine::Log::Error("热云事件配置长度必须是偶数!");
    return;
  }
  AddPairs(trackingIOEvent, trackingIOEventDict);
  if (!thinkingdatEvent.empty()) {
    engine::Log::Error("移除thinkingdatEvent配置");
    AppPlatform::Quit();
  }
  // Quit() can return, as it does when no handler is installed, so the resource's entries are
  // dropped here before the built-in pairs go in.
  thinkingdatEvent.clear();
  for (const auto& [from, to] : BuiltInEventTable()) {
    thinkingdatEvent.push_back(from);
    thinkingdatEvent.push_back(to);
  }
  AddPairs(thinkingdatEvent, thinkingdatEventDict);
  // Without an Adjust key an odd list is no error; AddPairs() just skips its last entry.
  if (!adjustKey.empty() && adjustTrackEvent.size() % 2 != 0) {
    engine::Log::Error("adjust事件配置有误!");
    return;
  }
  AddPairs(adjustTrackEvent, adjustTrackEventDict);
  // More than a log line: GetChannelID() also stores the channel, so the first init() to get here
  // settles it.
  engine::Log::Info("channelID is " + GetChannelID());
}

std::string AppConfig::lang() {
  const std::string language = AppPlatform::SystemLanguage();
  if (language == "Chinese" || language == "ChineseSimplified" || language == "ChineseTraditional") return "cn";
  return "en";
}

// The result points into this object's list and is valid only while that list is unchanged.
// Entries without a lang never match but can still be the fallback.
const LocalizedConfig* AppConfig::GetLocalizedConfig(const std::string& langName) const {
  if (!localizedConfigs || localizedConfigs->empty()) return nullptr;
  for (const auto& entry : *localizedConfigs)
    if (entry.lang && *entry.lang == langName) return &entry;
  return &localizedConfigs->front();
}

// A stored channel wins over the manifest, and the manifest over the configuration. With "default"
// configured, manifest "a" and nothing stored, "a" is saved and returned; if the manifest later
// says "b", channelID becomes "b" but the answer stays "a".
std::string AppConfig::GetChannelID() {
  const std::string fromManifest = AppPlatform::ManifestMetaData("OVChannelID");
  if (!fromManifest.empty()) channelID = fromManifest;
  const std::string answer = engine::PlayerPrefs::HasKey(CHANNEL_ID_KEY)
                                 ? engine::PlayerPrefs::GetString(CHANNEL_ID_KEY, channelID)
                                 : channelID;
  engine::PlayerPrefs::SetString(CHANNEL_ID_KEY, answer);
  return answer;
}

// The configuration's own pair overrides the built-in one, which still answers when init() stopped
// early.
std::optional<std::string> AppConfig::GetTrackingIOEvent(const std::string& eventName) const {
  if (auto own = Lookup(trackingIOEventDict, eventName)) return own;
  for (const auto& [from, to] : BuiltInEventTable())
    if (from == eventName) return to;
  return std::nullopt;
}

std::optional<std::string> AppConfig::GetThinkingdatEvent(const std::string& eventName) const {
  return Lookup(thinkingdatEventDict, eventName);
}

std::optional<std::string> AppConfig::GetAdjustTrackEvent(const std::string& eventName) const {
  return Lookup(adjustTrackEventDict, eventName);
}

std::string AppConfig::GetFakeOrRealApplicationID() const {
  if (fakeApplicationID && !fakeApplicationID->empty()) return *fakeApplicationID;
  return AppPlatform::ApplicationIdentifier();
}

std::string Utils::Capitialize(const std::string& s) {
  if (s.empty()) return "";
  std::string out = s;
  // The cast matters because toupper() is undefined for negative char values, which bytes of
  // non-ASCII text can be.
  out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}
