/*
 * Turns game events into ThinkingData calls, holding them back until a published record says
 * whether this tracker may send. trackEvent either queues a copy or passes the event to Send, and
 * Release, run every frame and before each direct send, empties the queue in arrival order. Send
 * stamps the first active time, looks up the event's ThinkingData name and has GetShuJsonParams
 * build the payload. An impression is parsed into ATCallbackInfo on the way, and its errors end in
 * Send's catch, costing that one event.
 */
#include "tracking/thinking_data_tracker.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/charconv.h"
#include "config/app_config.h"
#include "config/app_platform.h"
#include "config/config_manager.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/wall_clock.h"
#include "reward/device_info.h"
#include "reward/game_utils.h"
#include "tracking/data_tracking_manager.h"
#include "tracking/vendor_sdks.h"

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// An empty function means the game's wall clock is used. Keeping it inside the accessor has it
// constructed on first use, whatever the order of static initialisation.
std::function<std::time_t()>& LocalNow() {
  static std::function<std::time_t()> now;
  return now;
}

// The result must fit 64 bytes with its terminator, as strftime leaves the buffer unspecified
// otherwise. The format used here gives 19 characters, such as 2026/12/25 09:05:03.
std::string Format(std::time_t t, const char* format) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

// The general date-time form of an en-US device: 12/25/2026 9:05:03 AM.
std::string GeneralDateTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  // Hour 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 1 PM.
  int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d:%02d %s", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900, hour,
                tm.tm_min, tm.tm_sec, tm.tm_hour < 12 ? "AM" : "PM");
  return buf;
}

// Accepts a JSON number or a string that is a number from end to end: "0.5" gives 0.5, while
// "0.5x" stops before the end and throws, as do booleans and objects.
double ParseNumber(const json& v, const std::string& key) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    double out = 0;
    auto [ptr, ec] = engine::FromChars(s.data(), s.data() + s.size(), out);
    if (ec == std::errc() && ptr == s.data() + s.size()) return out;
  }
  throw std::runtime_error("callbackInfo." + key + ": expected a number");
}

