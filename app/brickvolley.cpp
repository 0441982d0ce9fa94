// brickvolley: the desktop app. Until the game's windows exist it shows the
// UI toolkit's sample window over a few world sprites. Without a display (or
// with --headless) the same scene runs headless and an autoplay script
// drives it, printing what happened.
#include <cstdio>
#include <random>
#include <string>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/sdl/desktop_app.h"
#include "platform/ui/sample_window.h"
#include "ui/example_window.h"

int main(int argc, char** argv) {
  // Every install draws its own ids (installation id, account); only the
  // scenario runner and tests replay a fixed seed.
  engine::Random::InitState((static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}());
  engine::AppOptions options = engine::ParseAppOptions(argc, argv, {"--autoplay", "--example"});
  if (options.help) {
    std::printf("%s  --autoplay          drive the sample with scripted input (always on headless)\n"
                "  --example           open the window manager's ExampleWindow over the sample\n",
                engine::AppUsage(argv[0]).c_str());
    return 0;
  }
  if (!options.error.empty()) {
    std::fprintf(stderr, "%s\n%s", options.error.c_str(), engine::AppUsage(argv[0]).c_str());
    return 2;
  }
  bool autoplay = options.headless;
  bool example = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--autoplay") autoplay = true;
    if (std::string(argv[i]) == "--example") example = true;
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
