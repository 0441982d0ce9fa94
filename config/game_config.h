#pragma once
// The game configuration record. Records arrive inside the configuration
// document (a GameConfigGroup), one per user group; each is one flat JSON
// object holding the keys of BrickConfig and of its bases side by side. The
// JSON key of every field is its name exactly (note OpenMLP, ReenterAdTime).
// Member initialisers are real behaviour: until a document is loaded, readers
// get freshly constructed records, so a new install plays its first level with
// these values.
//
// Optional members are the fields that have no value unless the document gives
// one. Members without a comment belong to the document format, but nothing in
// the game acts on them.
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "platform/charconv.h"
#include "platform/json_map.h"
#include "platform/random.h"

// One ad source; an entry of BrickConfig::adConfigs.
struct AdConfig {
  std::optional<std::string> adID;  // picks the adapter class: "max" selects MaxAdAdapter
  std::optional<std::string> subAdID;
  bool enableInterstitial = false;  // this source serves interstitials
  bool enableReward = false;  // this source serves rewarded videos
  bool enableBanner = false;  // this source serves banners
  bool enableNative = false;  // this source serves native ads
  bool enableSplash = false;  // the first source's value also decides the start-up splash
  bool enableReenterAd = true;  // with the splash on, also splash on return to the foreground
  std::string appID;  // network application id handed to the adapter
  std::string rewardID;  // rewarded unit ids, comma-separated
  std::string interstitialID;  // interstitial unit ids, comma-separated
  std::string imageInterstitialID;  // empty: this source has no image interstitials
  std::string bannerID;  // banner unit id
  std::string nativeID;  // native unit id
  std::string splashID;  // splash unit id handed to the start-up splash hook
  std::string appKey;  // network SDK key handed to the adapter
  std::string testDevices;
  std::string extraInfo;
  bool debug = false;  // the ad SDK's mediation debugger is opened at start
  int loadTimeout = 0;  // [seconds] stuck-load release and banner retry delay; 0 or less: none
  bool enableErrorReport = false;  // ad load failures are reported as tracking events
  int reportInterval = 60;  // [seconds] minimum spacing of those failure reports
  bool isIgnoreReady = false;  // a preload is issued even when an ad is already loaded
  bool isIgnoreBusy = false;  // a preload is issued even while a load is in flight
  std::optional<std::vector<std::string>> atadInfoParameters;  // the record-level field of the same name is the one used
  bool showAtadInfoParameters = false;
  bool trackingRevenue = false;
  bool trackingInterstitialRevenue = false;
  std::optional<std::string> app_id;  // splash application id handed to the start-up splash hook
  std::optional<std::string> slot_id;  // splash slot id handed to the start-up splash hook
  std::optional<std::string> adsourceId;  // splash ad-source id handed to the start-up splash hook
  int bannerAutoSwitchInterval = 30;
  float defaultRewardPrice = 10.0f;
  float defaultInterPrice = 10.0f;
  bool isHighPrice = false;
  int percentWeight = 1;  // weight of this source in the percentage strategies
  bool serverReward = true;

  int PercentWeight() const { return percentWeight; }
  // Unit ids split at every comma, without trimming; empty pieces are kept,
  // so "" gives one empty id.
  std::vector<std::string> getInterstitialIDs() const;
  std::vector<std::string> getRewardIDs() const;
  // A pending load is released after loadTimeout seconds only when it is set.
  bool checkLoadTimeout() const { return loadTimeout > 0; }

  bool operator==(const AdConfig&) const = default;
};
BV_JSON_RECORD(AdConfig,
    adID, subAdID, enableInterstitial, enableReward, enableBanner, enableNative, enableSplash,
    enableReenterAd, appID, rewardID, interstitialID, imageInterstitialID, bannerID, nativeID, splashID,
    appKey, testDevices, extraInfo, debug, loadTimeout, enableErrorReport, reportInterval, isIgnoreReady,
    isIgnoreBusy, atadInfoParameters, showAtadInfoParameters, trackingRevenue, trackingInterstitialRevenue,
    app_id, slot_id, adsourceId, bannerAutoSwitchInterval, defaultRewardPrice, defaultInterPrice,
    isHighPrice, percentWeight, serverReward)

