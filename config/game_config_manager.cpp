/*
 * Feeds the configuration loader an address and hands the records it delivers to the ad and reward
 * hooks. A loaded record goes to ads first, then come the loaded flag, the red-packet setup and
 * the load-over broadcast; the third-load callback repeats only the red-packet setup. The panel's
 * open and close actions share one flag that remembers whether play was already paused.
 */
#include "config/game_config_manager.h"

#include "config/app_config.h"
#include "config/config_manager.h"
#include "config/local_server.h"
#include "platform/log.h"

void GameConfigManager::Init(const std::string& address) {
  std::string url = address;
  if (url.empty()) {
    AppConfig* app = AppConfig::Instance();
    const LocalizedConfig* localized = app ? app->GetLocalizedConfig() : nullptr;
    if (localized && localized->configURL)
      url = *localized->configURL;
    else
      engine::Log::Error("No configuration address for this language; only the shipped configuration can load");
  }
  url = LocalServer::Resolve(url);
  ConfigManager<BrickConfig>::Instance().Init(
      this, url, [this](const BrickConfig& c) { OnConfigLoaded(c); }, {}, nullptr,
      [this](const BrickConfig& c) { OnConfigThirdLoad(c); });
}

void GameConfigManager::OnConfigLoaded(const BrickConfig& config) {
  if (Hooks().initAds) Hooks().initAds(config.adConfigs, config);
  // Set before the broadcast, so a listener that tests isLoadConfig() from configLoadOver sees
  // true.
  isLoadConfig_ = true;
  InitRedPacket(&config);
  if (Hooks().configLoadOver) Hooks().configLoadOver();
}

void GameConfigManager::OnConfigThirdLoad(const BrickConfig& config) { InitRedPacket(&config); }

void GameConfigManager::InitRedPacket(const BrickConfig* config) {
  std::shared_ptr<const BrickConfig> current;
  if (!config) {
    current = ConfigManager<BrickConfig>::Instance().GetConfig();
    config = current.get();
  }
  if (!config->redPacketConfig.isOpenRedEnvelope || !Hooks().initRedEnvelope) return;
  engine::Ref<GameConfigManager> self(this);
  Hooks().initRedEnvelope(
      config->redPacketConfig, [self] { if (self) self->OnRedPacketPlaneOpen(); },
      [self] { if (self) self->OnRedPacketPlaneClose(); });
}

void GameConfigManager::OnRedPacketPlaneOpen() {
  // Sampled before pauseAllBalls runs, so that closing the panel does not resume a game that was
  // already paused.
  isPauseBeforeOpen_ = Hooks().isPaused && Hooks().isPaused();
  if (Hooks().pauseAllBalls) Hooks().pauseAllBalls();
}

void GameConfigManager::OnRedPacketPlaneClose() {
  if (!isPauseBeforeOpen_ && Hooks().resumeAllBalls) Hooks().resumeAllBalls();
}
