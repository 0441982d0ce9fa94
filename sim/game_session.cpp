#include "sim/game_session.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <sstream>

#include "platform/charconv.h"
#include "config/app_config.h"
#include "config/config_manager.h"
#include "config/local_server.h"
#include "config/game_config.h"
#include "game/ball.h"
#include "game/ball_manager.h"
#include "game/block.h"
#include "game/block_manager.h"
#include "game/bound_manager.h"
#include "game/brick_manager.h"
#include "game/draw_ray.h"
#include "game/effect_manager.h"
#include "game/score_manager.h"
#include "game/game_input_manager.h"
#include "game/game_setting.h"
#include "game/level_manager.h"
#include "game/map_manager.h"
#include "game/props_item.h"
#include "game/props_type.h"
#include "game/turn_state.h"
#include "platform/native/device_plugin.h"
#include "platform/native/web_view_plugin.h"
#include "platform/application.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "screens/language_localization_manager.h"
#include "screens/local_language_localization_manager.h"
#include "screens/player_data_manager.h"
#include "screens/player_data_store.h"
#include "screens/game_scene.h"
#include "screens/sound_manager.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/system_language.h"
#include "platform/tween.h"
#include "platform/wall_clock.h"
#include "platform/ui/event_system.h"
#include "platform/ui/widgets.h"
#include "ui/game_ui_manager.h"
#include "reward/same_item_list.h"
#include "ads/ad_manager.h"
#include "reward/red_envelope_manager.h"
#include "reward/http_request.h"
#include "tracking/data_tracking_manager.h"
#include "tracking/vendor_outbox.h"

namespace sim {

namespace {

using nlohmann::ordered_json;
using engine::Vec2;

const char* ModeName(GameMode m) {
  switch (m) {
    case GameMode::Normal: return "Normal";
    case GameMode::Infinite: return "Infinite";
    case GameMode::Hundred: return "Hundred";
  }
  return "Normal";
}

// Floats as their shortest decimal form (0.1307, not 0.13070000708103180),
// so outputs stay readable and diff well.
double F(float v) {
  if (!std::isfinite(v)) return 0;
  char buf[32];
  auto r = engine::ToChars(buf, buf + sizeof buf, v);
  return std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
}

ordered_json Point(Vec2 p) { return ordered_json::array({F(p.x), F(p.y)}); }

// Replaces line `level - 1` of the level configuration text.
std::string WithLine(const std::string& text, int level, const std::string& line) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  if (static_cast<int>(lines.size()) < level) lines.resize(level);
  lines[level - 1] = line;
  std::string out;
  for (auto& l : lines) out += l + "\n";
  return out;
}

}  // namespace

struct GameSession::Impl {
  explicit Impl(const Scenario& s) : scenario_(s) {}
  ~Impl() { TearDown(); }

  // ------------------------------------------------------------ set-up

