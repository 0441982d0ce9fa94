// brickvolley-endflow-preview: opens one end-of-level window with a sample
// result (a first win of level 12 with three stars), for looking at the
// layout and for the docs' screenshot:
//   brickvolley-endflow-preview [--window GameWinWindow] [--language CN] --screenshot FILE --frames 150
//   brickvolley-endflow-preview --window GameLoseWindow --mode Infinite  (an endless game's end)
// `--window CommentPromptWindow` is that win followed by the rating prompt,
// as the game offers it from the configured level on.
#include <cstdio>
#include <string>

#include "config/app_config.h"
#include "platform/camera.h"
#include "platform/ui/font_asset.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/sdl/desktop_app.h"
#include "screens/end_windows.h"
#include "screens/local_language_localization_manager.h"
#include "screens/localization_table.h"
#include "screens/comment_prompt_window.h"
#include "screens/language_localization_manager.h"
#include "screens/localized_text.h"
#include "screens/player_data_manager.h"

int main(int argc, char** argv) {
  std::string windowName = "GameWinWindow";
  GameMode mode = GameMode::Normal;  // --mode Infinite|Hundred: an endless game's end
  // The window name is not a common option: take it out before parsing.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::string(argv[i]) == "--window" && i + 1 < argc) {
      windowName = argv[++i];
      continue;
    }
    if (std::string(argv[i]) == "--mode" && i + 1 < argc) {
      const std::string name = argv[++i];
      if (name != "Infinite" && name != "Hundred" && name != "Normal") {
        std::fprintf(stderr, "unknown mode %s (Normal, Infinite or Hundred)\n", name.c_str());
        return 2;
      }
      mode = name == "Infinite" ? GameMode::Infinite : name == "Hundred" ? GameMode::Hundred : GameMode::Normal;
      continue;
    }
    if (std::string(argv[i]) == "--language" && i + 1 < argc) {
      // The game's texts and the library's (the rating prompt) in that
      // language; the game's table has no Japanese or Korean and shows
      // English then, as on such a device.
      const std::string name = argv[++i];
      LocalLanguageLocalizationManager::previewLanguage = LocalLanguageLocalizationManager::LanguageNamed(name);
      orvia::LanguageLocalizationManager::previewLanguage = orvia::LanguageLocalizationManager::LanguageNamed(name);
      if (!LocalLanguageLocalizationManager::previewLanguage && !orvia::LanguageLocalizationManager::previewLanguage) {
        std::fprintf(stderr, "unknown language %s (CN, EN, JP, KR, PT, ES, ID, MaLai, PH, TH or VN)\n", name.c_str());
        return 2;
      }
      if (!LocalLanguageLocalizationManager::previewLanguage)
        LocalLanguageLocalizationManager::previewLanguage = LocalLanguageLocalizationManager::LanguageNamed("EN");
      const char* tags[][2] = {{"JP", "ja"}, {"KR", "ko"}, {"CN", "zh-Hans"}};
      for (auto& t : tags)
        if (name == t[0]) engine::Fonts::SetTextLanguage(t[1]);
      continue;
    }
    args.push_back(argv[i]);
  }
  engine::AppOptions options = engine::ParseAppOptions(static_cast<int>(args.size()), args.data());
  if (options.help || !options.error.empty()) {
    std::fprintf(options.help ? stdout : stderr, "%s\n%s  --window NAME       PauseWindow, LoseChanceWindow, GameWinWindow, GameLoseWindow\n"
                 "                      or CommentPromptWindow (the win with the rating prompt over it)\n"
                 "  --mode NAME         Normal (default), Infinite or Hundred: which game ended\n"
                 "  --language NAME     show the texts in that language (CN, EN, JP, KR, PT, ES, ID, MaLai, PH, TH, VN)\n",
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
    // The endless records as such a player has them: the best is above this
    // game's result (a preview plays no game that could have raised it).
    player.PlayerInfiniteMaxRound(18);
    player.PlayerHundredMaxScore(6350);
    EndFlowGame& g = EndFlowGame::Get();
    g = EndFlowGame{};
    g.currLevel = [] { return 12; };
    g.currGameModeName = [mode] {
      if (mode == GameMode::Infinite) return LocalLanguageLocalizationManager::Localize("无尽模式");
      if (mode == GameMode::Hundred) return LocalLanguageLocalizationManager::Localize("百球模式");
      return FormatText(LocalLanguageLocalizationManager::Localize("第几关"), {" 12 "});
    };
    g.levelScore = [] { return 4860; };
    g.levelStarCount = [] { return 3; };
    g.gameMode = [mode] { return mode; };
    g.localize = [](const std::string& key) { return LocalLanguageLocalizationManager::Localize(key); };
    g.currShootRound = [] { return 11; };
    StarReward::starsGained = [] { return 3; };
    LevelProgressPlane::source().playerMaxLevel = [] { return 13; };
    LevelProgressPlane::source().newBreakLevel = [] { return true; };
    if (windowName == "CommentPromptWindow") {
      // The win itself offers the prompt: level 12 is past the configured level.
      InstallCommentPrompt();
      OpenEndFlowWindow("GameWinWindow");
    } else if (!OpenEndFlowWindow(windowName)) {
      std::fprintf(stderr, "no such window: %s\n", windowName.c_str());
    }
  };
  return engine::RunApp(options, build);
}
