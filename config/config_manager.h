#pragma once
// The configuration loader. One manager exists per record type, created on
// first use; readers ask it on every use and never keep the record, so a
// record loaded later is seen at once.
//
// Until a record is installed every GetConfig() call hands out a freshly
// constructed record with all defaults: it is not stored, so two calls give
// two distinct records. Main thread only, like everything that reads it.
//
// Loading (Init starts it as a routine on the host):
// - local phase: fetch the server's document; when that fails use the
//   shipped copy "Configs/GameConfig/GameConfig"; with neither, fire the
//   failure hooks and try again every 5 seconds;
// - loaded: the on-loaded hooks fire once with the chosen record;
// - remote phase (only when the shipped copy was used): fetch the server's
//   document every second until it answers, then publish its record.
// A server document that cannot be used (not JSON, a wrong type, no records)
// counts as a failed fetch: it is logged, the failure hooks fire, and the
// record in use stays in place.
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "config/app_platform.h"
#include "config/config_event.h"
#include "config/game_config.h"
#include "config/local_server.h"
#include "config/third_party_config_loader.h"
#include "platform/http.h"
#include "platform/json_map.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/wall_clock.h"

// Static access point for readers that do not hold a manager, and the
// published record: the first record that came from the server. The
// SDK-level parts read only the published record.
class GameConfigHelper {
 public:
  static constexpr const char* kLocalConfigPath = "Configs/GameConfig/GameConfig";

  template <class T>
  static std::shared_ptr<const T> GetConfig();

  // The published record as T, or null while nothing is published.
  template <class T>
  static std::shared_ptr<const T> GetRemoteConfig() {
    return std::dynamic_pointer_cast<const T>(_Instance);
  }
  static bool IsRemoteConfigLoaded() { return static_cast<bool>(_Instance); }
  static void SetGameConfig(std::shared_ptr<const IGameConfig> config) { _Instance = std::move(config); }

  // Subscribers of the static hooks; an empty action is ignored.
  static int SetonConfigLoadedEvent(std::function<void(const IGameConfig&)> action) {
    return onConfigLoadedEvent.Add(std::move(action));
  }
  static int SetonRemoteConfigLoadedEvent(std::function<void(const IGameConfig&)> action) {
    return onRemoteConfigLoadedEvent.Add(std::move(action));
  }

  // The shipped copy's text, read once and cached; absent when unreadable.
  static std::optional<std::string> GetLocalAdConfigJson();
  // The shipped copy's first record as JSON text; "" on any error.
  static std::string GetLocalConfig();
  // The first ad source of the shipped copy's first record; absent on any error.
  static std::optional<AdConfig> GetLocalAdConfig();

  // A debug build keeps the debug log on whatever a record says.
  static void SetDebugBuild(bool on) { debugBuild = on; }
  static bool DebugBuild() { return debugBuild; }
  // Switches the engine's debug log to a record's openDebugLog.
  static void ApplyDebugLogSwitch(const IGameConfig& record) {
    engine::Log::SetEnabled(record.shouldOpenDebugLog() || debugBuild);
  }

  // The request address: {0} becomes the version and {1} the time in
  // milliseconds; "{{" and "}}" stand for single braces.
  static std::string FormatConfigUrl(const std::string& format, const std::string& version, long long millis);
  static long long NowMillis() { return engine::WallClock::NowMillis(); }

  // Runs fn; an exception it throws is logged as an error under `what`.
  template <class Fn>
  static void Guarded(const char* what, Fn&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      engine::Log::Error(std::string(what) + " failed: " + e.what());
    } catch (...) {
      engine::Log::Error(std::string(what) + " failed with an unknown error");
    }
  }

  // Forgets the published record, the cached copy and the static subscribers.
  static void Reset() {
    _Instance.reset();
    configText.reset();
    onConfigLoadedEvent.Clear();
    onRemoteConfigLoadedEvent.Clear();
    debugBuild = false;
  }

  static inline std::shared_ptr<const IGameConfig> _Instance;
  static inline std::optional<std::string> configText;
  static inline ConfigEvent<const IGameConfig&> onConfigLoadedEvent;
  static inline ConfigEvent<const IGameConfig&> onRemoteConfigLoadedEvent;

 private:
  static inline bool debugBuild = false;
};

