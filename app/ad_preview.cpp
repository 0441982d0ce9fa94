// brickvolley-adpreview: the game's scene with ads from our desktop ad
// network, driven to one ad for a look at it and for the docs' screenshots:
//   brickvolley-adpreview --ad reward  --screenshot FILE --frames 300   rewarded video mid-countdown
//   brickvolley-adpreview --ad interstitial --screenshot FILE --frames 400  interstitial after its 5 s: closable
//   brickvolley-adpreview --ad banner  --screenshot FILE --frames 120   the banner under play
//   brickvolley-adpreview --ad native  --screenshot FILE --frames 120   the native ad on the win window
//   brickvolley-adpreview --ad gold    --screenshot FILE --frames 120   the native ad on the gold window
#include <cstdio>
#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "ads/desktop_ad_network.h"
#include "ads/max_ad_adapter.h"
#include "platform/application.h"
#include "config/config_manager.h"
#include "game/brick_manager.h"
#include "game/game_setting.h"
#include "platform/prefs.h"
#include "platform/sdl/desktop_app.h"
#include "reward/brick_ad_manager.h"
#include "screens/end_flow_widgets.h"
#include "screens/end_windows.h"
#include "screens/game_scene.h"
#include "screens/gold_windows.h"
#include "screens/local_language_localization_manager.h"
#include "screens/localization_table.h"

namespace {

BrickConfig PreviewRecord() {
  BrickConfig record;
  AdConfig source;
  source.adID = "max";
  source.enableReward = source.enableInterstitial = source.enableBanner = source.enableNative = true;
  source.rewardID = "house-reward";
  source.interstitialID = "house-inter";
  source.bannerID = "house-banner";
  source.nativeID = "house-native";
  source.extraInfo = "loadSeconds=0.2;rewardSeconds=15;interstitialSeconds=5";
  record.adConfigs = std::vector<AdConfig>{source};
  record.showCommentLevel = 100000;  // no rating prompt over the win window
  return record;
}

}  // namespace

int main(int argc, char** argv) {
  std::string ad = "reward";
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::string(argv[i]) == "--ad" && i + 1 < argc) {
      ad = argv[++i];
      continue;
    }
    args.push_back(argv[i]);
  }
  engine::AppOptions options = engine::ParseAppOptions(static_cast<int>(args.size()), args.data());
  if (options.help || !options.error.empty() || (ad != "reward" && ad != "interstitial" && ad != "banner" && ad != "native" && ad != "gold")) {
    std::fprintf(options.help ? stdout : stderr, "%s\n%s  --ad KIND           reward, interstitial, banner, native or gold\n",
                 options.error.c_str(), engine::AppUsage(args[0]).c_str());
    return options.help ? 0 : 2;
  }

  auto build = [&] {
    engine::PlayerPrefs::UseMemoryStore();
    ConfigManager<BrickConfig>::Instance().SetLoadedConfig(PreviewRecord());
    game_scene::Build({.holdStartUpChoice = true, .startConfigLoader = false});
  };
  auto perFrame = [&](int frame) {
    BrickManager* director = BrickManager::Instance();
    if (!director) return;
    if (ad == "reward") {
      if (frame == 1) director->RunStartUpChoice();
      if (frame == 40) BrickADManager::Instance().ShowRewardVideo("freeBorn", [] { std::printf("reward earned\n"); });
    } else if (ad == "interstitial") {
      if (frame == 1) director->RunStartUpChoice();
      if (frame == 40)
        BrickADManager::Instance().ShowInterstitialWithKey("passLevel", false, [] { std::printf("interstitial closed\n"); });
    } else if (ad == "banner") {
      if (frame == 1) director->RunStartUpChoice();
      if (frame == 40) {
        // What the preview's play button does.
        game_scene::CloseWindow("MapPreviewWindow");
        director->isGameStart(true);
        GameSetting::MapPreviewWindowCloseEvent().BroadCastEvent();
      }
    } else if (ad == "gold") {
      if (frame == 1) director->RunStartUpChoice();
      // What a tapped bubble opens: its gold, announced.
      if (frame == 20)
        orvia::uiframework::GameUIManager::GetInstance()->OpenUI<ReceiveGoldWindow>(
            std::make_shared<ReceiveGoldParam>(250));
    } else if (frame == 20) {
      // A sample result: a first win of level 12 with three stars.
      EndFlowGame& g = EndFlowGame::Get();
      g.currLevel = [] { return 12; };
      g.currGameModeName = [] { return FormatText(LocalLanguageLocalizationManager::Localize("第几关"), {" 12 "}); };
      g.levelScore = [] { return 4860; };
      g.levelStarCount = [] { return 3; };
      StarReward::starsGained = [] { return 3; };
      if (!OpenEndFlowWindow("GameWinWindow")) std::fprintf(stderr, "the win window did not open\n");
    }
  };
  auto onExit = [&] {
    auto state = DesktopAdNetwork::Instance().State();
    std::printf("full-screen ad: %s, banners: %zu, native ads: %zu\n",
                state.fullScreen ? (std::to_string(state.fullScreen->remaining) + " s left").c_str() : "none",
                state.banners.size(), state.mrecs.size());
    std::printf("screen %.0f dpi: 300 x 250 dp = %d x %d px\n", engine::Screen::dpi(), MaxAdAdapter::Dp2Px(300),
                MaxAdAdapter::Dp2Px(250));
  };
  return engine::RunApp(options, build, perFrame, onExit);
}
