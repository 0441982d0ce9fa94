// brickvolley: the desktop app. Until the game's windows exist it shows the
// UI toolkit's sample window over a few world sprites (--autoplay drives it
// with a script). Without a display (or with --headless) the validation bot
// plays level 1 through the game core and prints each turn.
#include <cstdio>
#include <random>
#include <string>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/sdl/desktop_app.h"
#include "platform/ui/sample_window.h"
#include "sim/bot.h"

int main(int argc, char** argv) {
  // Every install draws its own ids (installation id, account); only the
  // scenario runner and tests replay a fixed seed.
  engine::Random::InitState((static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}());
  engine::AppOptions options = engine::ParseAppOptions(argc, argv, {"--autoplay"});
  if (options.help) {
    std::printf("%s  --autoplay          drive the sample window with scripted input\n"
                "Without a display, or with --headless, the bot plays level 1 and prints each turn.\n",
                engine::AppUsage(argv[0]).c_str());
    return 0;
  }
  if (!options.error.empty()) {
    std::fprintf(stderr, "%s\n%s", options.error.c_str(), engine::AppUsage(argv[0]).c_str());
    return 2;
  }
  if (options.headless || !engine::DisplayAvailable()) {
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
  bool autoplay = false;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--autoplay") autoplay = true;

  engine::SampleWindowCtrl* window = nullptr;
  auto build = [&] {
    window = engine::BuildSampleScene();
    if (!window) std::fprintf(stderr, "the sample window template is missing or broken (see the log)\n");
  };
  auto perFrame = [&](int frame) {
    if (frame == 0) std::printf("sample window: %s\n", window ? "open" : "missing");
    if (!window || !autoplay) return;
    std::string what = engine::SampleAutoplayStep(*window, frame);
    if (!what.empty()) std::printf("frame %d: %s\n", frame, what.c_str());
  };
  if (autoplay && options.frames < 0) options.frames = engine::kSampleAutoplayFrames;
  auto onExit = [&] {
    if (window && autoplay) std::printf("clicks %d, log:\n%s", window->clicks, window->log.c_str());
  };
  return engine::RunApp(options, build, perFrame, onExit);
}
