#pragma once
// Short-lived visual effects: block destruction, hit sparks, rays, missiles,
// lightning, reward pick-ups flying to the HUD and the three big prop
// effects. Effects are scene objects made from templates, moved by tweens and
// removed by AutoParticle after a fixed life time; the renderer draws their
// EffectVisual. Actions tied to an effect's arrival (a missile's hit, a
// bolt's damage) are run by the effect manager, so they happen even when the
// effect object is gone early.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/game_types.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/tween.h"

class Block;
class BlockManager;

// What the renderer shows for an effect object: the name of its template
// (sprite, particle system or animation, an asset), and for animated ones
// the time into the animation at which it starts.
class EffectVisual : public engine::Component {
 public:
  std::string kind;
  float animationStartTime = 0;
  // A ray draws as a beam from where it was fired to its moving head; it
  // holds for `beamSeconds` (the head's travel), then fades.
  bool beam = false;
  engine::Vec2 beamFrom;
  float beamSeconds = 0;
};

// Destroys its object once `destroyTime` seconds of frame time have passed
// after StartCount.
class AutoParticle : public engine::Component {
 public:
  bool isStartCount = false;
  float destroyTime = 0;
  float destroyCount = 0;

  void StartCount(float time);
  void Update() override;
};

// The HUD badge a reward pick-up flies to (diamond or red packet).
struct RewardIconPanel {
  std::function<engine::Vec3()> GetEndPos;
  std::function<void(int)> ShowIconEffect;
};

class EffectManager : public engine::Component {
 public:
  // Life times, seconds.
  static constexpr float kEffectLife = 3.0f;
  static constexpr float kPropAppearLife = 1.0f;
  static constexpr float kFlashLife = 0.5f;
  static constexpr float kFlashStartRange = 0.5f;
  static constexpr float kRewardFlyTime = 0.5f;
  static constexpr int kRewardPathPoints = 10;
  static constexpr float kRayBeamReach = 5.5f;      // times the top/right bound
  static constexpr float kRayThrottleShare = 0.25f;  // of rayDuration
  static inline float flashEffectLength = 2.4f;

  // The live instance (the last one awoken), or null.
  static EffectManager* Instance();

  // Templates (resource paths). Code-built defaults are registered for every
  // path that has no template when the manager wakes.
  std::string blockDestroyEffect = "Prefabs/Effects/BlockDestroyEffect";
  std::string rayEffect = "Prefabs/Effects/RayEffect";
  std::string addBallEffect = "Prefabs/Effects/AddBallEffect";
  std::string timePropEffect = "Prefabs/Effects/TimePropEffect";
  std::string bombAllLifeEffect = "Prefabs/Effects/BombAllLifeEffect";
  std::string destroyOneLineRayEffect = "Prefabs/Effects/DestroyOneLineRayEffect";
  std::string destroyOneLineEffect = "Prefabs/Effects/DestroyOneLineEffect";
  std::string rocketFlyObj = "Prefabs/Effects/RocketFly";
  std::string shipFlyObj = "Prefabs/Effects/ShipFly";
  std::string timeClockObj = "Prefabs/Effects/TimeClock";
  std::string diamondRewardObj = "Prefabs/Effects/DiamondReward";
  std::string redPacketRewardObj = "Prefabs/Effects/RedPacketReward";
  std::string propsAppearEffect = "Prefabs/Effects/PropsAppearEffect";
  std::string flashBlockEffect = "Prefabs/Effects/FlashBlockEffect";
  std::string missileBlockEffect = "Prefabs/Effects/MissileBlockEffect";
  std::string blockHitEffect = "Prefabs/Effects/BlockHitEffect";

  engine::Vec2 shipFlyStartPos{5.42f, 7.85f};
  engine::Vec2 bombPos;
  float rayDuration = 1.0f;
  float missileDuration = 0.7f;
  // When a ray effect last started at each exact position (frame time).
  std::map<std::pair<float, float>, float> rayEffectDic;

  // The authored flights (assets): waypoints after the start point and
  // their durations. The rocket's path ends where the explosion goes.
  std::vector<engine::Vec3> rocketPath{{2.6f, 5.2f, 0}, {0.6f, 1.4f, 0}, {0, 0, 0}};
  float rocketPathDuration = 0.8f;
  std::vector<engine::Vec3> shipPath{{3.2f, 5.6f, 0}, {0.8f, 2.6f, 0}, {-1.0f, 1.2f, 0}};
  float shipPathDuration = 1.0f;
  engine::EaseFunction shipMoveCurve;  // empty: in-out sine

  // What the effects need from the HUD and the sound. Empty entries: no
  // sound, no badge (pick-ups stay where they appeared), the clock at the
  // origin.
  struct Hooks {
    std::function<void(const std::string&)> playSound;
    std::function<std::optional<RewardIconPanel>()> diamondPanel;
    std::function<std::optional<RewardIconPanel>()> redPacketPanel;
    std::function<engine::Vec3()> clockPosition;
  };
  Hooks hooks;

  void Awake() override;
  void OnDestroy() override;

  // Fills the board's effect hooks with this manager.
  void Attach(BlockManager& board);

  void PlayBlockDestroyEffect(engine::Vec2 pos);
  void PlayBlockHitEffect(engine::Vec2 pos);
  void PlayAddBallEffect(engine::Vec2 pos);
  void ShowPropAppearEffect(Block* block);
  // kind 1 as made, kind 2 turned 90 degrees, kind 3 both.
  void ShowDestroyOneLineRayEffect(int kind, engine::Vec2 pos);
  // kind 1 column beams, kind 2 row beams, kind 3 both.
  void ShowRayEffect(int kind, engine::Vec2 pos);
  void ShowMissileEffect(engine::Vec2 start, engine::Vec2 end, std::function<void()> endAction);
  void ShowFlashEffect(engine::Vec2 start, engine::Vec2 end, std::function<void()> endAction);
  void ShowGetDiamondRewardEffect(Block* block, int n);
  void ShowGetRedPacketRewardEffect(Block* block, int n);
  // Plays a prop's big effect aimed at pos and answers the seconds after
  // which the prop acts (0 for props without one).
  float PlayPropEffect(PropsType propsType, engine::Vec2 pos);

  // A new effect object from a template at pos (world), under this manager.
  engine::GameObject* Spawn(const std::string& path, engine::Vec3 pos);
  // The same with its life time.
  engine::GameObject* SpawnFor(const std::string& path, engine::Vec3 pos, float life);

 private:
  void RegisterDefaultTemplates();
  void ShowRewardPickUp(const std::string& path, Block* block, int n,
                        const std::function<std::optional<RewardIconPanel>()>& panel);
  void PlaySound(const std::string& name) const;
  void BigExplosion(engine::Ref<engine::GameObject> rocket);
  void ShipFly();
  void ClockEffect();
  // After `seconds`: the effect object goes, the hit spark plays at `end`
  // and endAction runs.
  void ArriveAfter(float seconds, engine::GameObject* effect, engine::Vec2 end, std::function<void()> endAction);
  // fn after `seconds`, dying with this manager.
  engine::Tween After(float seconds, std::function<void()> fn);
};
