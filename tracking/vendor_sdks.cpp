/*
 * Records the analytics calls as outbox lines and keeps, per vendor, a flag that says whether it
 * was started. The init and start calls raise the flag and write their line; event calls test it
 * and return without a trace while it is down. Reset lowers it without writing anything. Adjust
 * also keeps its configuration, because its attribution comes back later through the main-thread
 * queue and needs the delegate. The AH plugin writes no lines and only passes on what its provider
 * answers.
 */
#include "tracking/vendor_sdks.h"

#include "platform/log.h"
#include "tracking/vendor_outbox.h"
#include "ui/main_thread_dispatcher.h"

using nlohmann::ordered_json;

namespace {

// Starts from an explicit object so that an empty map becomes {} and not null.
ordered_json MapJson(const StringMap& m) {
  ordered_json j = ordered_json::object();
  for (auto& [k, v] : m) j[k] = v;
  return j;
}

// One state for all the vendors, without a lock, so it relies on its callers staying on the main
// thread.
struct Started {
  bool talkingData = false, appsFlyer = false, rangers = false, trackingIO = false, adjust = false,
       thinkingData = false, umeng = false;
  AdjustConfig adjustConfig;
  std::function<std::string()> ahProvider;
};
Started& S() {
  static Started s;
  return s;
}

}  // namespace

// ------------------------------------------------------------ TalkingData

void TalkingData::SetLogEnabled(bool on) { VendorOutbox::Write("TalkingData", "SetLogEnabled", {{"enabled", on}}); }
void TalkingData::SessionStarted(const std::string& appKey, const std::string& channelId) {
  S().talkingData = true;
  VendorOutbox::Write("TalkingData", "SessionStarted", {{"appKey", appKey}, {"channelId", channelId}});
}
// Not tied to the started flag, like SetLogEnabled above: these settings are recorded even before
// SessionStarted.
void TalkingData::SetExceptionReportEnabled(bool on) {
  VendorOutbox::Write("TalkingData", "SetExceptionReportEnabled", {{"enabled", on}});
}
void TalkingData::TrackEvent(const std::string& eventName) {
  if (S().talkingData) VendorOutbox::Write("TalkingData", "TrackEvent", {{"eventName", eventName}});
}
void TalkingData::TrackEventWithParameters(const std::string& eventName, const std::string& label,
                                           const StringMap& parameters) {
  if (S().talkingData)
    VendorOutbox::Write("TalkingData", "TrackEventWithParameters",
                        {{"eventName", eventName}, {"label", label}, {"parameters", MapJson(parameters)}});
}
// Writes its line only when a session was open, so a second stop adds nothing. Events after it are
// dropped until SessionStarted runs again.
void TalkingData::SessionStoped() {
  if (!S().talkingData) return;
  S().talkingData = false;
  VendorOutbox::Write("TalkingData", "SessionStoped", ordered_json::object());
}
bool TalkingData::started() { return S().talkingData; }
void TalkingData::Reset() { S().talkingData = false; }

// ------------------------------------------------------------ AppsFlyer

void AppsFlyer::setAppsFlyerKey(const std::string& key) { VendorOutbox::Write("AppsFlyer", "setAppsFlyerKey", {{"key", key}}); }
// Like setAppsFlyerKey, this only records the value; events pass only after init, which takes the
// key again as its own argument.
void AppsFlyer::setAppID(const std::string& appId) { VendorOutbox::Write("AppsFlyer", "setAppID", {{"appId", appId}}); }
void AppsFlyer::init(const std::string& key, const std::string& callbackObject) {
  S().appsFlyer = true;
  VendorOutbox::Write("AppsFlyer", "init", {{"key", key}, {"callbackObject", callbackObject}});
}
// Absent parameters are written as null and an empty map as {}, so the two can be told apart in
// the outbox.
void AppsFlyer::trackRichEvent(const std::string& eventName, const std::optional<StringMap>& parameters) {
  if (!S().appsFlyer) return;
  VendorOutbox::Write("AppsFlyer", "trackRichEvent",
                      {{"eventName", eventName}, {"parameters", parameters ? MapJson(*parameters) : ordered_json()}});
}
bool AppsFlyer::started() { return S().appsFlyer; }
void AppsFlyer::Reset() { S().appsFlyer = false; }

// ------------------------------------------------------------ Rangers AppLog

void RangersAppLog::Init(const std::string& appId, const std::string& channel) {
  S().rangers = true;
  VendorOutbox::Write("RangersAppLog", "Init", {{"appId", appId}, {"channel", channel}});
}
// Unlike TalkingData's switches, these are dropped before Init, so Init has to come first.
void RangersAppLog::SetLogEnabled(bool on) {
  if (S().rangers) VendorOutbox::Write("RangersAppLog", "SetLogEnabled", {{"enabled", on}});
}
void RangersAppLog::SetEnablePlay(bool on) {
  if (S().rangers) VendorOutbox::Write("RangersAppLog", "SetEnablePlay", {{"enabled", on}});
}
bool RangersAppLog::started() { return S().rangers; }
void RangersAppLog::Reset() { S().rangers = false; }

// ------------------------------------------------------------ TrackingIO

