/*
 * Starts the tracking SDK and sends the registration call once their conditions on watched
 * rewarded ads are met. A loaded configuration arrives through Init or RemoteInit, and InitBase
 * keeps a copy of it; until then CloseHandler ignores closed ads. Each counted close raises the
 * stored count, then tries the SDK start and the registration in turn. Flags in PlayerPrefs carry
 * both decisions over to later runs.
 */
#include "ads/reward_ad_close_handler.h"

#include <ctime>
#include <iomanip>
#include <sstream>

#include "ads/ad_clock.h"
#include "config/app_config.h"
#include "config/app_platform.h"
#include "config/config_manager.h"
#include "config/eval_utils.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "reward/game_utils.h"

RewardAdCloseHandler& RewardAdCloseHandler::Instance() {
  static RewardAdCloseHandler handler;
  return handler;
}

RewardAdCloseHandler::Hooks& RewardAdCloseHandler::hooks() {
  static Hooks h;
  return h;
}

void RewardAdCloseHandler::Reset() {
  OpenRewardAdTimes = 0;
  trackingIOIsInit = false;
  gameConfig_.reset();
  started_ = false;
}

void RewardAdCloseHandler::Start() {
  // Start may be called again: the subscriptions are made once until Reset clears started_, while
  // the two steps below repeat and check their own state.
  if (!started_) {
    started_ = true;
    GameConfigHelper::SetonRemoteConfigLoadedEvent([](const IGameConfig& c) { Instance().RemoteInit(c); });
    GameConfigHelper::SetonConfigLoadedEvent([](const IGameConfig& c) { Instance().Init(c); });
  }
  trackingIO();
  FirstTimeInit();
}

namespace {
// The copy frees gameConfig_ from the lifetime of the event's reference. The more specific type is
// tried first, since a BrickConfig that is also a DefaultGameConfig would otherwise lose its own
// part. Other types give null, which InitBase ignores.
std::shared_ptr<const IGameConfig> Copy(const IGameConfig& config) {
  if (auto* brick = dynamic_cast<const BrickConfig*>(&config)) return std::make_shared<BrickConfig>(*brick);
  if (auto* base = dynamic_cast<const DefaultGameConfig*>(&config)) return std::make_shared<DefaultGameConfig>(*base);
  return nullptr;
}
}  // namespace

void RewardAdCloseHandler::Init(const IGameConfig& config) {
  try {
    InitBase(Copy(config));
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("RewardAdCloseHandler Init") + e.what());
  }
}

void RewardAdCloseHandler::RemoteInit(const IGameConfig& config) {
  try {
    InitBase(Copy(config));
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("RewardAdCloseHandler RemoteInit") + e.what());
  }
}

void RewardAdCloseHandler::InitBase(std::shared_ptr<const IGameConfig> config) {
  if (!config) return;
  if (config->shouldOpenNativeTips()) ShowTips("提示开启");
  FirstTimeInit();
  gameConfig_ = std::move(config);
  // The count is restored before trackingInit so that a count already high enough starts the SDK
  // at load. No ad is passed, so an eval condition waits for the next closed ad.
  OpenRewardAdTimes = engine::PlayerPrefs::GetInt(GameUtils::CommonUtils_OpenRewardAdTimes, 0);
  trackingInit(std::nullopt);
}

void RewardAdCloseHandler::CloseHandler(const std::optional<AdInfo>& adInfo) {
  if (!gameConfig_) return;
  // Counts from the stored value and saves before judging: with 4 stored and a threshold of 5,
  // this close makes it 5 and meets the threshold.
  OpenRewardAdTimes = engine::PlayerPrefs::GetInt(GameUtils::CommonUtils_OpenRewardAdTimes, 0) + 1;
  engine::PlayerPrefs::SetInt(GameUtils::CommonUtils_OpenRewardAdTimes, OpenRewardAdTimes);
  trackingInit(adInfo);
  trackingRegister();
}

// The pointer stays owned by gameConfig_; don't keep it across a later InitBase or Reset.
const IGameConfig* RewardAdCloseHandler::GameConfig() {
  if (!gameConfig_) ShowTips("GameConfig Error Null");
  return gameConfig_.get();
}

void RewardAdCloseHandler::ShowTips(const std::string& tips) {
  AppPlatform::ShowNativeTip(tips, 0);
  engine::Log::Info(tips);
}

