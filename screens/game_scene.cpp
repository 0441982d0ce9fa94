/*
 * Assembles the running scene from two parts: a table that maps window class names to open and
 * close callbacks, and a builder that creates the manager objects and connects them through hooks.
 * The managers call each other through these callbacks, so the wiring between them lives here.
 * Build first registers windows and installs services, then creates the camera, board, balls,
 * score and input, and adds the director only once the hooks are filled. Many of the hooks are
 * static and outlive a scene, so ClearHooks has to empty them before the scene is dropped or built
 * again.
 */
#include "screens/game_scene.h"

#include <map>

#include "config/game_config_manager.h"
#include "game/ball_manager.h"
#include "game/block_manager.h"
#include "game/bound_manager.h"
#include "game/brick_manager.h"
#include "game/effect_manager.h"
#include "game/game_input_manager.h"
#include "game/game_setting.h"
#include "game/props_item.h"
#include "game/score_manager.h"
#include "platform/application.h"
#include "platform/camera.h"
#include "platform/game_plugin.h"
#include "platform/log.h"
#include "platform/native/device_plugin.h"
#include "platform/native/web_view_plugin.h"
#include "config/config_manager.h"
#include "config/eval_utils.h"
#include "reward/game_utils.h"
#include "screens/ad_wiring.h"
#include "reward/notification_manager.h"
#include "screens/comment_prompt_window.h"
#include "screens/image_manager.h"
#include "screens/lang.h"
#include "platform/ui/font_asset.h"
#include "ads/ad_tracking.h"
#include "ads/reward_ad_close_handler.h"
#include "tracking/data_tracking_manager.h"
#include "tracking/orvia_data_tracker.h"
#include "tracking/tracking_startup.h"
#include "screens/debug_window.h"
#include "screens/language_localization_manager.h"
#include "screens/local_language_localization_manager.h"
#include "screens/localized_text.h"
#include "screens/main_game_window.h"
#include "screens/player_data_manager.h"
#include "screens/player_data_store.h"
#include "screens/reward_wiring.h"
#include "screens/screen_widgets.h"
#include "screens/sound_manager.h"
#include "screens/tips_manager.h"

#include "screens/back_key.h"
#include "screens/ball_shop_window.h"
#include "screens/chose_level_window.h"
#include "screens/end_windows.h"
#include "screens/game_visuals.h"
#include "screens/map_preview_window.h"
#include "screens/gold_windows.h"
#include "screens/wheel_window.h"

using orvia::uiframework::GameUIManager;

