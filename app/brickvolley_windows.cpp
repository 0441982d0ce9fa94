// brickvolley-windows: opens one of the level-selection windows on its own,
// with a chosen player progress, for looking at and screenshotting it
// without playing up to it.
//   brickvolley-windows --window ChoseLevelWindow --max-level 23
//   brickvolley-windows --window ChoseLevelWindow --open-settings
//   brickvolley-windows --window ChoseLevelWindow --tap-level 26   (a tap on a locked level)
//   brickvolley-windows --window MapPreviewWindow --level 12
//   brickvolley-windows --window WheelWindow --spin-to 4
//   brickvolley-windows --window GoldInfoWindow --gold 5230 --cash 12.5
//   brickvolley-windows --window GetCashWindow --tier 100
//   brickvolley-windows --window ReceiveGoldWindow --gold-won 350
//   brickvolley-windows --window GameScreen      (level 1 with the gold display and a bubble)
//   brickvolley-windows --window GameScreen --mode Infinite --aim   (an endless game, aiming)
//   brickvolley-windows --window GameScreen --level 40 --shoot      (a volley in flight)
// The reward windows show a made-up player (the balances given), without a
// reward server.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "game/ball_manager.h"
#include "game/level_manager.h"
#include "platform/camera.h"
#include "platform/ui/event_system.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/sdl/desktop_app.h"
#include "screens/chose_level_window.h"
#include "screens/localized_text.h"
#include "screens/map_preview_window.h"
#include "reward/bubble_plane.h"
#include "reward/gold_plane.h"
#include "reward/reward_core_link.h"
#include "game/brick_manager.h"
#include "game/game_setting.h"
#include "screens/game_scene.h"
#include "screens/gold_windows.h"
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

// Presses on the launch point at frame 30 and drags up and to the left,
// as a player aims; with `release`, lets go at frame 40.
void AimStep(int frame, bool release) {
  BallManager* balls = BallManager::Instance();
  engine::Camera* cam = engine::Camera::main();
  if (!balls || !cam || frame < 30) return;
  auto screen = [cam](engine::Vec2 world) { return cam->WorldToScreenPoint({world.x, world.y, 0}).xy(); };
  engine::EventSystem& es = engine::EventSystem::Current();
  const engine::Vec2 start = balls->ballStartPos();
  if (frame == 30) es.PointerDown(screen(start + engine::Vec2(0, 1)));
  if (frame > 30 && (frame < 40 || !release)) es.PointerMove(screen(start + engine::Vec2(-1.6f, 5)));
  if (frame == 40 && release) es.PointerUp(screen(start + engine::Vec2(-1.6f, 5)));
}

}  // namespace

