#pragma once
// A block view: one of the 12 x 11 pooled objects of the visible board. It is
// re-bound to a cell record at every drawing, shows the graphic of the
// record's type with its life number and colour, and is what a ball's sweep
// reports a hit to. BlockMask (two half-covers that make a block immune on
// alternate turns) and BlockRotate (spins a graphic) are its companions.
#include <string>
#include <utility>
#include <vector>

#include "game/block_data.h"
#include "game/block_visuals.h"
#include "game/board_anim.h"
#include "platform/math.h"
#include "platform/scene.h"

class Ball;

class BlockMask : public engine::Component {
 public:
  engine::GameObject* rightMask = nullptr;
  engine::GameObject* leftMask = nullptr;
  float maskRadius = 0.5f;
  float moveDuration = 0.2f;

  void ShowMask();
  void HideMask();
  bool IsShow() const { return isShow; }

 private:
  void MoveHalves(float rightX, float leftX);
  bool isShow = false;
  board_anim::Tween rightTween, leftTween;
};

class BlockRotate : public engine::Component {
 public:
  float rotateSpeed = 60.0f;  // degrees per second
  float rotateCount = 0.0f;   // current angle, degrees

  void Update() override;
};

class Block : public engine::Component, public BlockDataView {
 public:
  // The bound record; its block() points back here.
  BlockDataPtr blockData;
  engine::GameObject* currBlock = nullptr;
  BlockLifeText* lifeText = nullptr;
  BlockSprite* spriteRenderer = nullptr;
  BlockMask* mask = nullptr;
  engine::GameObject* giftEffect = nullptr;
  engine::GameObject* rotateShootPoint = nullptr;
  bool isFuncBlock = false;
  float originX = 0, originY = 0;
  board_anim::Tween colorTweener;

  // The exit of every black hole: the view most recently bound to a type-61 record.
  static Block* blackHoleOut();
  static void ResetBlackHoleOut();

  void Init(const BlockDataPtr& record);

  int life() const { return _life; }
  void life(int value);

  // The view's part of a hit; false when the block refuses hits (a closed
  // mask or a fixed type).
  bool SubLife(int n);
  // A ball moving along `dir` touches this block: performs the hit and
  // answers whether the ball bounces off (true) or passes through (false).
  bool OnTriggerBall(Ball* ball, engine::Vec2 dir);
  // The destroy score, once per binding, when the block has just been destroyed.
  void AddScore();

  // Centre of the whole block (multi-cell blocks included), world units.
  engine::Vec2 GetPosition() const;
  engine::Vec2 GetShootPoint() const;
  void SetPosition(engine::Vec3 pos);
  // Back to the origin; any move animation still running jumps to its end state.
  void ResetMove();
  float x() const { return transform().localPosition().x; }
  void x(float value);
  float y() const { return transform().localPosition().y; }
  void y(float value);

  // The board-advance animation over `speed` seconds; visual only.
  void VerticalMove(int step, float speed);

  void RefreshPropEffectState() override;
  void RunDestroyAction(BlockData& record) override;

  static engine::Color GetColor(int type, int remainLife);
  static std::string GetOutlineHex(int remainLife);
  void RefreshColor();
  void ChangeColor(engine::Color color);
  void RefreshOutLine();

  // Test view of the per-ball ray directions.
  const std::vector<std::pair<Ball*, engine::Vec2>>& rayDic() const { return rayDic_; }

  void OnDestroy() override;

  // The child graphic that shows `type` (made now if the view defers it),
  // or null when the view has none for it.
  BlockGraphic* FindGraphic(int type);
  // The view's graphics are made when first shown, taking the instance ids
  // from `firstId` on (block_prefab::CreateBlockView).
  void DeferGraphics(int firstId, float localPitch) {
    deferredIds_ = firstId;
    deferredPitch_ = localPitch;
  }

 private:
  int ApplyViewHit(int n);  // damage taken by the view, or -1 when refused
  void FireMissiles(int type, engine::Vec2 start, int count, float interval);
  void StopMoveTweens();

  int _life = 10;
  bool scored_ = false;
  std::vector<std::pair<int, BlockGraphic*>> graphics_;  // by type id, sorted
  bool graphicsScanned_ = false;
  int deferredIds_ = 0;  // 0: every graphic the view has is among its children
  float deferredPitch_ = 0;
  std::vector<std::pair<Ball*, engine::Vec2>> rayDic_;
  std::vector<board_anim::Tween> moveTweens_;
  float moveRestAlpha_ = 1;
  BlockSprite* moveSprite_ = nullptr;
};
