/*
 * Keeps the set of balls and runs the turn from aiming to the board's move. An accepted Up event
 * starts shootBall(), which fires the balls of AllBallList one by one and enters them in
 * flyBallList; OnBallFlyOver() takes them off again, and once that list is empty and firing_ is
 * off, the board moves. StopAllBall() and ResetAllBall() cut a volley short, and the second also
 * ends the turn. Awake() has to run before Init(), because it registers the factory that the pool
 * uses for balls.
 */
#include "game/ball_manager.h"

#include <algorithm>

#include "game/block.h"
#include "game/block_manager.h"
#include "game/pool_manager.h"
#include "game/draw_ray.h"
#include "game/game_input_manager.h"
#include "game/game_setting.h"
#include "game/level_manager.h"
#include "game/map_manager.h"
#include "game/turn_state.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"

namespace {

BallManager* gInstance = nullptr;

engine::GameObject* MakeBallObject() {
  engine::GameObject* go = engine::GameObject::Create("Ball");
  go->AddComponent<Ball>();
  return go;
}

}  // namespace

BallManager* BallManager::Instance() { return gInstance; }

// One set for the whole program, not per manager. Hooks may stay unset: PlaySound() then does
// nothing and PlayerSkin() answers 0.
BallHooks& BallManager::hooks() {
  static BallHooks h;
  return h;
}

void BallManager::PlaySound(const std::string& name) {
  if (hooks().playSound) hooks().playSound(name);
}

void BallManager::Awake() {
  gInstance = this;
  PoolManager::instance().SetFactory(PoolType::ball, MakeBallObject);
  engine::GameObject* counter = engine::GameObject::Create("ballCountText", gameObject());
  ballCountText = counter->AddComponent<BallCountText>();
  counter->SetActive(false);
  engine::Ref<BallManager> self(this);
  subscriptions_.push_back(GameInputManager::gameInputEvent().Subscribe(
      orvia::uiframework::Callback<InputType>(this, &BallManager::OnInputEventHandle)));
  subscriptions_.push_back(GameSetting::PlayerBallChangeFEvent().Subscribe(
      orvia::uiframework::Callback<>(this, "reskin", [self] {
        BallManager* m = self.get();
        // In a boosted turn the balls wear the boost skin, so a skin change is skipped;
        // CreateBall() reads the player's skin afresh when the boost ends.
        if (!m || m->tempOneRoundBall != -1) return;
        const int skin = m->PlayerSkin();
        for (Ball* b : m->AllBallList) b->SetImage(skin);
      })));
}

void BallManager::OnDestroy() {
  for (auto& s : subscriptions_)
    if (s) s->Release();
  subscriptions_.clear();
  // A newer manager may hold the slot by now, and the old one's end must not clear it.
  if (gInstance == this) gInstance = nullptr;
}

int BallManager::PlayerSkin() const { return hooks().currUseBall ? hooks().currUseBall() : 0; }

// Gives the board its way back into this manager. The callbacks hold a Ref and test it, so after
// the manager is gone they do nothing or answer 0.
void BallManager::ConnectBoard(BlockManager& board) {
  engine::Ref<BallManager> self(this);
  BoardHooks& h = board.hooks;
  h.stopAllBall = [self] {
    if (self) self->StopAllBall();
  };
  h.ballAllCount = [self] { return self ? self->BallAllCount() : 0; };
  h.addFlyBall = [self](Block* block, Ball* ball) {
    if (self) self->AddFlyBall(block, ball);
  };
  h.resetRedPacketShootCount = [self] {
    if (self) self->redPacketShootCount = 0;
  };
  h.backLaunchPoint = [self] {
    if (self) self->ballStartPos(self->lastStartPos());
  };
  h.createBall = [self](int n) {
    if (self) self->CreateBall(n);
  };
  h.hideAimLine = [] { DrawRay::instance().HideLine(); };
  // The director's flags, until the director wires them itself.
  h.gameMode = [] { return TurnState::Instance().gameMode; };
  h.isPause = [] { return TurnState::Instance().isPause; };
  h.setGameStart = [](bool on) { TurnState::Instance().isGameStart = on; };
  // A sound hook that is already set is kept.
  if (!h.playSound) h.playSound = [](const std::string& name) { BallManager::PlaySound(name); };
}