template <class T>
class ConfigManager {
  static_assert(std::is_base_of_v<IGameConfig, T>, "configuration records implement IGameConfig");

 public:
  using LoadedHandler = std::function<void(const T&)>;
  using FailedHandler = std::function<void()>;

  static ConfigManager& Instance() {
    static ConfigManager manager;
    return manager;
  }
  ConfigManager(const ConfigManager&) = delete;
  ConfigManager& operator=(const ConfigManager&) = delete;

  void Init(engine::Component* host, std::string url, LoadedHandler onConfigLoaded, FailedHandler onConfigFailed,
            std::shared_ptr<ThirdPartyConfigLoader> thirdPartyConfigLoader) {
    Init(host, std::move(url), std::move(onConfigLoaded), std::move(onConfigFailed),
         std::move(thirdPartyConfigLoader), {});
  }

  // Starts loading on `host` (no host: the routine runs on its own). Loading
  // happens once per run: a second call is refused, since two loads would
  // fire every hook twice.
  void Init(engine::Component* host, std::string url, LoadedHandler onConfigLoaded, FailedHandler onConfigFailed,
            std::shared_ptr<ThirdPartyConfigLoader> thirdPartyConfigLoader, LoadedHandler onRemoteConfigLoaded) {
    if (started) {
      engine::Log::Warning("Config loader already started; Init ignored");
      return;
    }
    started = true;
    remoteURL = std::move(url);
    _configLoader = std::move(thirdPartyConfigLoader);
    monoBehaviour = host;
    OnConfigLoadedEvent.Add(std::move(onConfigLoaded));
    if (onConfigFailed) onConfigFailedEvent.Add(std::move(onConfigFailed));
    onRemoteConfigLoadedEvent.Clear();
    if (onRemoteConfigLoaded) onRemoteConfigLoadedEvent.Add(std::move(onRemoteConfigLoaded));
    routine = host ? engine::StartRoutine(host, StartLoad()) : engine::StartRoutine(StartLoad());
  }

  int AddConfigLoadedListener(LoadedHandler handler) { return OnConfigLoadedEvent.Add(std::move(handler)); }
  void RemoveConfigLoadedListener(int id) { OnConfigLoadedEvent.Remove(id); }
  int AddConfigFailedListener(FailedHandler handler) { return onConfigFailedEvent.Add(std::move(handler)); }
  void RemoveConfigFailedListener(int id) { onConfigFailedEvent.Remove(id); }

  // Shared, so a reader holding the record across a reload keeps a valid one.
  std::shared_ptr<const T> GetConfig() const { return config ? config : std::make_shared<const T>(); }

  bool IsConfigLoaded() const { return configLoaded; }
  bool IsRemoteLoaded() const { return remoteLoaded; }
  const GameConfigGroup<T>& ConfigGroup() const { return _configGroup; }

  void EnableRemoteRetryInEditorMode() { _enableRemoteRetryInEditor = true; }

  // Time limit of one document request. A server that accepts the connection
  // and never answers must not hold the loader (and the shipped copy) back.
  void SetRequestTimeoutSeconds(int seconds) { requestTimeoutSeconds = seconds; }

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

  // Stops a running load and forgets everything: back to handing out defaults.
  void Reset() {
    if (routine) engine::StopRoutine(routine);
    if (request) engine::Http::Cancel(request);
    routine = {};
    request = {};
    config.reset();
    _configGroup = {};
    remoteURL.clear();
    OnConfigLoadedEvent.Clear();
    onConfigFailedEvent.Clear();
    onRemoteConfigLoadedEvent.Clear();
    configLoaded = remoteLoaded = started = false;
    _configLoader.reset();
    monoBehaviour = nullptr;
    _enableRemoteRetryInEditor = false;
    requestTimeoutSeconds = kDefaultRequestTimeoutSeconds;
  }