// The reward-economy switches.
struct RedPacketConfig {
  bool isOpenRedEnvelope = false;  // master switch: when false the reward economy is not started at all
  bool isOpenPhoneWheel = false;
  std::optional<std::vector<std::string>> redPacketServerUrl;  // reward server base addresses; one is picked at random
  bool debugOn = false;  // verbose logging of the reward economy
  bool isForceOpenRed = true;  // a waiting red packet opens its window instead of only its icon moving
  bool isADSuccessCountTime = false;  // interval restarts on receipt (true) or on request (false)
  float getRedPacketSuccessInterval = 50.0f;  // [seconds] before the next red packet after a successful one
  float getRedPacketFailInterval = 30.0f;  // [seconds] interval after a request that brought no red packet
  float getRedPacketWaitInterval = 20.0f;  // [seconds] wait before a pending red packet is pushed
  float firstRedPacketInterval = 15.0f;  // [seconds] interval used while the player's balance is below 0.5
  int redPacketCloseEventNum = 3;  // consecutive closes that raise the repeated-close event
  int redPacketOpenEventNum = 5;  // received packets that raise the opened-count event, once
  bool isAbroad = false;  // selects the overseas variant of the reward economy; also suppresses milestone tracking
  std::string fakerPacketName;  // package-name override used by the reward economy
  bool showGetEffect = false;  // balance display updated by the receive effect instead of at once
  std::string winnersUrl;  // page opened by the winners button; empty hides the button
  int abroadCloseRedCpInterval = 1;  // interstitial every this-many closes; below 1: never
  bool red2_isOpenRedRain = false;
  bool red2_isOpenSign = true;
  bool red2_isOpenLottery = false;
  bool red2_isTenCountDownRed = true;
  bool red3_isOpenTigerWheel = true;
  int red3_888CheckShowInterval = 60;
  float red3_888InterVideoMinPiece = 0.01525f;
  int red3_888ShowInterval = 500;
  int maxSignDay = 50;
  bool red3_isOpen88Plane = true;
  bool red3_isOpen100Plane = true;
  float taskOpenCashLimit = 250.0f;
  int red3_888CashLimit = 250;
  int red3_normalCloseCPInterval = 3;
  bool red3_GetRewardOpenNative = false;
  std::string aboutUsUrl;
  std::string logoutUrl;
  bool isCanLogout = true;
  bool isShowPlayerInfo = true;
  bool red4_isOpenSign = true;
  bool red4_isOpenFuLi = true;
  bool red4_isOpenDailyRed = true;
  int red4_GamePassOpenWindowInterval = 15;
  int red4_ContinuousCloseShowCP = 2;
  bool isOpenTask = true;
  std::optional<std::vector<std::string>> forceCloseModel;
  bool red2_HaveGold = true;
  bool red4_OpenLuckRed = true;
  bool red5_isDaKaEnabled = true;
  int red5_DaKaShowMoney = 330;
  float showImageCPInterval = 40.0f;
  bool abroad_isGoldPlaneEnable = true;  // overseas gold panel and gold pick-ups are shown
  float abroad_BubbleInterval = 100.0f;  // [seconds] interval of the floating reward bubble
  bool abroad_isEveryDayNotificationsEnable = true;  // daily local notification is scheduled
  bool abroad_isMoneyNotificationsEnable = true;  // balance local notification is scheduled
  float abroad_GoldInterval = 3.0f;  // [seconds] minimum interval between two gold list checks
  bool red6_GamePassRewardIcon = true;
  bool red6_PiggyBankIcon = true;
  bool red6_isOpenWheel = true;
  bool red6_isOpenBubble = true;
  bool red6_isOpenCashNumAdd = true;
  int red6_openRedPacketImageStartTime = 10;
  int red6_getPacketImageCPInterval = 1;
  float red6_getPacketImageCPDelay = 0.5f;
  bool isForceWechatLogin = true;
  bool trackingCashReport = true;

