/*
 * Counts the score of the running game, shows each gain as a floating number and stores results
 * when a level ends. Attach and AttachDirector fill the hooks through which the board and the
 * director call in. A scored block goes to AddScore, which raises the turn counters and the level
 * total together; ReRound clears the turn counters when the round event fires, and LevelOver
 * compares the total with the stored bests. LevelStart or LevelBack must run before a normal game
 * scores, since they subscribe ReRound to that event.
 */
#include "game/score_manager.h"

#include "game/ball_manager.h"
#include "game/block.h"
#include "game/block_manager.h"
#include "game/brick_manager.h"
#include "game/effect_manager.h"
#include "game/game_setting.h"
#include "game/level_manager.h"
#include "game/player_store.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/templates.h"
#include "platform/tween.h"

namespace {

ScoreManager* gInstance = nullptr;

}  // namespace

// ------------------------------------------------------------- floating text

void ScoreText::SetScore(ScoreEffectType effectType, int score) {
  // The font size is only ever lowered: a score of 90 gets the small size, 100 keeps the size the
  // text already had.
  switch (effectType) {
    case ScoreEffectType::DiamondReward:
      color = kDiamondColor;
      text = "+" + std::to_string(score);
      break;
    case ScoreEffectType::Score:
      if (score < 100) fontSize = kSmallFontSize;
      color = kScoreColor;
      text = std::to_string(score);
      break;
  }
}

void ScoresEffect::Play() {
  engine::Transform& t = transform();
  t.position(showPos);
  if (scoresText) scoresText->SetScore(effectType, score);
  // Read after the world position is set, so the moves are relative to the parent. From y = 2 the
  // text drops to 1.5 and then rises to 3.
  const float y = t.localPosition().y;
  engine::GameObject* self = gameObject();
  engine::Sequence seq = engine::DOTween::Sequence();
  seq.Append(engine::DOLocalMoveY(t, y - kDropBy, kDropTime))
      .Append(engine::DOLocalMoveY(t, y - kDropBy + kRiseBy, kRiseTime))
      .AppendCallback([self] { engine::Destroy(self); })
      .SetTarget(self);
  // The fade is inserted at 0.3 + 0.75 - 0.3 = 0.75 seconds and so ends with the rise at 1.05. The
  // getter and setter hold a Ref because the text may be gone before the tween is.
  if (ScoreText* text = scoresText) {
    engine::Ref<ScoreText> ref(text);
    seq.Insert(kDropTime + kRiseTime - kFadeTime,
               engine::DOTween::To([ref] { return ref ? ref->color.a : 0.0f; },
                                   [ref](float a) {
                                     if (ref) ref->color.a = a;
                                   },
                                   0.0f, kFadeTime));
  }
}

// ------------------------------------------------------------------ manager

ScoreManager* ScoreManager::Instance() { return gInstance; }

void ScoreManager::Awake() {
  gInstance = this;
  // A template already registered under this name is kept.
  if (!engine::Templates::Contains(kScoreTextTemplate))
    engine::Templates::Register(kScoreTextTemplate, [](engine::GameObject& root) {
      root.AddComponent<ScoreText>();
    });
}

void ScoreManager::OnDestroy() {
  UnsubscribeReRound();
  // A newer manager may have taken over the instance; destroying an older one must not clear it.
  if (gInstance == this) gInstance = nullptr;
}

// The hook decides first, then the attached board, and Normal is the fallback.
GameMode ScoreManager::Mode() const {
  if (hooks.gameMode) return hooks.gameMode();
  if (BlockManager* board = board_.get()) return board->hooks.GetGameMode();
  return GameMode::Normal;
}

