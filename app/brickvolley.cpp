// brickvolley: the desktop app. In a window it runs the game (--game, the
// default there). Without a display (or with --headless) the validation bot
// plays level 1 through the game core and prints each turn; --game, --sample
// and --example run those scenes headless instead. --scroll-levels N is the
// level selection's frame-time measurement.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "config/local_server.h"
#include "game/ball_manager.h"
#include "game/block_manager.h"
#include "game/brick_manager.h"
#include "game/game_setting.h"
#include "config/config_manager.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui/event_system.h"
#include "platform/random.h"
#include "platform/sdl/desktop_app.h"
#include "platform/ui/sample_window.h"
#include "screens/chose_level_window.h"
#include "screens/game_scene.h"
#include "screens/main_game_window.h"
#include "screens/player_data_manager.h"
#include "sim/bot.h"
#include "ui/example_window.h"

namespace {

engine::Vec2 WorldToScreen(engine::Vec2 w) {
  engine::Camera* cam = engine::Camera::main();
  return cam ? cam->WorldToScreenPoint({w.x, w.y, 0}).xy() : w;
}

void GameAutoplayStep(int frame) {
  BrickManager* director = BrickManager::Instance();
  BallManager* balls = BallManager::Instance();
  if (!director || !balls) return;
  engine::EventSystem& es = engine::EventSystem::Current();
  const engine::Vec2 start = balls->ballStartPos();
  if (frame == 20 && !director->isGameStart()) {
    // What the preview's play button does.
    game_scene::CloseWindow("MapPreviewWindow");
    director->isGameStart(true);
    GameSetting::MapPreviewWindowCloseEvent().BroadCastEvent();
  } else if (frame == 30) {
    es.PointerDown(WorldToScreen(start + engine::Vec2(0, 1)));
  } else if (frame > 30) {
    es.PointerMove(WorldToScreen(start + engine::Vec2(-1.6f, 5)));
  }
}

// The level selection with every level unlocked, scrolled from the top of the
// map (level 1240) to its bottom (level 1) at one steady speed.
class LevelScrollDriver {
 public:
  static constexpr int kSettleFrames = 60;  // the window opens and its list springs into place

  explicit LevelScrollDriver(int frames) : frames_(frames) {}

  // A player who has reached the last level, with stars on every level
  // (a fresh in-memory store: the user's own progress is left alone).
  static void Build() {
    engine::PlayerPrefs::UseMemoryStore();
    PlayerDataManager& player = PlayerDataManager::Instance();
    player.PlayerMaxLevel(PlayerDataManager::kMaxLevel);
    for (int level = 1; level < PlayerDataManager::kMaxLevel; ++level)
      player.SavePlayerLevelData(PlayerLevelData{level, 1 + level % 3, 100 * level});
    game_scene::Build({.startConfigLoader = false});
  }

  void Step(int frame) {
    if (frame < kSettleFrames) return;
    auto window = orvia::uiframework::GameUIManager::GetInstance()->GetUI<ChoseLevelWindow>();
    engine::ScrollRect* list =
        window && window->choseLevelCtrl ? window->choseLevelCtrl->LevelListScrollRect : nullptr;
    if (!list || !list->content) {
      if (!reported_) std::fprintf(stderr, "scroll-levels: the level selection is not open\n");
      reported_ = true;
      return;
    }
    auto* view = list->GetComponent<engine::RectTransform>();
    if (frame == kSettleFrames) {
      const float length = list->content->size().y - view->size().y;
      step_ = length / static_cast<float>(frames_);
      startRow_ = BottomRow(*window);
      std::printf("scroll-levels: %d levels, scrolling %.0f units in %d frames (%.1f units a frame)\n",
                  static_cast<int>(window->_sameItemSizeListManager->listDatas.size()), length, frames_, step_);
    }
    // A wheel turn at the middle of the list, through the input system as a
    // player's would go.
    const engine::Vec2 at = view->WorldBounds().center();
    engine::EventSystem::Current().Scroll(at, {0, -step_ / list->scrollSensitivity});
    endRow_ = BottomRow(*window);
  }

