// brickvolley-windows: opens one of the level-selection windows on its own,
// with a chosen player progress, for looking at and screenshotting it
// without playing up to it.
//   brickvolley-windows --window ChoseLevelWindow --max-level 23
//   brickvolley-windows --window MapPreviewWindow --level 12
//   brickvolley-windows --window WheelWindow --spin-to 4
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/level_manager.h"
#include "platform/camera.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/sdl/desktop_app.h"
#include "screens/chose_level_window.h"
#include "screens/localized_text.h"
#include "screens/map_preview_window.h"
#include "screens/tips_manager.h"
#include "screens/wheel_window.h"
#include "screens/player_data_manager.h"
#include "ui/game_ui_manager.h"

namespace {

bool ParseInt(const char* text, int& out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!end || *end || end == text || v < 1 || v > LevelManager::MaxLevel) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  engine::Random::InitState(1);
  std::string window = "ChoseLevelWindow";
  int maxLevel = 23, level = 12;
  int spinTo = 0;  // WheelWindow: the slot (1..8) a turntable reply names
  // Our own options first; the rest go to the common parser.
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == "--window" && hasValue) {
      window = argv[++i];
    } else if (a == "--spin-to" && hasValue) {
      char* end = nullptr;
      long v = std::strtol(argv[++i], &end, 10);
      if (!end || *end || v < 1 || v > 8) {
        std::fprintf(stderr, "--spin-to needs a slot from 1 to 8\n");
        return 2;
      }
      spinTo = static_cast<int>(v);
    } else if ((a == "--max-level" || a == "--level") && hasValue) {
      if (!ParseInt(argv[i + 1], a == "--level" ? level : maxLevel)) {
        std::fprintf(stderr, "%s needs a level from 1 to %d\n", a.c_str(), LevelManager::MaxLevel);
        return 2;
      }
      ++i;
    } else {
      rest.push_back(argv[i]);
    }
  }
  engine::AppOptions options = engine::ParseAppOptions(static_cast<int>(rest.size()), rest.data());
  if (options.help) {
    std::printf("%s  --window NAME       ChoseLevelWindow (default), MapPreviewWindow or WheelWindow\n"
                "  --spin-to N         WheelWindow: spin as if the server's reply named slot N (1..8)\n"
                "  --max-level N       highest unlocked level (default 23)\n"
                "  --level N           level shown by the map preview (default 12)\n",
                engine::AppUsage(argv[0]).c_str());
    return 0;
  }
  if (!options.error.empty()) {
    std::fprintf(stderr, "%s\n%s", options.error.c_str(), engine::AppUsage(argv[0]).c_str());
    return 2;
  }
  if (window != "ChoseLevelWindow" && window != "MapPreviewWindow" && window != "WheelWindow") {
    std::fprintf(stderr, "unknown window %s\n", window.c_str());
    return 2;
  }

  // A throw-away progress, so the player's own store is never touched.
  engine::PlayerPrefs::UseMemoryStore();
  PlayerDataManager::SetBallSkinCountProvider([] { return 15; });
  bool opened = false;
  auto build = [&] {
    using namespace orvia::uiframework;
    engine::GameObject* cam = engine::GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().localPosition({0, 0, -10});
    cam->AddComponent<engine::Camera>()->backgroundColor = {0.35f, 0.76f, 0.96f, 1};
    RegisterSelectionWindows();
    RegisterWheelWindow();
    RegisterLabelComponents();
    ResourcesMgr::GetInstance()->SetLoadExtraPath("UI/");
    PlayerDataManager& player = PlayerDataManager::Instance();
    player.PlayerMaxLevel(maxLevel);
    // A believable history: earlier levels with one to three stars.
    for (int n = 1; n < maxLevel; ++n) player.SavePlayerLevelData(PlayerLevelData{n, 1 + (n * 7) % 3, 1000 * n});
    if (window == "WheelWindow") {
      TipsManager::Install();  // the prize is announced in the toast
      player.surplusTurntableNum = 5;
      auto wheel = GameUIManager::GetInstance()->OpenUI<WheelWindow>();
      opened = wheel->CtrlBase() != nullptr;
      if (spinTo > 0) {
        GCTurnTableTrigger reply;
        reply.areaID = spinTo;
        reply.surplusTurntableNum = 4;
        wheel->StartWheel(reply);
      }
    } else if (window == "ChoseLevelWindow") {
      opened = GameUIManager::GetInstance()->OpenUI<ChoseLevelWindow>()->CtrlBase() != nullptr;
    } else {
      LevelManager::Instance().currLevel(level);
      LevelManager::Instance().LoadLevelConfig();
      LevelManager::Instance().LoadMapData({});
      opened = GameUIManager::GetInstance()->OpenUI<MapPreviewWindow>()->CtrlBase() != nullptr;
    }
    std::printf("%s: %s\n", window.c_str(), opened ? "open" : "missing");
  };
  return engine::RunApp(options, build);
}
