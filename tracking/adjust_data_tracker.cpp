/*
 * Connects the game's event tracking to the Adjust SDK. StartUp starts the SDK and then registers
 * the tracker with DataTrackingManager, whose fan-out calls trackEvent from then on. Attribution
 * comes back through a delegate that stores the network in the player preferences and releases a
 * waiting install-status callback. Since the network is stored, later runs can answer isOrganic
 * and GetInstallStatus without waiting for a new report.
 */
#include "tracking/adjust_data_tracker.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "config/app_config.h"
#include "config/app_platform.h"
#include "config/config_manager.h"
#include "platform/game_plugin.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/wall_clock.h"
#include "tracking/data_tracking_manager.h"

namespace {

// A function-local static is built on first use, so SetClock works however early it is called.
std::function<double()>& Clock() {
  static std::function<double()> clock;
  return clock;
}

double Now() {
  if (Clock()) return Clock()();
  return engine::WallClock::NowSeconds();
}

}  // namespace

void AdjustDataTracker::SetClock(std::function<double()> seconds) { Clock() = std::move(seconds); }

void AdjustDataTracker::StartUp() {
  AdjustDataTracker* self = Instance();
  DataTrackingManager* manager = DataTrackingManager::Instance();
  if (!self) return;
  // Init comes before registration so that the manager hands over no event before the SDK has been
  // started.
  self->init("");
  if (manager) manager->RegisterTracker(self, self);
}

void AdjustDataTracker::init(const std::string&) {
  initTime = Now();
  engine::Log::Info("Adjust Init start");
  engine::GameObject* go = engine::GameObject::Create("Adjust");
  go->persistent(true);
  AppConfig* app = AppConfig::Instance();
  AdjustConfig config;
  config.appToken = app ? app->adjustKey : "";
  config.environment = "production";
  config.logLevel = "debug";
  config.sceneObjectName = "Adjust";
  config.logDelegate = [](const std::string& message) { engine::Log::Info(message); };
  // The SDK may report after this component is gone. The reference then tests false and the report
  // is dropped, where a plain this pointer would dangle.
  engine::Ref<engine::Component> self(this);
  config.attributionChangedDelegate = [self](const AdjustAttribution& attribution) {
    if (self) static_cast<AdjustDataTracker*>(self.get())->attributionChangedDelegate(attribution);
  };
  Adjust::start(config);
  engine::Log::Info("Adjust Init Over");
}

bool AdjustDataTracker::isOrganic() const {
  std::string network = engine::PlayerPrefs::GetString(kNetworkKey, "");
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // plain char can give for non-ASCII bytes.
  std::transform(network.begin(), network.end(), network.begin(), [](unsigned char c) { return std::tolower(c); });
  return network == "organic";
}

void AdjustDataTracker::GetInstallStatus(std::function<void(bool)> callback) {
  if (!callback) return;
  // An empty stored network means that Adjust has not reported yet. There is a single waiting
  // slot, so a later caller replaces an earlier one.
  if (engine::PlayerPrefs::GetString(kNetworkKey, "").empty())
    checkCallBackAction = std::move(callback);
  else
    callback(isOrganic());
}

void AdjustDataTracker::attributionChangedDelegate(const AdjustAttribution& attribution) {
  // This has to run before the network is stored below, since the empty value marks the first
  // report. Started at 100.0 and reported at 112.6, the event carries "13" seconds.
  if (engine::PlayerPrefs::GetString(kNetworkKey, "").empty()) {
    long seconds = std::lround(Now() - initTime);
    if (DataTrackingManager* m = DataTrackingManager::Instance())
      m->trackEvent("AdjustOrganicJudgement", {{"seconds", std::to_string(seconds)}});
  }
  engine::PlayerPrefs::SetString(kNetworkKey, attribution.network);
  if (checkCallBackAction) {
    // Moved out and cleared before the call, so the callback may ask for the status again and a
    // later attribution does not run it twice. The network is already stored, so isOrganic sees
    // the new value.
    auto callback = std::move(checkCallBackAction);
    checkCallBackAction = nullptr;
    callback(isOrganic());
  }
  engine::Log::Info("Adjust 自然量判断" + attribution.network + ":" + (isOrganic() ? "True" : "False"));
}

void AdjustDataTracker::trackEvent(const std::string& eventName, const std::string&, const TrackParams* parameters,
                                   const AdInfoParams*) {
  try {
    AppConfig* app = AppConfig::Instance();
    std::optional<std::string> token = app ? app->GetAdjustTrackEvent(eventName) : std::nullopt;
    // Events without a token in the app configuration are dropped silently.
    if (!token) return;
    AdjustEvent event(*token);
    if (parameters)
      for (auto& [k, v] : *parameters) event.addPartnerParameter(k, v.value_or(""));
    GamePlugin::ShowTips("Adjust track event" + *token, 0);  // a diagnostic: only with openNativeTips
    engine::Log::Info("Adjust track event" + *token);
    Adjust::trackEvent(event);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("Adjust track Error:") + e.what());
  }
}
