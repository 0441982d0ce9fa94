/*
 * Derives and caches the play-field bounds, stores the sound switches and hands out the global
 * events. The camera, the tips sink and the events live in function-local statics, so they exist
 * by the time another file's start-up code first asks for them. Changing the camera does not touch
 * bounds already derived.
 */
#include "game/game_setting.h"

#include "config/config_manager.h"
#include "platform/prefs.h"

namespace {

constexpr float kPixelsPerUnit = 100.0f;

GameSetting::CameraProvider& Camera() {
  static GameSetting::CameraProvider provider = GameSetting::DefaultCameraProvider();
  return provider;
}

std::function<void(const std::string&)>& TipsSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

}  // namespace

GameSetting::CameraProvider GameSetting::DefaultCameraProvider() {
  CameraProvider provider;
  const engine::Vec2 size = provider.screenSize;
  // The size is captured by value because the local provider is gone once this function returns.
  provider.screenToWorld = [size](engine::Vec2 p) {
    return engine::Vec2((p.x - size.x / 2) / kPixelsPerUnit, (p.y - size.y / 2) / kPixelsPerUnit);
  };
  return provider;
}

void GameSetting::SetCameraProvider(CameraProvider provider) {
  // A provider without a conversion is replaced whole, so its screen size is dropped too.
  Camera() = provider.screenToWorld ? std::move(provider) : DefaultCameraProvider();
}

// Zero marks a bound as unset, and the reference lets the result be kept in the caller's static.
// Left and bottom reuse the right and top screen points with sign -1: by default x = (1080 - 540)
// / 100 = 5.4, so left becomes -5.4. The field is therefore symmetric unless bounds are set by
// hand.
float GameSetting::DeriveBound(float& bound, engine::Vec2 screenPoint, bool useY, float sign) {
  if (bound != 0) return bound;
  const engine::Vec2 world = Camera().screenToWorld(screenPoint);
  bound = sign * (useY ? world.y : world.x);
  return bound;
}

float GameSetting::GetRightBound() { return DeriveBound(rightBound, {Camera().screenSize.x, 0}, false, 1); }
float GameSetting::GetLeftBound() { return DeriveBound(leftBound, {Camera().screenSize.x, 0}, false, -1); }
float GameSetting::GetTopBound() { return DeriveBound(topBound, {0, Camera().screenSize.y}, true, 1); }
float GameSetting::GetBottomBound() { return DeriveBound(bottomBound, {0, Camera().screenSize.y}, true, -1); }

bool GameSetting::IsSoundMute() { return engine::PlayerPrefs::GetInt("Sound", 1) == 0; }

void GameSetting::IsSoundMute(bool mute) {
  // Stored before the broadcast, so a listener that asks IsSoundMute reads the new state.
  engine::PlayerPrefs::SetInt("Sound", mute ? 0 : 1);
  SoundChangeFEvent().BroadCastEvent();
}

bool GameSetting::IsMusicMute() { return engine::PlayerPrefs::GetInt("Music", 1) == 0; }

void GameSetting::IsMusicMute(bool mute) {
  engine::PlayerPrefs::SetInt("Music", mute ? 0 : 1);
  MusicChangeFEvent().BroadCastEvent();
}

bool GameSetting::isDebug() { return GameConfigHelper::GetConfig<BrickConfig>()->isOpenDebug; }

engine::Vec2 GameSetting::GetSpeedDir(engine::Vec2 startPos, engine::Vec2 endPos) {
  return (endPos - startPos).Normalized();
}

void GameSetting::ShowTips(const std::string& text) {
  if (TipsSink()) TipsSink()(text);
}

void GameSetting::SetTipsSink(std::function<void(const std::string&)> sink) { TipsSink() = std::move(sink); }

// Each use defines one getter with its own static event, so the reference it returns stays valid
// for later subscribers and broadcasters.
#define BV_GAME_EVENT(name)          \
  GameSetting::Event& GameSetting::name() { \
    static Event event;              \
    return event;                    \
  }
BV_GAME_EVENT(LevelChangeFEvent)
BV_GAME_EVENT(AddSpeedFEvent)
BV_GAME_EVENT(PlayerDiamondChangeFEvent)
BV_GAME_EVENT(SoundChangeFEvent)
BV_GAME_EVENT(MusicChangeFEvent)
BV_GAME_EVENT(PlayerBallChangeFEvent)
BV_GAME_EVENT(BallFlyStateChangeEvent)
BV_GAME_EVENT(BallShootRoundChangeEvent)
BV_GAME_EVENT(PropsNumChangeEvent)
BV_GAME_EVENT(PlayerCurrLevelTotalScoreChange)
BV_GAME_EVENT(BlockWarningEvent)
BV_GAME_EVENT(ConfigLoadOverEvent)
BV_GAME_EVENT(SuperAimChangeEvent)
BV_GAME_EVENT(MapPreviewWindowCloseEvent)
#undef BV_GAME_EVENT

void GameSetting::ResetForTests() {
  // Zero makes the next getter derive the bound again from the restored camera.
  leftBound = rightBound = topBound = bottomBound = 0;
  SetCameraProvider({});
  TipsSink() = nullptr;
  BallColliderInterval = 0.05f;
  LAYER_TEXT_EFFECT = 40.0f;
}
