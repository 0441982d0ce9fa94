#pragma once
// The board's animations. Each is a small timed interpolation driven by the
// frame loop (a routine hosted by the animated component, so it stops with
// it), with completion callbacks and early completion. The move, scale,
// fade, flash and blink helpers below are the only places that know how an
// animation runs.
#include <functional>
#include <memory>

#include "platform/math.h"
#include "platform/routine.h"
#include "platform/scene.h"

class BlockSprite;

namespace board_anim {

struct TweenState {
  float duration = 0;
  float elapsed = 0;
  std::function<void(float)> apply;  // progress 0..1 (already eased)
  std::function<void()> onComplete;
  bool done = false;
  bool loopYoyo = false;  // runs 0→1→0 for ever
  engine::RoutineHandle routine;
};
using Tween = std::shared_ptr<TweenState>;

// Runs apply(t) every frame for `duration` seconds of frame time, then
// onComplete. A duration of 0 or less completes on the next frame.
Tween Play(engine::Component* host, float duration, std::function<void(float)> apply,
           std::function<void()> onComplete = {});
// apply(t) back and forth for ever, one way per `duration`.
Tween PlayYoyoForever(engine::Component* host, float duration, std::function<void(float)> apply);
// fn after `seconds` of frame time.
Tween DelayedCall(engine::Component* host, float seconds, std::function<void()> fn);

bool IsPlaying(const Tween& tween);
// Jumps to the end: apply(1) and onComplete (a yoyo ends at its start).
void Complete(const Tween& tween);
// Stops where it is; no callback.
void Kill(const Tween& tween);

// Named animations.
Tween MoveLocalY(engine::Component* host, engine::Transform& target, float toY, float duration,
                 std::function<void()> onComplete = {});
Tween MoveLocalX(engine::Component* host, engine::Transform& target, float toX, float duration);
Tween ScaleTo(engine::Component* host, engine::Transform& target, float to, float duration,
              std::function<void()> onComplete = {});
Tween FadeTo(engine::Component* host, BlockSprite& sprite, float toAlpha, float duration,
             std::function<void()> onComplete = {});
// The hit flash: colour to `flashColor` and back twice in `stepDuration`
// each, then exactly `restColor`.
Tween Flash(engine::Component* host, BlockSprite& sprite, engine::Color restColor, engine::Color flashColor,
            float stepDuration);
// The warning markers: alpha to 0 and back, for ever.
Tween Blink(engine::Component* host, BlockSprite& sprite, float halfPeriod);

}  // namespace board_anim