  bool SetUp(std::string& error) {
    setUp_ = true;
    engine::Log::SetEcho(false);
    // The error reporter's workers log too: the lines arrive on their threads.
    logListener_ = engine::Log::AddListener([this](engine::LogLevel level, const std::string& text) {
      std::lock_guard<std::mutex> lock(logMutex_);
      log_.push_back(std::string(engine::LogLevelName(level)) + ": " + text);
    });
    engine::Engine::Instance().Reset();
    engine::Random::InitState(static_cast<uint64_t>(scenario_.seed.value_or(1)));
    engine::PlayerPrefs::UseMemoryStore();
    for (auto& [key, value] : scenario_.prefs) {
      if (auto* i = std::get_if<int>(&value))
        engine::PlayerPrefs::SetInt(key, *i);
      else if (auto* f = std::get_if<float>(&value))
        engine::PlayerPrefs::SetFloat(key, *f);
      else
        engine::PlayerPrefs::SetString(key, std::get<std::string>(value));
    }
    engine::Resources::ClearOverrides();
    for (auto& [level, text] : scenario_.maps) engine::Resources::Override(LevelManager::MapPath(level), text);
    if (!scenario_.levelConfig.empty()) {
      std::string text = engine::Resources::LoadText(LevelManager::LevelConfigPath).value_or("");
      for (auto& [level, line] : scenario_.levelConfig) text = WithLine(text, level, line);
      engine::Resources::Override(LevelManager::LevelConfigPath, text);
    }
    ConfigManager<BrickConfig>::Instance().Reset();
    GameConfigHelper::Reset();
    // The runner reports the log whatever a loaded record says of it. The
    // app configuration switches the log to its debug flag when first read:
    // read it here, before the runner's switch, not halfway through a run.
    AppConfig::Reset();  // every run reads it afresh, so every run logs the same
    AppConfig::Instance();
    GameConfigHelper::SetDebugBuild(true);
    engine::Log::SetEnabled(true);
    nlohmann::json record = scenario_.config;
    if (scenario_.server.enabled) {
      if (!StartServer(error)) return false;
      record = PointedAtServer(record);
    }
    if (auto r = ConfigManager<BrickConfig>::Instance().SetLoadedConfigFromJson(record); !r) {
      error = "config: " + r.error;
      return false;
    }
    // With a server the game loads its configuration as at app start: the
    // scenario's record is the shipped copy, and the server's /config answers
    // once a record is published there.
    if (scenario_.server.enabled)
      engine::Resources::Override(GameConfigHelper::kLocalConfigPath, Document(record).dump());
    LevelManager::Instance() = LevelManager();
    MapManager::Instance() = MapManager();
    engine::Screen::SetSize(scenario_.screenWidth, scenario_.screenHeight);
    // Texts do not depend on the machine running the scenario.
    engine::SystemLanguage::SetProvider([] { return std::string("en_US"); });
    // Nor does the install id, and no browser is started: the log shows
    // what a web page would open.
    engine::native::SecureSettings::SetInstallIdProvider(
        [] { return engine::native::SecureSettings::DeriveInstallId("brickvolley-sim", "brickvolley-sim"); });
    engine::native::WebViewPlugin::SetOpener([](const std::vector<std::string>&) { return true; });
    // Their once-per-start log lines.
    LocalLanguageLocalizationManager::isDebugCurrLanuage = false;
    orvia::LanguageLocalizationManager::isDebugCurrLanuage = false;
    engine::Audio::UseHeadless();
    // The game's wall clock (reward intervals, the ball-hit sound's throttle,
    // timestamps) starts at the scenario's date and advances with the
    // session's time, or what a run reports would depend on the machine's
    // speed and the day it runs.
    engine::WallClock::FollowEngineTime(scenario_.now);
    GameSetting::ResetForTests();
    TurnState::Instance().Reset();
    WatchEvents();
    WatchTracking();

    game_scene::Options options{.holdStartUpChoice = true, .startConfigLoader = scenario_.server.enabled};
    if (scenario_.server.enabled) options.configUrl = server_.baseUrl() + "/config?version={0}&t={1}";
    scene_ = game_scene::Build(options);
    AdManager::SetShowObserver([this](const AdManager::ShowRecord& r) {
      ads_.push_back({{"kind", r.kind}, {"position", r.position}, {"served", r.served}, {"result", r.result}});
    });
    GameSetting::SetTipsSink([this](const std::string& text) { tips_.push_back(text); });
    // The runner reports every log line; loading the shipped app
    // configuration (debug off) would silence the log from the start.
    engine::Log::SetEnabled(true);
    GameConfigHelper::SetDebugBuild(true);
    engine::Engine::Instance().Step(0);  // Start callbacks, colliders synced
    // What the app start reported ("EnterGame") belongs to the first snapshot.
    ordered_json started = tracked_;
    DrainRecords();
    tracked_ = std::move(started);
    return true;
  }

  void TearDown() {
    if (!setUp_) return;
    for (auto& t : eventTokens_)
      if (t) t->Release();
    eventTokens_.clear();
    game_scene::ClearHooks();
    if (trackingObserver_) DataTrackingManager::RemoveObserver(trackingObserver_);
    trackingObserver_ = 0;
    VendorOutbox::SetSink(nullptr);
    engine::native::SecureSettings::SetInstallIdProvider(nullptr);
    engine::native::WebViewPlugin::SetOpener(nullptr);
    if (logListener_) engine::Log::RemoveListener(logListener_);
    logListener_ = 0;
    engine::Engine::Instance().Reset();
    engine::Audio::SetBackend(nullptr);
    engine::WallClock::UseSystemClock();
    engine::SystemLanguage::SetProvider(nullptr);
    engine::Resources::ClearOverrides();
    ConfigManager<BrickConfig>::Instance().Reset();
    GameConfigHelper::Reset();
    engine::Log::SetEnabled(true);
    StopServer();
  }

  // ------------------------------------------------------------ server

  bool StartServer(std::string& error) {
    char dir[] = "/tmp/brickvolley-sim-XXXXXX";
    if (!mkdtemp(dir)) {
      error = "server: cannot make a directory for its database";
      return false;
    }
    serverDir_ = dir;
    LocalServer::Options options;
    options.database = serverDir_ + "/server.db";
    options.configFile = serverDir_ + "/config.json";  // nothing published until an action does
    options.logFile = serverDir_ + "/server.log";
    options.settings = scenario_.server.settings;
    std::string why;
    if (!server_.Start(options, why)) {
      error = "server: " + why;
      return false;
    }
    LocalServer::SetAddress(server_.baseUrl());
    return true;
  }

