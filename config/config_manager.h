#pragma once
// Where readers get the current configuration record. One manager exists per
// record type, created on first use; readers ask it on every use and never
// keep the record, so a record loaded later is seen at once.
//
// Until a record is installed every GetConfig() call hands out a freshly
// constructed record with all defaults: it is not stored, so two calls give
// two distinct records. Main thread only, like everything that reads it.
#include <memory>
#include <type_traits>
#include <utility>

#include "config/game_config.h"
#include "platform/json_map.h"

template <class T>
class ConfigManager {
  static_assert(std::is_base_of_v<IGameConfig, T>, "configuration records implement IGameConfig");

 public:
  static ConfigManager& Instance() {
    static ConfigManager manager;
    return manager;
  }
  ConfigManager(const ConfigManager&) = delete;
  ConfigManager& operator=(const ConfigManager&) = delete;

  // Shared, so a reader holding the record across a reload keeps a valid one.
  std::shared_ptr<const T> GetConfig() const { return config ? config : std::make_shared<const T>(); }

  // Installs `record` as the chosen record, as a finished load does. Used by
  // tests and by the scenario runner, which gets no configuration server.
  void SetLoadedConfig(T record) { config = std::make_shared<const T>(std::move(record)); }

  // Reads `keys` (an object of record keys) onto a default record and installs
  // it. A bad value is reported and leaves the current record in place.
  engine::json::Result SetLoadedConfigFromJson(const nlohmann::json& keys) {
    T record;
    auto result = engine::json::Read(keys, record);
    if (result) SetLoadedConfig(std::move(record));
    return result;
  }

  // Back to handing out defaults.
  void Reset() { config.reset(); }

 private:
  ConfigManager() = default;

  std::shared_ptr<const T> config;  // the chosen record; absent until one is loaded
};

// Static access point for readers that do not hold the manager.
class GameConfigHelper {
 public:
  template <class T>
  static std::shared_ptr<const T> GetConfig() {
    return ConfigManager<T>::Instance().GetConfig();
  }
};