  bool operator==(const RedPacketConfig&) const = default;
};
BV_JSON_RECORD(RedPacketConfig,
    isOpenRedEnvelope, isOpenPhoneWheel, redPacketServerUrl, debugOn, isForceOpenRed, isADSuccessCountTime,
    getRedPacketSuccessInterval, getRedPacketFailInterval, getRedPacketWaitInterval, firstRedPacketInterval,
    redPacketCloseEventNum, redPacketOpenEventNum, isAbroad, fakerPacketName, showGetEffect, winnersUrl,
    abroadCloseRedCpInterval, red2_isOpenRedRain, red2_isOpenSign, red2_isOpenLottery,
    red2_isTenCountDownRed, red3_isOpenTigerWheel, red3_888CheckShowInterval, red3_888InterVideoMinPiece,
    red3_888ShowInterval, maxSignDay, red3_isOpen88Plane, red3_isOpen100Plane, taskOpenCashLimit,
    red3_888CashLimit, red3_normalCloseCPInterval, red3_GetRewardOpenNative, aboutUsUrl, logoutUrl,
    isCanLogout, isShowPlayerInfo, red4_isOpenSign, red4_isOpenFuLi, red4_isOpenDailyRed,
    red4_GamePassOpenWindowInterval, red4_ContinuousCloseShowCP, isOpenTask, forceCloseModel, red2_HaveGold,
    red4_OpenLuckRed, red5_isDaKaEnabled, red5_DaKaShowMoney, showImageCPInterval, abroad_isGoldPlaneEnable,
    abroad_BubbleInterval, abroad_isEveryDayNotificationsEnable, abroad_isMoneyNotificationsEnable,
    abroad_GoldInterval, red6_GamePassRewardIcon, red6_PiggyBankIcon, red6_isOpenWheel, red6_isOpenBubble,
    red6_isOpenCashNumAdd, red6_openRedPacketImageStartTime, red6_getPacketImageCPInterval,
    red6_getPacketImageCPDelay, isForceWechatLogin, trackingCashReport)

// What the loader and the SDK-level parts (ads, tracking, reward-ad close
// handling) see of a record. All plain reads of DefaultGameConfig fields.
class IGameConfig {
 public:
  virtual ~IGameConfig() = default;

  virtual const std::string& getUserLabel() const = 0;
  virtual int getLabelRatio() const = 0;
  virtual int getAdLoadInterval() const = 0;
  virtual bool shouldPreloadAdBeforeShow() const = 0;
  virtual bool shouldPreloadAdAfterClose() const = 0;
  virtual bool shouldPreLoadBeforeCheck() const = 0;
  virtual bool shouldOpenErrorReport() const = 0;
  virtual bool shouldOpenDataTracker() const = 0;
  virtual bool shouldOpenQTVDataTracker() const = 0;
  virtual bool shouldOpenNativeTips() const = 0;
  virtual bool shouldOpenDataTrackerBase() const = 0;
  virtual double shouldOpenDataTrackerProbability() const = 0;
  virtual bool shouldOpenThinkingDataTracker() const = 0;
  virtual bool shouldOpenAH() const = 0;
  virtual bool shouldOpenDebugLog() const = 0;
  virtual bool shouldOpenADManualLoad() const = 0;
  virtual bool getShowAtadInfoParameters() const = 0;
  virtual const std::optional<std::vector<std::string>>& getAtadInfoParameters() const = 0;
  virtual int getReenterAdTime() const = 0;
  virtual int getTrackIOInit() const = 0;
  virtual const std::optional<std::string>& getTrackIOInitEval() const = 0;
  virtual int getOpenRedTimes() const = 0;

 protected:
  // Records are copied as their concrete type, never through the interface.
  IGameConfig() = default;
  IGameConfig(const IGameConfig&) = default;
  IGameConfig& operator=(const IGameConfig&) = default;
};