 private:
  static constexpr int kDefaultRequestTimeoutSeconds = 15;
  static constexpr float kLocalRetrySeconds = 5.0f;
  static constexpr float kRemoteRetrySeconds = 1.0f;

  ConfigManager() = default;

  static const char* TrueFalse(bool value) { return value ? "True" : "False"; }

  void onFail() {
    if (onConfigFailedEvent.HasSubscribers())
      GameConfigHelper::Guarded("Config failure callback", [&] { onConfigFailedEvent.Invoke(); });
  }

  void Publish(const std::shared_ptr<const T>& record) { GameConfigHelper::SetGameConfig(record); }

  void FireRemoteLoaded(const std::shared_ptr<const T>& record) {
    GameConfigHelper::Guarded("Remote config callback", [&] {
      onRemoteConfigLoadedEvent.Invoke(*record);
      GameConfigHelper::onRemoteConfigLoadedEvent.Invoke(*record);
    });
  }

  engine::Routine StartLoad() {
    engine::Log::Info("Start Load Config!");
    while (!configLoaded) {
      co_await loadConfig(true);
      if (!configLoaded) co_await engine::WaitForSeconds(kLocalRetrySeconds);
    }
    engine::Log::Info("Config Loaded!");
    if (OnConfigLoadedEvent.HasSubscribers() && config) {
      const auto record = config;
      GameConfigHelper::Guarded("Config loaded callback", [&] {
        GameConfigHelper::ApplyDebugLogSwitch(*record);
        OnConfigLoadedEvent.Invoke(*record);
        GameConfigHelper::onConfigLoadedEvent.Invoke(*record);
      });
    }
    if (remoteLoaded) {
      const auto record = config;
      Publish(record);
      FireRemoteLoaded(record);
      co_return;
    }
    engine::Log::Info("Start Load Remote Config!");
    while (!remoteLoaded) {
      co_await loadConfig(false);
      if (!remoteLoaded) co_await engine::WaitForSeconds(kRemoteRetrySeconds);
    }
    engine::Log::Info("Remote Config Loaded!");
    const auto record = config;
    Publish(record);
    FireRemoteLoaded(record);
    GameConfigHelper::ApplyDebugLogSwitch(*record);
  }

  // One attempt: the server's document, or with readLocal the shipped copy.
  engine::Routine loadConfig(bool readLocal) {
    engine::Log::Info(std::string("Load Config. ReadLocal=") + TrueFalse(readLocal));
    auto fetch = std::make_shared<Fetch>();
    loadRemoteConfig(fetch);
    co_await engine::WaitUntil([fetch] { return fetch->done; });
    request = {};

    const engine::HttpResponse& response = fetch->response;
    std::string error = response.error;
    if (error.empty() && (response.status < 200 || response.status >= 300))
      error = "HTTP " + std::to_string(response.status);
    if (error.empty() && !response.body.empty()) {
      engine::Log::Info(response.body);
      co_await ParseConfig(response.body, "server");
      if (lastParseOk) {
        configLoaded = true;
        remoteLoaded = true;
        co_return;
      }
      if (!readLocal) co_return;
    } else {
      engine::Log::Info("error:" + error);
      engine::Log::Info("text:" + response.body);
      engine::Log::Error(error + ", readLocal:" + TrueFalse(readLocal));
      if (!readLocal) co_return;
    }

    const std::optional<std::string> local = loadLocalGameConfig();
    if (!local || local->empty()) {
      engine::Log::Error("load config fail!" + error);
      configLoaded = false;
      onFail();
      co_return;
    }
    engine::Log::Info("use local gameconfig!");
    engine::Log::Info(*local);
    co_await ParseConfig(*local, "shipped");
    configLoaded = lastParseOk;
  }