void ScoreManager::Attach(BlockManager& board) {
  board_ = &board;
  // The callbacks are stored in the board and may be called after this manager is gone, so they
  // capture a Ref and test it instead of holding a bare this.
  engine::Ref<ScoreManager> self = this;
  BoardHooks& h = board.hooks;
  h.addScore = [self](engine::Vec2 pos) {
    if (self) self->AddScore(pos);
  };
  h.addDiamond = [self](Block* block) {
    if (self) self->AddDiamond(block);
  };
  h.addRedPacket = [self](Block* block) {
    if (self) self->AddRedPacket(block);
  };
  h.backToRoundStartScore = [self] {
    if (self) self->BackToRoundStartScore();
  };
  h.levelOver = [self](bool isWin) {
    if (self) self->LevelOver(isWin);
  };
  h.setPlayerNewBreakLevel = [self](bool isNew) {
    if (self) self->isPlayerNewBreakLevel = isNew;
  };
  // The store is looked up at each call, so these follow whichever store is current then.
  h.playerMaxLevel = [] { return PlayerStore::Current().PlayerMaxLevel(); };
  h.setPlayerMaxLevel = [](int level) { PlayerStore::Current().PlayerMaxLevel(level); };
}

void ScoreManager::AttachDirector() {
  engine::Ref<ScoreManager> self = this;
  // The director's hooks are reached without an instance, so a manager that attaches later
  // replaces the callbacks of an earlier one.
  DirectorHooks& h = BrickManager::hooks();
  h.levelStart = [self] {
    if (self) self->LevelStart();
  };
  h.playerMaxLevel = [] { return PlayerStore::Current().PlayerMaxLevel(); };
}

void ScoreManager::SubscribeReRound() {
  // At most one registration, however often a game is started or resumed.
  UnsubscribeReRound();
  GameSetting::BallShootRoundChangeEvent().AddEventHandler(this, &ScoreManager::ReRound);
}

void ScoreManager::UnsubscribeReRound() {
  GameSetting::BallShootRoundChangeEvent().RemoveEventHandler(this, &ScoreManager::ReRound);
}

void ScoreManager::LevelStart() {
  currRoundScore = 0;
  currLevelScore(0);
  currRoundBlockCount = 0;
  if (Mode() == GameMode::Normal) SubscribeReRound();
}

// Unlike LevelStart this leaves the level total alone, so a resumed game goes on from the score it
// already has.
void ScoreManager::LevelBack() {
  currRoundScore = 0;
  currRoundBlockCount = 0;
  if (Mode() == GameMode::Normal) SubscribeReRound();
}

// The isBallFlyOver hook, when set, replaces the question to the live BallManager. With neither of
// them the counters are reset.
void ScoreManager::ReRound() {
  if (hooks.isBallFlyOver) {
    if (!hooks.isBallFlyOver()) return;
  } else if (BallManager* balls = BallManager::Instance(); balls && !balls->isBallFlyOver()) {
    return;
  }
  currRoundScore = 0;
  currRoundBlockCount = 0;
}

// Every change of the total goes through here, because listeners learn of it only from this
// broadcast. It is sent even when the value stays the same.
void ScoreManager::currLevelScore(int value) {
  _currLevelScore = value;
  GameSetting::PlayerCurrLevelTotalScoreChange().BroadCastEvent();
}

void ScoreManager::AddScore(engine::Vec2 pos) {
  // The count is raised only afterwards, so it holds the blocks scored earlier in the turn: the
  // first block gives 10, the second 20, the third 30, making 60 for the turn.
  const int points = currRoundBlockCount * kPointsPerBlock + kPointsPerBlock;
  currRoundScore += points;
  currRoundBlockCount += 1;
  currLevelScore(_currLevelScore + points);
  ScoresEffect(ScoreEffectType::Score, pos, points);
}

// With a total of 250 and 60 scored this turn, the total goes back to 190. The turn counters stay
// as they are, so they need a ReRound before the next turn scores.
void ScoreManager::BackToRoundStartScore() { currLevelScore(_currLevelScore - currRoundScore); }

