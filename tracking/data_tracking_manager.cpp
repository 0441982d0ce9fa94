/*
 * Takes analytics calls from the game and from native code and passes them to the registered
 * trackers, and for events also to TalkingData and AppsFlyer. StartUp reads the app configuration
 * and starts the services that have a key; trackers register themselves later. Nearly all tracker
 * calls go through ForEachTracker, which works on a copy of the live list and contains exceptions
 * per tracker. Base events are the exception: they go straight to OrviaDataTracker. The session
 * login is a stored request that Update retries until each tracker is ready.
 */
#include "tracking/data_tracking_manager.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include <nlohmann/json.hpp>

#include "config/app_config.h"
#include "platform/application.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "reward/game_utils.h"
#include "tracking/orvia_data_tracker.h"
#include "tracking/umeng_data_tracker.h"
#include "tracking/vendor_sdks.h"

namespace {

struct Observers {
  std::map<int, DataTrackingManager::Observer> list;
  int next = 1;
};
// Shared by the whole process and not held by the manager, so observers can be added before a
// manager exists and stay when it is destroyed.
Observers& Obs() {
  static Observers o;
  return o;
}

// Rethrows the exception to recover its type, which lets one catch-all handler log any failure.
// The pointer must not be null, so call it with std::current_exception() inside a catch block.
std::string What(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "unknown error";
  }
}

// A JSON value as the text a string map holds.
std::string AsText(const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

}  // namespace

void DataTrackingManager::StartUp() {
  if (DataTrackingManager* m = Instance()) m->PrivateInit(AppConfig::Instance());
}

namespace {
// The app's state listener: foreground and background become focus changes.
class TrackingStateListener : public engine::native::ApplicationStateListener {
 public:
  explicit TrackingStateListener(DataTrackingManager* m) : manager_(m) {}
  void onForeground() override {
    if (manager_) manager_->OnApplicationFocus(true);
  }
  void onBackground() override {
    if (manager_) manager_->OnApplicationFocus(false);
  }

 private:
  // A reference that tests false once the manager is destroyed, so a late state change does
  // nothing.
  engine::Ref<DataTrackingManager> manager_;
};
}  // namespace

void DataTrackingManager::InitValidly() {
  // Kept as a member because OnDestroy needs the same pointer to remove the listener again.
  stateListener_ = std::make_shared<TrackingStateListener>(this);
  engine::native::MyApplication::setStateListener(stateListener_);
}

void DataTrackingManager::Start() {
  // "EnterGame" waits for the first frame: the trackers register right after
  // the first scene has loaded, and an event sent before that reached none.
  if (enterGameSent_) return;
  // Set before sending, so a Start reached again from within the event cannot send it twice.
  enterGameSent_ = true;
  trackEvent("EnterGame", {{"ScreenWidth", std::to_string(engine::Screen::width())},
                           {"ScreenHeight", std::to_string(engine::Screen::height())}});
}

void DataTrackingManager::OnDestroy() {
  if (stateListener_) engine::native::MyApplication::removeStateListener(stateListener_.get());
  stateListener_.reset();
  TalkingData::SessionStoped();
}

void DataTrackingManager::PrivateInit(AppConfig* config) {
  // Must be set before Init, which reads the Umeng key from it and, through InitAppsFlyer, the
  // application id. With a null config the keys stay empty and Init only sends the base start
  // event.
  appConfig = config;
  std::string talkingDataKey, channelID, appFlyersKey;
  if (config) {
    if (const LocalizedConfig* localized = config->GetLocalizedConfig())
      talkingDataKey = localized->talkingDataKey.value_or("");
    channelID = config->GetChannelID();
    appFlyersKey = config->appFlyersKey;
  }
  Init(talkingDataKey, channelID, appFlyersKey);
  if (config && !config->RangersAppLogId.empty()) {
    RangersAppLog::Init(config->RangersAppLogId, "default");
    RangersAppLog::SetLogEnabled(true);
    RangersAppLog::SetEnablePlay(true);
  }
}

void DataTrackingManager::Init(const std::string& talkingDataKey, const std::string& channelID,
                               const std::string& appFlyersKey) {
  if (!talkingDataKey.empty()) {
    TalkingData::SetLogEnabled(true);
    TalkingData::SessionStarted(talkingDataKey, channelID);
    TalkingData::SetExceptionReportEnabled(true);
  }
  // Sent whichever keys are present, and directly to the tracker instance, so it does not depend
  // on registration.
  if (OrviaDataTracker* own = OrviaDataTracker::Instance()) own->trackBase("Base_StartGame", nullptr);
  if (!appFlyersKey.empty()) InitAppsFlyer(appFlyersKey);
  if (appConfig && !appConfig->umengKey.empty()) {
    engine::Log::Info("Init Umeng DataTracking");
    if (UmengDataTracker* umeng = UmengDataTracker::Instance()) umeng->init("");
  }
}

void DataTrackingManager::InitAppsFlyer(const std::string& appFlyersKey) {
  // Storing the key is also what switches on the AppsFlyer branch in trackEvent.
  _appFlyersKey = appFlyersKey;
  AppsFlyer::setAppsFlyerKey(appFlyersKey);
  AppsFlyer::setAppID(appConfig && appConfig->applicationID ? *appConfig->applicationID : "");
  AppsFlyer::init(appFlyersKey, "AppsFlyerTrackerCallbacks");
}