  void Finish() const {
    auto levels = [](int row) { return std::to_string(5 * row + 1) + "-" + std::to_string(5 * row + 5); };
    std::printf("scroll-levels: bottom row in view: levels %s at the start, %s at the end; %d level buttons made\n",
                levels(startRow_).c_str(), levels(endRow_).c_str(), ListPool::Instance().LiveItemCount());
  }

 private:
  // The lowest row the list shows (row r holds levels 5r + 1 to 5r + 5).
  static int BottomRow(const ChoseLevelWindow& window) {
    const SameItemListManager* list = window._sameItemSizeListManager.get();
    return list ? list->currFirstItemIndex / ChoseLevelWindow::listItemShowNum : 0;
  }

  int frames_;
  float step_ = 0;
  int startRow_ = 0, endRow_ = 0;
  bool reported_ = false;
};

// A level in play for measuring frames: a player who has reached `level`
// (a fresh in-memory store) starts it, leaves the preview and shoots volley
// after volley at a fixed cycle of angles, through the input system as a
// player's finger would.
class PlayDriver {
 public:
  static constexpr int kSettleFrames = 60;  // the level loads and the preview closes
  static constexpr int kLevel = 400;
  static constexpr uint64_t kSeed = 1;

  static void Build() {
    // One seed: the same board and the same volleys on every run, so runs
    // compare (and a run always gets to play).
    engine::Random::InitState(kSeed);
    engine::PlayerPrefs::UseMemoryStore();
    PlayerDataManager::Instance().PlayerMaxLevel(kLevel);
    game_scene::Build({.holdStartUpChoice = true, .startConfigLoader = false});
  }

  void Step(int frame) {
    BrickManager* director = BrickManager::Instance();
    BallManager* balls = BallManager::Instance();
    if (!director || !balls) return;
    if (frame == 0) director->StartLevel(kLevel);
    if (frame == 20 && !director->isGameStart()) {
      game_scene::CloseWindow("MapPreviewWindow");
      director->isGameStart(true);
      GameSetting::MapPreviewWindowCloseEvent().BroadCastEvent();
    }
    if (frame < 30) return;
    engine::EventSystem& es = engine::EventSystem::Current();
    const engine::Vec2 start = balls->ballStartPos();
    if (phase_ == 0 && balls->ShootCheck()) {
      es.PointerDown(WorldToScreen(start + engine::Vec2(0, 0.5f)));
      phase_ = 1;
    } else if (phase_ >= 1 && phase_ < 10) {
      // The finger moves to the aim over a few frames, the aim line following.
      const double r = kAngles[shots_ % std::size(kAngles)] * phase_ / 9.0 * 3.14159265358979 / 180;
      es.PointerMove(WorldToScreen(start + engine::Vec2(static_cast<float>(std::sin(r)), static_cast<float>(std::cos(r))) * 5.0f));
      ++phase_;
    } else if (phase_ == 10) {
      const double r = kAngles[shots_ % std::size(kAngles)] * 3.14159265358979 / 180;
      es.PointerUp(WorldToScreen(start + engine::Vec2(static_cast<float>(std::sin(r)), static_cast<float>(std::cos(r))) * 5.0f));
      ++shots_;
      phase_ = 0;
    }
  }

  void Finish() const {
    BrickManager* director = BrickManager::Instance();
    BlockManager* board = BlockManager::Instance();
    std::printf("play-frames: level %d, %d turns played, %s at the end\n", kLevel,
                board ? board->currShootRound() : 0, director && director->isGameStart() ? "still in play" : "game over");
  }