  struct Fetch {
    bool done = false;
    engine::HttpResponse response;
  };

  void loadRemoteConfig(const std::shared_ptr<Fetch>& fetch) {
    engine::HttpRequest req;
    req.method = "GET";
    req.url = GameConfigHelper::FormatConfigUrl(remoteURL, AppVersion(), GameConfigHelper::NowMillis());
    req.timeoutSeconds = requestTimeoutSeconds;
    engine::Log::Info("config url:" + req.url);
    request = engine::Http::Send(std::move(req), [fetch](const engine::HttpResponse& r) {
      fetch->response = r;
      fetch->done = true;
    });
    if (!request) {
      fetch->response.error = "request not sent";
      fetch->done = true;
    }
  }

  static std::optional<std::string> loadLocalGameConfig() {
    return engine::Resources::LoadText(GameConfigHelper::kLocalConfigPath);
  }

  static std::string AppVersion() { return AppPlatform::Version(); }

  // Parses a document and chooses this user's record. A document that is
  // not a usable group leaves the group and the record as they were.
  engine::Routine ParseConfig(std::string text, const char* source) {
    lastParseOk = false;
    if (text.empty()) co_return;
    text = LocalServer::Resolve(text);
    GameConfigGroup<T> group;
    if (!ReadGroup(text, group, source)) {
      onFail();
      co_return;
    }
    if (_configLoader && group.enableConfigLoader) {
      engine::Log::Info("Start load config from thirdparty config loader!");
      co_await _configLoader->loadConfig(text, group.configLoaderTimeout);
      const std::string replacement = _configLoader->getConfig();
      engine::Log::Info("Config load from thirdparty config loader:" + replacement);
      GameConfigGroup<T> other;
      auto result = engine::json::Parse(replacement, other);
      if (!result)
        engine::Log::Error("Third-party config document ignored: " + result.error);
      else if (!other.configs.empty())
        group = std::move(other);
    }
    _configGroup = std::move(group);

    const std::string stored = engine::PlayerPrefs::GetString("userLabel", "");
    engine::Log::Info("UserLabel:" + stored);
    config = std::make_shared<const T>(*_configGroup.GetConfigByLabel(stored));
    engine::PlayerPrefs::SetString("userLabel", config->getUserLabel());
    engine::Log::Info("UserLabel:" + config->getUserLabel());
    lastParseOk = true;
    co_await engine::WaitNextFrame{};
  }

  static bool ReadGroup(const std::string& text, GameConfigGroup<T>& group, const char* source) {
    auto result = engine::json::Parse(text, group);
    if (!result) {
      engine::Log::Error(std::string("Config document from ") + source +
                         " is not a valid configuration group: " + result.error + "; keeping the current record");
      return false;
    }
    if (group.configs.empty()) {
      engine::Log::Error(std::string("Config document from ") + source +
                         " has no records; keeping the current record");
      return false;
    }
    return true;
  }

  std::shared_ptr<const T> config;  // the chosen record; absent until a document has been parsed
  GameConfigGroup<T> _configGroup;
  std::string remoteURL;
  ConfigEvent<const T&> OnConfigLoadedEvent;
  ConfigEvent<> onConfigFailedEvent;
  bool configLoaded = false;
  bool remoteLoaded = false;
  std::shared_ptr<ThirdPartyConfigLoader> _configLoader;
  engine::Component* monoBehaviour = nullptr;
  ConfigEvent<const T&> onRemoteConfigLoadedEvent;
  bool _enableRemoteRetryInEditor = false;

  bool started = false;
  bool lastParseOk = false;
  int requestTimeoutSeconds = kDefaultRequestTimeoutSeconds;
  engine::RoutineHandle routine;
  engine::HttpHandle request;
};

template <class T>
std::shared_ptr<const T> GameConfigHelper::GetConfig() {
  return ConfigManager<T>::Instance().GetConfig();
}
