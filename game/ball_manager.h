#pragma once
// The ball manager: owns the balls of the current game, the launch point and
// the counter under it. It turns aim gestures into a volley (every ball, last
// index first, 0.05 s apart), speeds up a volley that flies too long, fixes
// the next launch point where the first ball lands, counts the balls coming
// home and hands the turn end to the board manager. It also holds the
// super-aim time and the pause switch that freezes every ball.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/ball.h"
#include "game/game_types.h"
#include "platform/math.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "ui/fevent.h"

class Block;
class BlockManager;

// The counter under the launch point; its object's active flag is its visibility.
class BallCountText : public engine::Component {
 public:
  std::string text;
};

// What the ball manager needs from parts of the game that are wired in
// later; an empty entry does what is written beside it.
struct BallHooks {
  std::function<void(const std::string&)> playSound;  // sound manager; empty: silent
  std::function<bool()> isShowRedEnvelope;            // reward core; empty: never
  std::function<int()> currUseBall;                   // player data: chosen skin; empty: 0
};

class BallManager : public engine::Component {
 public:
  static constexpr int kOneRoundSkin = 10;  // skin of the add-100-balls balls
  static constexpr float kCounterLift = 0.32675f;
  // Speed-ups after which a volley still out is called home as the recall
  // button does (45 s of flight). The speed-ups and the tilt bring balls
  // down, but a ball that found a pocket with a narrow way out (level 486)
  // could still hold the turn for a minute.
  static constexpr int kRecallAfterSpeedUps = 15;

  static BallManager* Instance();
  static BallHooks& hooks();
  static void PlaySound(const std::string& name);

  BallCountText* ballCountText = nullptr;
  int startballAllCount = 0;
  int currballAllCount = 0;
  std::vector<Ball*> AllBallList;
  std::vector<Ball*> shootBallList;
  std::vector<Ball*> flyBallList;
  float mapAutoSpeedUpTimer = 0;
  int ballAccCount = 0;
  bool isInit = false;
  int tempOneRoundBall = -1;
  engine::Vec2 inputPos;
  bool isPlayEffect = false;
  int redPacketShootCount = 0;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void Init();
  // Wires the board's calls into the balls (and the director's flags, until
  // the director does it). Init calls it for the live board.
  void ConnectBoard(BlockManager& board);

  void CreateBall(int n);
  void DestroyBall();
  void StopAllBall();
  void ResetAllBall();
  void PauseAllBall(bool state);
  bool isPause() const;
  void AddOneRoundBall(int n);
  void ClearOneRoundBall();
  void AddFlyBall(Block* block, Ball* ball);
  void OnFirstStop(Ball* ball);
  void OnBallFlyOver(Ball* ball);

  engine::Vec2 ballStartPos() const { return _ballStartPos; }
  void ballStartPos(engine::Vec2 value);
  engine::Vec2 lastStartPos() const { return _lastStartPos; }
  int ballCount() const { return _ballCount; }
  void ballCount(int value);
  bool isHaveBallArrive() const { return _isHaveBallArrive; }
  void isHaveBallArrive(bool value);
  float ballAcceSpeed() const { return _ballAcceSpeed; }
  void ballAcceSpeed(float value);
  void SetBallSpeedValue(float v);
  float SuperAimTime() const { return _superAimTime; }
  void SuperAimTime(float value);

  bool ShootCheck() const;
  bool ShowTipsCheck() const;
  bool isBallFlyOver() const { return flyBallList.empty(); }
  bool IsAiming() const { return inputPos == engine::Vec2{}; }
  int BallAllCount() const { return currballAllCount; }
  // The touch point in world units.
  engine::Vec2 getInputPosition() const;
  bool isShooting() const { return engine::IsRoutineRunning(volley_); }

  void OnInputEventHandle(InputType inputType);

 private:
  engine::Routine shootBall(engine::Vec2 endPos);
  Ball* TakeBall(engine::Vec2 at, int ballId, int skin);
  void ShowCounter(bool on);
  int PlayerSkin() const;
  void StopVolley();

  engine::Vec2 _ballStartPos;
  engine::Vec2 _lastStartPos;
  int _ballCount = 0;
  bool _isHaveBallArrive = true;
  float _ballAcceSpeed = 0;
  float _superAimTime = -1;
  engine::RoutineHandle volley_;
  bool firing_ = false;  // the volley routine has balls left to fire
  std::vector<std::shared_ptr<orvia::uiframework::IRelease>> subscriptions_;
};
