#pragma once
// The desktop stand-ins of the third-party analytics SDKs and native plugins
// the trackers call. Each takes the same calls and arguments as the phone's
// SDK and writes what it would send to its outbox (tracking/vendor_outbox.h)
// instead of the network. As the real SDKs do, a vendor drops events until
// it has been started, so a vendor that configuration leaves off (an empty
// key) writes nothing. Main thread, except where a comment says otherwise.
#include <functional>
#include <map>
#include <optional>
#include <string>

using StringMap = std::map<std::string, std::string>;

class TalkingData {
 public:
  static void SetLogEnabled(bool on);
  static void SessionStarted(const std::string& appKey, const std::string& channelId);
  static void SetExceptionReportEnabled(bool on);
  static void TrackEvent(const std::string& eventName);
  static void TrackEventWithParameters(const std::string& eventName, const std::string& label, const StringMap& parameters);
  static void SessionStoped();
  static bool started();
  static void Reset();
};

class AppsFlyer {
 public:
  static void setAppsFlyerKey(const std::string& key);
  static void setAppID(const std::string& appId);
  // `callbackObject` names the scene object that receives the SDK's callbacks.
  static void init(const std::string& key, const std::string& callbackObject);
  static void trackRichEvent(const std::string& eventName, const std::optional<StringMap>& parameters);
  static bool started();
  static void Reset();
};

class RangersAppLog {
 public:
  static void Init(const std::string& appId, const std::string& channel);
  static void SetLogEnabled(bool on);
  static void SetEnablePlay(bool on);
  static bool started();
  static void Reset();
};

class TrackingIO {
 public:
  static void init(const std::string& appKey, const std::string& channelId);
  static bool started();
  static void Reset();
};

// Adjust: the SDK's component on a scene object, its configuration, events
// and the attribution it reports back.
struct AdjustAttribution {
  std::string network;
  std::string trackerName;
};

struct AdjustConfig {
  std::string appToken;
  std::string environment;  // "production" or "sandbox"
  std::string logLevel;     // "debug", "info", ...
  std::string sceneObjectName;
  std::function<void(const std::string&)> logDelegate;
  std::function<void(const AdjustAttribution&)> attributionChangedDelegate;
};

struct AdjustEvent {
  explicit AdjustEvent(std::string token) : eventToken(std::move(token)) {}
  void addPartnerParameter(const std::string& key, const std::string& value) { partnerParameters[key] = value; }
  std::string eventToken;
  StringMap partnerParameters;
};

class Adjust {
 public:
  // Starts the SDK. A desktop install was never reached through an ad, so
  // the attribution it reports (on the next frame, through the main-thread
  // queue, as the SDK's callback thread would) is the organic network.
  static void start(const AdjustConfig& config);
  static void trackEvent(const AdjustEvent& event);
  // Reports an attribution as the SDK would (tests, tools).
  static void DeliverAttribution(const AdjustAttribution& attribution);
  static bool started();
  static void Reset();
};

class ThinkingDataPlugin {
 public:
  static void init(const std::string& activity, const std::string& appKey, const std::string& serverUrl,
                   const std::string& userId);
  static void track(const std::string& eventName, const std::string& payloadJson);
  static void userSet(const std::string& json);
  static bool started();
  static void Reset();
};

class UmengPlugin {
 public:
  static void init(const std::string& activity, const std::string& channelId, const std::string& appKey);
  static bool started();
  static void Reset();
};

// The device-information extension. The desktop has none to give, so its
// answer is "" unless a provider (the native bridge, a test) supplies one.
class AHPlugin {
 public:
  static AHPlugin* getInstance();
  void init();
  std::string getAHParams();
  static void SetParamsProvider(std::function<std::string()> provider);
  bool initialized() const { return initialized_; }
  static void Reset();

 private:
  bool initialized_ = false;
};

// The activity handle the native plugins are given.
inline const char* kCurrentActivity = "com.brickvolley.desktop.MainActivity";
