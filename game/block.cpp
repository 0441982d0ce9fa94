/*
 * Runs the visible side of a board cell: Init binds a view to a record and picks the child graphic
 * for its type, and OnTriggerBall turns a ball's touch into damage, chain effects and a bounce
 * answer. Two lives are kept, the view's _life and the record's remaining life; a ball's hit
 * lowers the view first and then reaches the record through the board. A record that loses its
 * last life calls back into RunDestroyAction, which may hit further blocks. Effects and rewards go
 * out through the board's hooks. Move animations shift only the transform, and ResetMove returns
 * it to the origin stored by SetPosition.
 */
#include "game/block.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "game/block_manager.h"
#include "game/block_prefab.h"
#include "game/game_setting.h"
#include "game/map_manager.h"
#include "platform/engine.h"
#include "platform/random.h"

namespace {

engine::Ref<Block>& BlackHoleExit() {
  static engine::Ref<Block> exit;
  return exit;
}

bool UsesMask(int type) {
  return type == BlockType::_12_OddCantMove || type == BlockType::_13_EvenCantMove ||
         type == BlockType::_16_Odd || type == BlockType::_17_Even;
}

bool IsRay(int type) {
  return type == BlockType::_7_HorizontalRay || type == BlockType::_8_VerticalRay || type == BlockType::ShiZiRay;
}

constexpr float kCellGap = 0.05f;
constexpr float kFlashStep = 0.05f;

}  // namespace

// ---------------------------------------------------------------- BlockMask

void BlockMask::MoveHalves(float rightX, float leftX) {
  // Both old slides are stopped first, or a close and an open in quick succession would pull the
  // same half two ways.
  board_anim::Kill(rightTween);
  board_anim::Kill(leftTween);
  if (rightMask) rightTween = board_anim::MoveLocalX(rightMask->transform(), rightX, moveDuration);
  if (leftMask) leftTween = board_anim::MoveLocalX(leftMask->transform(), leftX, moveDuration);
}

void BlockMask::ShowMask() {
  if (rightMask) rightMask->SetActive(true);
  if (leftMask) leftMask->SetActive(true);
  MoveHalves(0, 0);
  // The block refuses hits from this moment, while the halves are still sliding shut.
  isShow = true;
}

// Hits count again at once, before the halves are open. They slide apart by half of maskRadius, so
// 0.5 gives +0.25 and -0.25, and stay active.
void BlockMask::HideMask() {
  isShow = false;
  MoveHalves(maskRadius / 2, -maskRadius / 2);
}

// -------------------------------------------------------------- BlockRotate

void BlockRotate::Update() {
  BlockManager* board = BlockManager::Instance();
  if (board && board->hooks.IsPause()) return;
  rotateCount += rotateSpeed * engine::Time::deltaTime();
  // Subtracting keeps the overshoot, so 361 becomes 1 and the spin stays even. One subtraction is
  // enough as long as a frame turns the graphic by less than 360 degrees.
  if (rotateCount > 360) rotateCount -= 360;
  transform().localRotation(rotateCount);
}

// -------------------------------------------------------------------- Block

Block* Block::blackHoleOut() { return BlackHoleExit().get(); }
void Block::ResetBlackHoleOut() { BlackHoleExit().reset(); }

void Block::OnDestroy() {
  // The record may already be bound to another view; only a link that still points here is cut.
  if (blockData && blockData->block() == this) blockData->block(nullptr);
}

