#pragma once
// The board's animations, one small function each, on the engine's tweens.
// Every tween is targeted at what it animates, so it dies with it.
#include <functional>

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/tween.h"

class BlockSprite;

namespace board_anim {

using Tween = engine::Tween;

inline bool IsPlaying(const Tween& tween) { return tween.IsActive(); }
// Jumps to the end state and runs the completion callbacks.
inline void Complete(const Tween& tween) { tween.Complete(); }
// Stops where it is; no completion callback.
inline void Kill(const Tween& tween) { tween.Kill(); }

// fn after `seconds` of game time, unless `owner` is gone by then.
Tween DelayedCall(engine::Object* owner, float seconds, std::function<void()> fn);
Tween MoveLocalY(engine::Transform& target, float toY, float duration, std::function<void()> onComplete = {});
Tween MoveLocalX(engine::Transform& target, float toX, float duration);
Tween ScaleTo(engine::Transform& target, float to, float duration, std::function<void()> onComplete = {});
Tween FadeTo(BlockSprite& sprite, float toAlpha, float duration, std::function<void()> onComplete = {});
// The hit flash: to `flashColor` in `stepDuration` and back, then exactly `restColor`.
Tween Flash(BlockSprite& sprite, engine::Color restColor, engine::Color flashColor, float stepDuration);
// The warning markers: alpha to 0 in `halfPeriod` and back, for ever.
Tween Blink(BlockSprite& sprite, float halfPeriod);

}  // namespace board_anim