// The launch point is set before CreateBall(), which places the balls there.
void BallManager::Init() {
  const float bottom = GameSetting::GetBottomBound();
  int n = 1;
  switch (TurnState::Instance().gameMode) {
    case GameMode::Normal:
      ballStartPos({0, bottom + GameSetting::BallRadius});
      n = LevelManager::Instance().levelData().ballStartNum;
      break;
    case GameMode::Infinite:
      ballStartPos({0, bottom + GameSetting::BallRadius});
      n = 1;
      break;
    case GameMode::Hundred: {
      // Kept one radius away from both walls, so that the ball does not start inside one.
      const float x = engine::Random::Range(GameSetting::GetLeftBound() + GameSetting::BallRadius,
                                            GameSetting::GetRightBound() - GameSetting::BallRadius);
      ballStartPos({x, bottom + GameSetting::BallRadius});
      n = 100;
      break;
    }
  }
  // The board's cell pitch keeps a sweep's broad phase to a few cells.
  const float pitch = MapManager::Instance().GetBlockWidth() + MapManager::kCellGap;
  // With a block width of zero the pitch is just the gap, and the cell size stays as it was.
  if (pitch > MapManager::kCellGap) engine::Physics2D::SetCellSize(pitch);
  if (BlockManager* board = BlockManager::Instance()) ConnectBoard(*board);
  startballAllCount = n;
  // A game that ended during a boosted volley must not hand its old count
  // to this one.
  tempOneRoundBall = -1;
  inputPos = {};
  CreateBall(n);
  redPacketShootCount = 0;
  // A negative time means super aim is off, and the event sent with it hides the panel.
  SuperAimTime(-1);
  isInit = true;
}

// Pooled balls keep the state of their last use, so flight, speed, pause, skin and black-hole flag
// are set anew here.
Ball* BallManager::TakeBall(engine::Vec2 at, int ballId, int skin) {
  engine::GameObject* go = PoolManager::instance().GetObj(PoolType::ball);
  go->SetParent(gameObject(), false);
  Ball* ball = go->GetComponent<Ball>();
  if (!ball) ball = go->AddComponent<Ball>();
  // Has to come before the position is set: StopMove() puts the ball at the launch point, while a
  // clone belongs at its block.
  ball->StopMove(false);
  go->transform().position({at.x, at.y, 0});
  ball->id = ballId;
  ball->SetImage(skin);
  ball->SetAcceSpeed(0);
  ball->PauseMove(TurnState::Instance().isPause);
  ball->_isJoinBlackHole = false;
  return ball;
}

void BallManager::ShowCounter(bool on) {
  if (ballCountText) ballCountText->gameObject()->SetActive(on);
}

// Replaces the whole set, so a volley in flight ends here without ending the turn.
void BallManager::CreateBall(int n) {
  DestroyBall();
  const int skin = PlayerSkin();
  for (int i = 0; i < n; ++i) AllBallList.push_back(TakeBall(_ballStartPos, i, skin));
  currballAllCount = n;
  ballCount(n);
  ShowCounter(true);
}

void BallManager::DestroyBall() {
  // First, because it stops the firing routine, which holds its own copy of the ball pointers and
  // would go on to shoot recycled balls.
  StopAllBall();
  for (Ball* b : AllBallList) PoolManager::instance().RecyleObj(PoolType::ball, b->gameObject());
  AllBallList.clear();
  ShowCounter(false);
  flyBallList.clear();
  DrawRay::instance().HideLine();
}

void BallManager::StopVolley() {
  engine::StopRoutine(volley_);
  volley_ = {};
  firing_ = false;
}