// A missing or null field leaves the default in place, which is how custom_rule stays "{}". Text
// fields also accept other JSON types and keep their JSON text, so the number 12 becomes "12".
template <class T>
void Take(const json& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  if constexpr (std::is_same_v<T, std::string>) {
    out = it->is_string() ? it->get<std::string>() : it->dump();
  } else {
    double d = ParseNumber(*it, key);
    if constexpr (std::is_integral_v<T>) {
      // The range is checked before the cast, because converting a double that does not fit an int
      // is undefined behaviour. 3.0 passes as 3; 3.5 throws.
      if (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
        throw std::runtime_error(std::string("callbackInfo.") + key + ": expected an integer");
    }
    out = static_cast<T>(d);
  }
}

std::string Dump(const ordered_json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Reads the stored values at sending time, so a held event carries the user type current when it
// is released, not when it happened.
ordered_json BaseData() {
  using engine::PlayerPrefs;
  AppConfig* app = AppConfig::Instance();
  ordered_json j;
  j["first_active_time"] = PlayerPrefs::GetString(ThinkingDataTracker::FirstActiveTimeKey, "");
  j["format_first_active_time"] = PlayerPrefs::GetString(ThinkingDataTracker::FormatFirstActiveTime, "");
  j["userType"] = PlayerPrefs::GetString(GameUtils::CommonUtils_UserType, "");
  j["subUserType"] = PlayerPrefs::GetString(GameUtils::CommonUtils_SubUserType, "");
  j["appcode"] = app ? app->thinkingdataAppcode : "";
  return j;
}

// The appID of the first ad source the ad facade stored.
std::string TopOnAppId() {
  std::string stored = engine::PlayerPrefs::GetString("ADManagerConfig", "");
  if (stored.empty()) return "";
  // With exceptions off, malformed text gives a discarded value; that is not an object, so the
  // next check returns an empty id.
  json j = json::parse(stored, nullptr, false);
  if (!j.is_object()) return "";
  auto it = j.find(ThinkingDataTracker::AppIDKey);
  return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

// No field is mandatory: "{}" gives a record of defaults. Malformed text throws from json::parse.
std::optional<ATCallbackInfo> ATCallbackInfo::Parse(const std::string& text) {
  json j = json::parse(text);
  if (j.is_null()) return std::nullopt;
  if (!j.is_object()) throw std::runtime_error("callbackInfo is not a JSON object");
  ATCallbackInfo i;
  Take(j, "network_firm_id", i.network_firm_id);
  Take(j, "adsource_id", i.adsource_id);
  Take(j, "adsource_index", i.adsource_index);
  Take(j, "adsource_price", i.adsource_price);
  Take(j, "adsource_isheaderbidding", i.adsource_isheaderbidding);
  Take(j, "id", i.id);
  Take(j, "publisher_revenue", i.publisher_revenue);
  Take(j, "currency", i.currency);
  Take(j, "country", i.country);
  Take(j, "adunit_id", i.adunit_id);
  Take(j, "adunit_format", i.adunit_format);
  Take(j, "precision", i.precision);
  Take(j, "network_type", i.network_type);
  Take(j, "network_placement_id", i.network_placement_id);
  Take(j, "ecpm_level", i.ecpm_level);
  Take(j, "segment_id", i.segment_id);
  Take(j, "scenario_id", i.scenario_id);
  Take(j, "scenario_reward_name", i.scenario_reward_name);
  Take(j, "scenario_reward_number", i.scenario_reward_number);
  Take(j, "placement_reward_name", i.placement_reward_name);
  Take(j, "placement_reward_number", i.placement_reward_number);
  Take(j, "sub_channel", i.sub_channel);
  Take(j, "channel", i.channel);
  Take(j, "custom_rule", i.custom_rule);
  Take(j, "callbackJson", i.callbackJson);
  return i;
}

void ThinkingDataTracker::SetLocalTime(std::function<std::time_t()> now) { LocalNow() = std::move(now); }

void ThinkingDataTracker::StartUp() {
  AppConfig* app = AppConfig::Instance();
  // Without a key the tracker is never registered here.
  if (!app || app->thinkingdataKey.empty()) return;
  ThinkingDataTracker* self = Instance();
  DataTrackingManager* manager = DataTrackingManager::Instance();
  if (!self || !manager) return;
  // The order matters: appActive sends its event through the manager, so this tracker must already
  // be registered, and the plugin initialised, to handle it.
  manager->RegisterTracker(self, self);
  self->init("");
  self->appActive();
}

std::string ThinkingDataTracker::GetUserId() {
  AppConfig* app = AppConfig::Instance();
  // Joins app code and device id with "@"; an app code of "a1" gives "a1@" followed by the Android
  // id. Without an AppConfig the id starts with "@".
  return (app ? app->thinkingdataAppcode : "") + "@" + DeviceInfo::AndroidID();
}

void ThinkingDataTracker::init(const std::string&) {
  AppConfig* app = AppConfig::Instance();
  if (!app) return;
  engine::Log::Info("ThinkingData Init Start");
  ThinkingDataPlugin::init(kCurrentActivity, app->thinkingdataKey, app->thinkingdataUrl, GetUserId());
  engine::Log::Info("ThinkingData Init");
}

void ThinkingDataTracker::appActive() {
  if (engine::PlayerPrefs::HasKey(GameUtils::CommonUtils_APPACTIVE)) return;
  engine::Log::Info("ThinkingData AppActive");
  if (DataTrackingManager* m = DataTrackingManager::Instance()) m->trackEvent("APP_Active");
  // Set once the event has been handed over, which may only mean that it is being held, so later
  // launches skip it.
  engine::PlayerPrefs::SetInt(GameUtils::CommonUtils_APPACTIVE, 1);
}

void ThinkingDataTracker::trackEvent(const std::string& eventName, const std::string&, const TrackParams* parameters,
                                     const AdInfoParams* atadInfoParameters) {
  auto record = GameConfigHelper::GetRemoteConfig<IGameConfig>();
  if (record) {
    // Older events go first. A record may have been published since the last frame, and sending
    // this event straight away would overtake the queue.
    Release();
    if (record->shouldOpenThinkingDataTracker()) Send(eventName, parameters, atadInfoParameters);
    return;
  }
  // No record yet: whether this tracker may send is not known. Keep the event.
  if (held_.size() >= kMaxHeldEvents) {
    held_.pop_front();
    if (!warnedFull_) engine::Log::Warning("ThinkingData: no record yet, the oldest held events are dropped");
    warnedFull_ = true;
  }
  // The pointers belong to the caller and may not outlive the call, so the maps are copied. An
  // absent optional keeps "no map" distinct from an empty one.
  Held h{eventName, std::nullopt, std::nullopt};
  if (parameters) h.parameters = *parameters;
  if (atadInfoParameters) h.adInfo = *atadInfoParameters;
  held_.push_back(std::move(h));
}

void ThinkingDataTracker::Release() {
  if (held_.empty()) return;
  auto record = GameConfigHelper::GetRemoteConfig<IGameConfig>();
  if (!record) return;
  // Sending walks a local queue, leaving held_ free to take new events meanwhile. The clear is
  // needed because a moved-from deque has unspecified content.
  std::deque<Held> held = std::move(held_);
  held_.clear();
  // With the tracker switched off, the local queue is discarded on return.
  if (!record->shouldOpenThinkingDataTracker()) return;
  for (const Held& h : held)
    Send(h.name, h.parameters ? &*h.parameters : nullptr, h.adInfo ? &*h.adInfo : nullptr);
}

void ThinkingDataTracker::StoreFirstActiveTime() {
  // The first key guards both values, which are written from the same instant so that they agree.
  if (engine::PlayerPrefs::HasKey(FirstActiveTimeKey)) return;
  std::time_t now = LocalNow() ? LocalNow()() : std::chrono::system_clock::to_time_t(engine::WallClock::Now());
  engine::PlayerPrefs::SetString(FirstActiveTimeKey, GeneralDateTime(now));
  engine::PlayerPrefs::SetString(FormatFirstActiveTime, Format(now, "%Y/%m/%d %H:%M:%S"));
}

// Catching here rather than in Release lets the remaining held events go out after one with a bad
// impression.
void ThinkingDataTracker::Send(const std::string& eventName, const TrackParams* parameters,
                               const AdInfoParams* atadInfoParameters) {
  try {
    StoreFirstActiveTime();
    AppConfig* app = AppConfig::Instance();
    // An event missing from the app's table is skipped without a log line, though it has already
    // stamped the first active time.
    std::optional<std::string> mapped = app ? app->GetThinkingdatEvent(eventName) : std::nullopt;
    if (!mapped) return;
    ThinkingDataPlugin::track(*mapped, GetShuJsonParams(parameters, atadInfoParameters));
    engine::Log::Info("ThinkingData track:" + *mapped);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("ThinkingData Error:") + e.what());
  }
}

// Dollars are converted at a fixed rate of 7 and other currencies pass unchanged; the match on
// "USD" is exact. The caller multiplies by 100, so 0.05 USD becomes 0.35 here and 35 in the
// payload.
double ThinkingDataTracker::AdaptationRevenue(const ATCallbackInfo& info) {
  double revenue = info.publisher_revenue;
  if (info.currency == "USD") revenue *= 7;
  char buf[32];
  auto r = engine::ToChars(buf, buf + sizeof buf, revenue);
  engine::Log::Info("ThinkingDataTracker: currency==" + info.currency + "==" + std::string(buf, r.ptr));
  return revenue;
}

// Tries an impression first, then a withdrawal, then base facts alone. An event with both kinds of
// data is therefore sent as an impression, without the withdrawal amount.
std::string ThinkingDataTracker::GetShuJsonParams(const TrackParams* parameters, const AdInfoParams* atadInfoParameters) {
  if (atadInfoParameters) {
    auto it = atadInfoParameters->find(AtadInfoKey);
    if (it != atadInfoParameters->end()) {
      std::optional<ATCallbackInfo> info = ATCallbackInfo::Parse(it->second);
      if (!info) return "";
      ordered_json j = BaseData();
      j["network_firm_id"] = info->network_firm_id;
      j["adsource_index"] = info->adsource_index;
      j["adsource_price"] = info->adsource_price;
      j["adsource_isheaderbidding"] = info->adsource_isheaderbidding;
      j["id"] = info->id;
      // Yuan cents; rounded to 1e-9 so 0.002 USD goes out as 1.4, not 1.4000000000000001.
      j["publisher_revenue"] = std::round(AdaptationRevenue(*info) * 100 * 1e9) / 1e9;
      // Keeps the impression's own currency code, so "USD" can stand beside a revenue that is
      // already converted.
      j["currency"] = info->currency;
      j["precision"] = info->precision;
      j["network_placement_id"] = info->network_placement_id;
      j["packagename"] = AppPlatform::ApplicationIdentifier();
      j["topon_appid"] = TopOnAppId();
      return Dump(j);
    }
  }
  if (parameters) {
    auto it = parameters->find("withdrawalAmount");
    if (it != parameters->end()) {
      std::string text = it->second.value_or("");
      double amount = 0;
      auto [ptr, ec] = engine::FromChars(text.data(), text.data() + text.size(), amount);
      // The whole text must be a number: "5 yuan" is refused, and so is a parameter without a
      // value, which became empty text above.
      if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) {
        engine::Log::Error("=======withdrawalAmount========Error");
        return "";
      }
      ordered_json j = BaseData();
      j["withdrawalAmount"] = amount;
      // The text keeps the spelling that the number loses: "1.50" stays "1.50" here, while the
      // amount is written as 1.5.
      j["withdrawalAmountString"] = text;
      return Dump(j);
    }
  }
  return Dump(BaseData());
}

void ThinkingDataTracker::userSet(const std::string& parameters) {
  // Passed on at once, with no record check and no holding, unlike events.
  ThinkingDataPlugin::userSet(parameters);
  engine::Log::Info("ThinkingData UserSet");
}
