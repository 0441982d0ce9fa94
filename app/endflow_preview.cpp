// brickvolley-endflow-preview: opens one end-of-level window with a sample
// result (a first win of level 12 with three stars), for looking at the
// layout and for the docs' screenshot:
//   brickvolley-endflow-preview [--window GameWinWindow] [--language CN] --screenshot FILE --frames 150
#include <cstdio>
#include <string>

#include "platform/camera.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/sdl/desktop_app.h"
#include "screens/end_windows.h"
#include "screens/local_language_localization_manager.h"
#include "screens/localization_table.h"
#include "screens/localized_text.h"
#include "screens/player_data_manager.h"

int main(int argc, char** argv) {
  std::string windowName = "GameWinWindow";
  // The window name is not a common option: take it out before parsing.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::string(argv[i]) == "--window" && i + 1 < argc) {
      windowName = argv[++i];
      continue;
    }
    if (std::string(argv[i]) == "--language" && i + 1 < argc) {
      const std::string name = argv[++i];
      LocalLanguageLocalizationManager::previewLanguage = LocalLanguageLocalizationManager::LanguageNamed(name);
      if (!LocalLanguageLocalizationManager::previewLanguage) {
        std::fprintf(stderr, "unknown language %s (CN, EN, PT, ES, ID, MaLai, PH, TH or VN)\n", name.c_str());
        return 2;
      }
      continue;
    }
    args.push_back(argv[i]);
  }
  engine::AppOptions options = engine::ParseAppOptions(static_cast<int>(args.size()), args.data());
  if (options.help || !options.error.empty()) {
    std::fprintf(options.help ? stdout : stderr, "%s\n%s  --window NAME       PauseWindow, LoseChanceWindow, GameWinWindow or GameLoseWindow\n"
                 "  --language NAME     show that column of the game texts (CN, EN, PT, ES, ID, MaLai, PH, TH, VN)\n",
                 options.error.c_str(), engine::AppUsage(args[0]).c_str());
    return options.help ? 0 : 2;
  }

  auto build = [&] {
    engine::PlayerPrefs::UseMemoryStore();
    engine::GameObject* camGo = engine::GameObject::Create("Main Camera");
    camGo->tag = "MainCamera";
    camGo->transform().localPosition({0, 0, -10});
    camGo->AddComponent<engine::Camera>()->backgroundColor = {0.16f, 0.22f, 0.45f, 1};

    RegisterLabelComponents();
    RegisterEndFlowWindows();
    orvia::uiframework::ResourcesMgr::GetInstance()->SetLoadExtraPath("UI/");
    // A sample result instead of a played level.
    PlayerDataManager& player = PlayerDataManager::Instance();
    player.AddDiamond(1280 - player.PlayerDiamond(), false);
    player.PlayerMaxLevel(13);
    player.PlayerTotalStar(31);
    player.PlayerStarRewardProgress(30);
    EndFlowGame& g = EndFlowGame::Get();
    g = EndFlowGame{};
    g.currLevel = [] { return 12; };
    g.currGameModeName = [] { return FormatText(LocalLanguageLocalizationManager::Localize("第几关"), {"12"}); };
    g.levelScore = [] { return 4860; };
    g.levelStarCount = [] { return 3; };
    StarReward::starsGained = [] { return 3; };
    LevelProgressPlane::source().playerMaxLevel = [] { return 13; };
    LevelProgressPlane::source().newBreakLevel = [] { return true; };
    if (!OpenEndFlowWindow(windowName)) std::fprintf(stderr, "no such window: %s\n", windowName.c_str());
  };
  return engine::RunApp(options, build);
}
