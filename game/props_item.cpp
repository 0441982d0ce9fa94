/*
 * Carries a prop button from press to effect. A press passes the button's own state, the presence
 * of board and balls, and for the row prop a target, before stock or payment is looked at; then
 * Use() switches the button off, starts the effect and updates the stock. Props with an effect to
 * wait for queue their board change through ActAfter, the others act at once. The play-effect flag
 * on the live BallManager stays up while a delayed effect runs, and a round change makes the
 * button usable again.
 */
#include "game/props_item.h"

#include "game/ball_manager.h"
#include "game/block_manager.h"
#include "game/effect_manager.h"
#include "game/game_setting.h"
#include "game/map_manager.h"
#include "game/player_store.h"
#include "game/score_manager.h"
#include "platform/log.h"
#include "platform/tween.h"

namespace {

void SetPlayEffect(bool on) {
  if (BallManager* balls = BallManager::Instance()) balls->isPlayEffect = on;
}

// Without balls the answer is -1, which the >= 0 test in isCanUse reads as super aim not running.
float SuperAimTime() {
  BallManager* balls = BallManager::Instance();
  return balls ? balls->SuperAimTime() : -1.0f;
}

// The middle of the visible board, where the rocket's explosion goes.
engine::Vec2 BoardCentre() {
  const MapManager& map = MapManager::Instance();
  // Both cells come from the same column, so their average is the midpoint between the first and
  // the last row.
  const engine::Vec3 top = map.GetCellPosition(0, BlockManager::kColumns / 2);
  const engine::Vec3 bottom = map.GetCellPosition(BlockManager::kRows - 1, BlockManager::kColumns / 2);
  return (top.xy() + bottom.xy()) * 0.5f;
}

}  // namespace

PropsItem::Hooks& PropsItem::hooks() {
  static Hooks h;
  return h;
}

// The type is ignored: each prop costs the same.
int PropsItem::GetPropPiece(PropsType) { return GameSetting::NormalPropPiece; }

// The events report only later changes, so the first display needs the direct RefreshBtn call.
// Both handlers must be removed in OnDestroy, or the events would call into a destroyed button.
void PropsItem::Awake() {
  GameSetting::PropsNumChangeEvent().AddEventHandler(this, &PropsItem::RefreshBtn);
  GameSetting::BallShootRoundChangeEvent().AddEventHandler(this, &PropsItem::OnRoundChange);
  RefreshBtn();
}

void PropsItem::OnDestroy() {
  GameSetting::PropsNumChangeEvent().RemoveEventHandler(this, &PropsItem::RefreshBtn);
  GameSetting::BallShootRoundChangeEvent().RemoveEventHandler(this, &PropsItem::OnRoundChange);
}

void PropsItem::OnRoundChange() { isCanUse(true); }

void PropsItem::RefreshBtn() {
  const int stock = PlayerStore::Current().GetPropsNum(propsType);
  // Exactly one of the two groups is shown, and only the shown group's text is rewritten.
  const bool free = stock > 0;
  if (freeObj) freeObj->SetActive(free);
  if (chargeObj) chargeObj->SetActive(!free);
  if (free) {
    if (freeCountText) freeCountText("X " + std::to_string(stock));
  } else if (pieceText) {
    pieceText(std::to_string(GetPropPiece(propsType)));
  }
}

void PropsItem::isCanUse(bool value) {
  // While super aim runs its button ignores both values, so a round change cannot enable it early.
  // The first round change after the time has dropped below 0 does.
  if (propsType == PropsType::SuperAim && SuperAimTime() >= 0) return;
  isCanUse_ = value;
  if (clickBtn) clickBtn(value);
}

void PropsItem::OnClick() {
  if (hooks().playButtonClickSound) hooks().playButtonClickSound();
  // A press that reaches a button made unusable (used this turn) does nothing.
  if (!isCanUse_) return;
  BlockManager* board = BlockManager::Instance();
  // Use() dereferences both without a check of its own.
  if (!board || !BallManager::Instance()) {
    engine::Log::Warning("PropsItem: no board or no balls; the prop is not used");
    return;
  }
  // Nothing to aim at: refuse before anything is charged.
  if (propsType == PropsType::DestroyLastRow && !board->GetLastRowYPos()) {
    engine::Log::Info("PropsItem: DestroyLastRow has no visible row with a live block");
    GameSetting::ShowTips(kNoRowTip);
    return;
  }
  PlayerStore& store = PlayerStore::Current();
  // With stock left, BuySth is not called and nothing is paid. A purchase that fails ends the
  // press with the button still usable.
  if (store.GetPropsNum(propsType) <= 0 && !store.BuySth(GetPropPiece(propsType))) return;
  Use();
}

void PropsItem::ActAfter(float delay, std::function<void(BlockManager&)> action) {
  // Shooting comes back when the effect is over, whatever happens to the
  // board meanwhile.
  engine::DOTween::DelayedCall(delay, [] { SetPlayEffect(false); });
  // The board action is the board's own delayed call, so a board cleared
  // meanwhile (the game ended) is never acted on.
  BlockManager* board = BlockManager::Instance();
  engine::Ref<BlockManager> ref = board;
  board->AddDelayedCall(delay, [ref, action = std::move(action)] {
    if (BlockManager* b = ref.get()) action(*b);
  });
}

void PropsItem::Use() {
  BlockManager& board = *BlockManager::Instance();
  BallManager& balls = *BallManager::Instance();
  EffectManager* effects = EffectManager::Instance();
  // Without an EffectManager the delay is 0, but the board action still goes through ActAfter.
  auto effectDelay = [effects](PropsType type, engine::Vec2 pos) {
    return effects ? effects->PlayPropEffect(type, pos) : 0.0f;
  };
  // This has to come before the switch: once the SuperAim case has started its time, isCanUse
  // would return early and the button would stay usable.
  isCanUse(false);
  SetPlayEffect(true);
  switch (propsType) {
    case PropsType::BackToLastMove:
      SetPlayEffect(false);
      board.BackLastMap(false);
      if (ScoreManager* score = ScoreManager::Instance()) score->ReRound();
      break;
    case PropsType::AllBlockSubLife:
      ActAfter(effectDelay(propsType, BoardCentre()), [](BlockManager& b) {
        b.SubAllBlocksLife(GameSetting::BigBombBlockSubLife);
        b.CheckGameOver(true);
      });
      break;
    case PropsType::AddOneHundredBall: {
      SetPlayEffect(false);
      if (hooks().playSound) hooks().playSound("add_ball");
      if (effects) effects->PlayAddBallEffect(balls.ballStartPos());
      balls.AddOneRoundBall(kAddBallCount);
      break;
    }
    case PropsType::DestroyLastRow:
      // The row's position is read now, at the press, while the row to be hit is looked up by the
      // board when the delay is over.
      ActAfter(effectDelay(propsType, {0, board.GetLastRowYPos().value_or(0)}), [](BlockManager& b) {
        b.SubLastRowAllLife();
        b.CheckGameOver(true);
      });
      break;
    case PropsType::AddOneNullRow:
      ActAfter(effectDelay(propsType, {0, 0}), [](BlockManager& b) {
        b.AddOneNullRow(-1);
        b.DrawMap(true);
        b.CheckGameOver(true);
      });
      break;
    case PropsType::SuperAim:
      SetPlayEffect(false);
      balls.SuperAimTime(kSuperAimSeconds);
      break;
  }
  // For the delayed props this check runs before their board change, which is why those actions
  // call CheckGameOver again themselves.
  board.CheckGameOver(true);
  PlayerStore::Current().AddProps(propsType, -kUseStock);
  RefreshBtn();
}
