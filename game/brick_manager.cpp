/*
 * Takes the game from start-up through loading a level to clearing it away, and sends tracking
 * events along the way. Awake publishes the instance and starts the configuration load; OnEnable
 * then picks the first screen. StartGame launches the LoadGame routine, which waits for
 * mapInitOver, loads what the mode needs, and then sets up the board and the balls. Mode and start
 * flags are kept in TurnState, so the mode must be set before LoadGame gets past its wait.
 */
#include "game/brick_manager.h"

#include "config/config_manager.h"
#include "config/game_config.h"
#include "config/game_config_manager.h"
#include "game/ball_manager.h"
#include "game/block_manager.h"
#include "game/game_setting.h"
#include "game/level_manager.h"
#include "game/turn_state.h"
#include "platform/application.h"
#include "platform/log.h"
#include "platform/prefs.h"

using engine::Log;

namespace {
BrickManager* g_instance = nullptr;

std::shared_ptr<const BrickConfig> Config() { return GameConfigHelper::GetConfig<BrickConfig>(); }

LevelLoadSettings LoadSettings() {
  auto config = Config();
  LevelLoadSettings s;
  s.blockLifeRecent = config->blockLifeRecent;
  s.startExtraBall = config->startExtraBall;
  return s;
}

void Open(const std::string& window) {
  if (BrickManager::hooks().openWindow) BrickManager::hooks().openWindow(window);
}
}  // namespace

BrickManager* BrickManager::Instance() { return g_instance; }

DirectorHooks& BrickManager::hooks() {
  static DirectorHooks h;
  return h;
}

std::vector<BrickManager::TrackedEvent>& BrickManager::trackedEvents() {
  static std::vector<TrackedEvent> events;
  return events;
}

GameMode BrickManager::gameMode() const { return TurnState::Instance().gameMode; }
void BrickManager::gameMode(GameMode mode) { TurnState::Instance().gameMode = mode; }
bool BrickManager::isGameStart() const { return TurnState::Instance().isGameStart; }
void BrickManager::isGameStart(bool on) { TurnState::Instance().isGameStart = on; }
bool BrickManager::isPause() const { return TurnState::Instance().isPause; }

void BrickManager::Awake() {
  g_instance = this;
  engine::Application::targetFrameRate(60);
  engine::Application::screenMaySleep(false);
  if (hooks().setUIResourcePrefix) hooks().setUIResourcePrefix("UI/");
  LevelManager::Instance().onLevelChange = [] { GameSetting::LevelChangeFEvent().BroadCastEvent(); };
  if (hooks().startConfigLoad)
    hooks().startConfigLoad();
  else if (auto* config = GameConfigManager::Instance())
    config->Init();
}

void BrickManager::OnEnable() {
  // OnEnable runs at each activation; startedOnce_ keeps a later one from restarting the game.
  if (startedOnce_ || holdStartUpChoice) return;
  RunStartUpChoice();
}

void BrickManager::RunStartUpChoice() {
  if (startedOnce_) return;
  startedOnce_ = true;
  // A player whose highest level is 1 goes straight into level 1; others see the selection. An
  // empty hook counts as 1.
  int maxLevel = hooks().playerMaxLevel ? hooks().playerMaxLevel() : 1;
  if (maxLevel == 1)
    StartLevel(1);
  else
    OpenChoseLevel();
  if (hooks().playRandomBGMusic) hooks().playRandomBGMusic();
}

void BrickManager::OnDestroy() {
  // If another director has taken the slot since, it stays registered.
  if (g_instance == this) g_instance = nullptr;
}

void BrickManager::StartLevel(int level) {
  LevelManager& levels = LevelManager::Instance();
  // LoadGame reads the level and the mode later, so both are set before StartGame.
  levels.currLevel(level);
  levels.LevelRedPacket(0);
  gameMode(GameMode::Normal);
  StartGame();
}

void BrickManager::StartGame() {
  if (hooks().levelStart) hooks().levelStart();
  Open("MainGameWindow");
  // A load still waiting from an earlier start is stopped, or two routines would each build the
  // board.
  engine::StopRoutine(loading_);
  loading_ = engine::StartRoutine(this, LoadGame());
}