void ScoreManager::AddDiamond(Block* block) {
  const int n = engine::Random::Range(1, 3);
  PlayerStore::Current().AddDiamond(n, true);
  engine::Log::Info("获得" + std::to_string(n) + "个钻石");
  if (EffectManager* effects = EffectManager::Instance()) effects->ShowGetDiamondRewardEffect(block, n);
}

void ScoreManager::AddRedPacket(Block* block) {
  LevelManager& level = LevelManager::Instance();
  level.LevelRedPacket(level.LevelRedPacket() + 1);
  if (EffectManager* effects = EffectManager::Instance()) effects->ShowGetRedPacketRewardEffect(block, 1);
}

int ScoreManager::StarsFor(int score) {
  const LevelData& data = LevelManager::Instance().levelData();
  // Without a loaded board every threshold is 0; that must not read as 3 stars.
  if (data.layer1Data.empty()) return 0;
  // Tested from the highest threshold down so that the first match is the best one; a score equal
  // to a threshold earns its star.
  if (score >= data.threeStarScore()) return 3;
  if (score >= data.twoStarScore()) return 2;
  if (score >= data.oneStarScore()) return 1;
  return 0;
}

void ScoreManager::LevelOver(bool isWin) {
  PlayerStore& store = PlayerStore::Current();
  switch (Mode()) {
    // The hundred and infinite modes keep only a best value, whether the game was won or not, and
    // return before any star is counted.
    case GameMode::Hundred:
      if (store.PlayerHundredMaxScore() < _currLevelScore) store.PlayerHundredMaxScore(_currLevelScore);
      return;
    case GameMode::Infinite: {
      // One more than the board's round number: 4 is stored as 5, and a missing board counts as 1.
      const int rounds = board_ ? board_->currShootRound() + 1 : 1;
      if (store.PlayerInfiniteMaxRound() < rounds) store.PlayerInfiniteMaxRound(rounds);
      return;
    }
    case GameMode::Normal:
      break;
  }
  UnsubscribeReRound();
  PlayerLevelRecord record = store.GetPlayerLevelData(LevelManager::Instance().currLevel());
  // Cleared before the early return below, so the stars of the previous level cannot linger.
  _currLevelStarCount = 0;
  _currLevelStarAdd = 0;
  if (record.level == 0) return;
  const int stars = StarsFor(_currLevelScore);
  _currLevelStarCount = stars;
  // Only the gain is added to the player's total: 3 stars against a stored 1 add 2. A lost level
  // still reports its star count but stores nothing.
  if (isWin && stars > record.starNum) {
    _currLevelStarAdd = stars - record.starNum;
    store.PlayerTotalStar(store.PlayerTotalStar() + _currLevelStarAdd);
    record.maxScore = _currLevelScore;
    record.starNum = stars;
    store.SavePlayerLevelData(record);
  }
}

engine::GameObject* ScoreManager::ScoresEffect(ScoreEffectType effectType, engine::Vec2 showPos, int score) {
  engine::GameObject* obj = engine::Templates::Instantiate(scoreText, gameObject());
  // A missing template costs only the look: the bare object gets the ScoreText that the code below
  // searches for.
  if (!obj) {
    engine::Log::Warning("ScoreManager: no template " + scoreText + "; the score text is made bare");
    obj = engine::GameObject::Create("ScoreText", gameObject());
    obj->AddComponent<ScoreText>();
  }
  // The leading :: is needed because this method hides the class of the same name. The built-in
  // template has no such component, so it is added on demand.
  auto* effect = obj->GetComponent<::ScoresEffect>();
  if (!effect) effect = obj->AddComponent<::ScoresEffect>();
  effect->effectType = effectType;
  effect->score = score;
  effect->scoresText = obj->GetComponentInChildren<ScoreText>(true);
  effect->showPos = engine::Vec3(showPos.x, showPos.y, GameSetting::LAYER_TEXT_EFFECT);
  // Play reads the fields set above, so it comes last. It also schedules the object's destruction,
  // so callers must not keep the returned pointer past the animation.
  effect->Play();
  return obj;
}
