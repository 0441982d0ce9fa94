/*
 * Builds event and login records as JSON and hands them to EventReport, provided the published
 * record and the run's sampling draw allow it. StartUp gathers the device facts and registers the
 * tracker; DecideSampling then waits for a record that switches tracking on and draws once.
 * trackEvent and trackBase check their own switches and meet in track, which adds impression
 * properties, lets ahExpand add device parameters, sends the record and logs a masked copy. The
 * flags and device facts are static, so they belong to the run rather than to the object.
 */
#include "tracking/orvia_data_tracker.h"

#include <nlohmann/json.hpp>

#include "config/app_config.h"
#include "config/app_platform.h"
#include "config/config_manager.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "reward/device_info.h"
#include "reward/game_utils.h"
#include "reward/http_report.h"
#include "tracking/data_tracking_manager.h"

using nlohmann::ordered_json;

namespace {

// A JSON string gives its bare content, without quotes; other values give their JSON text, so 3
// becomes "3" and true becomes "true".
std::string AsText(const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// Compact output. The replace handler turns invalid UTF-8 into the replacement character, where
// the default handler would throw and lose the record.
std::string Dump(const ordered_json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// A parameter without a value is sent as an empty string, so its key still shows up in the record.
ordered_json ParamsObject(const TrackParams& p) {
  ordered_json j = ordered_json::object();
  for (auto& [k, v] : p) j[k] = v.value_or("");
  return j;
}

// The record as logged: its device identifiers, and the values the AH
// device extension added, masked.
std::string ForLog(ordered_json record, const std::vector<std::string>& deviceKeys) {
  // The record came in by value, so masking here leaves the one being sent untouched. Missing or
  // non-string fields are skipped.
  for (const char* key : {"deviceUDID", "deviceIdfa", "AndroidID", "IMEI", "OAID"})
    if (auto it = record.find(key); it != record.end() && it->is_string())
      *it = DataTrackingManager::MaskId(it->get<std::string>());
  // Only the keys listed in deviceKeys are masked; parameters from the caller or the impression
  // are logged as they are.
  if (auto params = record.find("extendParams"); params != record.end() && params->is_object())
    for (const std::string& key : deviceKeys)
      if (auto it = params->find(key); it != params->end() && it->is_string())
        *it = DataTrackingManager::MaskId(it->get<std::string>());
  return Dump(record);
}

}  // namespace

const std::vector<std::string>& OrviaDataTracker::defaultAtadInfoParameters() {
  // These names are mandatory in track: one that neither the caller nor the impression supplies
  // ends the copying.
  static const std::vector<std::string> names = {"adsource_index", "adsource_price", "publisher_revenue",
                                                 "adunit_format", "channel"};
  return names;
}

std::shared_ptr<const IGameConfig> OrviaDataTracker::Published() {
  // Fetched anew on each call, so a newly published record takes effect at the next check. Callers
  // must handle null, which means there is no record yet.
  return GameConfigHelper::GetRemoteConfig<IGameConfig>();
}

void OrviaDataTracker::StartUp() {
  AppConfig* app = AppConfig::Instance();
  std::string udid = GameUtils::GetUDID();
  std::string androidId = DeviceInfo::AndroidID();
  std::string channel = app ? app->GetChannelID() : "";
  // deviceIdfa and AndroidID carry the same value here. The time is that of start-up, and login
  // does not send it.
  allUserInfo = {
      {"device", DeviceInfo::Device()},
      {"deviceModel", DeviceInfo::DeviceModel()},
      {"operatingSystem", DeviceInfo::OperatingSystem()},
      {"version", AppPlatform::Version()},
      {"deviceIdfa", androidId},
      {"internet", DeviceInfo::Internet()},
      {"currentTimeMillis", std::to_string(GameUtils::CurrentTimeMillis())},
      {"gamePackage", AppPlatform::ApplicationIdentifier()},
      {"deviceUDID", udid},
      {"channel", channel},
      {"AndroidID", androidId},
      {"IMEI", DeviceInfo::IMEI()},
      {"OAID", DeviceInfo::OAID()},
  };
  // Must follow the filling of allUserInfo, because IMEI and OAID are read back from it.
  userInfo = {{"identifier", udid},  {"udid", udid},           {"idfa", androidId},         {"channelID", channel},
              {"AndroidID", androidId}, {"IMEI", allUserInfo["IMEI"]}, {"OAID", allUserInfo["OAID"]}};
  OrviaDataTracker* self = Instance();
  DataTrackingManager* manager = DataTrackingManager::Instance();
  // Registering comes last, so a login that arrives through the manager finds the device facts in
  // place.
  if (self && manager) manager->RegisterTracker(self, self);
}

void OrviaDataTracker::ResetForTests() {
  // Follows the object's existence instead of going to false: an instance that outlives the reset
  // must still pass the check in track.
  IsRegister = IsInstantiated();
  IsTrackInit = false;
  shouldTrack = false;
  userInfo.clear();
  allUserInfo.clear();
}

void OrviaDataTracker::DecideSampling() {
  if (IsTrackInit) return;
  auto record = Published();
  // Leaving without setting IsTrackInit keeps the decision open, so the next frame tries again.
  if (!record || !record->shouldOpenDataTracker()) return;
  // From here the draw is final for the run: a later record with another probability does not
  // change the outcome.
  IsTrackInit = true;
  // Our own reduction of the engine's draw: a standard library's distribution
  // is its own, and a seed must decide alike in every build (the browser's too).
  const double r = engine::UniformUnit(engine::Random::Engine());
  // With a probability of 0.3, a draw of 0.25 or exactly 0.3 turns tracking on and 0.31 leaves it
  // off.
  shouldTrack = record->shouldOpenDataTrackerProbability() >= r;
  engine::Log::Info(std::string("OrviaDataTracker: Init==") + (shouldTrack ? "True" : "False"));
  // shouldTrack is already set at this point, which the Init event needs to get through track.
  // Runs that lose the draw never initialise the AH plugin here.
  if (shouldTrack) {
    aHPluginInit();
    track("OrviaDataTracker: Init", nullptr, nullptr, nullptr);
  }
}

void OrviaDataTracker::aHPluginInit() {
  AHPlugin::getInstance()->init();
  engine::Log::Info("OrviaDataTracker: AHPlugin init");
}

std::string OrviaDataTracker::getAHParameters() { return AHPlugin::getInstance()->getAHParams(); }

void OrviaDataTracker::trackEvent(const std::string& eventName, const std::string&, const TrackParams* parameters,
                                  const AdInfoParams* atadInfoParameters) {
  auto record = Published();
  // The switch is read again for each event, so a later record that turns it off silences a run
  // that was sampled in. The label is ignored.
  if (record && record->shouldOpenDataTracker()) track(eventName, parameters, nullptr, atadInfoParameters);
}

// Has its own switch, but track still asks for the sampling outcome, and that is drawn only after
// a record has had shouldOpenDataTracker on.
void OrviaDataTracker::trackBase(const std::string& eventName, const TrackParams* parameters) {
  auto record = Published();
  if (record && record->shouldOpenDataTrackerBase()) track(eventName, parameters, nullptr, nullptr);
}

void OrviaDataTracker::track(const std::string& eventName, const TrackParams* parameters, const StringMap*,
                             const AdInfoParams* atadInfoParameters) {
  // Events that arrive before the sampling decision are dropped here, not kept for later.
  if (!IsRegister || !shouldTrack) return;
  // Our own copy: the caller's map, and what later trackers see, stay as sent.
  TrackParams params = parameters ? *parameters : TrackParams{};
  auto record = Published();
  if (atadInfoParameters && record && record->getShowAtadInfoParameters()) {
    auto info = atadInfoParameters->find(AtadInfoKey);
    if (info != atadInfoParameters->end()) {
      // A failure ends the copying but not the event, and what was copied before it stays. If
      // adunit_format is missing, the index, price and revenue are already in params, while
      // adunit_format, channel and the record's extra names are left out.
      try {
        nlohmann::json impression = nlohmann::json::parse(info->second);
        if (!impression.is_object()) throw std::runtime_error("callbackInfo is not a JSON object");
        std::vector<std::string> names = defaultAtadInfoParameters();
        // Extra names come after the defaults. A name listed twice does no harm, since the second
        // pass finds it in params.
        if (auto extra = record->getAtadInfoParameters()) names.insert(names.end(), extra->begin(), extra->end());
        for (const std::string& name : names) {
          // The caller's value wins, and a name the caller supplied need not be in the impression
          // at all.
          if (params.count(name)) continue;
          auto it = impression.find(name);
          if (it == impression.end()) throw std::runtime_error("callbackInfo has no " + name);
          params[name] = AsText(*it);
        }
      } catch (const std::exception& e) {
        engine::Log::Error(std::string("Error:") + e.what());
      }
    }
  }
  ordered_json report;
  report["eventName"] = eventName;
  report["version"] = AppPlatform::Version();
  report["gamePackage"] = AppPlatform::ApplicationIdentifier();
  report["clientTime"] = GameUtils::CurrentTimeMillis();
  report["deviceUDID"] = GameUtils::GetUDID();
  report["userType"] = engine::PlayerPrefs::GetString(GameUtils::CommonUtils_UserType, "");
  report["playerId"] = engine::PlayerPrefs::GetString(GameUtils::CommonUtils_PlayerID, "");
  // Kept because params is moved away on the next line; comparing the two maps shows which keys
  // ahExpand added and the log must mask.
  TrackParams before = params;
  TrackParams expanded = ahExpand(eventName, std::move(params));
  std::vector<std::string> added;
  for (auto& [k, v] : expanded)
    if (!before.count(k)) added.push_back(k);
  report["extendParams"] = ParamsObject(expanded);
  // The text that is sent holds the real identifiers; masking happens later, on the copy made for
  // the log.
  lastEventJson_ = Dump(report);
  EventReport::GetInstance()->SendEvent(lastEventJson_);
  engine::Log::Info("OrviaDataTracker: eventId:" + eventName + ", params:" + ForLog(report, added));
}

// Works on its own copy and returns it in every case. Unparsable text or a JSON value that is not
// an object throws before the merge, so the event goes on with the parameters it had.
TrackParams OrviaDataTracker::ahExpand(const std::string& eventName, TrackParams parameters) {
  auto record = Published();
  if (!record || !record->shouldOpenAH()) return parameters;
  // The comparison is exact and case-sensitive; other events pass through without asking the
  // plugin.
  if (eventName != "Uparpu_RewardedVideo_Show" && eventName != "Uparpu_Interstitial_Show") return parameters;
  try {
    std::string text = getAHParameters();
    // Empty text means there is nothing to add and is not logged as an error.
    if (text.empty()) return parameters;
    nlohmann::json ah = nlohmann::json::parse(text);
    if (!ah.is_object()) throw std::runtime_error("AH parameters are not a JSON object");
    // The extension describes the device: its values stay out of the log.
    ordered_json masked = ordered_json::object();
    for (auto& [k, v] : ah.items()) masked[k] = DataTrackingManager::MaskId(AsText(v));
    engine::Log::Info("OrviaDataTracker: ahParameters:" + Dump(masked));
    // Keys already present win, whether they came from the caller or from the impression.
    for (auto& [k, v] : ah.items())
      if (!parameters.count(k)) parameters[k] = AsText(v);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("OrviaDataTracker:AHPlugin Error") + e.what());
  }
  return parameters;
}

void OrviaDataTracker::login() {
  auto record = Published();
  // Checks shouldTrack itself because a login does not pass through track.
  if (!record || !record->shouldOpenDataTracker() || !shouldTrack) return;
  ordered_json login;
  for (const char* key : {"device", "deviceModel", "operatingSystem", "version", "deviceIdfa", "internet",
                          "gamePackage", "deviceUDID", "channel", "AndroidID", "IMEI", "OAID"})
    login[key] = allUserInfo[key];
  // Player id and user type are read now rather than at start-up, so the login carries their
  // latest stored values.
  std::string playerId = engine::PlayerPrefs::GetString(GameUtils::CommonUtils_PlayerID, "");
  login["playerId"] = playerId;
  login["userType"] = engine::PlayerPrefs::GetString(GameUtils::CommonUtils_UserType, "");
  engine::Log::Info("OrviaDataTracker: login" + playerId);
  EventReport::GetInstance()->Login(Dump(login));
}
