#pragma once
// The game's fixed settings, the play-field bounds, the sound and music
// switches and the global events through which the HUD and the managers
// learn of changes. Everything is static: there is exactly one game.
#include <functional>
#include <string>

#include "game/block_data.h"
#include "platform/math.h"
#include "ui/fevent.h"

class GameSetting {
 public:
  using Event = orvia::uiframework::FEvent<>;

  // Named settings.
  static constexpr int ShowMapWidth = 11;
  static constexpr int ShowMapHeight = 12;
  static constexpr float BallRadius = 0.1307f;
  static constexpr float BallStartFlySpeed = 20.0f;
  static constexpr float ShootBallInterval = 0.05f;
  static constexpr float ShootMinAngle = 85.0f;
  static constexpr float MapAutoSpeedUpInterval = 3.0f;
  static constexpr float MapAutoSpeedUpValue = 4.0f;
  static constexpr float BlockWidthSpace = 0.05f;
  static constexpr float BlockHeightSpace = 0.05f;
  static constexpr float BlockMoveStepAnimDuration = 0.5f;
  static constexpr int BombBlockRadius = 1;
  static constexpr int BombBlockSubLife = 1000;
  static constexpr int BigBombBlockSubLife = 10;
  static constexpr float ShootRayInterval = 0.3f;
  static constexpr float ShootRayLength = 0.3f;
  static constexpr float CircleBlockRadius = 0.3f;
  static constexpr float _24BlockRadius = 0.35f;
  static constexpr float cameraSizeRate = 1.0f;
  static constexpr int MinLevel = 1;
  static constexpr int MaxLevel = 1240;
  static constexpr int MaxShowPlayerCanSeeLevel = 100;
  static constexpr int StarRewardInterval = 5;
  static constexpr int StarRewardNum = 50;
  static constexpr int LevelRewardNum = 50;
  static constexpr int NormalPropPiece = 100;
  static constexpr int PropsBackLast = 200;
  static constexpr int PropsSubThreeRow = 200;
  static constexpr int PropsAddOneHundredBall = 200;
  static constexpr int PropsAllBlockSubLife = 200;

  // Mutable settings.
  static inline float BallColliderInterval = 0.05f;  // least seconds between two ball-hit sounds
  static inline float LAYER_TEXT_EFFECT = 40.0f;     // depth of the floating score texts

  // Play-field bounds. A getter whose bound is still 0 derives it once from
  // the camera (see SetCameraProvider) and keeps it; a non-zero bound is
  // returned as set.
  static void SetLeftBound(float value) { leftBound = value; }
  static void SetRightBound(float value) { rightBound = value; }
  static void SetTopBound(float value) { topBound = value; }
  static void SetBottomBound(float value) { bottomBound = value; }
  static float GetLeftBound();
  static float GetRightBound();
  static float GetTopBound();
  static float GetBottomBound();

  // Where the bounds come from while unset: the screen size in pixels and
  // the main camera's screen-to-world conversion. Until the world camera is
  // wired in, the default is a 1080 x 1920 screen seen by an orthographic
  // camera at the origin showing 100 pixels per world unit (so the right
  // bound is 5.4 and the top bound 9.6). Passing an empty provider restores
  // that default.
  struct CameraProvider {
    engine::Vec2 screenSize{1080, 1920};
    std::function<engine::Vec2(engine::Vec2 screenPoint)> screenToWorld;
  };
  static void SetCameraProvider(CameraProvider provider);
  static CameraProvider DefaultCameraProvider();

  // Sound and music switches, stored as "Sound" / "Music" (1 on, 0 muted).
  static bool IsSoundMute();
  static void IsSoundMute(bool mute);
  static bool IsMusicMute();
  static void IsMusicMute(bool mute);

  // The configuration record's isOpenDebug.
  static bool isDebug();

  static BlockRows DeepCloneBlockDataClass(const BlockRows& rows) { return BlockData::DeepClone(rows); }
  // Unit vector from start to end ((0, 0) when they coincide).
  static engine::Vec2 GetSpeedDir(engine::Vec2 startPos, engine::Vec2 endPos);

  // A short notice through the tips toast; nothing while no toast is wired.
  static void ShowTips(const std::string& text);
  static void SetTipsSink(std::function<void(const std::string&)> sink);

  // Global events, made on first use.
  static Event& LevelChangeFEvent();
  static Event& AddSpeedFEvent();
  static Event& PlayerDiamondChangeFEvent();
  static Event& SoundChangeFEvent();
  static Event& MusicChangeFEvent();
  static Event& PlayerBallChangeFEvent();
  static Event& BallFlyStateChangeEvent();
  static Event& BallShootRoundChangeEvent();
  static Event& PropsNumChangeEvent();
  static Event& PlayerCurrLevelTotalScoreChange();
  static Event& BlockWarningEvent();
  static Event& ConfigLoadOverEvent();
  static Event& SuperAimChangeEvent();
  static Event& MapPreviewWindowCloseEvent();

  // Back to the start-up state: bounds 0, default camera, no tips sink,
  // mutable settings at their initial values. Events keep their listeners.
  static void ResetForTests();

 private:
  static float DeriveBound(float& bound, engine::Vec2 screenPoint, bool useY, float sign);

  static inline float leftBound = 0;
  static inline float rightBound = 0;
  static inline float topBound = 0;
  static inline float bottomBound = 0;
};