bool DataTrackingManager::RegisterTracker(DataTracker* tracker, engine::Component* owner) {
  if (!tracker) return false;
  std::string name = tracker->TrackerName();
  // Going through Live() first drops entries whose owner is gone, so a recreated tracker can
  // register under its old name.
  for (auto& e : Live())
    if (e.name == name) {
      engine::Log::Error("Tracker [" + name + "] has been registered!");
      return false;
    }
  _dataTrackers.push_back({name, tracker, engine::Ref<engine::Component>(owner)});
  return true;
}

void DataTrackingManager::UnregisterTracker(const std::string& trackerName) {
  std::erase_if(_dataTrackers, [&](const Entry& e) { return e.name == trackerName; });
}

// Returns a copy so that trackers may register or unregister while a caller loops over it. A
// tracker added during a pass gets its first call in the next pass; one unregistered during a pass
// is still called in it as long as its owner lives.
std::vector<DataTrackingManager::Entry> DataTrackingManager::Live() {
  std::erase_if(_dataTrackers, [](const Entry& e) { return !e.owner; });
  return _dataTrackers;
}

std::vector<std::string> DataTrackingManager::TrackerNames() const {
  std::vector<std::string> names;
  // A const method cannot prune the list as Live() does, so it skips dead owners instead.
  for (auto& e : _dataTrackers)
    if (e.owner) names.push_back(e.name);
  return names;
}

template <class Fn>
void DataTrackingManager::ForEachTracker(const char* what, Fn&& fn) {
  for (auto& e : Live()) {
    if (!e.owner) continue;  // destroyed by an earlier tracker's call
    try {
      fn(*e.tracker);
    } catch (...) {
      engine::Log::Error(std::string(what) + " error in tracker [" + e.name + "]: " + What(std::current_exception()));
    }
  }
}

// A null map gives no text, while an empty one gives "{}". An absent value becomes JSON null: a
// without a value and b = "1" give {"a":null,"b":"1"}. The replace handler substitutes invalid
// UTF-8, which would otherwise make dump throw.
std::optional<std::string> DataTrackingManager::ParamsJson(const TrackParams* parameters) {
  if (!parameters) return std::nullopt;
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (auto& [k, v] : *parameters) j[k] = v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Counts bytes: "12345678" becomes "****5678". An id of four bytes or fewer is masked completely,
// since its tail would be the whole id.
std::string DataTrackingManager::MaskId(const std::string& id) {
  if (id.size() <= 4) return std::string(id.size(), '*');
  return std::string(id.size() - 4, '*') + id.substr(id.size() - 4);
}

// Passes a pointer to a local map, so receivers must copy what they want to keep after the call.
// Even an empty map arrives as non-null parameters, which selects the TalkingData call with
// parameters.
void DataTrackingManager::trackEvent(const std::string& eventName, const std::map<std::string, std::string>& parameters) {
  TrackParams p;
  for (auto& [k, v] : parameters) p[k] = v;
  trackEvent(eventName, &p, nullptr);
}

void DataTrackingManager::trackEvent(const std::string& eventName, const TrackParams* parameters,
                                     const AdInfoParams* atadInfoParameters) {
  // The outer guard keeps failures from the caller. Observers and trackers have guards of their
  // own, but an exception from the TalkingData call ends up here and skips AppsFlyer for this
  // event.
  try {
    // TalkingData takes no absent values.
    StringMap talkingData;
    if (parameters)
      for (auto& [k, v] : *parameters) talkingData[k] = v.value_or("");
    engine::Log::Info("+++++++++++++++++++++trackEvent:" + eventName + ", jsonParams:" + ParamsJson(parameters).value_or(""));
    // Loops over a copy, because an observer may add or remove observers while it runs, and
    // erasing from the live map could invalidate the iterator.
    for (auto& [id, observer] : std::map<int, Observer>(Obs().list)) {
      try {
        observer(eventName, parameters, atadInfoParameters);
      } catch (...) {
        engine::Log::Error("tracking observer failed: " + What(std::current_exception()));
      }
    }
    std::string label = engine::PlayerPrefs::GetString("userLabel", "");
    ForEachTracker("trackEvent", [&](DataTracker& t) { t.trackEvent(eventName, label, parameters, atadInfoParameters); });
    if (parameters)
      TalkingData::TrackEventWithParameters(eventName, label, talkingData);
    else
      TalkingData::TrackEvent(eventName);
    if (_appFlyersKey && !_appFlyersKey->empty())
      AppsFlyer::trackRichEvent(eventName, parameters ? std::optional<StringMap>(talkingData) : std::nullopt);
  } catch (...) {
    engine::Log::Error("DataTrackingManager trackEvent error: " + What(std::current_exception()));
  }
}

void DataTrackingManager::userSet(const std::map<std::string, std::string>& parameters) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (auto& [k, v] : parameters) j[k] = v;
  std::string text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  engine::Log::Info("+++++++++++++++++++++userSet, jsonParams:" + text);
  ForEachTracker("userSet", [&](DataTracker& t) { t.userSet(text); });
}

