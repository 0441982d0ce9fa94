/*
 * Spawns the game's short-lived visual effects and times what follows from them. Attach fills the
 * board's effect hooks, through which blocks ask for rays, missiles and bolts; PlayPropEffect runs
 * the longer prop scenes. Objects come from Spawn, or from SpawnFor when a fixed lifetime is
 * enough, in which case an AutoParticle timer destroys them. Delayed steps go through After, which
 * ties them to the manager's object, not to the effect's. Callbacks hold Ref handles and test
 * them, since the manager or an effect may be gone when they run.
 */
#include "game/effect_manager.h"

#include <cmath>

#include "game/bezier_utils.h"
#include "game/block.h"
#include "game/block_manager.h"
#include "game/camera_shake.h"
#include "game/game_setting.h"
#include "game/map_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/templates.h"

namespace {

EffectManager* gInstance = nullptr;

constexpr float kRocketBombDelay = 0.05f;
constexpr float kBombShakeSeconds = 0.35f, kBombShakeQuake = 0.25f;
constexpr float kBombScale = 2.0f;
constexpr float kRocketLife = 1.0f;
constexpr float kShipStartScale = 0.2f, kShipGrowTime = 1.0f, kShipLife = 3.0f;
constexpr float kLineFlyTime = 0.35f;
constexpr float kShipLeaveTime = 1.0f;
const engine::Vec3 kShipLeaveBy{2, 1, 0};
constexpr float kClockScale = 2.0f, kClockRise = 3.0f, kClockRiseTime = 0.5f;
constexpr float kClockSquashX = 1.6f, kClockSquashY = 2.4f, kClockSquashTime = 0.25f;
constexpr float kTimeEffectLife = 1.5f;
constexpr float kClockSwingTime = 0.15f, kClockPause = 0.5f, kClockReturnTime = 0.5f;
const engine::Vec3 kRewardControlPoint{2, 2, 0};

// Angle in degrees of the direction from `from` to `to`.
float AngleTo(engine::Vec2 from, engine::Vec2 to) {
  const engine::Vec2 d = to - from;
  // Zero points right and angles grow counter-clockwise: a target straight above gives 90.
  return std::atan2(d.y, d.x) * engine::kRad2Deg;
}

}  // namespace

// ------------------------------------------------------------- AutoParticle

void AutoParticle::StartCount(float time) {
  destroyTime = time;
  // Starting again resets the elapsed time, so a running timer can be extended.
  destroyCount = 0;
  isStartCount = true;
}

void AutoParticle::Update() {
  if (!isStartCount) return;
  destroyCount += engine::Time::deltaTime();
  if (destroyCount >= destroyTime) {
    // Cleared first, so a further Update before the object is gone does not destroy it twice.
    isStartCount = false;
    engine::Destroy(gameObject());
  }
}

// ----------------------------------------------------------------- manager

EffectManager* EffectManager::Instance() { return gInstance; }

void EffectManager::Awake() {
  gInstance = this;
  RegisterDefaultTemplates();
  CameraShake::EnsureOnMainCamera();
}

void EffectManager::OnDestroy() {
  if (gInstance == this) gInstance = nullptr;
}

void EffectManager::RegisterDefaultTemplates() {
  for (const std::string* path :
       {&blockDestroyEffect, &rayEffect, &addBallEffect, &timePropEffect, &bombAllLifeEffect,
        &destroyOneLineRayEffect, &destroyOneLineEffect, &rocketFlyObj, &shipFlyObj, &timeClockObj,
        &diamondRewardObj, &redPacketRewardObj, &propsAppearEffect, &flashBlockEffect, &missileBlockEffect,
        &blockHitEffect}) {
    // A template already registered under the path is kept; the plain EffectVisual one only fills
    // gaps, so running this again changes nothing.
    if (engine::Templates::Contains(*path)) continue;
    // The lambda keeps its own copy, because `path` points at a member of this manager and the
    // registered template may be used after the manager is gone.
    const std::string kind = *path;
    engine::Templates::Register(kind, [kind](engine::GameObject& root) {
      root.AddComponent<EffectVisual>()->kind = kind;
    });
  }
}