// Brings the balls back at once but neither moves the board nor reports arrivals. If none is
// flying, only the firing routine is stopped and the counter stays as it is.
void BallManager::StopAllBall() {
  StopVolley();
  const bool anyFlying = std::any_of(AllBallList.begin(), AllBallList.end(), [](Ball* b) { return b->isFly(); });
  if (AllBallList.empty() || !anyFlying) return;
  isHaveBallArrive(true);
  for (Ball* b : AllBallList) b->StopMove(false);
  ballCount(currballAllCount);
  flyBallList.clear();
}

// Recalls the volley with a glide and ends the turn itself, since StopMove() does not lead to
// OnBallFlyOver().
void BallManager::ResetAllBall() {
  // Read before StopVolley(), which clears firing_.
  const bool volleyOut = firing_ || !flyBallList.empty();
  StopVolley();
  // Recall only ends a turn that has a volley out; at rest it would advance
  // the board for nothing.
  if (!volleyOut) return;
  const bool anyFlying = std::any_of(AllBallList.begin(), AllBallList.end(), [](Ball* b) { return b->isFly(); });
  if (!AllBallList.empty() && anyFlying) {
    isHaveBallArrive(true);
    for (Ball* b : AllBallList) b->StopMove(true);
    ballCount(currballAllCount);
    flyBallList.clear();
  }
  if (BlockManager* board = BlockManager::Instance()) board->MapMove();
  ClearOneRoundBall();
  GameSetting::BallFlyStateChangeEvent().BroadCastEvent();
}

bool BallManager::isPause() const { return TurnState::Instance().isPause; }

void BallManager::PauseAllBall(bool state) {
  // The shared flag matters beyond the balls: shootBall() waits on it, Update() stops its clocks
  // and TakeBall() copies it to new balls.
  TurnState::Instance().isPause = state;
  for (engine::GameObject* go : PoolManager::instance().GetAllPool(PoolType::ball))
    if (Ball* b = go->GetComponent<Ball>()) b->PauseMove(state);
}

// Adds balls for this turn only. With 10 balls, two boosts of 100 make 210, while tempOneRoundBall
// stays at 10 and ClearOneRoundBall() goes back to 10.
void BallManager::AddOneRoundBall(int n) {
  // A second boost in the same turn keeps the count to return to.
  if (tempOneRoundBall == -1) tempOneRoundBall = static_cast<int>(AllBallList.size());
  currballAllCount += n;
  for (int i = 0; i < n; ++i) AllBallList.push_back(TakeBall(_ballStartPos, i, kOneRoundSkin));
  ballCount(currballAllCount);
  for (Ball* b : AllBallList) b->SetImage(kOneRoundSkin);
}

void BallManager::ClearOneRoundBall() {
  // -1 stands for no boost, so an ordinary turn keeps its balls.
  if (tempOneRoundBall == -1) return;
  engine::Log::Info("ClearOneRoundBall");
  const int count = tempOneRoundBall;
  tempOneRoundBall = -1;
  CreateBall(count);
}

// Clones start at the block with the hitting ball's direction and skin. The sound plays even when
// the block type adds none.
void BallManager::AddFlyBall(Block* block, Ball* ball) {
  int add = 0;
  if (block && block->blockData) {
    switch (block->blockData->blockType()) {
      case BlockType::_21_AddOneBall: add = 1; break;
      case BlockType::_22_AddTwoBall: add = 2; break;
      case BlockType::_23_AddThreeBall: add = 3; break;
      default: break;
    }
  }
  if (ball && add > 0) {
    const engine::Vec2 at = block->transform().position().xy();
    for (int i = 0; i < add; ++i) {
      Ball* clone = TakeBall(at, static_cast<int>(AllBallList.size()), ball->image());
      clone->CloneBall(*ball);
      // A pooled ball may carry an old volley's speed; the clone flies with this one.
      clone->SetAcceSpeed(_ballAcceSpeed);
      AllBallList.push_back(clone);
      // Entered as flying at once, so the turn also waits for the clones.
      flyBallList.push_back(clone);
      currballAllCount += 1;
    }
  }
  PlaySound("getBall");
}