// Base of every record.
class DefaultGameConfig : public IGameConfig {
 public:
  std::string userLabel = "UserA";  // names the record in its group; remembered as preference "userLabel"
  int labelRatio = 100;  // share out of 100 of users without a matching remembered label
  int adLoadInterval = 4;  // [seconds] preload period; 0 or less: preload once only
  bool preloadAdBeforeShow = false;  // before every interstitial or rewarded show, preload both kinds
  bool preloadAdAfterClose = false;  // after an ad closes or is dismissed, preload that kind again
  bool preloadBeforeCheck = false;  // an availability check that answers "not available" starts a preload
  bool openErrorReport = false;  // error log lines are reported to the report server
  bool openDataTracker = false;  // the own tracker OrviaDataTracker is active
  bool openDataTrackerBase = false;  // the own tracker also sends its base events
  bool openQTVDataTracker = false;
  bool openNativeTips = false;  // diagnostic tips are shown as native toasts
  bool openAH = false;  // the own tracker adds the device-information extension of the AH plugin to its events
  double openDataTrackerProbability = 1.0;  // chance, drawn once per run, that the own tracker is on
  bool openThinkingDataTracker = false;  // the ThinkingData tracker sends events
  bool openManualADLoad = false;  // enables the ad facade's manual preload entry
  bool openDebugLog = false;  // the engine's debug log follows this once a record is published
  std::optional<std::vector<std::string>> atadInfoParameters;  // ad-information properties copied into own tracker events
  bool showAtadInfoParameters = false;  // enables that copying of ad-information properties
  int ReenterAdTime = 3;  // [minutes] minimum gap between two splash ads
  int OpenRedTimes = 5;  // rewarded closes before the one-time registration event
  int trackIOInit = 0;  // rewarded closes before the attribution SDK starts (no trackIOInitEval)
  std::optional<std::string> trackIOInitEval;  // Lua condition over ecpm and hour deciding that start instead
  bool showUserAgreement = true;

  const std::string& getUserLabel() const override { return userLabel; }
  int getLabelRatio() const override { return labelRatio; }
  int getAdLoadInterval() const override { return adLoadInterval; }
  bool shouldPreloadAdBeforeShow() const override { return preloadAdBeforeShow; }
  bool shouldPreloadAdAfterClose() const override { return preloadAdAfterClose; }
  bool shouldPreLoadBeforeCheck() const override { return preloadBeforeCheck; }
  bool shouldOpenErrorReport() const override { return openErrorReport; }
  bool shouldOpenDataTracker() const override { return openDataTracker; }
  bool shouldOpenQTVDataTracker() const override { return openQTVDataTracker; }
  bool shouldOpenNativeTips() const override { return openNativeTips; }
  bool shouldOpenDataTrackerBase() const override { return openDataTrackerBase; }
  double shouldOpenDataTrackerProbability() const override { return openDataTrackerProbability; }
  bool shouldOpenThinkingDataTracker() const override { return openThinkingDataTracker; }
  bool shouldOpenAH() const override { return openAH; }
  bool shouldOpenDebugLog() const override { return openDebugLog; }
  bool shouldOpenADManualLoad() const override { return openManualADLoad; }
  bool getShowAtadInfoParameters() const override { return showAtadInfoParameters; }
  const std::optional<std::vector<std::string>>& getAtadInfoParameters() const override {
    return atadInfoParameters;
  }
  int getReenterAdTime() const override { return ReenterAdTime; }
  int getTrackIOInit() const override { return trackIOInit; }
  const std::optional<std::string>& getTrackIOInitEval() const override { return trackIOInitEval; }
  int getOpenRedTimes() const override { return OpenRedTimes; }
};
BV_JSON_RECORD(DefaultGameConfig,
    userLabel, labelRatio, adLoadInterval, preloadAdBeforeShow, preloadAdAfterClose, preloadBeforeCheck,
    openErrorReport, openDataTracker, openDataTrackerBase, openQTVDataTracker, openNativeTips, openAH,
    openDataTrackerProbability, openThinkingDataTracker, openManualADLoad, openDebugLog, atadInfoParameters,
    showAtadInfoParameters, ReenterAdTime, OpenRedTimes, trackIOInit, trackIOInitEval, showUserAgreement)

