// brickvolley-redpacket-preview: the game's scene (level selection) with the
// reward economy running against canned server answers, driven to one part
// of the red-packet panel, for looking at it and for the docs' screenshots:
//   brickvolley-redpacket-preview --panel waitOpen --variant abroad --screenshot FILE --frames 120
// Panels: waitOpen (the offer), haveOpen (the opened result), balance (the
// balance view), cashTips (not enough to withdraw), fillInfo (the withdrawal
// form), SubInfo (the submitted withdrawal), cashRecord (the last record),
// badges (the HUD's red-packet and diamond pick-up badges).
#include <cstdio>
#include <map>
#include <string>

#include "config/app_platform.h"
#include "config/config_manager.h"
#include "game/brick_manager.h"
#include "platform/prefs.h"
#include "platform/sdl/desktop_app.h"
#include "reward/network_manager.h"
#include "reward/red_envelope_manager.h"
#include "reward/red_packet_triggers.h"
#include "screens/game_scene.h"
#include "screens/main_game_window.h"
#include "screens/player_data_manager.h"

namespace {

const char* const kPanels[] = {"waitOpen", "haveOpen", "balance", "cashTips", "fillInfo", "SubInfo", "cashRecord",
                               "badges"};

// What a server would answer, by request path.
std::string Answer(const std::string& path, const std::string& panel) {
  const bool rich = panel == "fillInfo" || panel == "SubInfo" || panel == "cashRecord";
  if (path == "login/v2")
    return rich ? R"({"id": 1024, "sumCash": 100.0, "cashLimit": 100})"
                : R"({"id": 1024, "sumCash": 12.5, "cashLimit": 100})";
  if (path == "look/ad/v2") return R"({"hasRedPacket": true})";
  if (path == "cash/v2") return R"({"redMoney": 0.36, "sumCash": 12.86, "hasRedPacket": false})";
  if (path == "cash/trigger/v2") return R"({"isCash": true, "surplusCash": 0, "uuid": "3f2a9c01-7b4e-4d2a"})";
  if (path == "cash/record/v2")
    return panel == "cashRecord" ? R"({"uuid": "3f2a9c01-7b4e-4d2a", "cashNum": 100, "createTime": "1735711805000"})"
                                 : "";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  std::string panel = "waitOpen", variant = "abroad";
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--panel" || a == "--variant") && i + 1 < argc) {
      (a == "--panel" ? panel : variant) = argv[++i];
      continue;
    }
    args.push_back(argv[i]);
  }
  engine::AppOptions options = engine::ParseAppOptions(static_cast<int>(args.size()), args.data());
  bool known = variant == "abroad" || variant == "domestic";
  bool knownPanel = false;
  for (const char* p : kPanels) knownPanel |= panel == p;
  if (options.help || !options.error.empty() || !known || !knownPanel) {
    std::fprintf(options.help ? stdout : stderr,
                 "%s\n%s  --panel NAME        waitOpen (default), haveOpen, balance, cashTips, fillInfo, SubInfo, cashRecord, badges\n"
                 "  --variant NAME      abroad (default: dollars, translated texts) or domestic (yuan, Chinese)\n",
                 options.error.c_str(), engine::AppUsage(args[0]).c_str());
    return options.help ? 0 : 2;
  }

  auto build = [&] {
    engine::PlayerPrefs::UseMemoryStore();
    // The domestic variant as a Chinese device sees it.
    if (variant == "domestic") AppPlatform::SetSystemLanguageProvider([] { return std::string("ChineseSimplified"); });
    // The badges sit on the HUD: a first run plays level 1.
    PlayerDataManager::Instance().PlayerMaxLevel(panel == "badges" ? 1 : 23);
    const bool abroad = variant == "abroad";
    ConfigManager<BrickConfig>::Instance().SetLoadedConfigFromJson(
        {{"redPacketConfig",
          {{"isOpenRedEnvelope", true},
           {"isAbroad", abroad},
           {"showGetEffect", false},
           {"firstRedPacketInterval", 0},
           {"redPacketServerUrl", {"http://preview.invalid"}}}},
         // The test source: every video is there and ends at once.
         {"adConfigs", {{{"adID", "debug"}, {"enableReward", true}, {"enableInterstitial", true}}}}});
    // Canned answers instead of a server: each request is answered on the next frame.
    RedEnvelopeManager::SetTransport([panel](const std::shared_ptr<CGBase>& request, int) {
      std::string body = Answer(request->path(), panel);
      if (!body.empty()) NetworkManager::Instance().buffer().Push(Message(request->GetReceiveType(), body));
    });
    game_scene::Build({.startConfigLoader = false});
  };
  auto perFrame = [panel](int frame) {
    RedEnvelopeManager* core = RedEnvelopeManager::Instance();
    if (!core || !core->ctrl()) return;
    RedEnvelopeCtrl& c = *core->ctrl();
    if (frame == 40) {
      if (panel == "waitOpen" || panel == "haveOpen") core->CheckRedPacket();
      if (panel == "balance") core->GetCashHandler();
      if (panel == "cashTips" || panel == "fillInfo" || panel == "SubInfo") {
        core->GetCashHandler();
        core->OpenCashTips();
      }
      if (panel == "cashRecord") core->OpenCashRecord();
    }
    if (frame == 60 && panel == "haveOpen") core->WaitOpenHandler();
    if (frame == 30 && panel == "badges") game_scene::CloseWindow("MapPreviewWindow");
    if (frame == 60 && panel == "badges") {
      // Pick-ups come in play, after the first touch, which ends level 1's tutorial.
      if (MainGameWindow* hud = MainGameWindow::Instance()) hud->OnInputEventHandle(InputType::Down);
      // Pick-ups arriving: the red-packet badge parks, the diamond one slides in and out.
      if (GetRedPacketShowPlane* red = GetRedPacketShowPlane::Instance()) red->ShowIconEffect(2);
      if (GetDiamondShowPlane* diamonds = GetDiamondShowPlane::Instance()) diamonds->ShowIconEffect(5);
    }
    if (frame == 60 && (panel == "fillInfo" || panel == "SubInfo")) {
      if (c.nameInput) c.nameInput->text(core->isAbroad ? "Ann Lee" : "李明");
      if (c.acountInput) c.acountInput->text(core->isAbroad ? "ann@pay.example" : "liming@alipay.example");
      if (c.phoneInput) c.phoneInput->text("13800138000");
    }
    if (frame == 70 && panel == "SubInfo") core->OnSubInfoHandle();
  };
  auto onExit = [] {
    std::string shown;
    if (RedEnvelopeManager* core = RedEnvelopeManager::Instance())
      for (const std::string& p : core->OpenPanels()) shown += " " + p;
    std::printf("RedEnvelope:%s\n", shown.empty() ? " nothing" : shown.c_str());
  };
  return engine::RunApp(options, build, perFrame, onExit);
}