 private:
  static constexpr double kAngles[] = {-35, 20, -10, 45, 5, -60, 30};
  int phase_ = 0, shots_ = 0;
};

// A measuring run: the driver's scene settles, then `frames` frames are
// timed and their statistics printed.
template <class Driver>
int RunMeasured(engine::AppOptions options, Driver& driver, int frames) {
  options.frames = Driver::kSettleFrames + frames;
  options.statsSkipFrames = Driver::kSettleFrames;
  options.stats = true;
  return engine::RunApp(
      options, [] { Driver::Build(); }, [&driver](int frame) { driver.Step(frame); }, [&driver] { driver.Finish(); });
}

// Takes "--scroll-levels N" (or another such option) out of the arguments;
// 0 when absent, -1 when N is bad.
int TakeFrameCount(std::vector<char*>& args, const std::string& option) {
  for (size_t i = 1; i < args.size(); ++i) {
    if (std::string(args[i]) != option) continue;
    if (i + 1 >= args.size()) return -1;
    char* end = nullptr;
    long n = std::strtol(args[i + 1], &end, 10);
    args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    return (end && !*end && n >= 1 && n <= 1000000) ? static_cast<int>(n) : -1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Every install draws its own ids (installation id, account); only the
  // scenario runner and tests replay a fixed seed.
  engine::Random::InitState((static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}());
  std::vector<char*> args(argv, argv + argc);
  const int scrollFrames = TakeFrameCount(args, "--scroll-levels");
  const int playFrames = TakeFrameCount(args, "--play-frames");
  argc = static_cast<int>(args.size());
  argv = args.data();
  engine::AppOptions options = engine::ParseAppOptions(
      argc, argv, {"--autoplay", "--example", "--game", "--sample", "--verbose", "--no-local-server", "--loading-picture"});
  if (scrollFrames < 0) options.error = "--scroll-levels needs a number of frames from 1 to 1000000";
  if (playFrames < 0) options.error = "--play-frames needs a number of frames from 1 to 1000000";
  if (options.help) {
    std::printf("%s  --autoplay          drive the sample with scripted input (always on headless)\n"
                "  --example           open the window manager's ExampleWindow over the sample\n"
                "  --game              run the game (the default with a window)\n"
                "  --no-local-server   in a window, do not start the game's own brickvolley-server\n"
                "  --sample            run the toolkit sample even with a window\n"
                "  --verbose           print the game's debug log on stderr (otherwise only errors)\n"
                "  --loading-picture   show only the game's loading picture (with --screenshot,\n"
                "                      write it)\n"
                "  --scroll-levels N   open the level selection with all 1240 levels and scroll\n"
                "                      it from top to bottom in N frames, then print the stats\n"
                "                      of those frames and exit\n"
                "  --play-frames N     play level 400 (in a throw-away store), shooting volley\n"
                "                      after volley, for N frames, then print the stats of\n"
                "                      those frames and exit\n"
                "Without a display, or with --headless and none of these, the bot plays level 1\n"
                "and prints each turn.\n",
                engine::AppUsage(argv[0]).c_str());
    return 0;
  }
  if (!options.error.empty()) {
    std::fprintf(stderr, "%s\n%s", options.error.c_str(), engine::AppUsage(argv[0]).c_str());
    return 2;
  }
  bool autoplay = options.headless;
  bool example = false, gameFlag = false, sampleFlag = false, verbose = false, noLocalServer = false;
  bool loadingPicture = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--verbose") verbose = true;
    if (std::string(argv[i]) == "--no-local-server") noLocalServer = true;
    if (std::string(argv[i]) == "--autoplay") autoplay = true;
    if (std::string(argv[i]) == "--example") example = true;
    if (std::string(argv[i]) == "--game") gameFlag = true;
    if (std::string(argv[i]) == "--sample") sampleFlag = true;
    if (std::string(argv[i]) == "--loading-picture") loadingPicture = true;
  }
  if (loadingPicture) {
    options.loadingColor = game_scene::kOpeningColor;
    return engine::ShowLoadingPicture(options);
  }
  // A player's terminal sees errors only; --verbose shows the debug log and
  // keeps it on whatever the configuration record says.
  engine::Log::SetEchoLevel(verbose ? engine::LogLevel::Info : engine::LogLevel::Error);
  GameConfigHelper::SetDebugBuild(verbose);
  if (scrollFrames > 0) {
    LevelScrollDriver driver(scrollFrames);
    return RunMeasured(options, driver, scrollFrames);
  }
  if (playFrames > 0) {
    PlayDriver driver;
    return RunMeasured(options, driver, playFrames);
  }
  // The game is what a window shows unless the sample is asked for.
  const bool windowed = !options.headless && engine::DisplayAvailable();
  if (!windowed && !gameFlag && !sampleFlag && !example) {
    // The game's own clock and seed: the same game on every run.
    sim::BotOptions bot;
    sim::LevelResult r = sim::PlayLevel(1, bot, [](const sim::TurnReport& t) {
      std::printf("turn %d: angle %g, blocks destroyed %d, score %d\n", t.turn, t.angle, t.blocksDestroyed, t.score);
      std::fflush(stdout);
    });
    if (!r.error.empty()) {
      std::fprintf(stderr, "level 1 could not be played: %s\n", r.error.c_str());
      return 1;
    }
    std::printf("level 1: %s after %d turns, score %d, %d stars\n", r.won ? "won" : "lost", r.turns, r.score, r.stars);
    return r.won ? 0 : 1;
  }
  if (gameFlag || (windowed && !sampleFlag && !example && !autoplay)) {
    // In a window the game brings up its own server, unless the
    // configuration names another one or --no-local-server says not to.
    // The server starts while the window and its renderer do; the scene,
    // whose configuration loader asks it first, waits for it.
    // The thread that starts the server stays (parked) for the life of the
    // game: the server is bound to its parent's death through the thread
    // that spawned it, so a thread that ended would take the server with it.
    std::promise<void> serverStarted;
    std::future<void> serverUp = serverStarted.get_future();
    std::thread serverStart;
    if (windowed && !noLocalServer)
      serverStart = std::thread([&serverStarted] {
        LocalServer::StartForGame();
        serverStarted.set_value();
        std::promise<void>().get_future().wait();  // never answered: parked until exit
      });
    else
      serverStarted.set_value();
    auto build = [&serverUp] {
      serverUp.wait();
      game_scene::Build();
    };
    // --autoplay: leave the level preview and hold an aim on the board (for screenshots).
    auto perFrame = [scripted = gameFlag && autoplay && !options.headless](int frame) {
      if (frame == 10) std::printf("game: %s\n", MainGameWindow::Instance() ? "HUD open" : "HUD missing");
      if (scripted) GameAutoplayStep(frame);
    };
    if (options.headless && options.frames < 0) options.frames = 60;
    options.loadingColor = game_scene::kOpeningColor;
    const int code = engine::RunApp(options, build, perFrame);
    serverUp.wait();  // no scene was built: the start still finishes first
    if (serverStart.joinable()) serverStart.detach();
    return code;
  }

  engine::SampleWindowCtrl* window = nullptr;
  auto build = [&] {
    window = engine::BuildSampleScene();
    if (!window) std::fprintf(stderr, "the sample window template is missing or broken (see the log)\n");
    if (example) {
      using namespace orvia::uiframework;
      RegisterExampleWindow();
      ResourcesMgr::GetInstance()->SetLoadExtraPath("UI/");
      auto w = GameUIManager::GetInstance()->OpenUI<ExampleWindow>();
      std::printf("example window: %s\n", w->CtrlBase() ? "open" : "missing");
    }
  };
  auto perFrame = [&](int frame) {
    if (frame == 0) std::printf("sample window: %s\n", window ? "open" : "missing");
    if (!window || !autoplay) return;
    std::string what = engine::SampleAutoplayStep(*window, frame);
    if (!what.empty()) std::printf("frame %d: %s\n", frame, what.c_str());
  };
  // A run without a window (asked for, or no display to open one on) always autoplays.
  if (!engine::DisplayAvailable()) autoplay = true;
  if (autoplay && options.frames < 0) options.frames = engine::kSampleAutoplayFrames;
  auto onExit = [&] {
    if (window && autoplay) std::printf("clicks %d, log:\n%s", window->clicks, window->log.c_str());
  };
  return engine::RunApp(options, build, perFrame, onExit);
}