int main(int argc, char** argv) {
  engine::Random::InitState(1);
  std::string window = "ChoseLevelWindow";
  int maxLevel = 23, level = 12;
  bool openSettings = false;  // ChoseLevelWindow: pull the settings drawer out
  // GameScreen: the mode played, and whether to hold an aim or to shoot.
  std::string mode = "Normal";
  bool aim = false, shoot = false;
  bool levelGiven = false;
  int tapLevel = 0;  // ChoseLevelWindow: the level button tapped at frame 30
  int spinTo = 0;  // WheelWindow: the slot (1..8) a turntable reply names
  int gold = 5230, goldWon = 350, tier = 100;
  float cash = 12.5f;
  // Our own options first; the rest go to the common parser.
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == "--window" && hasValue) {
      window = argv[++i];
    } else if (a == "--open-settings") {
      openSettings = true;
    } else if (a == "--mode" && hasValue) {
      mode = argv[++i];
      if (mode != "Normal" && mode != "Infinite" && mode != "Hundred") {
        std::fprintf(stderr, "--mode: Normal, Infinite or Hundred\n");
        return 2;
      }
    } else if (a == "--tap-level" && hasValue) {
      if (!ParseInt(argv[++i], tapLevel)) {
        std::fprintf(stderr, "--tap-level needs a level from 1 to %d\n", LevelManager::MaxLevel);
        return 2;
      }
    } else if (a == "--aim") {
      aim = true;
    } else if (a == "--shoot") {
      shoot = true;
    } else if (a == "--spin-to" && hasValue) {
      char* end = nullptr;
      long v = std::strtol(argv[++i], &end, 10);
      if (!end || *end || v < 1 || v > 8) {
        std::fprintf(stderr, "--spin-to needs a slot from 1 to 8\n");
        return 2;
      }
      spinTo = static_cast<int>(v);
    } else if ((a == "--gold" || a == "--gold-won" || a == "--tier") && hasValue) {
      char* end = nullptr;
      long v = std::strtol(argv[++i], &end, 10);
      if (!end || *end || v < 0 || v > 99999999 || (a == "--tier" && v != 50 && v != 100 && v != 200)) {
        std::fprintf(stderr, "%s: a whole number%s\n", a.c_str(), a == "--tier" ? " (50, 100 or 200)" : "");
        return 2;
      }
      (a == "--gold" ? gold : a == "--gold-won" ? goldWon : tier) = static_cast<int>(v);
    } else if (a == "--cash" && hasValue) {
      char* end = nullptr;
      cash = std::strtof(argv[++i], &end);
      if (!end || *end || !(cash >= 0)) {
        std::fprintf(stderr, "--cash: an amount\n");
        return 2;
      }
    } else if ((a == "--max-level" || a == "--level") && hasValue) {
      levelGiven = levelGiven || a == "--level";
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
    std::printf("%s  --window NAME       ChoseLevelWindow (default), MapPreviewWindow, WheelWindow,\n"
                "                      GoldInfoWindow, GetCashWindow, GoldHelpWindow, ReceiveGoldWindow or GameScreen\n"
                "  --open-settings     ChoseLevelWindow: open the settings drawer\n"
                "  --tap-level N       ChoseLevelWindow: tap level N's button at frame 30\n"
                "  --spin-to N         WheelWindow: spin as if the server's reply named slot N (1..8)\n"
                "  --gold N, --cash X  the player's gold and cash (default 5230 and 12.5)\n"
                "  --tier N            GetCashWindow: the tier chosen, 50 (gold), 100 or 200\n"
                "  --gold-won N        ReceiveGoldWindow: the gold a bubble brought (default 350)\n"
                "  --max-level N       highest unlocked level (default 23)\n"
                "  --level N           level shown by the map preview (default 12); GameScreen: the level played (1)\n"
                "  --mode M            GameScreen: Normal (default), Infinite or Hundred\n"
                "  --aim               GameScreen: hold an aim on the board from frame 30\n"
                "  --shoot             GameScreen: aim, then let go at frame 40: the volley flies\n",
                engine::AppUsage(argv[0]).c_str());
    return 0;
  }
  if (!options.error.empty()) {
    std::fprintf(stderr, "%s\n%s", options.error.c_str(), engine::AppUsage(argv[0]).c_str());
    return 2;
  }
  static const std::set<std::string> kWindows = {"ChoseLevelWindow", "MapPreviewWindow", "WheelWindow",
                                                 "GoldInfoWindow",   "GetCashWindow",    "GoldHelpWindow",
                                                 "ReceiveGoldWindow", "GameScreen"};
  if (!kWindows.count(window)) {
    std::fprintf(stderr, "unknown window %s\n", window.c_str());
    return 2;
  }

  // A throw-away progress, so the player's own store is never touched.
  engine::PlayerPrefs::UseMemoryStore();
  PlayerDataManager::SetBallSkinCountProvider([] { return 15; });
  bool opened = false;
  // A made-up player for the reward windows.
  static GCLogin login;
  login.id = 1001;
  login.surplusBubbleCount = 3;
  auto madeUpPlayer = [&gold, &cash] {
    RewardCoreLink& core = RewardCoreLink::Get();
    core.getPlayerGold = [&gold] { return gold; };
    core.setPlayerGold = [&gold](int g) {
      gold = g;
      RewardCoreLink::Get().goldChange.BroadCastEvent();
    };
    core.getPlayerMoney = [&cash] { return cash; };
    core.playerId = [] { return std::int64_t{login.id}; };
    core.gcLogin = [] { return &login; };
  };
  madeUpPlayer();
  if (window == "GameScreen") {
    const bool fromMap = mode != "Normal" || (levelGiven && level != 1);
    auto build = [fromMap, maxLevel, &madeUpPlayer] {
      // Past level 1 the game opens on the map, as for a returning player.
      if (fromMap) PlayerDataManager::Instance().PlayerMaxLevel(std::max(2, maxLevel));
      game_scene::Build({.startConfigLoader = false});
      // The scene wires the gold displays and the bubble to the reward core,
      // which has no player here: they show the made-up one instead.
      madeUpPlayer();
    };
    const GameMode gameMode = mode == "Infinite" ? GameMode::Infinite : mode == "Hundred" ? GameMode::Hundred : GameMode::Normal;
    const int played = levelGiven ? level : 1;
    auto perFrame = [gameMode, played, aim, shoot](int frame) {
      BrickManager* director = BrickManager::Instance();
      if (frame == 5 && director && (gameMode != GameMode::Normal || played != 1)) {
        // What the map's mode buttons and level buttons do (the map is up:
        // this player has passed level 1).
        if (gameMode == GameMode::Normal) {
          director->StartLevel(played);
        } else {
          director->gameMode(gameMode);
          director->StartGame();
        }
        game_scene::CloseWindow("ChoseLevelWindow");
      }
      if (aim || shoot) AimStep(frame, shoot);
      if (frame == 20 && director && !director->isGameStart()) {
        // What the preview's play button does.
        game_scene::CloseWindow("MapPreviewWindow");
        director->isGameStart(true);
        GameSetting::MapPreviewWindowCloseEvent().BroadCastEvent();
      }
      if (frame == 30) {
        GoldPlane::InitAll();
        if (BubblePlane* bubble = BubblePlane::Instance()) bubble->RefreshShowState();
        BubblePlane* bubble = BubblePlane::Instance();
        const bool bubbleShown = bubble && bubble->clickBtn && bubble->clickBtn->gameObject()->activeInHierarchy();
        std::printf("GameScreen: %s, bubble %s, gold %d\n", bubble ? "open" : "missing",
                    bubbleShown ? "shown" : "hidden", RewardCoreLink::Get().PlayerGold());
      }
    };
    return engine::RunApp(options, build, perFrame);
  }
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
    if (window == "GoldInfoWindow" || window == "GetCashWindow" || window == "GoldHelpWindow" ||
        window == "ReceiveGoldWindow") {
      RegisterGoldWindows();
      TipsManager::Install();
      GameUIManager& ui = *GameUIManager::GetInstance();
      if (window == "GoldInfoWindow") opened = ui.OpenUI<GoldInfoWindow>()->CtrlBase() != nullptr;
      if (window == "GoldHelpWindow") opened = ui.OpenUI<GoldHelpWindow>()->CtrlBase() != nullptr;
      if (window == "GetCashWindow") {
        GoldInfoWindow::GoldInfoCashType = static_cast<GoldInfoCashType>(tier);
        opened = ui.OpenUI<GetCashWindow>()->CtrlBase() != nullptr;
      }
      if (window == "ReceiveGoldWindow")
        opened = ui.OpenUI<ReceiveGoldWindow>(std::make_shared<ReceiveGoldParam>(goldWon))->CtrlBase() != nullptr;
    } else if (window == "WheelWindow") {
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
      TipsManager::Install();  // a locked level answers in the toast
      auto map = GameUIManager::GetInstance()->OpenUI<ChoseLevelWindow>();
      opened = map->CtrlBase() != nullptr;
      if (opened && openSettings) map->RefreshSettingPlane();
    } else {
      LevelManager::Instance().currLevel(level);
      LevelManager::Instance().LoadLevelConfig();
      LevelManager::Instance().LoadMapData({});
      opened = GameUIManager::GetInstance()->OpenUI<MapPreviewWindow>()->CtrlBase() != nullptr;
    }
    std::printf("%s: %s\n", window.c_str(), opened ? "open" : "missing");
  };
  // A tap on a level button, as the player's finger would make it.
  auto perFrame = [tapLevel](int frame) {
    if (frame != 30 || tapLevel == 0) return;
    auto map = orvia::uiframework::GameUIManager::GetInstance()->GetUI<ChoseLevelWindow>();
    if (!map || !map->_sameItemSizeListManager) return;
    const int count = static_cast<int>(map->_sameItemSizeListManager->listDatas.size());
    for (int p = 0; p < count; ++p) {
      auto* item = dynamic_cast<LevelChoseListItem*>(map->_sameItemSizeListManager->ShownItem(p));
      if (!item || item->levelNum != tapLevel) continue;
      engine::Button* button = item->lockObj && item->lockObj->activeSelf() ? item->lockBtn : item->startGameBtn;
      if (button) button->Click();
      std::printf("tapped level %d (%s)\n", tapLevel, button == item->lockBtn ? "locked" : "open");
      return;
    }
    std::printf("level %d is not on screen\n", tapLevel);
  };
  return engine::RunApp(options, build, perFrame);
}