void EffectManager::Attach(BlockManager& board) {
  // The board keeps these callbacks and may outlive the manager. The purely visual ones then do
  // nothing.
  engine::Ref<EffectManager> self = this;
  BoardHooks& h = board.hooks;
  h.playBlockDestroyEffect = [self](engine::Vec2 pos) {
    if (self) self->PlayBlockDestroyEffect(pos);
  };
  h.showPropAppearEffect = [self](Block* block) {
    if (self) self->ShowPropAppearEffect(block);
  };
  h.showRayEffect = [self](int kind, engine::Vec2 pos) {
    if (self) self->ShowRayEffect(kind, pos);
  };
  h.showDestroyOneLineRayEffect = [self](int kind, engine::Vec2 pos) {
    if (self) self->ShowDestroyOneLineRayEffect(kind, pos);
  };
  // Without the manager the hit still lands, at once.
  h.showMissileEffect = [self](engine::Vec2 start, engine::Vec2 end, std::function<void()> onArrive) {
    if (self)
      self->ShowMissileEffect(start, end, std::move(onArrive));
    else if (onArrive)
      onArrive();
  };
  h.showFlashEffect = [self](engine::Vec2 start, engine::Vec2 end, std::function<void()> onArrive) {
    if (self)
      self->ShowFlashEffect(start, end, std::move(onArrive));
    else if (onArrive)
      onArrive();
  };
}

void EffectManager::PlaySound(const std::string& name) const {
  if (hooks.playSound) hooks.playSound(name);
}

engine::Tween EffectManager::After(float seconds, std::function<void()> fn) {
  return engine::DOTween::DelayedCall(seconds, std::move(fn)).SetTarget(gameObject());
}

engine::GameObject* EffectManager::Spawn(const std::string& path, engine::Vec3 pos) {
  engine::GameObject* obj = engine::Templates::Instantiate(path, gameObject());
  // A missing template does not stop the effect, so callers can use the result without a null
  // check.
  if (!obj) {
    engine::Log::Warning("EffectManager: no template " + path + "; the effect is made bare");
    obj = engine::GameObject::Create(path, gameObject());
    obj->AddComponent<EffectVisual>()->kind = path;
  }
  obj->transform().position(pos);
  return obj;
}

engine::GameObject* EffectManager::SpawnFor(const std::string& path, engine::Vec3 pos, float life) {
  engine::GameObject* obj = Spawn(path, pos);
  // A timer that came with the template is reused; a second one would count separately and could
  // end the object early.
  auto* timer = obj->GetComponent<AutoParticle>();
  if (!timer) timer = obj->AddComponent<AutoParticle>();
  timer->StartCount(life);
  return obj;
}

void EffectManager::PlayBlockDestroyEffect(engine::Vec2 pos) { SpawnFor(blockDestroyEffect, pos, kEffectLife); }
void EffectManager::PlayBlockHitEffect(engine::Vec2 pos) { SpawnFor(blockHitEffect, pos, kEffectLife); }
void EffectManager::PlayAddBallEffect(engine::Vec2 pos) { SpawnFor(addBallEffect, pos, kEffectLife); }

void EffectManager::ShowPropAppearEffect(Block* block) {
  if (!block) return;
  SpawnFor(propsAppearEffect, block->transform().position(), kPropAppearLife);
}

void EffectManager::ShowDestroyOneLineRayEffect(int kind, engine::Vec2 pos) {
  // Kind 1 shows the effect as made, kind 2 turned by 90 degrees, and kind 3 both.
  if (kind == 1 || kind == 3) SpawnFor(destroyOneLineRayEffect, pos, kEffectLife);
  if (kind == 2 || kind == 3) SpawnFor(destroyOneLineRayEffect, pos, kEffectLife)->transform().rotation(90);
}

