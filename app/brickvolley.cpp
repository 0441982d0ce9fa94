// brickvolley: the desktop app. In a window it runs the game (--game, the
// default there). Without a display (or with --headless) the validation bot
// plays level 1 through the game core and prints each turn; --game, --sample
// and --example run those scenes headless instead.
#include <cstdio>
#include <random>
#include <string>

#include "game/ball_manager.h"
#include "game/brick_manager.h"
#include "game/game_setting.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/ui/event_system.h"
#include "platform/random.h"
#include "platform/sdl/desktop_app.h"
#include "platform/ui/sample_window.h"
#include "screens/game_scene.h"
#include "screens/main_game_window.h"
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

}  // namespace

int main(int argc, char** argv) {
  // Every install draws its own ids (installation id, account); only the
  // scenario runner and tests replay a fixed seed.
  engine::Random::InitState((static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}());
  engine::AppOptions options = engine::ParseAppOptions(argc, argv, {"--autoplay", "--example", "--game", "--sample"});
  if (options.help) {
    std::printf("%s  --autoplay          drive the sample with scripted input (always on headless)\n"
                "  --example           open the window manager's ExampleWindow over the sample\n"
                "  --game              run the game (the default with a window)\n"
                "  --sample            run the toolkit sample even with a window\n"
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
  bool example = false, gameFlag = false, sampleFlag = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--autoplay") autoplay = true;
    if (std::string(argv[i]) == "--example") example = true;
    if (std::string(argv[i]) == "--game") gameFlag = true;
    if (std::string(argv[i]) == "--sample") sampleFlag = true;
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
    auto build = [] { game_scene::Build(); };
    // --autoplay: leave the level preview and hold an aim on the board (for screenshots).
    auto perFrame = [scripted = gameFlag && autoplay && !options.headless](int frame) {
      if (frame == 10) std::printf("game: %s\n", MainGameWindow::Instance() ? "HUD open" : "HUD missing");
      if (scripted) GameAutoplayStep(frame);
    };
    if (options.headless && options.frames < 0) options.frames = 60;
    return engine::RunApp(options, build, perFrame);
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