void RewardAdCloseHandler::trackingInit(const std::optional<AdInfo>& adInfo) {
  if (trackingIOIsInit) {
    engine::Log::Info("===TrackIOInitEd===");
    return;
  }
  if (gameConfig_ && JudgeHandler(adInfo)) trackingIOInit();
}

// Requires gameConfig_, which trackingInit checks first. A non-empty eval expression replaces the
// count threshold entirely and needs an ad for its ecpm.
bool RewardAdCloseHandler::JudgeHandler(const std::optional<AdInfo>& adInfo) {
  AppConfig* app = AppConfig::Instance();
  if (!app || !app->trackingIOManualInit) return false;
  // Already started on this install: a later run starts the SDK through trackingIO instead.
  if (engine::PlayerPrefs::GetInt(GameUtils::CommonUtils_TRACKIO, 0) == 1) return false;
  const auto& eval = gameConfig_->getTrackIOInitEval();
  if (!eval || eval->empty()) return OpenRewardAdTimes >= gameConfig_->getTrackIOInit();
  if (!adInfo) return false;
  return EvalUtils::EvalExpression2(*eval, {{"ecpm", adInfo->ecpm}, {"hour", HoursSinceFirstTime()}});
}

void RewardAdCloseHandler::trackingIOInit() {
  if (trackingIOIsInit) return;
  // Set before the hook runs, so a nested call returns at once.
  trackingIOIsInit = true;
  ShowTips("===TrackIOInit===");
  engine::PlayerPrefs::SetInt(GameUtils::CommonUtils_TRACKIO, 1);
  if (hooks().trackingIOManualInit) hooks().trackingIOManualInit();
}

void RewardAdCloseHandler::trackingIO() {
  AppConfig* app = AppConfig::Instance();
  if (app && app->trackingIOManualInit && engine::PlayerPrefs::GetInt(GameUtils::CommonUtils_TRACKIO, 0) == 1)
    trackingIOInit();
}

void RewardAdCloseHandler::FirstTimeInit() {
  const std::string stored = engine::PlayerPrefs::GetString(GameUtils::CommonUtils_TrackIOFirstTime, "");
  // A readable stamp is never overwritten, which keeps the hour count running from the first run.
  if (!stored.empty() && ParseLocal(stored)) return;
  engine::PlayerPrefs::SetString(GameUtils::CommonUtils_TrackIOFirstTime, FormatLocal(AdClock::NowMillis()));
}

void RewardAdCloseHandler::trackingRegister() {
  if (!gameConfig_) return;
  if (OpenRewardAdTimes < gameConfig_->getOpenRedTimes()) return;
  if (engine::PlayerPrefs::GetInt("TrackingRegister", 0) != 0) return;
  // Stored before the hook is called, so the registration is not repeated even if the hook fails.
  engine::PlayerPrefs::SetInt("TrackingRegister", 1);
  ShowTips("===TrackingRegister====");
  if (hooks().trackingRegister) hooks().trackingRegister();
}

int64_t RewardAdCloseHandler::HoursSinceFirstTime() {
  auto first = ParseLocal(engine::PlayerPrefs::GetString(GameUtils::CommonUtils_TrackIOFirstTime, ""));
  if (!first) return 0;
  // Integer division drops the started hour: 7,199,999 ms gives 1.
  return (AdClock::NowMillis() - *first) / 3'600'000;
}

std::string RewardAdCloseHandler::FormatLocal(int64_t millis) {
  std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  std::ostringstream out;
  out << std::put_time(&local, "%Y-%m-%d %H:%M:%S");
  return out.str();
}

std::optional<int64_t> RewardAdCloseHandler::ParseLocal(const std::string& text) {
  std::tm local{};
  std::istringstream in(text);
  in >> std::get_time(&local, "%Y-%m-%d %H:%M:%S");
  // The length check rejects short forms such as one-digit months, which get_time may accept. The
  // fail test must precede peek, which can itself set the fail bit at the end of the text.
  if (in.fail() || text.size() != 19) return std::nullopt;
  in.peek();
  if (!in.eof()) return std::nullopt;
  // Lets mktime work out daylight saving; a fixed 0 would shift summer times by the saving offset.
  local.tm_isdst = -1;
  std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<int64_t>(seconds) * 1000;
}