void EffectManager::ShowRayEffect(int kind, engine::Vec2 pos) {
  // Other kinds leave before the time is noted, so they do not hold back a valid call.
  if (kind < 1 || kind > 3) return;
  const float now = engine::Time::time();
  const std::pair<float, float> key{pos.x, pos.y};
  auto it = rayEffectDic.find(key);
  // Repeated rays from one spot are thinned out. If rayDuration were 0.4 and the share 0.5, a call
  // 0.1 seconds after a shown one would be dropped and one after 0.2 shown. Dropped calls do not
  // renew the time. The kind is not part of the key, so kind 2 straight after kind 1 at the same
  // position is dropped too.
  if (it != rayEffectDic.end() && now - it->second < rayDuration * kRayThrottleShare) return;
  rayEffectDic[key] = now;
  auto beam = [this, pos](engine::Vec2 to) {
    engine::GameObject* obj = SpawnFor(rayEffect, pos, kEffectLife);
    if (auto* visual = obj->GetComponent<EffectVisual>()) {
      visual->beam = true;
      // The origin is stored because the object itself travels to the far end.
      visual->beamFrom = pos;
      visual->beamSeconds = rayDuration;
    }
    engine::DOMove(obj->transform(), to, rayDuration);
  };
  if (kind == 1 || kind == 3) {
    // Vertical beams are scaled by the top bound and horizontal ones by the right bound, so each
    // pair follows the field's size along its own axis.
    const float reach = kRayBeamReach * GameSetting::GetTopBound();
    beam({pos.x, pos.y + reach});
    beam({pos.x, pos.y - reach});
  }
  if (kind == 2 || kind == 3) {
    const float reach = kRayBeamReach * GameSetting::GetRightBound();
    beam({pos.x + reach, pos.y});
    beam({pos.x - reach, pos.y});
  }
}

void EffectManager::ShowMissileEffect(engine::Vec2 start, engine::Vec2 end, std::function<void()> endAction) {
  engine::GameObject* missile = Spawn(missileBlockEffect, start);
  // A target straight above gives 90 - 90 = 0, the unrotated pose.
  missile->transform().rotation(AngleTo(start, end) - 90);  // its up points at the target
  engine::DOMove(missile->transform(), end, missileDuration).SetEase(engine::Ease::Flash);
  // The delay equals the flight time, so the hit lands as the missile gets there.
  ArriveAfter(missileDuration, missile, end, std::move(endAction));
}

void EffectManager::ArriveAfter(float seconds, engine::GameObject* effect, engine::Vec2 end,
                                std::function<void()> endAction) {
  // The arrival belongs to the manager, so the hit lands even if the effect
  // object is gone by then.
  engine::Ref<engine::GameObject> ref = effect;
  engine::Ref<EffectManager> self = this;
  After(seconds, [self, ref, end, endAction = std::move(endAction)] {
    if (engine::GameObject* obj = ref.get()) engine::Destroy(obj);
    if (self) self->PlayBlockHitEffect(end);
    // Runs last, after the effect object is removed and the hit effect is spawned, and does not
    // depend on either still existing.
    if (endAction) endAction();
  });
}

void EffectManager::ShowFlashEffect(engine::Vec2 start, engine::Vec2 end, std::function<void()> endAction) {
  engine::GameObject* bolt = Spawn(flashBlockEffect, start);
  engine::Transform& t = bolt->transform();
  t.rotation(AngleTo(start, end));  // its right points at the target
  const float d = engine::Vec2::Distance(start, end);
  const float ratio = d / flashEffectLength;
  // A long bolt is stretched only along its length; a short one shrinks in both directions and
  // keeps its proportions. For an effect length of 4, a distance of 8 gives (2, 1, 1) and a
  // distance of 2 gives (0.5, 0.5, 1).
  t.localScale(d > flashEffectLength ? engine::Vec3(ratio, 1, 1) : engine::Vec3(ratio, ratio, 1));
  // A random starting point keeps bolts fired together from animating in step.
  if (auto* visual = bolt->GetComponent<EffectVisual>())
    visual->animationStartTime = engine::Random::Range(0.0f, kFlashStartRange);
  ArriveAfter(kFlashLife, bolt, end, std::move(endAction));
}

void EffectManager::ShowGetDiamondRewardEffect(Block* block, int n) {
  ShowRewardPickUp(diamondRewardObj, block, n, hooks.diamondPanel);
}

