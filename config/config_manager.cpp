/*
 * Builds the address of a configuration request and reads the shipped configuration document
 * independently of the loader's routine. The document's text is cached on the class, but it is
 * parsed again on each call that needs a record. Both record getters go through one helper, so a
 * document without a usable first record leaves both empty-handed.
 */
#include "config/config_manager.h"

std::string GameConfigHelper::FormatConfigUrl(const std::string& format, const std::string& version,
                                              long long millis) {
  std::string out;
  out.reserve(format.size() + 32);
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // Doubled braces are tested first, so "{{0}}" yields the literal "{0}" and not the version.
    if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
      out += c;
      ++i;
    } else if (format.compare(i, 3, "{0}") == 0) {
      out += version;
      i += 2;
    } else if (format.compare(i, 3, "{1}") == 0) {
      out += std::to_string(millis);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> GameConfigHelper::GetLocalAdConfigJson() {
  // Only a successful read is kept; after a failure the next call tries again.
  if (!configText) configText = engine::Resources::LoadText(kLocalConfigPath);
  return configText;
}

namespace {

// The shipped copy's first record as raw JSON; absent on any error.
std::optional<nlohmann::json> FirstLocalRecord() {
  const auto text = GameConfigHelper::GetLocalAdConfigJson();
  if (!text) return std::nullopt;
  std::string error;
  const auto parsed = engine::json::ParseDocument(*text, error);  // also refuses stack-deep nesting
  if (!parsed) return std::nullopt;
  const nlohmann::json& doc = *parsed;
  if (!doc.is_object()) return std::nullopt;
  const auto configs = doc.find("configs");
  if (configs == doc.end() || !configs->is_array() || configs->empty() || !(*configs)[0].is_object())
    return std::nullopt;
  return (*configs)[0];
}

}  // namespace

std::string GameConfigHelper::GetLocalConfig() {
  const auto record = FirstLocalRecord();
  if (!record) return "";
  // Invalid UTF-8 in a string is replaced here, where the default handler would throw.
  return record->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<AdConfig> GameConfigHelper::GetLocalAdConfig() {
  const auto record = FirstLocalRecord();
  if (!record) return std::nullopt;
  const auto ads = record->find("adConfigs");
  if (ads == record->end() || !ads->is_array() || ads->empty()) return std::nullopt;
  AdConfig ad;
  if (!engine::json::Read((*ads)[0], ad)) return std::nullopt;
  return ad;
}