engine::Routine BrickManager::LoadGame() {
  while (!mapInitOver) co_await engine::WaitEndOfFrame();
  LevelManager& levels = LevelManager::Instance();
  bool loaded = true;
  switch (gameMode()) {
    case GameMode::Hundred:
      // Hundred and Infinite count as started at once. Normal stays not started while the preview
      // window is open.
      isGameStart(true);
      loaded = levels.LoadHundredData(LoadSettings());
      break;
    // Infinite loads no level data here, so `loaded` stays true.
    case GameMode::Infinite:
      isGameStart(true);
      break;
    case GameMode::Normal:
      isGameStart(false);
      loaded = levels.LoadMapData(LoadSettings());
      if (loaded) Open("MapPreviewWindow");
      break;
  }
  if (!loaded) {
    // The loader has logged what is wrong with the level; a board from the
    // previous level must not be played under this one's number.
    Log::Error("Level " + std::to_string(levels.currLevel()) + " could not be played; back to the level selection");
    // Hundred raised this flag before its load failed, so it is taken back.
    isGameStart(false);
    OpenChoseLevel();
    co_return;
  }
  // The board is created and drawn before the balls are initialised.
  if (BlockManager* board = BlockManager::Instance()) {
    board->CreateMap();
    board->DrawMap(true);
  }
  if (BallManager* balls = BallManager::Instance()) balls->Init();
}

void BrickManager::EndGame() {
  // The loader is stopped first; one still waiting could otherwise build a new board after
  // ClearMap.
  engine::StopRoutine(loading_);
  if (hooks().closeWindow) hooks().closeWindow("MainGameWindow");
  if (BlockManager* board = BlockManager::Instance()) board->ClearMap();
  if (BallManager* balls = BallManager::Instance()) balls->DestroyBall();
}

void BrickManager::OpenChoseLevel() {
  EndGame();
  Open("ChoseLevelWindow");
}

void BrickManager::On888WindowOpen() {
  // With the game already paused the flag stays false, so closing the window does not release
  // balls that something else paused.
  if (isPause()) return;
  isPauseBy888Window = true;
  if (BallManager* balls = BallManager::Instance()) balls->PauseAllBall(true);
}

void BrickManager::On888WindowClose() {
  if (isPauseBy888Window)
    if (BallManager* balls = BallManager::Instance()) balls->PauseAllBall(false);
  isPauseBy888Window = false;
}

void BrickManager::CheckLevelCp() {
  // The count is kept in the preferences and survives a restart. With an interval of 3, passes 1
  // and 2 only count and pass 3 asks for an ad. If none can be shown the count stays at 3, so pass
  // 4 asks again; it returns to 0 only when an ad is available.
  int count = engine::PlayerPrefs::GetInt(kLevelCpCountKey, 0) + 1;
  engine::PlayerPrefs::SetInt(kLevelCpCountKey, count);
  if (count < Config()->levelCpInterval) return;
  Log::Info("过关插屏");
  if (hooks().canShowInterstitialAd && hooks().canShowInterstitialAd()) {
    engine::PlayerPrefs::SetInt(kLevelCpCountKey, 0);
    if (hooks().showInterstitialWithKey) hooks().showInterstitialWithKey("PassLevelCP");
  }
}

std::string BrickManager::GetCurrGameModeName() const {
  auto text = [](const std::string& key) { return hooks().localize ? hooks().localize(key) : key; };
  switch (gameMode()) {
    case GameMode::Normal: {
      std::string format = text("第几关");
      std::string level = " " + std::to_string(LevelManager::Instance().currLevel()) + " ";
      // For level 7 the placeholder becomes " 7 ". A text without {0}, such as the bare key used
      // when no localization is wired, is returned without the number.
      size_t at = format.find("{0}");
      if (at != std::string::npos) format.replace(at, 3, level);
      return format;
    }
    case GameMode::Infinite: return text("无尽模式");
    case GameMode::Hundred: return text("百球模式");
  }
  return "";
}

void BrickManager::TrackEvent(const std::string& eventName, const Params* parameters) {
  Params map;
  int maxLevel = hooks().playerMaxLevel ? hooks().playerMaxLevel() : 1;
  map["PlayerMaxLevel"] = std::to_string(maxLevel);
  map["PlayerID"] = engine::PlayerPrefs::GetString("PlayerId", "");
  // The caller's parameters are copied last, so they override the two default entries of the same
  // name.
  if (parameters)
    for (auto& [k, v] : *parameters) map[k] = v;
  if (hooks().trackEvent)
    hooks().trackEvent(eventName, map);
  else
    trackedEvents().push_back({eventName, map});
}

void BrickManager::trackMLP(MLPKEY eventKey, bool isNew, const Params* parameters) {
  try {
    auto config = Config();
    if (config->redPacketConfig.isAbroad) return;
    std::string name = MLPKEYName(eventKey);
    // The switches are checked before the one-time mark is written, so an event held back here can
    // still be sent once tracking is on.
    if (!config->OpenMLP) return;
    if (isNew) {
      // With isNew the event goes out once per installation's preferences: the first call stores 1
      // under the event's name and later ones stop here. Without isNew the mark is neither read
      // nor written.
      if (engine::PlayerPrefs::GetInt(name, 0) == 1) return;
      engine::PlayerPrefs::SetInt(name, 1);
    }
    TrackEvent(name, parameters);
  } catch (...) {
    Log::Error("=========trackMLPError============");
  }
}
