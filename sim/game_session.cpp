#include "sim/game_session.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "config/config_manager.h"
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
#include "platform/application.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "screens/local_language_localization_manager.h"
#include "screens/player_data_manager.h"
#include "screens/player_data_store.h"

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
  auto r = std::to_chars(buf, buf + sizeof buf, v);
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
    logListener_ = engine::Log::AddListener([this](engine::LogLevel level, const std::string& text) {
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
    if (auto r = ConfigManager<BrickConfig>::Instance().SetLoadedConfigFromJson(scenario_.config); !r) {
      error = "config: " + r.error;
      return false;
    }
    LevelManager::Instance() = LevelManager();
    engine::Screen::SetSize(scenario_.screenWidth, scenario_.screenHeight);
    GameSetting::ResetForTests();
    GameSetting::SetTipsSink([this](const std::string& text) { tips_.push_back(text); });
    TurnState::Instance().Reset();
    WatchEvents();
    Hooks();

    // The play field: until the main game window measures its layout, the
    // bounds come from the camera, as the settings' fallback does.
    PlayFieldBounds bounds{GameSetting::GetLeftBound(), GameSetting::GetRightBound(), GameSetting::GetTopBound(),
                           GameSetting::GetBottomBound()};
    MapManager::Instance().Init(bounds);
    engine::GameObject::Create("BoundManager")->AddComponent<BoundManager>()->Init();
    board_ = engine::GameObject::Create("BlockManager")->AddComponent<BlockManager>();
    balls_ = engine::GameObject::Create("BallManager")->AddComponent<BallManager>();
    balls_->ConnectBoard(*board_);
    board_->hooks.openWindow = [this](const std::string& w) { OpenWindow(w); };
    board_->hooks.playSound = [this](const std::string& s) { sounds_.push_back(s); };
    board_->hooks.playerMaxLevel = [] { return PlayerDataManager::Instance().PlayerMaxLevel(); };
    board_->hooks.setPlayerMaxLevel = [](int v) { PlayerDataManager::Instance().PlayerMaxLevel(v); };
    PlayerDataStore::Install();
    score_ = engine::GameObject::Create("ScoreManager")->AddComponent<ScoreManager>();
    score_->Attach(*board_);
    score_->AttachDirector();
    engine::GameObject::Create("EffectManager")->AddComponent<EffectManager>()->Attach(*board_);
    // The HUD's six prop buttons, as the main game window lays them out.
    engine::GameObject* hud = engine::GameObject::Create("PropsPanel");
    for (PropsType type : kAllPropsTypes) {
      auto* item = engine::GameObject::Create(PropsTypeName(type), hud)->AddComponent<PropsItem>();
      item->propsType = type;
      item->RefreshBtn();
      props_.push_back(item);
    }
    PropsItem::hooks() = {};
    PropsItem::hooks().playSound = [this](const std::string& s) { sounds_.push_back(s); };
    input_ = engine::GameObject::Create("GameInputManager")->AddComponent<GameInputManager>();
    GameInputManager::SetScreenToWorld([](Vec2 p) { return p; });  // the runner aims in world units
    GameInputManager::SetPointerBlocked({});
    director_ = engine::GameObject::Create("BrickManager")->AddComponent<BrickManager>();
    director_->mapInitOver = true;
    engine::Engine::Instance().Step(0);  // Start callbacks, colliders synced
    DrainRecords();
    return true;
  }

  void TearDown() {
    if (!setUp_) return;
    for (auto& t : eventTokens_)
      if (t) t->Release();
    eventTokens_.clear();
    BrickManager::hooks() = {};
    BallManager::hooks() = {};
    PropsItem::hooks() = {};
    GameSetting::SetTipsSink({});
    GameInputManager::SetScreenToWorld({});
    if (logListener_) engine::Log::RemoveListener(logListener_);
    logListener_ = 0;
    engine::Engine::Instance().Reset();
    engine::Resources::ClearOverrides();
  }

  void Hooks() {
    BrickManager::holdStartUpChoice = true;
    auto& d = BrickManager::hooks();
    d = {};
    d.startConfigLoad = [] {};  // the scenario's record is the loaded one
    d.openWindow = [this](const std::string& w) { OpenWindow(w); };
    d.closeWindow = [this](const std::string& w) { CloseWindow(w); };
    d.localize = [](const std::string& key) { return LocalLanguageLocalizationManager::Localize(key); };
    d.playerMaxLevel = [] { return PlayerDataManager::Instance().PlayerMaxLevel(); };
    d.canShowInterstitialAd = [] { return false; };
    BallManager::hooks() = {};
    BallManager::hooks().playSound = [this](const std::string& s) { sounds_.push_back(s); };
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

  // ------------------------------------------------------------ windows

  // One window per class, newest on top; until the screens exist the runner
  // keeps this list for the director and the board.
  void OpenWindow(const std::string& name) {
    if (std::find(windows_.begin(), windows_.end(), name) == windows_.end()) windows_.push_back(name);
  }
  void CloseWindow(const std::string& name) { windows_.erase(std::remove(windows_.begin(), windows_.end(), name), windows_.end()); }
  bool IsOpen(const std::string& name) const {
    return std::find(windows_.begin(), windows_.end(), name) != windows_.end();
  }

  void Click(const Action& a) {
    if (!IsOpen(a.window)) return Error(a, "window " + a.window + " is not open");
    if (a.window == "MapPreviewWindow" && a.widget == "playBtn") {
      // Leaving the preview allows shooting.
      CloseWindow("MapPreviewWindow");
      director_->isGameStart(true);
      sounds_.push_back("gamestart");
      GameSetting::MapPreviewWindowCloseEvent().BroadCastEvent();
      return;
    }
    Error(a, "widget " + a.widget + " of " + a.window + " is not available headless yet");
  }

  // ------------------------------------------------------------ actions

  void Error(const Action& a, const std::string& what) { errors_.push_back(a.where + " (" + a.name + "): " + what); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Instance().Step(frameSeconds_);
  }

  Vec2 AimPoint(double angleDegrees) const {
    double r = angleDegrees * engine::kDeg2Rad;
    return balls_->ballStartPos() + Vec2(static_cast<float>(std::sin(r)), static_cast<float>(std::cos(r))) * 5.0f;
  }

  void Drag(Vec2 target) {
    input_->OnPointerDown(balls_->ballStartPos() + Vec2(0, 0.5f));
    input_->OnDrag(target);
    dragTarget_ = target;
    dragging_ = true;
  }

  void Release() {
    input_->OnPointerUp(dragging_ ? dragTarget_ : balls_->ballStartPos());
    dragging_ = false;
  }

  void UseProp(const Action& a) {
    for (PropsItem* item : props_) {
      if (PropsTypeName(item->propsType) != a.prop) continue;
      if (!item->isCanUse()) return Error(a, "prop " + a.prop + " cannot be used now");
      item->OnClick();
      return;
    }
    Error(a, "no prop named " + a.prop);
  }

  bool TurnOver() const {
    return balls_->isBallFlyOver() && !balls_->isShooting() && !board_->isMove && !board_->isMoveEndPending();
  }

  void Shoot(const Action& a, Vec2 target) {
    if (!balls_->ShootCheck()) return Error(a, "shooting is not allowed now");
    Drag(target);
    Release();
    double limit = engine::Time::unscaledTimeAsDouble() + kShotTimeLimit;
    Frames(1);
    while (!TurnOver() && director_->isGameStart() && engine::Time::unscaledTimeAsDouble() < limit) Frames(1);
    if (!TurnOver() && director_->isGameStart()) Error(a, "the turn did not end within 120 s of game time");
  }

  void Do(const Action& a) {
    const std::string& n = a.name;
    if (n == "launch") {
      director_->RunStartUpChoice();
    } else if (n == "startLevel") {
      director_->StartLevel(a.level);
    } else if (n == "startMode") {
      director_->gameMode(a.mode == "Infinite" ? GameMode::Infinite
                          : a.mode == "Hundred" ? GameMode::Hundred
                                                : GameMode::Normal);
      director_->StartGame();
    } else if (n == "click") {
      Click(a);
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
      engine::Engine::Instance().Advance(a.seconds, frameSeconds_);
    } else if (n == "dump") {
      snapshots_.push_back(Snapshot());
    }
  }

  // ------------------------------------------------------------ snapshots

  void DrainRecords() {
    events_.clear();
    tips_.clear();
    sounds_.clear();
    log_.clear();
  }

  ordered_json Snapshot() {
    ordered_json s;
    s["mode"] = ModeName(director_->gameMode());
    s["level"] = LevelManager::Instance().currLevel();
    s["isGameStart"] = director_->isGameStart();
    s["isPause"] = director_->isPause();
    s["round"] = board_->currShootRound();
    s["allLife"] = board_->currAllLife();
    s["isMove"] = board_->isMove;
    s["isGameWin"] = board_->isGameWin;
    ordered_json rows = ordered_json::array();
    for (auto& row : board_->AllBlockDatas) {
      ordered_json r = ordered_json::array();
      for (auto& cell : row) r.push_back(ordered_json::array({cell ? cell->blockType() : 0, cell ? cell->remainLife() : 0}));
      rows.push_back(r);
    }
    s["board"] = rows;
    s["balls"] = {{"count", balls_->BallAllCount()},
                  {"launch", Point(balls_->ballStartPos())},
                  {"flying", static_cast<int>(balls_->flyBallList.size())},
                  {"speedUps", balls_->ballAccCount}};
    s["score"] = {{"level", score_->currLevelScore()},
                  {"round", score_->currRoundScore},
                  {"stars", score_->currLevelStarCount()},
                  {"starAdd", score_->currLevelStarAdd()}};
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
    s["windows"] = windows_;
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
    s["events"] = events_;
    s["tips"] = tips_;
    s["sounds"] = sounds_;
    s["log"] = log_;
    DrainRecords();
    return s;
  }

  const Scenario& scenario_;
  BlockManager* board_ = nullptr;
  BallManager* balls_ = nullptr;
  ScoreManager* score_ = nullptr;
  std::vector<PropsItem*> props_;
  GameInputManager* input_ = nullptr;
  BrickManager* director_ = nullptr;
  std::vector<std::shared_ptr<orvia::uiframework::IRelease>> eventTokens_;
  int logListener_ = 0;
  std::vector<std::string> windows_, events_, tips_, sounds_, log_, errors_;
  ordered_json snapshots_ = ordered_json::array();
  Vec2 dragTarget_;
  bool dragging_ = false;
  bool setUp_ = false;
  double frameSeconds_ = kFrameSeconds;
};

GameSession::GameSession(const Scenario& scenario) : impl_(std::make_unique<Impl>(scenario)) {}
GameSession::~GameSession() = default;

bool GameSession::SetUp(std::string& error) { return impl_->SetUp(error); }
void GameSession::Do(const Action& action) { impl_->Do(action); }
nlohmann::ordered_json GameSession::Snapshot() { return impl_->Snapshot(); }
const nlohmann::ordered_json& GameSession::snapshots() const { return impl_->snapshots_; }
const std::vector<std::string>& GameSession::errors() const { return impl_->errors_; }

namespace {
// Plays `action`; false with the error it added, if any.
bool Played(GameSession::Impl& s, const Action& action, std::string& error) {
  size_t before = s.errors_.size();
  s.Do(action);
  if (s.errors_.size() == before) return true;
  error = s.errors_.back();
  s.errors_.pop_back();  // the caller owns this failure
  return false;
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
  impl_->DrainRecords();
  return true;
}

bool GameSession::Shoot(double angleDegrees, std::string& error) {
  Action shot;
  shot.name = "shoot";
  shot.angle = angleDegrees;
  shot.where = "bot";
  bool ok = Played(*impl_, shot, error);
  impl_->DrainRecords();  // nobody reads them; keeps long games small
  return ok;
}

void GameSession::SetFrameSeconds(double seconds) {
  if (seconds > 0) impl_->frameSeconds_ = seconds;
}

BoardState GameSession::State() const {
  const Impl& s = *impl_;
  BoardState b;
  b.started = s.director_->isGameStart();
  b.won = s.board_->isGameWin;
  b.round = s.board_->currShootRound();
  b.allLife = s.board_->currAllLife();
  b.rows = static_cast<int>(s.board_->AllBlockDatas.size());
  for (int r = 0; r < b.rows; ++r)
    for (auto& cell : s.board_->AllBlockDatas[r])
      if (cell && cell->remainLife() > 0 && !BlockData::isAddBallType(cell->blockType()) && !BlockData::isAllLifeBlock(*cell)) {
        ++b.blocks;
        b.lowestRow = r;
      }
  b.lost = !b.started && !b.won &&
           (s.IsOpen("LoseChanceWindow") || s.IsOpen("GameLoseWindow"));
  b.score = s.score_->currLevelScore();
  b.stars = s.score_->currLevelStarCount();
  b.balls = s.balls_->BallAllCount();
  return b;
}

}  // namespace sim