void EffectManager::ShowGetRedPacketRewardEffect(Block* block, int n) {
  ShowRewardPickUp(redPacketRewardObj, block, n, hooks.redPacketPanel);
}

void EffectManager::ShowRewardPickUp(const std::string& path, Block* block, int n,
                                     const std::function<std::optional<RewardIconPanel>()>& panel) {
  // Without a block the pick-up starts at the origin.
  const engine::Vec3 from = block ? block->transform().position() : engine::Vec3{};
  std::optional<RewardIconPanel> target = panel ? panel() : std::nullopt;
  // A panel hook that is empty, returns nothing or has no end position takes the standing version,
  // and ShowIconEffect is then not called.
  if (!target || !target->GetEndPos) {
    // No badge to fly to: the pick-up shows where it appeared, then goes.
    SpawnFor(path, from, kEffectLife);
    return;
  }
  engine::GameObject* obj = Spawn(path, from);
  const std::vector<engine::Vec3> points =
      BezierUtils::GetBeizerList(from, kRewardControlPoint, target->GetEndPos(), kRewardPathPoints);
  engine::DOPath(obj->transform(), points, kRewardFlyTime)
      .SetEase(engine::Ease::InOutQuad)
      .OnComplete([obj, panel, n] {
        engine::Destroy(obj);
        // The badge is asked again: it may have closed during the flight.
        std::optional<RewardIconPanel> now = panel ? panel() : std::nullopt;
        if (now && now->ShowIconEffect) now->ShowIconEffect(n);
      });
}

// ------------------------------------------------------------ prop effects

float EffectManager::PlayPropEffect(PropsType propsType, engine::Vec2 pos) {
  // Kept in a member because the explosion and the ship's strike read it later. They use the value
  // at that moment, so the latest call decides the place.
  bombPos = pos;
  switch (propsType) {
    case PropsType::AllBlockSubLife: {
      engine::GameObject* rocket = Spawn(rocketFlyObj, shipFlyStartPos);
      PlaySound("Rocket");
      engine::DOPath(rocket->transform(), rocketPath, rocketPathDuration, engine::PathType::CatmullRom);
      engine::Ref<engine::GameObject> ref = rocket;
      engine::Ref<EffectManager> self = this;
      After(rocketPathDuration, [self, ref] {
        if (self) self->BigExplosion(ref);
      });
      // The rocket is hidden before its life ends, and a hidden object's own
      // timer does not run: the manager ends it.
      After(kRocketLife, [ref] {
        if (engine::GameObject* r = ref.get()) engine::Destroy(r);
      });
      // The returned seconds are fixed figures, not worked out from the durations above; changing
      // a path's duration does not change them. Props with no effect here return 0.
      return 1.0f;
    }
    case PropsType::DestroyLastRow:
      ShipFly();
      return 1.5f;
    case PropsType::AddOneNullRow:
      ClockEffect();
      return 1.5f;
    default:
      return 0.0f;
  }
}

void EffectManager::BigExplosion(engine::Ref<engine::GameObject> rocket) {
  if (engine::GameObject* r = rocket.get()) {
    // Hidden and moved back to its start, the rocket waits for the timer set in PlayPropEffect to
    // destroy it. The explosion goes on even if the rocket is already gone.
    r->SetActive(false);
    r->transform().position(shipFlyStartPos);
  }
  engine::Ref<EffectManager> self = this;
  // The bang follows the rocket's disappearance by 0.05 seconds; shake, sound and blast then start
  // together.
  After(kRocketBombDelay, [self] {
    if (!self) return;
    CameraShake::ShakeFor(kBombShakeSeconds, kBombShakeQuake);
    self->PlaySound("bomb_1");
    self->SpawnFor(self->bombAllLifeEffect, self->bombPos, kEffectLife)
        ->transform()
        .localScale(engine::Vec3(kBombScale, kBombScale, kBombScale));
  });
}