void BallManager::OnFirstStop(Ball* ball) {
  // Moved before the flag is set, because the flag's setter shows the counter, which should appear
  // at the new point.
  ballStartPos(ball->position());
  isHaveBallArrive(true);
}

void BallManager::OnBallFlyOver(Ball* ball) {
  auto it = std::find(flyBallList.begin(), flyBallList.end(), ball);
  if (it == flyBallList.end()) return;  // recalled or stopped already
  flyBallList.erase(it);
  ballCount(_ballCount + 1);
  // A ball home before the volley has fired its last one does not end the turn.
  if (!flyBallList.empty() || firing_) return;
  engine::Log::Info("OnBallFlyOver");
  GameSetting::BallFlyStateChangeEvent().BroadCastEvent();
  // May recycle the ball passed in, so it must not be used after this.
  ClearOneRoundBall();
  if (BlockManager* board = BlockManager::Instance()) board->MapMove();
}

void BallManager::ballStartPos(engine::Vec2 value) {
  // Keeps one step of history. Setting the point back to the last one, as the board's
  // backLaunchPoint hook does, makes the two change places.
  _lastStartPos = _ballStartPos;
  _ballStartPos = value;
  if (ballCountText) {
    const engine::Vec2 at = value + engine::Vec2(0, kCounterLift);
    ballCountText->transform().position({at.x, at.y, 0});
  }
}

void BallManager::ballCount(int value) {
  _ballCount = value;
  if (ballCountText) ballCountText->text = "x" + std::to_string(value);
}

void BallManager::isHaveBallArrive(bool value) {
  _isHaveBallArrive = value;
  if (value) ShowCounter(true);
}

void BallManager::ballAcceSpeed(float value) {
  _ballAcceSpeed = value;
  SetBallSpeedValue(value);
}

void BallManager::SetBallSpeedValue(float v) {
  for (Ball* b : AllBallList) b->SetAcceSpeed(v);
}

void BallManager::SuperAimTime(float value) {
  _superAimTime = value;
  GameSetting::SuperAimChangeEvent().BroadCastEvent();
}

// Goes through the conditions without returning early, so the log names the logged reasons
// together. A missing board does not block the shot.
bool BallManager::ShootCheck() const {
  bool ok = true;
  const TurnState& turn = TurnState::Instance();
  if (!turn.isGameStart) {
    engine::Log::Info("ShootCheck isGameStart");
    ok = false;
  }
  if (BlockManager* board = BlockManager::Instance(); board && !board->canShootCheck()) {
    engine::Log::Info("ShootCheck canShootCheck");
    ok = false;
  }
  if (!isInit) ok = false;
  if (turn.isPause) {
    engine::Log::Info("ShootCheck isPause");
    ok = false;
  }
  if (isPlayEffect) {
    engine::Log::Info("ShootCheck isPlayEffect");
    ok = false;
  }
  if (!flyBallList.empty() || !_isHaveBallArrive) {
    engine::Log::Info("ShootCheck canShoot");
    ok = false;
  }
  return ok;
}

// Update() uses this too, so the speed-up clock stands still while the game is paused or the board
// moves.
bool BallManager::ShowTipsCheck() const {
  const BlockManager* board = BlockManager::Instance();
  return TurnState::Instance().isGameStart && isInit && !(board && board->isMove) && !TurnState::Instance().isPause;
}

engine::Vec2 BallManager::getInputPosition() const {
  GameInputManager* input = GameInputManager::Instance();
  return input ? input->pointerWorldPosition() : engine::Vec2{};
}