void TrackingIO::init(const std::string& appKey, const std::string& channelId) {
  S().trackingIO = true;
  VendorOutbox::Write("TrackingIO", "init", {{"appKey", appKey}, {"channelId", channelId}});
}
bool TrackingIO::started() { return S().trackingIO; }
void TrackingIO::Reset() { S().trackingIO = false; }

// ------------------------------------------------------------ Adjust

void Adjust::start(const AdjustConfig& config) {
  if (config.appToken.empty()) {
    // As the SDK does: no token, no start (its own log, not an app error).
    if (config.logDelegate) config.logDelegate("Adjust: missing app token, the SDK is not started");
    // Leaves the flag and the stored configuration as they were, so a failed call does not stop an
    // Adjust that is already running.
    return;
  }
  S().adjust = true;
  // A copy, because the attribution delegate is called after this function has returned and the
  // caller's object may be gone.
  S().adjustConfig = config;
  // The SDK's callbacks come through the main-thread queue: make sure it exists (main thread here).
  OrviaGames::MainThreadDispatcher::Instance();
  VendorOutbox::Write("Adjust", "start",
                      {{"appToken", config.appToken}, {"environment", config.environment}, {"logLevel", config.logLevel}});
  if (config.logDelegate) config.logDelegate("Adjust: SDK started in " + config.environment);
  // Queued rather than called directly, so the start line is in the outbox before the attribution
  // line and the delegate does not run inside start().
  OrviaGames::MainThreadDispatcher::Enqueue([] { DeliverAttribution({"Organic", "Organic"}); });
}

void Adjust::trackEvent(const AdjustEvent& event) {
  if (!S().adjust) return;
  VendorOutbox::Write("Adjust", "trackEvent",
                      {{"eventToken", event.eventToken}, {"partnerParameters", MapJson(event.partnerParameters)}});
}

void Adjust::DeliverAttribution(const AdjustAttribution& attribution) {
  // A delivery queued by start() can run after Reset; this test drops it then.
  if (!S().adjust) return;
  VendorOutbox::Write("Adjust", "attribution", {{"network", attribution.network}, {"trackerName", attribution.trackerName}});
  if (S().adjustConfig.attributionChangedDelegate) S().adjustConfig.attributionChangedDelegate(attribution);
}

bool Adjust::started() { return S().adjust; }
// Clearing the configuration also lets go of the delegates and whatever they captured.
void Adjust::Reset() {
  S().adjust = false;
  S().adjustConfig = {};
}

// ------------------------------------------------------------ ThinkingData

void ThinkingDataPlugin::init(const std::string& activity, const std::string& appKey, const std::string& serverUrl,
                              const std::string& userId) {
  S().thinkingData = true;
  VendorOutbox::Write("ThinkingData", "init",
                      {{"activity", activity}, {"appKey", appKey}, {"serverUrl", serverUrl}, {"userId", userId}});
}
void ThinkingDataPlugin::track(const std::string& eventName, const std::string& payloadJson) {
  if (!S().thinkingData) return;
  // The false turns parse exceptions off, so bad input comes back as a discarded value and is then
  // written as a plain string. {"a":1} ends up as a nested object, while the text oops ends up as
  // "oops".
  ordered_json payload = ordered_json::parse(payloadJson, nullptr, false);
  if (payload.is_discarded()) payload = payloadJson;
  VendorOutbox::Write("ThinkingData", "track", {{"eventName", eventName}, {"payload", payload}});
}
void ThinkingDataPlugin::userSet(const std::string& json) {
  if (!S().thinkingData) return;
  // Same fallback as in track: text that does not parse is kept as a string instead of being lost.
  ordered_json payload = ordered_json::parse(json, nullptr, false);
  if (payload.is_discarded()) payload = json;
  VendorOutbox::Write("ThinkingData", "userSet", {{"properties", payload}});
}
bool ThinkingDataPlugin::started() { return S().thinkingData; }
void ThinkingDataPlugin::Reset() { S().thinkingData = false; }

// ------------------------------------------------------------ Umeng

void UmengPlugin::init(const std::string& activity, const std::string& channelId, const std::string& appKey) {
  S().umeng = true;
  VendorOutbox::Write("Umeng", "init", {{"activity", activity}, {"channelId", channelId}, {"appKey", appKey}});
}
bool UmengPlugin::started() { return S().umeng; }
void UmengPlugin::Reset() { S().umeng = false; }

// ------------------------------------------------------------ AH

AHPlugin* AHPlugin::getInstance() {
  static AHPlugin plugin;
  return &plugin;
}
void AHPlugin::init() { initialized_ = true; }
// Needs both init() and a provider, in either order; with one of them missing the answer is "".
// The provider is asked anew on each call, nothing is cached.
std::string AHPlugin::getAHParams() {
  if (!initialized_ || !S().ahProvider) return "";
  return S().ahProvider();
}
void AHPlugin::SetParamsProvider(std::function<std::string()> provider) { S().ahProvider = std::move(provider); }
// Undoes both halves, so init() and SetParamsProvider are both needed again before getAHParams
// gives an answer.
void AHPlugin::Reset() {
  getInstance()->initialized_ = false;
  S().ahProvider = nullptr;
}
