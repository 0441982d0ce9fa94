// One frame of the level map scrolling (1240 levels, all unlocked), as the
// window draws it: the engine's update and layout with the draw list, and
// the SDL renderer rasterising that list, through the atlas and batches
// ("shortcuts") or texture by texture. The renderer runs on a hidden window
// when a display is there (run under xvfb-run for the software GL path the
// README's measurement uses), else on SDL's software renderer.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/application.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/sdl/desktop_app.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/ui/draw_list.h"
#include "screens/chose_level_window.h"
#include "screens/localized_text.h"
#include "screens/player_data_manager.h"

using namespace engine;

namespace {

// The level map open at its top; each Advance() scrolls it one frame's step
// (the whole map in 600 frames) and wraps back to the top at the end.
class ScrollingMap {
 public:
  ScrollingMap() {
    Log::SetEcho(false);
    Engine::Instance().Reset();
    Screen::SetSize(1080, 1920);
    PlayerPrefs::UseMemoryStore();
    PlayerDataManager::SetBallSkinCountProvider([] { return 15; });
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>();
    RegisterSelectionWindows();
    RegisterLabelComponents();
    orvia::uiframework::ResourcesMgr::GetInstance()->SetLoadExtraPath("UI/");
    PlayerDataManager& player = PlayerDataManager::Instance();
    player.PlayerMaxLevel(PlayerDataManager::kMaxLevel);
    for (int n = 1; n < PlayerDataManager::kMaxLevel; ++n) player.SavePlayerLevelData(PlayerLevelData{n, 1 + n % 3, 0});
    window_ = orvia::uiframework::GameUIManager::GetInstance()->OpenUI<ChoseLevelWindow>();
    Engine::Instance().Run(60);  // opened and settled
    list_ = window_->choseLevelCtrl->LevelListScrollRect;
  }
  ~ScrollingMap() {
    PlayerDataManager::SetBallSkinCountProvider(nullptr);
    Engine::Instance().Reset();
  }
  void Advance() {
    position_ -= 1.0f / 600;
    if (position_ < 0) position_ = 1;
    list_->verticalNormalizedPosition(position_);
    Engine::Instance().Step(1.0 / 60);
  }
  int shownItems() const { return static_cast<int>(window_->_sameItemSizeListManager->listItems.size()); }

 private:
  std::shared_ptr<ChoseLevelWindow> window_;
  ScrollRect* list_ = nullptr;
  float position_ = 1;
};

void BM_LevelMapScrollFrame(benchmark::State& state) {
  ScrollingMap map;
  DrawList dl;
  for (auto _ : state) {
    map.Advance();
    BuildDrawList(dl);
    benchmark::DoNotOptimize(dl.commands.data());
  }
  state.counters["commands"] = static_cast<double>(dl.commands.size());
  state.counters["items"] = map.shownItems();
}
BENCHMARK(BM_LevelMapScrollFrame)->Unit(benchmark::kMillisecond);

// A renderer on a hidden 1080 x 1920 window, or on a software surface.
struct Target {
  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  Target() {
    if (DisplayAvailable() && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      window = SDL_CreateWindow("bench", 0, 0, 1080, 1920, SDL_WINDOW_HIDDEN);
      if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    }
    if (!renderer) {
      surface = SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_ARGB8888);
      renderer = SDL_CreateSoftwareRenderer(surface);
    }
  }
  ~Target() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (surface) SDL_FreeSurface(surface);
  }
};

void BM_RenderLevelMapFrame(benchmark::State& state) {
  const bool shortcuts = state.range(0) != 0;
  ScrollingMap map;
  Target target;
  if (!target.renderer) {
    state.SkipWithError("no SDL renderer");
    return;
  }
  sdl::FontSet fonts;
  const bool haveFonts = fonts.Open();
  {
    sdl::Renderer renderer(target.renderer, haveFonts ? &fonts : nullptr, shortcuts);
    DrawList dl;
    for (auto _ : state) {
      map.Advance();
      BuildDrawList(dl);
      renderer.Draw(dl, 1080, 1920);
      SDL_RenderPresent(target.renderer);  // waits for the rasteriser
    }
    state.counters["batches"] = renderer.lastBatches();
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(target.renderer, &info);
    state.SetLabel(std::string(info.name ? info.name : "?") + (shortcuts ? ", atlas and batches" : ", texture by texture"));
  }
  fonts.Close();
}
BENCHMARK(BM_RenderLevelMapFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
