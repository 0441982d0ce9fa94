#include "screens/reward_wiring.h"

#include "tracking/data_tracking_manager.h"

#include "config/config_manager.h"
#include "config/game_config_manager.h"
#include "game/ball_manager.h"
#include "game/block_manager.h"
#include "game/brick_manager.h"
#include "game/effect_manager.h"
#include "game/game_setting.h"
#include "game/level_manager.h"
#include "platform/log.h"
#include "screens/end_windows.h"
#include "screens/gold_windows.h"
#include "screens/language_localization_manager.h"
#include "reward/bubble_plane.h"
#include "reward/gold_plane.h"
#include "reward/red_envelope_manager.h"
#include "reward/red_packet_triggers.h"
#include "reward/red_packet_widgets.h"

namespace reward_wiring {

namespace {

// Whether the scene runs the configuration loader (else the record installed
// at build time is the loaded one).
bool& LoaderRuns() {
  static bool runs = false;
  return runs;
}
bool& DirectlyLoaded() {
  static bool loaded = false;
  return loaded;
}
bool& PausedBeforeOpen() {
  static bool paused = false;
  return paused;
}

// While the dialog is up the balls hold still; they go on afterwards unless
// play was paused before.
void OnPanelOpen() {
  BallManager* balls = BallManager::Instance();
  PausedBeforeOpen() = balls && balls->isPause();
  if (balls) balls->PauseAllBall(true);
}
void OnPanelClose() {
  if (BallManager* balls = BallManager::Instance(); balls && !PausedBeforeOpen()) balls->PauseAllBall(false);
}

void InitCore(const RedPacketConfig& config, std::function<void()> onOpen, std::function<void()> onClose) {
  RedEnvelopeManager* core = RedEnvelopeManager::Instance();
  if (!core) return;
  core->Init(config, std::make_shared<BrickRedPacketListener>());
  core->AddRedPacketOpenAction(std::move(onOpen));
  core->AddRedPacketCloseAction(std::move(onClose));
}

void InitFromCurrentRecord() {
  if (LoaderRuns()) {
    GameConfigManager::Instance()->InitRedPacket();
    return;
  }
  auto record = GameConfigHelper::GetConfig<BrickConfig>();
  if (record->redPacketConfig.isOpenRedEnvelope) InitCore(record->redPacketConfig, OnPanelOpen, OnPanelClose);
}

template <class Badge>
std::optional<RewardIconPanel> BadgePanel() {
  Badge* badge = Badge::Instance();
  if (!badge) return std::nullopt;
  engine::Ref<Badge> ref(badge);
  RewardIconPanel panel;
  panel.GetEndPos = [ref] { return ref ? ref->GetEndPos() : engine::Vec3{}; };
  panel.ShowIconEffect = [ref](int n) {
    if (ref) ref->ShowIconEffect(n);
  };
  return panel;
}

}  // namespace

void Install(bool loaderRuns) {
  LoaderRuns() = loaderRuns;
  RegisterRewardComponents();
  engine::GameObject::Create("RedEnvelopeManager")->AddComponent<RedEnvelopeManager>();

  RedEnvelopeManager::Hooks& core = RedEnvelopeManager::hooks();
  core = {};
  core.localize = [](const std::string& key) { return orvia::LanguageLocalizationManager::Localize(key); };
  core.showTips = [](const std::string& text) { GameSetting::ShowTips(text); };
  InstallGoldWiring();  // gold list, gold displays, bubble, wheel and reminders
  // Each login reply asks for the session's login report; the trackers get
  // it once, when they can take it (the own tracker only after a record is
  // published, which is usually later than the first login).
  core.onLogin = [gold = core.onLogin](const GCLogin& reply) {
    if (gold) gold(reply);
    if (DataTrackingManager::IsInstantiated()) DataTrackingManager::Instance()->SessionLogin();
  };
  Red1AbroadPayImg::nativeLanguage() = [] {
    return std::string(orvia::NativeSystemLanguageName(orvia::LanguageLocalizationManager::GetNativeSystem()));
  };

  // Taps on the gold display and on the bubble are analytics events.
  auto track = [](const std::string& name, const std::map<std::string, std::string>& parameters) {
    if (DataTrackingManager::IsInstantiated()) DataTrackingManager::Instance()->trackEvent(name, parameters);
  };
  GoldPlane::track() = track;
  BubblePlane::track() = track;

  BrickRedPacketListener::hooks() = {};
  BrickRedPacketListener::hooks().trackMLP = [](MLPKEY key, bool isNew) { BrickManager::trackMLP(key, isNew); };
  BrickRedPacketListener::hooks().trackingRegister = [] {
    if (DataTrackingManager* m = DataTrackingManager::Instance()) m->trackingRegister();
  };

  BallManager::hooks().isShowRedEnvelope = [] {
    RedEnvelopeManager* c = RedEnvelopeManager::Instance();
    return c && c->isShowingRedEnvelope();
  };
  EndFlowGame::Get().isShowingRedEnvelope = [] {
    RedEnvelopeManager* c = RedEnvelopeManager::Instance();
    return c && c->isShowingRedEnvelope();
  };
  if (BlockManager* board = BlockManager::Instance())
    board->hooks.checkRedPacket = [] {
      RedEnvelopeManager* c = RedEnvelopeManager::Instance();
      if (!c) return;
      // The record is read on each use: one published with the economy
      // switched off stops the offers (and hides the entry) in the same run.
      if (!GameConfigHelper::GetConfig<BrickConfig>()->redPacketConfig.isOpenRedEnvelope) {
        if (c->isInit) c->Hide();
        return;
      }
      if (c->isInit) c->Show();
      c->CheckRedPacket();
    };
  if (auto* effects = engine::Scene::Current().FindObjectOfType<EffectManager>()) {
    effects->hooks.redPacketPanel = [] { return BadgePanel<GetRedPacketShowPlane>(); };
    effects->hooks.diamondPanel = [] { return BadgePanel<GetDiamondShowPlane>(); };
  }
  LevelManager::Instance().onRedPacketCleared = [] {
    if (GetRedPacketShowPlane* badge = GetRedPacketShowPlane::Instance()) badge->HideIconEffect();
  };

  RedPacketPlane::hooks() = {};
  RedPacketPlane::hooks().isConfigLoaded = IsConfigLoaded;
  RedPacketPlane::hooks().initRedPacket = InitFromCurrentRecord;
  RedPacketPlane::hooks().onConfigLoaded = [](std::function<void()> refresh) {
    return GameSetting::ConfigLoadOverEvent().Subscribe(orvia::uiframework::Callback<>(std::move(refresh)));
  };

  GameConfigManager::hooks().initRedEnvelope = InitCore;

  DirectlyLoaded() = false;
  if (!loaderRuns) {
    // No loader in this scene: the record installed now is the loaded one.
    DirectlyLoaded() = true;
    InitFromCurrentRecord();
  }
}

void Clear() {
  ClearGoldWiring();
  GoldPlane::track() = {};
  BubblePlane::track() = {};
  RedEnvelopeManager::hooks() = {};
  BrickRedPacketListener::hooks() = {};
  RedPacketPlane::hooks() = {};
  Red1AbroadPayImg::nativeLanguage() = {};
  GameConfigManager::hooks().initRedEnvelope = {};
  DirectlyLoaded() = false;
  LoaderRuns() = false;
}

bool IsConfigLoaded() {
  if (LoaderRuns()) return GameConfigManager::Instance()->isLoadConfig();
  return DirectlyLoaded();
}

void InitRedPacket(engine::GameObject* view) {
  if (!IsConfigLoaded()) return;
  InitFromCurrentRecord();
  RedEnvelopeManager* core = RedEnvelopeManager::Instance();
  if (!core || !view) return;
  const bool on = GameConfigHelper::GetConfig<BrickConfig>()->redPacketConfig.isOpenRedEnvelope;
  view->SetActive(on);
  if (on) core->SetIconPosition(view);
}

}  // namespace reward_wiring