  void StopServer() {
    server_.Stop();
    LocalServer::SetAddress("");
    if (!serverDir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(serverDir_, ec);
      serverDir_.clear();
    }
  }

  // The record's reward server addresses name the scenario's server, unless
  // the scenario names its own.
  nlohmann::json PointedAtServer(nlohmann::json record) const {
    if (!record.is_object()) return record;
    auto& red = record["redPacketConfig"];
    if (red.is_null()) red = nlohmann::json::object();
    if (red.is_object() && !red.contains("redPacketServerUrl"))
      red["redPacketServerUrl"] = nlohmann::json::array({server_.baseUrl()});
    return record;
  }

  static nlohmann::json Document(const nlohmann::json& record) {
    return {{"configs", nlohmann::json::array({record})}};
  }

  // Publishes a document of one record on the server's /config: written
  // whole and then renamed into place, so the server never serves half a file.
  void PublishConfig(const Action& a) {
    if (!server_.Running()) return Error(a, "publishConfig needs the scenario's server (key \"server\")");
    const std::string target = serverDir_ + "/config.json";
    const std::string temp = target + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << Document(PointedAtServer(a.config)).dump(2);
      if (!out) return Error(a, "cannot write the configuration document");
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) Error(a, "cannot publish the configuration document: " + ec.message());
  }

  void WatchEvents() {
    using Ev = GameSetting::Event& (*)();
    const std::pair<const char*, Ev> events[] = {
        {"LevelChangeFEvent", &GameSetting::LevelChangeFEvent},
        {"AddSpeedFEvent", &GameSetting::AddSpeedFEvent},
        {"PlayerDiamondChangeFEvent", &GameSetting::PlayerDiamondChangeFEvent},
        {"SoundChangeFEvent", &GameSetting::SoundChangeFEvent},
        {"MusicChangeFEvent", &GameSetting::MusicChangeFEvent},
        {"PlayerBallChangeFEvent", &GameSetting::PlayerBallChangeFEvent},
        {"BallFlyStateChangeEvent", &GameSetting::BallFlyStateChangeEvent},
        {"BallShootRoundChangeEvent", &GameSetting::BallShootRoundChangeEvent},
        {"PropsNumChangeEvent", &GameSetting::PropsNumChangeEvent},
        {"PlayerCurrLevelTotalScoreChange", &GameSetting::PlayerCurrLevelTotalScoreChange},
        {"BlockWarningEvent", &GameSetting::BlockWarningEvent},
        {"ConfigLoadOverEvent", &GameSetting::ConfigLoadOverEvent},
        {"SuperAimChangeEvent", &GameSetting::SuperAimChangeEvent},
        {"MapPreviewWindowCloseEvent", &GameSetting::MapPreviewWindowCloseEvent},
    };
    for (auto& [name, event] : events) {
      std::string n = name;
      eventTokens_.push_back(event().Subscribe(orvia::uiframework::Callback<>(this, n, [this, n] { events_.push_back(n); })));
    }
  }

  // Every event the tracking manager receives, as it receives it. The
  // vendors' outboxes stay in memory unless $BRICKVOLLEY_OUTBOX names a
  // directory: a scenario run leaves no files in the user's data directory.
  void WatchTracking() {
    trackingObserver_ = DataTrackingManager::AddObserver(
        [this](const std::string& name, const TrackParams* parameters, const AdInfoParams* adInfo) {
          ordered_json e;
          e["name"] = name;
          if (parameters) {
            ordered_json p = ordered_json::object();
            for (auto& [k, v] : *parameters) p[k] = v ? ordered_json(*v) : ordered_json(nullptr);
            e["parameters"] = p;
          } else {
            e["parameters"] = nullptr;
          }
          if (adInfo) e["adInfo"] = *adInfo;
          tracked_.push_back(std::move(e));
        });
    const char* outbox = std::getenv("BRICKVOLLEY_OUTBOX");
    if (!outbox || outbox[0] != '/') VendorOutbox::SetSink([](const std::string&, const std::string&) {});
  }

  // ------------------------------------------------------------ windows

  // The open windows, bottom to top (sorting layer, then open order).
  std::vector<orvia::uiframework::WindowBase*> OpenWindows() const {
    return orvia::uiframework::GameUIManager::OpenWindows();
  }
  std::vector<std::string> WindowNames() const {
    std::vector<std::string> names;
    for (auto* w : OpenWindows()) names.push_back(w->mStrUIName);
    return names;
  }
  orvia::uiframework::WindowBase* FindWindow(const std::string& name) const {
    for (auto* w : OpenWindows())
      if (w->mStrUIName == name) return w;
    return nullptr;
  }
  bool IsOpen(const std::string& name) const { return FindWindow(name) != nullptr; }

  // The object a click names, from the window's controller: "F" (field F),
  // "F#i" (entry i of list field F, or the item showing entry i of the
  // recycling list under F) and "F#i/G" (field G of that item's controller).
  engine::GameObject* Target(const Action& a, engine::TemplateController* ctrl, std::string& why) const {
    std::string field = a.widget, itemField;
    std::optional<size_t> index;
    if (size_t hash = field.find('#'); hash != std::string::npos) {
      std::string rest = field.substr(hash + 1);
      field.resize(hash);
      if (size_t slash = rest.find('/'); slash != std::string::npos) {
        itemField = rest.substr(slash + 1);
        rest.resize(slash);
      }
      size_t i = 0;
      auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), i);
      if (rest.empty() || ec != std::errc() || ptr != rest.data() + rest.size() ||
          (a.widget.find('/') != std::string::npos && itemField.empty())) {
        why = "widget " + a.widget + ": expected F, F#index or F#index/G";
        return nullptr;
      }
      index = i;
    }
    if (!ctrl || !ctrl->HasBinding(field)) {
      why = "window " + a.window + " has no widget " + field;
      return nullptr;
    }
    const bool listField = ctrl->bindings().at(field).size() > 1;
    if (!index || (listField && itemField.empty())) {
      engine::GameObject* o = ctrl->BoundObject(field, index.value_or(0));
      if (!o) why = "widget " + a.widget + " of " + a.window + " does not exist";
      return o;
    }
    engine::GameObject* list = ctrl->BoundObject(field);
    engine::GameObject* item = list ? ShownListItem(*list, static_cast<int>(*index)) : nullptr;
    if (!item) {
      why = "entry " + std::to_string(*index) + " of " + field + " in " + a.window + " is not shown";
      return nullptr;
    }
    if (itemField.empty()) return item;
    auto* itemCtrl = item->GetComponent<engine::TemplateController>();
    engine::GameObject* o = itemCtrl ? itemCtrl->BoundObject(itemField) : nullptr;
    if (!o) why = "the item at " + field + "#" + std::to_string(*index) + " has no widget " + itemField;
    return o;
  }

  // The live, shown recycling-list item under `list` holding entry `index`.
  static engine::GameObject* ShownListItem(engine::GameObject& list, int index) {
    std::vector<engine::Component*> components;
    list.GetComponentsInChildren<engine::Component>(components);
    for (engine::Component* c : components) {
      auto* item = dynamic_cast<IListItem*>(c);
      if (item && !item->isInPool() && item->listData() && item->listData()->index == index) return c->gameObject();
    }
    return nullptr;
  }

  // Clicks the named widget as a tap on it would: its button, its toggle, or
  // (for a list item) the first button that can take the tap.
  // The reward economy's panel answers to the window name "RedEnvelope"
  // while the economy runs; other names are windows of the window manager.
  static constexpr const char* kEconomyPanel = "RedEnvelope";
  engine::TemplateController* Controller(const Action& a, std::string& why) const {
    if (a.window == kEconomyPanel) {
      RedEnvelopeManager* core = RedEnvelopeManager::Instance();
      if (core && core->isInit && core->ctrl()) return core->ctrl();
      why = "the reward economy is not running";
      return nullptr;
    }
    auto* window = FindWindow(a.window);
    if (!window) why = "window " + a.window + " is not open";
    return window ? window->CtrlBase() : nullptr;
  }

  // Types text into an input field, as a player finishing the edit would.
  void Type(const Action& a) {
    std::string why;
    engine::TemplateController* ctrl = Controller(a, why);
    if (!ctrl) return Error(a, why);
    engine::GameObject* target = Target(a, ctrl, why);
    if (!target) return Error(a, why);
    auto* field = target->GetComponent<engine::InputField>();
    if (!field) return Error(a, "widget " + a.widget + " of " + a.window + " is not an input field");
    if (!target->activeInHierarchy() || !field->interactable)
      return Error(a, "widget " + a.widget + " of " + a.window + " cannot be typed into now");
    field->text(a.text);
    field->onEndEdit.Invoke(field->text());
  }

  void Click(const Action& a) {
    std::string why;
    engine::TemplateController* ctrl = Controller(a, why);
    if (!ctrl) return Error(a, why);
    engine::GameObject* target = Target(a, ctrl, why);
    if (!target) return Error(a, why);
    const std::string name = "widget " + a.widget + " of " + a.window;
    engine::Button* button = target->GetComponent<engine::Button>();
    if (!button && target->GetComponent<IListItem>()) {
      std::vector<engine::Button*> buttons;
      target->GetComponentsInChildren<engine::Button>(buttons);
      for (engine::Button* b : buttons)
        if (b->isActiveAndEnabled() && b->IsInteractable()) {
          button = b;
          break;
        }
      if (!button) return Error(a, name + " has nothing to click now");
    }
    if (button) {
      if (!button->Click()) Error(a, name + " cannot be clicked now");
      return;
    }
    if (auto* toggle = target->GetComponent<engine::Toggle>()) {
      if (!toggle->Click()) Error(a, name + " cannot be clicked now");
      return;
    }
    Error(a, name + " is not a button or toggle");
  }

  // ------------------------------------------------------------ actions

  void Error(const Action& a, const std::string& what) { errors_.push_back(a.where + " (" + a.name + "): " + what); }

  // One frame. The game's HTTP requests in flight finish first (bounded in
  // real time), so their answers reach the same frame however fast the
  // machine and the server are.
  void Frame() {
    // The error reporter posts from its worker threads.
    if (HTTPRequest::InFlight() > 0 && !HTTPRequest::WaitIdle(static_cast<int>(kHttpWaitSeconds * 1000)) &&
        !httpWaitReported_) {
      httpWaitReported_ = true;
      engine::Log::Warning("Error reports still posting after " + std::to_string(static_cast<int>(kHttpWaitSeconds)) +
                           " s; the frame goes on without them");
    }
    if (engine::Http::InFlight() > 0 && !engine::Http::WaitForTransfers(kHttpWaitSeconds) && !httpWaitReported_) {
      httpWaitReported_ = true;
      engine::Log::Warning("HTTP requests still running after " + std::to_string(static_cast<int>(kHttpWaitSeconds)) +
                           " s; the frame goes on without them");
    }
    engine::Engine::Instance().Step(frameSeconds_);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  // At least `seconds` of unscaled time, in whole frames.
  void Seconds(double seconds) {
    const double target = engine::Time::unscaledTimeAsDouble() + seconds - 1e-9;
    while (engine::Time::unscaledTimeAsDouble() < target) Frame();
  }

  Vec2 AimPoint(double angleDegrees) const {
    double r = angleDegrees * engine::kDeg2Rad;
    return scene_.balls->ballStartPos() + Vec2(static_cast<float>(std::sin(r)), static_cast<float>(std::cos(r))) * 5.0f;
  }

  static Vec2 ToScreen(Vec2 world) {
    engine::Camera* camera = engine::Camera::main();
    return camera ? camera->WorldToScreenPoint({world.x, world.y, 0}).xy() : world;
  }

  // A finger on the board just above the launch point, moved to `target`:
  // through the event system, so windows above the HUD catch it as they would.
  // While a drag is held the same finger moves on (no new press).
  void Drag(Vec2 target) {
    Press();
    MoveTo(target);
  }

  // The two halves of a drag: the press (unless a drag is held) and the move.
  void Press() {
    if (dragging_) return;
    engine::EventSystem::Current().PointerDown(ToScreen(scene_.balls->ballStartPos() + Vec2(0, 0.5f)));
    Frames(1);
  }

  void MoveTo(Vec2 target) {
    engine::EventSystem::Current().PointerMove(ToScreen(target));
    Frames(1);
    dragTarget_ = target;
    dragging_ = true;
  }

  void Release() {
    engine::EventSystem::Current().PointerUp(ToScreen(dragging_ ? dragTarget_ : scene_.balls->ballStartPos()));
    dragging_ = false;
  }

  void UseProp(const Action& a) {
    for (PropsItem* item : engine::Scene::Current().FindObjectsOfType<PropsItem>()) {
      if (PropsTypeName(item->propsType) != a.prop) continue;
      if (!item->isCanUse()) return Error(a, "prop " + a.prop + " cannot be used now");
      item->OnClick();
      return;
    }
    Error(a, "no prop named " + a.prop + " on the screen");
  }

  bool TurnOver() const {
    return scene_.balls->isBallFlyOver() && !scene_.balls->isShooting() && !scene_.board->isMove &&
           !scene_.board->isMoveEndPending();
  }

  void Shoot(const Action& a, Vec2 target) {
    if (!BeginShot(a)) return;
    FinishShot(a, target);
  }

  // What a shot does before its aim counts: the checks, then the finger put
  // down on the board and a frame. The bot does this once for all the aims
  // it tries (see GameSession::BeginShot).
  bool BeginShot(const Action& a) {
    lastFlight_ = 0;
    if (!scene_.balls->ShootCheck()) {
      Error(a, "shooting is not allowed now");
      return false;
    }
    if (GameInputManager::PointerBlocked()) {
      Error(a, "a window above the game catches the touch");
      return false;
    }
    shotRound_ = scene_.board->currShootRound();
    Press();
    return true;
  }

  void FinishShot(const Action& a, Vec2 target) {
    const int round = shotRound_;
    MoveTo(target);
    Release();
    // A trial's looks stand still from the release on (before it they could
    // still change what the finger touches).
    struct Looks {
      bool frozen;
      ~Looks() {
        if (frozen) engine::DOTween::FreezeLooks(false);
      }
    } looks{trial_};
    if (trial_) engine::DOTween::FreezeLooks(true);
    const double released = engine::Time::unscaledTimeAsDouble();
    const double limit = released + kShotTimeLimit;
    Frames(1);
    if (scene_.balls->isBallFlyOver() && scene_.board->currShootRound() == round)
      return Error(a, "the shot was not fired");
    auto home = [this] { return scene_.balls->isBallFlyOver() && !scene_.balls->isShooting(); };
    bool landed = false;
    while (!TurnOver() && scene_.director->isGameStart() && engine::Time::unscaledTimeAsDouble() < limit) {
      if (!landed && home()) {
        landed = true;
        lastFlight_ = engine::Time::unscaledTimeAsDouble() - released;
      }
      Frames(1);
    }
    if (!landed) lastFlight_ = engine::Time::unscaledTimeAsDouble() - released;
    if (!TurnOver() && scene_.director->isGameStart()) Error(a, "the turn did not end within 120 s of game time");
  }
  int shotRound_ = 0;  // the turn count when the shot began
  bool trial_ = false;  // GameSession::SetTrial

  void Do(const Action& a) {
    const std::string& n = a.name;
    if (n == "launch") {
      scene_.director->RunStartUpChoice();
    } else if (n == "startLevel") {
      scene_.director->StartLevel(a.level);
    } else if (n == "startMode") {
      scene_.director->gameMode(a.mode == "Infinite" ? GameMode::Infinite
                                : a.mode == "Hundred" ? GameMode::Hundred
                                                      : GameMode::Normal);
      scene_.director->StartGame();
    } else if (n == "click") {
      Click(a);
    } else if (n == "type") {
      Type(a);
    } else if (n == "shoot") {
      Shoot(a, AimPoint(a.angle));
    } else if (n == "shootAt") {
      Shoot(a, Vec2(static_cast<float>(a.x), static_cast<float>(a.y)));
    } else if (n == "drag") {
      Drag(AimPoint(a.angle));
    } else if (n == "release") {
      Release();
    } else if (n == "prop") {
      UseProp(a);
    } else if (n == "frames") {
      Frames(a.frames);
    } else if (n == "seconds") {
      Seconds(a.seconds);
    } else if (n == "dump") {
      snapshots_.push_back(Snapshot());
    } else if (n == "publishConfig") {
      PublishConfig(a);
    }
  }

  // ------------------------------------------------------------ records

  void DrainRecords() {
    events_.clear();
    tips_.clear();
    {
      std::lock_guard<std::mutex> lock(logMutex_);
      log_.clear();
    }
    tracked_ = ordered_json::array();
    ads_.clear();
    if (auto* audio = engine::Audio::Headless()) audio->ClearPlayed();
  }

  // The sounds started since the last drain, by name ("Sound/gamestart" -> "gamestart").
  static ordered_json Sounds() {
    ordered_json names = ordered_json::array();
    if (auto* audio = engine::Audio::Headless())
      for (auto& played : audio->played()) {
        std::string name = played.clip;
        if (size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
        if (size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
        names.push_back(name);
      }
    return names;
  }

  // ------------------------------------------------------------ snapshots

  ordered_json Snapshot() {
    ordered_json s;
    s["mode"] = ModeName(scene_.director->gameMode());
    s["level"] = LevelManager::Instance().currLevel();
    s["isGameStart"] = scene_.director->isGameStart();
    s["isPause"] = scene_.director->isPause();
    s["round"] = scene_.board->currShootRound();
    s["allLife"] = scene_.board->currAllLife();
    s["isMove"] = scene_.board->isMove;
    s["isGameWin"] = scene_.board->isGameWin;
    ordered_json rows = ordered_json::array();
    for (auto& row : scene_.board->AllBlockDatas) {
      ordered_json r = ordered_json::array();
      for (auto& cell : row) r.push_back(ordered_json::array({cell ? cell->blockType() : 0, cell ? cell->remainLife() : 0}));
      rows.push_back(r);
    }
    s["board"] = rows;
    s["balls"] = {{"count", scene_.balls->BallAllCount()},
                  {"launch", Point(scene_.balls->ballStartPos())},
                  {"flying", static_cast<int>(scene_.balls->flyBallList.size())},
                  {"speedUps", scene_.balls->ballAccCount}};
    s["score"] = {{"level", scene_.score->currLevelScore()},
                  {"round", scene_.score->currRoundScore},
                  {"stars", scene_.score->currLevelStarCount()},
                  {"starAdd", scene_.score->currLevelStarAdd()}};
    s["bounds"] = ordered_json::array({F(GameSetting::GetLeftBound()), F(GameSetting::GetRightBound()),
                                       F(GameSetting::GetTopBound()), F(GameSetting::GetBottomBound())});
    ordered_json aim = nullptr;
    auto dots = DrawRay::instance().shownDots();
    if (!dots.empty()) {
      ordered_json d = ordered_json::array();
      for (auto* dot : dots) d.push_back(Point(dot->transform().position().xy()));
      aim = {{"dots", d}};
      engine::GameObject* ghost = DrawRay::instance().shootTipsBall();
      if (ghost && ghost->activeInHierarchy()) aim["ghost"] = Point(ghost->transform().position().xy());
    }
    s["aim"] = aim;
    s["windows"] = WindowNames();
    ordered_json prefs = ordered_json::object();
    for (auto& [key, value] : engine::PlayerPrefs::Snapshot()) {
      if (auto* i = std::get_if<int32_t>(&value))
        prefs[key] = *i;
      else if (auto* f = std::get_if<float>(&value))
        prefs[key] = F(*f);
      else
        prefs[key] = std::get<std::string>(value);
    }
    s["prefs"] = prefs;
    s["now"] = engine::WallClock::FormatIso8601(engine::WallClock::Now());
    s["events"] = events_;
    s["tips"] = tips_;
    s["sounds"] = Sounds();
    {
      std::lock_guard<std::mutex> lock(logMutex_);
      s["log"] = log_;
    }
    s["economy"] = Economy();
    s["ads"] = ads_;
    s["tracked"] = tracked_;
    DrainRecords();
    return s;
  }

  // The reward economy as the player sees it.
  static ordered_json Economy() {
    ordered_json e;
    RedEnvelopeManager* core = RedEnvelopeManager::Instance();
    e["playerId"] = core ? core->playerId : 0;
    e["money"] = core ? money::ToAmount(core->GetPlayerMoneyCents()) : 0.0;
    e["gold"] = core ? core->GetPlayerGold() : 0;
    e["isHaveRedCash"] = core && core->isHaveRedCash;
    e["showingRedEnvelope"] = core && core->isShowingRedEnvelope();
    e["levelRedPacket"] = LevelManager::Instance().LevelRedPacket();
    e["windows"] = core ? core->OpenPanels() : std::vector<std::string>{};
    e["balanceText"] = core ? core->BalanceText() : std::string();
    return e;
  }

  const Scenario& scenario_;
  game_scene::Scene scene_;
  std::vector<std::shared_ptr<orvia::uiframework::IRelease>> eventTokens_;
  int logListener_ = 0;
  int trackingObserver_ = 0;
  std::mutex logMutex_;
  ordered_json tracked_ = ordered_json::array();
  std::vector<std::string> events_, tips_, log_, errors_;
  ordered_json ads_ = ordered_json::array();
  ordered_json snapshots_ = ordered_json::array();
  Vec2 dragTarget_;
  bool dragging_ = false;
  bool setUp_ = false;
  double frameSeconds_ = kFrameSeconds;
  double lastFlight_ = 0;
  LocalServer server_;
  std::string serverDir_;
  bool httpWaitReported_ = false;
};

GameSession::GameSession(const Scenario& scenario) : impl_(std::make_unique<Impl>(scenario)) {}
GameSession::~GameSession() = default;

bool GameSession::SetUp(std::string& error) { return impl_->SetUp(error); }
void GameSession::Do(const Action& action) { impl_->Do(action); }
nlohmann::ordered_json GameSession::Snapshot() { return impl_->Snapshot(); }
const nlohmann::ordered_json& GameSession::snapshots() const { return impl_->snapshots_; }
const std::vector<std::string>& GameSession::errors() const { return impl_->errors_; }

namespace {
// Runs `fn`; false with the error it added, if any, which the caller owns.
template <class F>
bool Checked(GameSession::Impl& s, std::string& error, F&& fn) {
  size_t before = s.errors_.size();
  fn();
  if (s.errors_.size() == before) return true;
  error = s.errors_.back();
  s.errors_.pop_back();
  return false;
}

// Plays `action`; false with the error it added, if any.
bool Played(GameSession::Impl& s, const Action& action, std::string& error) {
  return Checked(s, error, [&] { s.Do(action); });
}
}  // namespace

bool GameSession::StartLevel(int level, std::string& error) {
  Action start;
  start.name = "startLevel";
  start.level = level;
  start.where = "bot";
  if (!Played(*impl_, start, error)) return false;
  // The level loads in a routine; its preview opens a few frames later.
  for (int frame = 0; frame < 600 && !impl_->IsOpen("MapPreviewWindow"); ++frame) impl_->Frames(1);
  if (!impl_->IsOpen("MapPreviewWindow")) {
    error = "level " + std::to_string(level) + " did not open its preview";
    return false;
  }
  Action play;
  play.name = "click";
  play.window = "MapPreviewWindow";
  play.widget = "playBtn";
  play.where = "bot";
  if (!Played(*impl_, play, error)) return false;
  // The preview closes with its animation before play starts.
  for (int frame = 0; frame < 600 && !impl_->scene_.director->isGameStart(); ++frame) impl_->Frames(1);
  impl_->DrainRecords();
  if (!impl_->scene_.director->isGameStart()) {
    error = "level " + std::to_string(level) + " did not start after its preview's play button";
    return false;
  }
  return true;
}

namespace {
Action BotShot(double angleDegrees) {
  Action shot;
  shot.name = "shoot";
  shot.angle = angleDegrees;
  shot.where = "bot";
  return shot;
}
}  // namespace

bool GameSession::Shoot(double angleDegrees, std::string& error) {
  bool ok = Played(*impl_, BotShot(angleDegrees), error);
  impl_->DrainRecords();  // nobody reads them; keeps long games small
  return ok;
}

bool GameSession::BeginShot(std::string& error) {
  return Checked(*impl_, error, [&] { impl_->BeginShot(BotShot(0)); });
}

bool GameSession::FinishShot(double angleDegrees, std::string& error) {
  const Action shot = BotShot(angleDegrees);
  bool ok = Checked(*impl_, error, [&] { impl_->FinishShot(shot, impl_->AimPoint(angleDegrees)); });
  impl_->DrainRecords();
  return ok;
}

double GameSession::LastFlightSeconds() const { return impl_->lastFlight_; }

void GameSession::SetTrial(bool trial) { impl_->trial_ = trial; }

std::string GameSession::ServerDatabase() const {
  return impl_->serverDir_.empty() ? std::string() : impl_->serverDir_ + "/server.db";
}

void GameSession::StopRewardServer() { impl_->server_.Stop(); }

void GameSession::SetFrameSeconds(double seconds) {
  if (seconds > 0) impl_->frameSeconds_ = seconds;
}

BoardState GameSession::State() const {
  const Impl& s = *impl_;
  BoardState b;
  b.started = s.scene_.director->isGameStart();
  b.won = s.scene_.board->isGameWin;
  b.round = s.scene_.board->currShootRound();
  b.allLife = s.scene_.board->currAllLife();
  b.rows = static_cast<int>(s.scene_.board->AllBlockDatas.size());
  for (int r = 0; r < b.rows; ++r)
    for (auto& cell : s.scene_.board->AllBlockDatas[r])
      if (cell && cell->remainLife() > 0 && !BlockData::isAddBallType(cell->blockType()) && !BlockData::isAllLifeBlock(*cell)) {
        ++b.blocks;
        b.lowestRow = r;
        const int margin = b.rows - 1 - r;  // rows to go before the losing one
        if (margin >= 1 && margin <= static_cast<int>(b.lifeNearFloor.size()))
          b.lifeNearFloor[static_cast<size_t>(margin - 1)] += cell->remainLife();
      }
  b.lost = !b.started && !b.won &&
           (s.IsOpen("LoseChanceWindow") || s.IsOpen("GameLoseWindow"));
  b.score = s.scene_.score->currLevelScore();
  b.stars = s.scene_.score->currLevelStarCount();
  b.balls = s.scene_.balls->BallAllCount();
  return b;
}

}  // namespace sim