namespace game_scene {

namespace {

// Both callbacks must be callable: OpenWindow and CloseWindow invoke them without a check, and an
// empty std::function throws when called.
struct Entry {
  std::function<void()> open, close;
};
// The map is a function-local static, built on first use, so registration works however early it
// happens. ClearHooks leaves it alone; another Build simply overwrites the same names.
std::map<std::string, Entry>& Registry() {
  static std::map<std::string, Entry> registry;
  return registry;
}

// Shared by the board, ball, prop and effect hooks. The sound manager is looked up on each call,
// so a sound requested while there is none is dropped.
void PlaySound(const std::string& name) {
  if (SoundManager* s = SoundManager::Instance()) s->PlaySound(name);
}

// Component and controller registration is separate from the name table: the RegisterXxx() calls
// do the former, while each RegisterWindow<T>() files T's open and close callbacks under its class
// name. A new window that hooks open by name needs its own RegisterWindow<T>() line here,
// otherwise OpenWindow only logs a warning.
void RegisterWindows() {
  orvia::uiframework::RegisterUIFrameworkComponents();
  RegisterLabelComponents();
  RegisterScreenWidgets();
  RegisterDebugWindow();
  RegisterMainGameWindow();
  RegisterWindow<MainGameWindow>();
  RegisterWindow<DebugWindow>();
  RegisterSelectionWindows();
  RegisterWindow<ChoseLevelWindow>();
  RegisterWindow<MapPreviewWindow>();
  RegisterEndFlowWindows();
  RegisterWindow<PauseWindow>();
  RegisterWindow<LoseChanceWindow>();
  RegisterWindow<GameWinWindow>();
  RegisterWindow<GameLoseWindow>();
  RegisterShopWindows();
  RegisterWindow<BallShopWindow>();
  RegisterWindow<CommentPromptWindow>();
  OrviaGames::i18n::LangText::Register();
  RegisterWheelWindow();
  RegisterWindow<WheelWindow>();
  RegisterGoldWindows();
  RegisterWindow<GoldInfoWindow>();
  RegisterWindow<GetCashWindow>();
  RegisterWindow<GoldHelpWindow>();
  RegisterWindow<ReceiveGoldWindow>();
}

// The native side's answers that need the game: its tips are the toast, its
// rating prompt the dialog, and diagnostic tips follow the published record.
void InstallNativeSide() {
  // Han characters in the forms of the device's language.
  engine::Fonts::SetTextLanguage(engine::Fonts::LanguageOfTag(GamePlugin::GetLanguage()));
  InstallCommentPrompt();
  // The presenter's int argument is ignored; only the text reaches the tips.
  engine::native::GamePlugin::SetToastPresenter([](const std::string& text, int) { TipsManager::ShowTips(text); });
  // The record is fetched on each question rather than once here, so one published later counts
  // without rewiring. With no record the answer is false.
  GamePlugin::SetTipsGate([] {
    auto record = GameConfigHelper::GetRemoteConfig<IGameConfig>();
    return record && record->shouldOpenNativeTips();
  });
  GameUtils::SetDeviceIdProvider([] { return GamePlugin::GetAndroidID(); });
}

// What a loaded configuration record reaches in this scene. The reward
// economy's hook (initRedEnvelope) and the ad facade's (initAds) are filled
// by their own wiring.
void WireConfigHooks() {
  // Taken by reference and filled entry by entry. Assigning a whole new struct here would also
  // wipe entries set by other wiring.
  GameConfigManager::GameHooks& hooks = GameConfigManager::hooks();
  hooks.configLoadOver = [] { GameSetting::ConfigLoadOverEvent().BroadCastEvent(); };
  // Without a ball manager the game counts as not paused, and the two hooks below do nothing.
  hooks.isPaused = [] {
    BallManager* balls = BallManager::Instance();
    return balls && balls->isPause();
  };
  hooks.pauseAllBalls = [] {
    if (BallManager* balls = BallManager::Instance()) balls->PauseAllBall(true);
  };
  hooks.resumeAllBalls = [] {
    if (BallManager* balls = BallManager::Instance()) balls->PauseAllBall(false);
  };
}

}  // namespace

void RegisterWindow(const std::string& name, std::function<void()> open, std::function<void()> close) {
  Registry()[name] = {std::move(open), std::move(close)};
}

bool IsWindowRegistered(const std::string& name) { return Registry().count(name) > 0; }

// Uses find rather than operator[], which would insert an empty entry for an unknown name;
// IsWindowRegistered would then report it as registered. True means the open callback ran, not
// that the window is on screen.
bool OpenWindow(const std::string& name) {
  auto it = Registry().find(name);
  if (it == Registry().end()) {
    engine::Log::Warning("No window class named " + name + " is registered; it stays closed");
    return false;
  }
  it->second.open();
  return true;
}

// Unlike OpenWindow, an unknown name is answered with false and no warning.
bool CloseWindow(const std::string& name) {
  auto it = Registry().find(name);
  if (it == Registry().end()) return false;
  it->second.close();
  return true;
}

Scene Build(const Options& options) {
  // Analytics start before the first scene, as on the phone.
  tracking::StartBeforeScene();
  // Comes before any manager exists, so every name is in the table by the time a board or director
  // hook asks for a window.
  RegisterWindows();
  PlayerDataStore::Install();
  TipsManager::Install();
  InstallNativeSide();

  engine::GameObject* camGo = engine::GameObject::Create("Main Camera");
  camGo->tag = "MainCamera";
  camGo->transform().localPosition({0, 0, -10});
  auto* camera = camGo->AddComponent<engine::Camera>();
  camera->backgroundColor = {0.09f, 0.11f, 0.22f, 1};
  // The board's backdrop art behind every sprite, a little larger than the
  // view so no edge shows.
  auto* backdrop = engine::GameObject::Create("BoardBackground")->AddComponent<engine::SpriteRenderer>();
  backdrop->sprite = "Sprites/background";
  // orthographicSize is half the view's height, so a factor of 2 would fit exactly. With a half
  // height of 10 and an aspect of 0.5 the view is 10 by 20 and the backdrop 11 by 21, which leaves
  // half a unit over on each side. The size is worked out once, here.
  backdrop->size = {camera->orthographicSize * 2.2f * camera->aspect(), camera->orthographicSize * 2.1f};
  backdrop->sortingOrder = -100;
  // The lambdas below sit in static hooks that can outlive the camera. They capture this Ref,
  // which tests false once the camera is gone, and then fall back to the default provider's
  // conversion.
  engine::Ref<engine::Camera> cam(camera);
  // The bounds' fallback and the input both see the world through this camera.
  GameSetting::CameraProvider provider;
  // The screen size is copied at build time, whereas screenToWorld asks the camera on every call.
  provider.screenSize = {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
  provider.screenToWorld = [cam](engine::Vec2 p) {
    return cam ? cam->ScreenToWorldPoint({p.x, p.y, 0}).xy() : GameSetting::DefaultCameraProvider().screenToWorld(p);
  };
  GameSetting::SetCameraProvider(provider);
  GameInputManager::SetScreenToWorld([cam](engine::Vec2 p) {
    return cam ? cam->ScreenToWorldPoint({p.x, p.y, 0}).xy() : GameSetting::DefaultCameraProvider().screenToWorld(p);
  });
  // Touches belong to the board only while no window lies above the HUD.
  GameInputManager::SetPointerBlocked([] { return GameUIManager::GetInstance()->GetLayerThanTNum<MainGameWindow>() > 0; });

  // Reminder texts come from the library table.
  NotificationManager::hooks().localize = [](const std::string& key, const std::vector<std::string>& args) {
    const std::string text = orvia::LanguageLocalizationManager::Localize(key);
    // Only the first argument is used for formatting. An empty list returns the text as it is,
    // which also keeps args[0] from being read when there is none.
    return args.empty() ? text : FormatText(text, {args[0]});
  };

  GameUIManager::GetInstance();
  // This is the starting prefix; the director can change it later through setUIResourcePrefix,
  // which calls the same setter.
  orvia::uiframework::ResourcesMgr::GetInstance()->SetLoadExtraPath("UI/");
  engine::GameObject::Create("SoundManager")->AddComponent<SoundManager>();
  ImageManager::Create();

  Scene scene;
  engine::GameObject::Create("BoundManager")->AddComponent<BoundManager>();
  scene.board = engine::GameObject::Create("BlockManager")->AddComponent<BlockManager>();
  scene.balls = engine::GameObject::Create("BallManager")->AddComponent<BallManager>();
  // Takes the board by reference, so the block manager has to be created before this.
  scene.balls->ConnectBoard(*scene.board);
  // These hooks are reached through the board instance, while the ball, prop and director hooks
  // sit behind static accessors. ClearHooks empties the static ones, not these.
  BoardHooks& board = scene.board->hooks;
  board.openWindow = [](const std::string& w) { OpenWindow(w); };
  board.playSound = PlaySound;
  board.playerMaxLevel = [] { return PlayerDataManager::Instance().PlayerMaxLevel(); };
  board.setPlayerMaxLevel = [](int v) { PlayerDataManager::Instance().PlayerMaxLevel(v); };

  // Reset before filling, so an entry left from an earlier scene cannot survive in a slot that is
  // not set below.
  BallManager::hooks() = {};
  BallManager::hooks().playSound = PlaySound;
  BallManager::hooks().currUseBall = [] { return PlayerDataManager::Instance().currUseBall(); };
  PropsItem::hooks() = {};
  PropsItem::hooks().playSound = PlaySound;
  PropsItem::hooks().playButtonClickSound = [] {
    if (SoundManager* s = SoundManager::Instance()) s->PlayButtonClickSound();
  };

  // This flag and the director's hooks must be set before the BrickManager component is added near
  // the end of Build, because its first enable acts on them.
  BrickManager::holdStartUpChoice = options.holdStartUpChoice;
  DirectorHooks& d = BrickManager::hooks();
  // Wipes the whole struct, so any wiring that adds director entries has to run after this line.
  d = {};
  d.openWindow = [](const std::string& w) { OpenWindow(w); };
  d.closeWindow = [](const std::string& w) { CloseWindow(w); };
  d.setUIResourcePrefix = [](const std::string& p) { orvia::uiframework::ResourcesMgr::GetInstance()->SetLoadExtraPath(p); };
  WireConfigHooks();
  // Copied because the hook outlives this call, while options may be a temporary, as it is when
  // Build is called without arguments.
  const std::string configUrl = options.configUrl;
  // When the loader is off, the hook gets a callable that does nothing instead of staying empty,
  // so calling it remains valid.
  if (options.startConfigLoader)
    d.startConfigLoad = [configUrl] {
      if (GameConfigManager* config = GameConfigManager::Instance()) config->Init(configUrl);
    };
  else
    d.startConfigLoad = [] {};
  d.localize = [](const std::string& key) { return LocalLanguageLocalizationManager::Localize(key); };
  d.playerMaxLevel = [] { return PlayerDataManager::Instance().PlayerMaxLevel(); };
  d.playRandomBGMusic = [] {
    if (SoundManager* s = SoundManager::Instance()) s->PlayRandomBGMusic();
  };
  // The pass-level interstitial, the game's videos and the end windows' native ads.
  ad_wiring::Install();
  // The ad layer's events, the debug adapter's own-tracker events and the
  // reward-ad close handler's attribution calls reach the analytics.
  AdTracking::SetSender([](const std::string& name, const AdTracking::Params& params) {
    if (DataTrackingManager* m = DataTrackingManager::Instance()) m->trackEvent(name, params);
  });
  AdTracking::SetOwnTrackerSender([](const std::string& name, const AdTracking::Params& params) {
    // track takes a pointer to its parameters, so they are copied into a local that lives until
    // the call returns.
    TrackParams p(params.begin(), params.end());
    if (OrviaDataTracker* own = OrviaDataTracker::Instance()) own->track(name, &p, nullptr, nullptr);
  });
  RewardAdCloseHandler::hooks().trackingIOManualInit = [] {
    if (DataTrackingManager* m = DataTrackingManager::Instance()) m->trackingIOManualInit();
  };
  RewardAdCloseHandler::hooks().trackingRegister = [] {
    if (DataTrackingManager* m = DataTrackingManager::Instance()) m->trackingRegister();
  };
  d.trackEvent = [](const std::string& name, const DirectorHooks::Params& params) {
    if (DataTrackingManager* m = DataTrackingManager::Instance()) m->trackEvent(name, params);
  };
  EvalUtils::SetTrackingSender([](const std::string& name, const std::map<std::string, std::string>& params) {
    if (DataTrackingManager* m = DataTrackingManager::Instance()) m->trackEvent(name, params);
  });

  scene.score = engine::GameObject::Create("ScoreManager")->AddComponent<ScoreManager>();
  scene.score->Attach(*scene.board);
  // The BrickManager object is not created until later in Build, so this step cannot count on
  // finding this scene's director.
  scene.score->AttachDirector();
  auto* effects = engine::GameObject::Create("EffectManager")->AddComponent<EffectManager>();
  effects->Attach(*scene.board);
  effects->hooks.playSound = PlaySound;
  effects->hooks.clockPosition = [] {
    engine::Vec2 p = MainGameWindow::GetTimeClockPos();
    return engine::Vec3{p.x, p.y, 0};
  };
  scene.input = engine::GameObject::Create("GameInputManager")->AddComponent<GameInputManager>();
  engine::GameObject::Create("GameVisuals")->AddComponent<game_visuals::GameVisuals>();
  // Looks the director up when the button is used, since none has been created yet at this point.
  DebugWindow::startGame = [] {
    if (BrickManager* director = BrickManager::Instance()) director->StartGame();
  };
  reward_wiring::Install(options.startConfigLoader);
  back_key::Install();
  // Adding the component can start the game or open a window at once, so a new hook the director
  // needs belongs above this line.
  scene.director = engine::GameObject::Create("BrickManager")->AddComponent<BrickManager>();
  // The ads start from the record in force (the scenario runner installs its
  // own; without one, the defaults hold no ad source and no ad is available).
  auto record = GameConfigHelper::GetConfig<BrickConfig>();
  ad_wiring::InitAds(record->adConfigs, *record);
  // Right after the scene: the trackers and the error reporter start.
  tracking::StartAfterScene();
  // The struct holds plain pointers and owns nothing; they are valid only as long as the engine
  // keeps the objects.
  return scene;
}

// Counterpart of Build: a static hook added there needs its reset here, or its callback stays
// reachable after the scene is gone. Tracking is stopped first, while the senders are still in
// place.
void ClearHooks() {
  tracking::Stop();
  EvalUtils::SetTrackingSender({});
  AdTracking::SetSender({});
  AdTracking::SetOwnTrackerSender({});
  RewardAdCloseHandler::hooks() = {};
  ad_wiring::Clear();
  back_key::Uninstall();
  // Replaces the entire struct, so it clears the entries that the reward and ad wiring filled as
  // well as the four from WireConfigHooks.
  GameConfigManager::SetGameHooks({});
  BrickManager::hooks() = {};
  BrickManager::holdStartUpChoice = false;
  BallManager::hooks() = {};
  PropsItem::hooks() = {};
  DebugWindow::startGame = {};
  GameInputManager::SetScreenToWorld({});
  GameInputManager::SetPointerBlocked({});
  GameSetting::SetCameraProvider({});
  GameSetting::SetTipsSink({});
  reward_wiring::Clear();
  engine::native::GamePlugin::SetToastPresenter(nullptr);
  engine::native::WebViewPlugin::SetCommentPrompt(nullptr);
  GamePlugin::SetTipsGate(nullptr);
  GameUtils::SetDeviceIdProvider(nullptr);
  NotificationManager::hooks().localize = {};
}

}  // namespace game_scene