void BallManager::OnInputEventHandle(InputType inputType) {
  if (!ShootCheck()) return;
  if (hooks().isShowRedEnvelope && hooks().isShowRedEnvelope()) return;
  const engine::Vec2 touch = getInputPosition();
  const engine::Vec2 dir = GameSetting::GetSpeedDir(_ballStartPos, touch);
  // Measured from straight up, so 0 is vertical, and despite its name ShootMinAngle is the upper
  // limit of the lean a drag may have.
  const float angle = engine::Vec2::Angle({0, 1}, dir);
  if (inputType == InputType::Drag) {
    // A touch on the launch point itself names no direction: balls fired
    // toward it would never move and the turn would never end.
    if (angle < GameSetting::ShootMinAngle && dir != engine::Vec2{}) {
      inputPos = touch;
      if (_superAimTime > 0)
        DrawRay::instance().DrawSuperLine(_ballStartPos, touch, 1);
      else
        DrawRay::instance().DrawLine(_ballStartPos, touch, true);
    }
  } else if (inputType == InputType::Up) {
    // Without an accepted aim point there is no direction the player chose.
    if (angle < 90 && !IsAiming()) volley_ = engine::StartRoutine(this, shootBall(inputPos));
    DrawRay::instance().HideLine();
    // The routine took the point by value, so clearing it here does not disturb the volley.
    inputPos = {};
  }
}

// Fires from the end of the list to its start, one ball per interval; three balls go as 2, 1, 0. A
// pause holds the next shot back.
engine::Routine BallManager::shootBall(engine::Vec2 endPos) {
  firing_ = true;
  shootBallList = AllBallList;
  flyBallList.clear();
  if (BlockManager* board = BlockManager::Instance(); board && board->CanCountRedPacketShootCount())
    redPacketShootCount += 1;
  ballAcceSpeed(0);
  mapAutoSpeedUpTimer = 0;
  SetBallSpeedValue(0);
  // Cleared so that the first ball to land in this volley sets the new launch point.
  isHaveBallArrive(false);
  ballAccCount = 0;
  // During a volley the counter holds the balls that are home again, so it starts at zero.
  ballCount(0);
  ShowCounter(false);
  // Copied: the list is replaced by the next volley, and balls gained on the
  // way must not be fired again.
  const std::vector<Ball*> volley = shootBallList;
  for (int i = static_cast<int>(volley.size()) - 1; i >= 0; --i) {
    while (TurnState::Instance().isPause) co_await engine::WaitEndOfFrame{};
    Ball* ball = volley[static_cast<size_t>(i)];
    flyBallList.push_back(ball);
    // Sent once, after the first ball is listed, so listeners find flyBallList filled.
    if (i == static_cast<int>(volley.size()) - 1) GameSetting::BallFlyStateChangeEvent().BroadCastEvent();
    ball->Shoot(endPos);
    // Cleared before the wait: should the last ball get home within the interval, OnBallFlyOver()
    // must find firing_ off, or nothing would end the turn.
    if (i == 0) firing_ = false;
    co_await engine::WaitForSeconds(GameSetting::ShootBallInterval);
  }
  // Covers an empty volley, where the loop body never runs.
  firing_ = false;
}

void BallManager::Update() {
  const float dt = engine::Time::deltaTime();
  // Zero still counts as running. 0.01 s less a frame of 0.016 s gives -0.006, which is broadcast
  // once and then stops the countdown.
  if (!TurnState::Instance().isPause && _superAimTime >= 0) SuperAimTime(_superAimTime - dt);
  if (ShowTipsCheck() && !flyBallList.empty()) {
    mapAutoSpeedUpTimer += dt;
    if (mapAutoSpeedUpTimer > GameSetting::MapAutoSpeedUpInterval) {
      mapAutoSpeedUpTimer = 0;
      // Speed-ups add up within a volley: after three the balls fly at their base speed plus three
      // times MapAutoSpeedUpValue. shootBall() sets the sum back to zero.
      ballAcceSpeed(_ballAcceSpeed + GameSetting::MapAutoSpeedUpValue);
      // Also read by the balls, which tilt their wall bounces once it exceeds their threshold; the
      // recall below ends a volley that still does not come home.
      ballAccCount += 1;
      GameSetting::AddSpeedFEvent().BroadCastEvent();
      if (ballAccCount >= kRecallAfterSpeedUps) {
        engine::Log::Info("RecallLongVolley");
        ResetAllBall();
      }
    }
  }
}