// The first call indexes the children by the number in their names, sorted by type, so later
// lookups are a binary search. A type that is not there is built on demand if the view defers its
// graphics; otherwise the answer is null and the caller has to cope.
BlockGraphic* Block::FindGraphic(int type) {
  if (!graphicsScanned_) {
    graphicsScanned_ = true;
    for (const auto& child : gameObject()->children()) {
      auto* graphic = child->GetComponent<BlockGraphic>();
      if (!graphic) continue;
      char* end = nullptr;
      const long id = std::strtol(child->name().c_str(), &end, 10);
      // The whole name has to be a number: "12" is indexed, while "12a" or an empty name is
      // skipped.
      if (end == child->name().c_str() || *end != '\0') continue;
      graphics_.emplace_back(static_cast<int>(id), graphic);
    }
    std::sort(graphics_.begin(), graphics_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  auto it = std::lower_bound(graphics_.begin(), graphics_.end(), type,
                             [](const auto& entry, int id) { return entry.first < id; });
  if (it != graphics_.end() && it->first == type) return it->second;
  if (!deferredIds_) return nullptr;
  BlockGraphic* made = block_prefab::MakeDeferredGraphic(gameObject(), type, deferredIds_, deferredPitch_);
  if (!made) return nullptr;
  // Its place among the children is the one it would have had, made with
  // the view: graphics by type, after the gift.
  engine::GameObject* before = it != graphics_.end() ? it->second->gameObject() : nullptr;
  engine::GameObject* after = it != graphics_.begin() ? std::prev(it)->second->gameObject() : giftEffect;
  if (before)
    made->gameObject()->SetSiblingIndex(before->GetSiblingIndex());
  else if (after)
    made->gameObject()->SetSiblingIndex(after->GetSiblingIndex() + 1);
  // Inserting at the lower bound keeps the list sorted, which the binary search relies on: 8 goes
  // between 7 and 12.
  graphics_.emplace(it, type, made);
  return made;
}

// Rebinds the view; the record must not be null. The old graphic's pointers are dropped before the
// new ones are looked up, so a type without a graphic leaves them all null instead of showing the
// previous block's parts.
void Block::Init(const BlockDataPtr& record) {
  board_anim::Complete(colorTweener);
  // Cuts the old record's link, unless that record has since been bound to another view or is the
  // one being bound again.
  if (blockData && blockData.get() != record.get() && blockData->block() == this) blockData->block(nullptr);
  blockData = record;
  record->block(this);
  scored_ = false;
  // Only the graphic a binding activated can be active: every graphic starts inactive.
  if (currBlock) currBlock->SetActive(false);
  currBlock = nullptr;
  lifeText = nullptr;
  spriteRenderer = nullptr;
  mask = nullptr;
  rotateShootPoint = nullptr;
  isFuncBlock = false;

  if (BlockGraphic* graphic = FindGraphic(record->blockType())) {
    currBlock = graphic->gameObject();
    lifeText = graphic->lifeText;
    spriteRenderer = graphic->sprite;
    mask = graphic->mask;
    rotateShootPoint = graphic->shootPoint;
    currBlock->SetActive(true);
  }

  rayDic_.clear();
  RefreshPropEffectState();
  // Has to come after the graphic is chosen, because the setter writes the number and colour into
  // it and shows or hides the view.
  life(record->remainLife());

  // With no life number the setter does not show the view, so it is done here. A negative life
  // leaves it as it was.
  if (!lifeText) {
    isFuncBlock = true;
    if (_life >= 0) BlockManager::ShowBlock(this);
  }
  if (record->blockType() == BlockType::BlackHoleOut) BlackHoleExit() = this;
  if (UsesMask(record->blockType()) && mask) {
    BlockManager* board = BlockManager::Instance();
    // With no board the round counts as 0, which is even, so the mask opens.
    const int round = board ? board->currShootRound() : 0;
    if (round % 2 == 1)
      mask->ShowMask();
    else
      mask->HideMask();
  }
}

// Sets the view's life only; the record is not changed. With a life number, 0 or less hides the
// view and anything above shows it.
void Block::life(int value) {
  _life = value;
  if (lifeText) {
    lifeText->text = std::to_string(value);
    if (value <= 0)
      BlockManager::HideBlock(this);
    else
      BlockManager::ShowBlock(this);
    RefreshOutLine();
    RefreshColor();
  }
  // Damage to add-ball blocks is not capped, so a hit takes one from 0 to -1, and that is the
  // point where it disappears.
  if (value < 0 && blockData && BlockData::isAddBallBlock(*blockData)) BlockManager::HideBlock(this);
}

// The damage is capped by the record's remaining life, so a hit of 5 on a block with 3 left takes
// 3. This is why the view must be hit before the record: the other way round, the last hit would
// find 0 left and take nothing from the view. A return of 0 means the hit was accepted but found
// no life; -1 means it was refused.
int Block::ApplyViewHit(int n) {
  if (!blockData) return -1;
  if ((mask && mask->IsShow()) || BlockData::isAllLifeBlock(*blockData)) return -1;
  int damage = n;
  if (!BlockData::isAddBallBlock(*blockData) && blockData->remainLife() < n) damage = blockData->remainLife();
  life(_life - damage);
  // Needs real damage as well as zero life, so a further hit on a spent block does not pay the
  // reward again.
  if (damage > 0 && _life == 0) {
    BlockManager* board = BlockManager::Instance();
    const int type = blockData->blockType();
    if (board && type == BlockType::_25_DiamondReward) {
      BoardHooks::Call(board->hooks.addDiamond, this);
      board->hooks.PlaySound("getDiamondReward");
    } else if (board && type == BlockType::_26_RedPacketReward) {
      board->isHaveRedPacket = true;
      BoardHooks::Call(board->hooks.addRedPacket, this);
      board->hooks.PlaySound("getDiamondReward");
    }
  }
  return damage;
}

// A hit that takes 0 from a spent block still counts as accepted.
bool Block::SubLife(int n) { return ApplyViewHit(n) >= 0; }

// Applies the view's hit, then the record's, then the chain effects of the type. A refused hit
// skips all of that but still reaches the black hole, score and bounce steps below, so a closed
// mask can still reflect the ball.
bool Block::OnTriggerBall(Ball* ball, engine::Vec2 dir) {
  BlockManager* board = BlockManager::Instance();
  if (!blockData || !board) return false;
  const BlockDataPtr record = blockData;  // a chain below may re-bind nothing, but keep it alive
  const int type = record->blockType();

  const int damage = ApplyViewHit(1);
  if (damage >= 0) {
    if (type == BlockType::_7_HorizontalRay || type == BlockType::_8_VerticalRay) {
      // A ball is stored with the direction of its first pass. Touching the ray again in that
      // direction ends here, before the record, the row or column, and the score.
      auto it = std::find_if(rayDic_.begin(), rayDic_.end(), [ball](const auto& e) { return e.first == ball; });
      if (it != rayDic_.end() && it->second == dir) return false;  // same pass: no second effect
      if (it == rayDic_.end()) rayDic_.emplace_back(ball, dir);
    }
    if (IsRay(type) || type == BlockType::_24_RandomDirBall) {
      // The record takes what the view took, so both lives stay equal.
      board->SubLife(*record, damage);
    }
    const engine::Vec2 at = transform().position().xy();
    switch (type) {
      case BlockType::_7_HorizontalRay:
        board->SubOneRowLife(record->rowIndex(), 1);
        break;
      case BlockType::_8_VerticalRay:
        board->SubOneColumnLife(record->columnIndex(), 1);
        break;
      case BlockType::ShiZiRay:
        board->SubOneRowLife(record->rowIndex(), 1);
        board->SubOneColumnLife(record->columnIndex(), 1);
        break;
      case BlockType::_24_RandomDirBall:
        board->AddOneRoundNeedClearBlock(record);
        break;
      case BlockType::Flash: {
        std::vector<Block*> targets = board->GetHaveLifeBlock(BlockType::Flash);
        if (!targets.empty()) {
          // Four independent draws, so one block can be picked several times, and a lone target
          // takes all four hits.
          for (int i = 0; i < 4; ++i) {
            // The hit may land after this call has returned, so the lambda looks up the board
            // again and checks the target instead of keeping raw pointers.
            engine::Ref<Block> target = targets[engine::Random::Range(0, static_cast<int>(targets.size()))];
            auto arrive = [target] {
              BlockManager* b = BlockManager::Instance();
              if (b && target) b->SubBlockLife(target.get(), 1);
            };
            if (board->hooks.showFlashEffect)
              board->hooks.showFlashEffect(at, target->GetPosition(), arrive);
            else
              arrive();
          }
        }
        board->SubLife(*record, 1);
        break;
      }
      case BlockType::_21_AddOneBall:
      case BlockType::_22_AddTwoBall:
      case BlockType::_23_AddThreeBall:
        BoardHooks::Call(board->hooks.addFlyBall, this, ball);
        board->SubLife(*record, 1);
        break;
      default:
        board->SubLife(*record, 1);
        if (spriteRenderer) {
          // The previous flash is finished first, so that rest is not read from a half-brightened
          // sprite; otherwise quick hits would make the block brighter and brighter.
          board_anim::Complete(colorTweener);
          const engine::Color rest = spriteRenderer->color;
          const engine::Color bright{rest.r + 0.2f, rest.g + 0.2f, rest.b + 0.2f, rest.a + 1.0f};
          colorTweener = board_anim::Flash(*spriteRenderer, rest, bright, kFlashStep);
        }
        break;
    }
    if (IsRay(type)) {
      board->AddOneRoundNeedClearBlock(record);
      board->hooks.PlaySound("ray");
      // The effect's kind is 1 for a vertical ray, 2 for a horizontal one and 3 for both.
      const int kind = type == BlockType::_7_HorizontalRay ? 2 : type == BlockType::_8_VerticalRay ? 1 : 3;
      BoardHooks::Call(board->hooks.showRayEffect, kind, at);
    }
  }

  // Runs even when the hit was refused. The entry and the exit are both put on the round's clear
  // list, the exit only if one is bound.
  if (type == BlockType::BlackHoleIn) {
    board->AddOneRoundNeedClearBlock(record);
    if (Block* exit = blackHoleOut(); exit && exit->blockData) board->AddOneRoundNeedClearBlock(exit->blockData);
  } else if (type == BlockType::Rotate360Shoot) {
    board->AddOneRoundNeedClearBlock(record);
  }
  AddScore();
  return BlockData::BlockCanReflect(*record);
}

void Block::AddScore() {
  BlockManager* board = BlockManager::Instance();
  if (!board || !blockData || scored_) return;
  // A block that never had life scores nothing. _life stays at 0 for later touches, so scored_
  // limits the score to one per binding.
  if (blockData->allLife() > 0 && _life == 0 && board->hooks.GetGameMode() != GameMode::Infinite) {
    scored_ = true;
    const engine::Vec2 pos = GetPosition();
    BoardHooks::Call(board->hooks.addScore, pos);
    BoardHooks::Call(board->hooks.playBlockDestroyEffect, pos);
  }
}

// The transform sits on the anchor cell, so larger blocks are shifted towards their middle:
// rowOffset widens along x and columnOffset along y. A one-cell block keeps its transform's
// position.
engine::Vec2 Block::GetPosition() const {
  engine::Vec2 pos = transform().position().xy();
  if (!blockData || !blockData->blockOffset) return pos;
  const BlockOffset& extent = *blockData->blockOffset;
  const MapManager& map = MapManager::Instance();
  if (extent.rowOffset > 1) pos.x += (extent.rowOffset - 1) * (0.5f * map.GetBlockWidth() + kCellGap);
  if (extent.columnOffset > 1) pos.y += (extent.columnOffset - 1) * (0.5f * map.GetBlockHeight() + kCellGap);
  return pos;
}

engine::Vec2 Block::GetShootPoint() const {
  return rotateShootPoint ? rotateShootPoint->transform().position().xy() : transform().position().xy();
}

// Stores the origin as well as moving. The x and y setters leave the origin alone, so animations
// can use them and still be undone.
void Block::SetPosition(engine::Vec3 pos) {
  transform().localPosition(pos);
  originX = pos.x;
  originY = pos.y;
}

void Block::x(float value) {
  engine::Vec3 p = transform().localPosition();
  p.x = value;
  transform().localPosition(p);
}

void Block::y(float value) {
  engine::Vec3 p = transform().localPosition();
  p.y = value;
  transform().localPosition(p);
}

void Block::StopMoveTweens() {
  for (const board_anim::Tween& t : moveTweens_) board_anim::Kill(t);
  moveTweens_.clear();
}

void Block::ResetMove() {
  StopMoveTweens();
  if (currBlock) currBlock->transform().localScale({1, 1, 1});
  // A fade stopped midway would leave the sprite partly transparent, so the alpha noted when the
  // fade began is put back.
  if (moveSprite_) moveSprite_->color.a = moveRestAlpha_;
  moveSprite_ = nullptr;
  engine::Vec3 p = transform().localPosition();
  transform().localPosition({originX, originY, p.z});
}

// One step slides the view down. Two or more fade and shrink it for `speed` seconds, jump to the
// lower place and bring it back in half that time, so a speed of 0.2 takes 0.3 s in all. The
// origin is not changed.
void Block::VerticalMove(int step, float speed) {
  if (step <= 0) return;
  const float rowStep = MapManager::Instance().GetBlockHeight() + kCellGap;
  StopMoveTweens();
  if (step == 1) {
    moveTweens_.push_back(board_anim::MoveLocalY(transform(), y() - rowStep, speed));
    return;
  }
  // Worked out before anything moves: from y 2 with a row step of 0.6, three steps end at 0.2.
  const float lower = y() - step * rowStep;
  auto placeLower = [this, lower] { y(lower); };
  if (spriteRenderer) {
    BlockSprite* sprite = spriteRenderer;
    moveSprite_ = sprite;
    // Taken from the sprite as it is now, so an earlier fade has to be settled by ResetMove before
    // a new move starts.
    moveRestAlpha_ = sprite->color.a;
    const float rest = moveRestAlpha_;
    moveTweens_.push_back(board_anim::FadeTo(*sprite, 0, speed, [this, sprite, rest, speed, placeLower] {
      // The second half joins moveTweens_ too, so that ResetMove can stop it.
      moveTweens_.push_back(board_anim::FadeTo(*sprite, rest, speed / 2));
      placeLower();
    }));
  }
  const bool hasSprite = spriteRenderer != nullptr;
  if (currBlock) {
    engine::Transform& graphic = currBlock->transform();
    moveTweens_.push_back(board_anim::ScaleTo(graphic, 0, speed, [this, &graphic, speed, hasSprite, placeLower] {
      moveTweens_.push_back(board_anim::ScaleTo(graphic, 1, speed / 2));
      // The fade already does the jump when there is a sprite; this covers a graphic without one.
      if (!hasSprite) placeLower();
    }));
  } else {
    moveTweens_.push_back(board_anim::DelayedCall(this, speed, placeLower));
  }
}

void Block::RefreshPropEffectState() {
  if (giftEffect) giftEffect->SetActive(blockData && blockData->isGift);
}

// Called by BlockData::SubLife once the last life is gone. The row, column and bomb hits may
// destroy other blocks, whose own actions then run in turn.
void Block::RunDestroyAction(BlockData& record) {
  BlockManager* board = BlockManager::Instance();
  if (!board) return;
  const int row = record.rowIndex();
  const int column = record.columnIndex();
  const engine::Vec2 at = transform().position().xy();
  switch (record.blockType()) {
    case BlockType::HorizontalDestroy:
      BoardHooks::Call(board->hooks.showDestroyOneLineRayEffect, 1, at);
      board->SubOneRowLife(row, GameSetting::BombBlockSubLife);
      break;
    case BlockType::Bomb:
      board->SubOneBombLife(row, column);
      break;
    case BlockType::ShiZiDestroy:
      BoardHooks::Call(board->hooks.showDestroyOneLineRayEffect, 3, at);
      board->SubOneRowLife(row, GameSetting::BombBlockSubLife);
      board->SubOneColumnLife(column, GameSetting::BombBlockSubLife);
      break;
    case BlockType::OneMissile:
      FireMissiles(BlockType::OneMissile, GetPosition(), 1, 0);
      break;
    case BlockType::ThreeMissile:
      FireMissiles(BlockType::ThreeMissile, GetPosition(), 3, 0.2f);
      break;
    default:
      break;
  }
}

// The caller must have checked that a board exists. With fewer targets than missiles, only as many
// fly as there are targets.
void Block::FireMissiles(int type, engine::Vec2 start, int count, float interval) {
  BlockManager* board = BlockManager::Instance();
  std::vector<Block*> targets = board->GetHaveLifeBlock(type);
  if (targets.empty()) return;
  // Distinct targets: a partial shuffle draws `count` of them uniformly.
  const int n = std::min(count, static_cast<int>(targets.size()));
  for (int i = 0; i < n; ++i) {
    const int pick = engine::Random::Range(i, static_cast<int>(targets.size()));
    std::swap(targets[i], targets[pick]);
  }
  for (int i = 0; i < n; ++i) {
    engine::Ref<Block> target = targets[i];
    // Three missiles start at 0, 0.2 and 0.4 s. A target may be gone by then, so it is checked at
    // launch and again on arrival, and its position is read only at launch.
    auto launch = [start, target] {
      BlockManager* b = BlockManager::Instance();
      if (!b || !target) return;
      auto arrive = [target] {
        BlockManager* bm = BlockManager::Instance();
        // Takes whatever life is left on arrival, not the amount at launch, so the hit is always
        // for the full remainder.
        if (bm && target && target->blockData) bm->SubBlockLife(target.get(), target->blockData->remainLife());
      };
      if (b->hooks.showMissileEffect)
        b->hooks.showMissileEffect(start, target->GetPosition(), arrive);
      else
        arrive();
    };
    // The exploding view is hidden by now, so the board hosts the delays.
    if (i == 0 || interval <= 0)
      launch();
    else
      board->AddDelayedCall(i * interval, launch);
  }
}

// Some types have a fixed colour; the rest are coloured by life. The limits are exclusive: 71 is
// in the top band, 70 in the next, and 21 to 40 share one.
engine::Color Block::GetColor(int type, int remainLife) {
  switch (type) {
    case BlockType::HorizontalDestroy:
    case BlockType::ShiZiDestroy:
    case BlockType::ShiZiRay:
    case BlockType::OneMissile:
    case BlockType::ThreeMissile:
    case BlockType::Flash:
      return {1, 1, 1, 1};
    case BlockType::Bomb:
      return {1, 1, 1, 0};
    case BlockType::_20_Dead:
      return {0.5f, 0.5f, 0.5f, 1};
    default:
      break;
  }
  if (remainLife > 70) return {0.8745098f, 0.0901961f, 0.0901961f, 1};
  if (remainLife > 60) return {0.7607843f, 0.0745098f, 0.854902f, 1};
  if (remainLife > 50) return {0.2588235f, 0.0588235f, 0.8980392f, 1};
  if (remainLife > 40) return {0.0588235f, 0.7294118f, 0.8980392f, 1};
  if (remainLife > 20) return {0.3568628f, 0.8627451f, 0.0784314f, 1};
  if (remainLife > 0) return {0.9098039f, 0.7843137f, 0.0901961f, 1};
  return {1, 1, 1, 1};
}

namespace {

// The life number's outline by band of remaining life, highest first; none
// at zero.
constexpr const char* kOutlineHex[] = {"#c90d31", "#59036b", "#0c0365", "#053561", "#036305", "#653604", ""};

// Uses the same limits as GetColor, so fill and outline change together; alter both at once. The
// result indexes kOutlineHex, which needs an entry for each value returned here.
int OutlineBand(int remainLife) {
  if (remainLife > 70) return 0;
  if (remainLife > 60) return 1;
  if (remainLife > 50) return 2;
  if (remainLife > 40) return 3;
  if (remainLife > 20) return 4;
  if (remainLife > 0) return 5;
  return 6;
}

}  // namespace

std::string Block::GetOutlineHex(int remainLife) { return kOutlineHex[OutlineBand(remainLife)]; }

void Block::RefreshColor() {
  if (blockData) ChangeColor(GetColor(blockData->blockType(), blockData->remainLife()));
}

void Block::ChangeColor(engine::Color color) {
  if (spriteRenderer) spriteRenderer->color = color;
}

void Block::RefreshOutLine() {
  if (!lifeText || !blockData) return;
  // Every hit refreshes it: each band's colour is read from its hex once.
  static const auto outlines = [] {
    std::array<engine::Color, std::size(kOutlineHex)> colours{};
    for (size_t i = 0; i < colours.size(); ++i) {
      colours[i] = {0, 0, 0, 0};
      // Cleared again on failure, in case the parser wrote part of a colour before giving up.
      if (!engine::Color::FromHex(kOutlineHex[i], colours[i])) colours[i] = {0, 0, 0, 0};
    }
    return colours;
  }();
  lifeText->outlineColor = outlines[static_cast<size_t>(OutlineBand(blockData->remainLife()))];
  lifeText->outlineWidth = 0.4f;
  lifeText->bold = true;
}