void EffectManager::ShipFly() {
  // The 3-second lifetime covers the whole visit, so no later step has to destroy the ship.
  engine::GameObject* ship = SpawnFor(shipFlyObj, shipFlyStartPos, kShipLife);
  engine::Transform& t = ship->transform();
  t.localScale(engine::Vec3(kShipStartScale, kShipStartScale, kShipStartScale));
  engine::DOScale(t, 1.0f, kShipGrowTime);
  engine::DOPath(t, shipPath, shipPathDuration, engine::PathType::CatmullRom);
  // Stands in for the ship's position if the ship no longer exists when the path time is up; an
  // empty path falls back to the starting point.
  const engine::Vec3 pathEnd = shipPath.empty() ? engine::Vec3(shipFlyStartPos) : shipPath.back();
  engine::Ref<engine::GameObject> ref = ship;
  engine::Ref<EffectManager> self = this;
  After(shipPathDuration, [self, ref, pathEnd] {
    if (!self) return;
    engine::GameObject* s = ref.get();
    const engine::Vec3 at = s ? s->transform().position() : pathEnd;
    engine::GameObject* line = self->Spawn(self->destroyOneLineEffect, at);
    self->PlaySound("shipfly");
    // The strike lands one block width above the stored position.
    const engine::Vec2 target = self->bombPos + engine::Vec2(0, MapManager::Instance().GetBlockWidth());
    // The line flies for 0.35 seconds and is replaced on arrival by the unrotated row effect, kind
    // 1.
    engine::DOMove(line->transform(), target, kLineFlyTime).OnComplete([self, line, target] {
      engine::Destroy(line);
      if (self) self->ShowDestroyOneLineRayEffect(1, target);
    });
    if (s) {
      // The ship moves off by (2, 1) while shrinking to nothing over the same second.
      engine::Tween leave = engine::DOMove(s->transform(), at + kShipLeaveBy, kShipLeaveTime);
      if (self->shipMoveCurve)
        leave.SetEase(self->shipMoveCurve);
      else
        leave.SetEase(engine::Ease::InOutSine);
      engine::DOScale(s->transform(), 0.0f, kShipLeaveTime);
    }
  });
}

void EffectManager::ClockEffect() {
  const engine::Vec3 at = hooks.clockPosition ? hooks.clockPosition() : engine::Vec3{};
  engine::GameObject* clock = Spawn(timeClockObj, at);
  engine::Transform& t = clock->transform();
  t.localScale(engine::Vec3(kClockScale, kClockScale, kClockScale));
  // The starting height is remembered so that the clock can come back down to exactly where it
  // began.
  const float y = t.localPosition().y;
  engine::Ref<EffectManager> self = this;

  // Two steps of 0.25 seconds match the 0.5-second rise this sequence is joined to, so the time
  // effect and its sound start as the clock reaches the top.
  engine::Sequence squash = engine::DOTween::Sequence();
  squash.Append(engine::DOScale(t, engine::Vec3(kClockSquashX, kClockSquashY, kClockScale), kClockSquashTime))
      .Append(engine::DOScale(t, kClockScale, kClockSquashTime))
      .AppendCallback([self, clock] {
        if (!self) return;
        self->SpawnFor(self->timePropEffect, clock->transform().position(), kTimeEffectLife);
        self->PlaySound("timeBack");
      });

  engine::Sequence s = engine::DOTween::Sequence();
  s.Append(engine::DOLocalMoveY(t, y + kClockRise, kClockRiseTime)).Join(squash);
  // The angles are targets, not increments, and the last one sets the clock upright. Seven swings
  // take 1.05 seconds, so the whole sequence lasts 0.5 + 1.05 + 0.5 + 0.5 = 2.55 seconds, longer
  // than the 1.5 PlayPropEffect returns.
  for (float angle : {-30.0f, 15.0f, -30.0f, 15.0f, -30.0f, 15.0f, 0.0f})
    s.Append(engine::DOLocalRotate(t, angle, kClockSwingTime));
  s.AppendInterval(kClockPause)
      .Append(engine::DOLocalMoveY(t, y, kClockReturnTime))
      .Join(engine::DOScale(t, 1.0f, kClockReturnTime))
      .AppendCallback([clock] {
        // Hidden at the end; made per use, so it goes too.
        clock->SetActive(false);
        engine::Destroy(clock);
      })
      .SetTarget(clock);
}