class RedPacketGameConfig : public DefaultGameConfig {
 public:
  // Always present: a document without this key, and a default record, carry
  // all RedPacketConfig defaults, so readers never test for absence.
  RedPacketConfig redPacketConfig;
};
BV_JSON_RECORD_DERIVED(RedPacketGameConfig, DefaultGameConfig, redPacketConfig)

// The record the game reads.
class BrickConfig : public RedPacketGameConfig {
 public:
  std::optional<std::vector<AdConfig>> adConfigs;  // ad sources for ad initialisation; the first one's enableNative
                                                   // also tells the red-packet screens whether native ads are on
  int noAdTipsNum = 15;  // ad misses in a row before the no-video tip asks for a restart
  bool isOpenWheel = true;
  float blockLifeRecent = 0.8f;  // scales block lives above 1 at map load (rounded)
  int startExtraBall = 15;  // balls added to the starting ball count that a level's configuration gives
  int levelCpInterval = 3;  // closed end-of-level windows between pass-level interstitials
  bool OpenMLP = false;  // switches milestone tracking (trackMLP) on
  bool openAllLevel = false;  // unlocks every level when the level selection opens
  int redPacketMinShowOneLevel = 5;
  bool isOpenDebug = false;  // the game's debug switch (GameSetting.isDebug)
  int redPacketShootShowInterval = 2;
  float redPacketShootShowMaxMoney = 250.0f;
  int showCommentLevel = 3;  // from this level on, winning a level opens the store-review prompt, once per install
  bool showWheelBtn = false;  // the level selection shows its lucky-wheel button
};
BV_JSON_RECORD_DERIVED(BrickConfig, RedPacketGameConfig,
    adConfigs, noAdTipsNum, isOpenWheel, blockLifeRecent, startExtraBall, levelCpInterval, OpenMLP,
    openAllLevel, redPacketMinShowOneLevel, isOpenDebug, redPacketShootShowInterval,
    redPacketShootShowMaxMoney, showCommentLevel, showWheelBtn)

// A negative life factor scales every block above one life to none, and the
// level is won on the first shot with its blocks still standing: such a
// record is refused like a malformed one.
inline std::optional<engine::json::Refusal> BvJsonCheck(const BrickConfig& record) {
  if (!(record.blockLifeRecent < 0)) return std::nullopt;
  char shown[32];
  const auto end = engine::ToChars(shown, shown + sizeof shown, record.blockLifeRecent).ptr;
  return engine::json::Refusal{"blockLifeRecent", "life factor " + std::string(shown, end) + " is negative"};
}

// The configuration document: one record per user group.
template <class T>
struct GameConfigGroup {
  std::vector<T> configs;
  // Whether an installed outside configuration source is asked for a
  // replacement document, and how long it may take.
  bool enableConfigLoader = false;
  float configLoaderTimeout = 3.0f;  // seconds

  // The record for a user: the first whose userLabel equals `label` exactly;
  // otherwise one drawn by labelRatio (shares out of 100, in order); when the
  // ratios leave the draw uncovered, the first. Null only for an empty list.
  const T* GetConfigByLabel(const std::string& label) const {
    if (configs.empty()) return nullptr;
    for (const T& record : configs)
      if (record.getUserLabel() == label) return &record;
    const int draw = engine::Random::Range(0, 100);
    long sum = 0;
    for (const T& record : configs) {
      sum += record.getLabelRatio();
      if (draw < sum) return &record;
    }
    return &configs.front();
  }
};

template <class T>
auto BvJsonFields(const GameConfigGroup<T>*) {
  using Group = GameConfigGroup<T>;
  return engine::json::Fields(engine::json::Field("configs", &Group::configs),
                              engine::json::Field("enableConfigLoader", &Group::enableConfigLoader),
                              engine::json::Field("configLoaderTimeout", &Group::configLoaderTimeout));
}
