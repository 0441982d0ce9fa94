#pragma once
// The build-time configuration of one app build: identifiers, channel,
// tracking keys, the ad strategy, the per-language configuration addresses
// and the event-name tables of the tracking services. Read once from the
// resource "Configs/AppConfig" and kept for the run; never fetched.
// Members without a comment belong to the resource format but are not read
// at run time. Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json_map.h"

// The ad strategy selector (the ad facade's AdConstant.AdLoadType).
struct AdConstant {
  enum class AdLoadType { NONE = 0, Percent = 1, Composite = 2, PercentEach = 3 };
  static std::optional<AdLoadType> ParseAdLoadType(const std::string& name);
};

// The per-language part.
struct LocalizedConfig {
  std::optional<std::string> lang;  // "cn" or "en"
  std::optional<std::string> configURL;  // address format of the configuration document
  std::optional<std::string> logo;
  std::optional<std::string> iosLangName;
  std::optional<std::string> applicationName;
  std::optional<std::string> talkingDataKey;  // TalkingData key
};
BV_JSON_RECORD(LocalizedConfig, lang, configURL, logo, iosLangName, applicationName, talkingDataKey)

struct KeyValuePair {
  std::string key;
  std::string value;
};
BV_JSON_RECORD(KeyValuePair, key, value)

class AppConfig {
 public:
  static constexpr const char* CHANNEL_ID_KEY = "__CHANNEL_ID__";
  static constexpr const char* DefaultAppConfigName = "AppConfig";
  static constexpr const char* kResourcePath = "Configs/AppConfig";

  std::optional<std::string> applicationID;  // application id handed to AppsFlyer
  std::optional<std::string> fakeApplicationID;  // non-empty: answered instead of the real identifier
  std::optional<std::string> applicationName;
  std::optional<std::string> version;
  std::optional<std::string> buildNumber;
  std::optional<std::vector<std::string>> ads;
  std::optional<std::vector<std::string>> subAds;
  std::optional<std::string> adLoadType;  // name of an AdLoadType, parsed by init() into adLoadTypeEnum
  AdConstant::AdLoadType adLoadTypeEnum = AdConstant::AdLoadType::NONE;  // ad strategy selector
  std::vector<std::string> libs;
  std::optional<std::string> target;
  bool showAdWhenAvailable = false;
  std::string adjustKey;  // Adjust app token
  std::string channelID = "default";  // distribution channel; see GetChannelID()
  std::optional<std::vector<LocalizedConfig>> localizedConfigs;  // per-language settings
  std::optional<std::string> admobAppID;
  std::optional<std::string> facebookID;
  bool haveFireBase = false;
  std::optional<std::string> talkingDataAdTrackingKey;
  std::string appFlyersKey;  // AppsFlyer key; empty leaves AppsFlyer off
  std::string trackingIOKey;  // TrackingIO app key
  std::string gdtActionKey;
  std::string gdtActionSecret;
  std::string appleAppID;
  std::string thinkingdataKey;  // ThinkingData app key; empty leaves its tracker unregistered
  std::string thinkingdataAppcode;  // app code in ThinkingData payloads and its user id
  std::string thinkingdataUrl;  // ThinkingData server address
  std::string RangersAppLogId;  // Rangers AppLog id; empty leaves it off
  std::vector<std::string> thinkingdatEvent;  // must be empty in the resource; init() puts the built-in table here
  std::map<std::string, std::string> thinkingdatEventDict;  // built by init()
  std::optional<std::string> logo;
  std::string umengKey;  // Umeng key; empty leaves Umeng off
  std::optional<std::vector<std::string>> libraries;
  std::optional<std::vector<std::string>> needRemoveLib;
  std::string predefinedSymbols;
  std::string iosFrameworks;
  bool trackingIOManualInit = false;  // TrackingIO is started by the reward-ad close handler instead of at start
  std::string wxAppId;
  std::optional<std::vector<KeyValuePair>> iosInfoPlist;
  bool isRequestPermission = true;
  bool isGooglePlay = false;
  std::vector<std::string> trackingIOEvent;  // flat pairs: system name, TrackingIO name
  std::map<std::string, std::string> trackingIOEventDict;  // built by init()
  std::vector<std::string> adjustTrackEvent;  // flat pairs: system name, Adjust event token
  std::map<std::string, std::string> adjustTrackEventDict;  // built by init(); only these events reach Adjust
  std::optional<std::string> qtvMd5Key;
  std::optional<std::string> gtype;
  std::string userAgreementUrl;
  std::string privacyPolicyUrl;
  std::optional<std::string> orviaMd5Key;
  bool isPercentADChose = false;  // with adLoadTypeEnum NONE, true selects the percentage strategy
  std::optional<std::vector<std::string>> podLib;
  bool debug = false;  // debug build: the debug log stays on and a debug tip is shown at load
  std::string storeUrl;  // the app's store page, opened from the rating prompt; "": no prompt is shown

  // The app configuration, read on first use; null when the resource is
  // missing or does not parse (logged; the next call tries again).
  static AppConfig* Instance();
  // Parses a resource text and runs init(); null with the error logged.
  static std::unique_ptr<AppConfig> FromText(const std::string& text);
  // Installs a configuration as if read from the resource (tests, tools).
  static void Install(std::unique_ptr<AppConfig> config);
  // Forgets the loaded configuration (tests).
  static void Reset();

  // Builds the event tables.
  void init();

  // "cn" for a Chinese system language, otherwise "en".
  static std::string lang();
  const LocalizedConfig* GetLocalizedConfig() const { return GetLocalizedConfig(lang()); }
  // The entry for langName, else the first entry; null when there are none.
  const LocalizedConfig* GetLocalizedConfig(const std::string& langName) const;

  // The first channel an install reports stays its channel for good.
  std::string GetChannelID();
  std::optional<std::string> GetTrackingIOEvent(const std::string& eventName) const;
  std::optional<std::string> GetThinkingdatEvent(const std::string& eventName) const;
  std::optional<std::string> GetAdjustTrackEvent(const std::string& eventName) const;
  std::string GetFakeOrRealApplicationID() const;
  AdConstant::AdLoadType GetAdLoadType() const { return adLoadTypeEnum; }

  // System event name -> ThinkingData name, also the shared TrackingIO table.
  static const std::vector<std::pair<std::string, std::string>>& BuiltInEventTable();
};
BV_JSON_RECORD(AppConfig,
    applicationID, fakeApplicationID, applicationName, version, buildNumber, ads, subAds, adLoadType,
    adLoadTypeEnum, libs, target, showAdWhenAvailable, adjustKey, channelID, localizedConfigs, admobAppID,
    facebookID, haveFireBase, talkingDataAdTrackingKey, appFlyersKey, trackingIOKey, gdtActionKey,
    gdtActionSecret, appleAppID, thinkingdataKey, thinkingdataAppcode, thinkingdataUrl, RangersAppLogId,
    thinkingdatEvent, logo, umengKey, libraries, needRemoveLib, predefinedSymbols, iosFrameworks,
    trackingIOManualInit, wxAppId, iosInfoPlist, isRequestPermission, isGooglePlay, trackingIOEvent,
    adjustTrackEvent, qtvMd5Key, gtype, userAgreementUrl, privacyPolicyUrl, orviaMd5Key, isPercentADChose,
    podLib, debug, storeUrl)

struct Utils {
  // "" for an empty text, otherwise the text with its first character upper-cased.
  static std::string Capitialize(const std::string& s);
};