// Reports to every live tracker at once, without asking readyForLogin or noting who was told.
// SessionLogin is the variant that sends once per tracker.
void DataTrackingManager::login() {
  ForEachTracker("login", [&](DataTracker& t) {
    engine::Log::Info("+++++++++++++++++++++login");
    t.login();
  });
}

void DataTrackingManager::SessionLogin() {
  // The flag is not cleared again, so a tracker that registers or becomes ready later is still
  // served by Update.
  sessionLogin_ = true;
  SendSessionLogin();
}

void DataTrackingManager::Update() { SendSessionLogin(); }

void DataTrackingManager::SendSessionLogin() {
  if (!sessionLogin_) return;
  ForEachTracker("login", [&](DataTracker& t) {
    const std::string name = t.TrackerName();
    // Compared by name and not by pointer, so a tracker that is destroyed and recreated in the
    // same session is not logged in again.
    if (std::find(loggedIn_.begin(), loggedIn_.end(), name) != loggedIn_.end() || !t.readyForLogin()) return;
    // Noted before login() runs: if the call throws, ForEachTracker logs it once. Noted
    // afterwards, a failing tracker would be tried again on every update.
    loggedIn_.push_back(name);
    engine::Log::Info("+++++++++++++++++++++login");
    t.login();
  });
}

void DataTrackingManager::trackLevel(const std::string& type, const std::string& level) {
  ForEachTracker("trackLevel", [&](DataTracker& t) { t.trackLevel(type, level); });
}

// The account id may be the device's own id: only its tail reaches the log.
void DataTrackingManager::trackingLogin() { engine::Log::Info("tracking login:" + MaskId(GameUtils::GetAccount())); }
void DataTrackingManager::trackingRegister() {
  engine::Log::Info("tracking Register:" + MaskId(GameUtils::GetAccount()));
}

void DataTrackingManager::trackingIOManualInit() {
  // Does nothing unless the configuration asks for a manual start.
  if (!appConfig || !appConfig->trackingIOManualInit) return;
  engine::Log::Info("TrackingIO manual init!");
  TrackingIO::init(appConfig->trackingIOKey, appConfig->GetChannelID());
}

// The native side's event text: a JSON object with "eventName"; `read`
// takes the parameters and ad information from it in its own layout.
template <class Read>
void DataTrackingManager::NativeEvent(const std::string& jsonData, const char* errorLine, Read&& read) {
  // Empty text, a value that is not an object and an object without "eventName" are ignored
  // without a log line. Text that does not parse is logged as errorLine and sends nothing.
  if (jsonData.empty()) return;
  try {
    nlohmann::json j = nlohmann::json::parse(jsonData);
    if (!j.is_object() || !j.contains("eventName")) return;
    TrackParams parameters;
    AdInfoParams adInfo;
    read(j, parameters, adInfo);
    // Both maps are passed even when the reader left them empty, so receivers see empty maps here,
    // not null. AsText also accepts a name that is not a string: the number 5 is tracked as "5".
    trackEvent(AsText(j["eventName"]), &parameters, &adInfo);
  } catch (...) {
    engine::Log::Error(errorLine);
  }
}

void DataTrackingManager::NativeTrackEvent(const std::string& jsonData) {
  // Expects two nested objects and skips one that is missing or of another type. Values that are
  // not strings are kept as their JSON text, so 3 becomes "3" and true becomes "true".
  NativeEvent(jsonData, "JavaTrackEvent Error", [](const nlohmann::json& j, TrackParams& p, AdInfoParams& ad) {
    if (auto it = j.find("parameters"); it != j.end() && it->is_object())
      for (auto& [k, v] : it->items()) p[k] = AsText(v);
    if (auto it = j.find("atadInfoParameters"); it != j.end() && it->is_object())
      for (auto& [k, v] : it->items()) ad[k] = AsText(v);
  });
}

// This layout is flat: "position" and "callbackInfo" sit beside "eventName", and other fields are
// not passed on.
void DataTrackingManager::IOSNativeTrackEvent(const std::string& jsonData) {
  NativeEvent(jsonData, "IOSrackEvent Error", [](const nlohmann::json& j, TrackParams& p, AdInfoParams& ad) {
    if (j.contains("position")) p["position"] = AsText(j["position"]);
    if (j.contains("callbackInfo")) ad["callbackInfo"] = AsText(j["callbackInfo"]);
  });
}

void DataTrackingManager::OnApplicationFocus(bool focused) {
  if (OrviaDataTracker* own = OrviaDataTracker::Instance())
    own->trackBase(focused ? "Base_Reception" : "Base_Backstage", nullptr);
}

int DataTrackingManager::AddObserver(Observer observer) {
  // Ids start at 1 and are not reused after removal, so an old id cannot remove a newer observer.
  int id = Obs().next++;
  Obs().list[id] = std::move(observer);
  return id;
}

// An id that is unknown or already removed has no effect.
void DataTrackingManager::RemoveObserver(int id) { Obs().list.erase(id); }
