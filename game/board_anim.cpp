/*
 * Wraps the engine's tweens for moving, scaling, fading and flashing board objects, and for
 * delayed calls. Each function sets up a tween and returns its handle, which the caller can keep
 * to complete or kill it early. Sprite colours are animated through getter and setter lambdas that
 * hold a reference to the sprite, so those tweens are targeted at it.
 */
#include "game/board_anim.h"

#include "game/block_visuals.h"

namespace board_anim {

namespace {

// An empty function is not registered, so callers may leave out the callback.
Tween WithCompletion(Tween tween, std::function<void()> onComplete) {
  if (onComplete) tween.OnComplete(std::move(onComplete));
  return tween;
}

// Only the alpha is written, so the sprite's red, green and blue can change while this runs. The
// target ties the tween to the sprite that the lambdas refer to.
Tween Alpha(BlockSprite& sprite, float toAlpha, float duration) {
  return engine::DOTween::To([&sprite] { return sprite.color.a; }, [&sprite](float a) { sprite.color.a = a; },
                             toAlpha, duration)
      .SetEase(engine::Ease::Linear)
      .SetTarget(&sprite);
}

}  // namespace

Tween DelayedCall(engine::Object* owner, float seconds, std::function<void()> fn) {
  return engine::DOTween::DelayedCall(seconds, std::move(fn)).SetTarget(owner);
}

Tween MoveLocalY(engine::Transform& target, float toY, float duration, std::function<void()> onComplete) {
  return WithCompletion(engine::DOLocalMoveY(target, toY, duration), std::move(onComplete));
}

Tween MoveLocalX(engine::Transform& target, float toX, float duration) {
  return engine::DOLocalMoveX(target, toX, duration);
}

Tween ScaleTo(engine::Transform& target, float to, float duration, std::function<void()> onComplete) {
  return WithCompletion(engine::DOScale(target, to, duration), std::move(onComplete));
}

Tween FadeTo(BlockSprite& sprite, float toAlpha, float duration, std::function<void()> onComplete) {
  return WithCompletion(Alpha(sprite, toAlpha, duration), std::move(onComplete));
}

// Two yoyo loops run out and back, so the whole flash takes 2 x stepDuration. The way back ends at
// the colour the sprite had at the start, which may be a tint midway through another flash; the
// completion therefore writes restColor. Killing the tween skips that step and leaves the current
// tint.
Tween Flash(BlockSprite& sprite, engine::Color restColor, engine::Color flashColor, float stepDuration) {
  return engine::DOTween::To([&sprite] { return sprite.color; }, [&sprite](engine::Color c) { sprite.color = c; },
                             flashColor, stepDuration)
      .SetEase(engine::Ease::Linear)
      .SetLoops(2, engine::LoopType::Yoyo)
      .SetTarget(&sprite)
      .OnComplete([&sprite, restColor] { sprite.color = restColor; });
}

Tween Blink(BlockSprite& sprite, float halfPeriod) {
  return Alpha(sprite, 0, halfPeriod).SetLoops(-1, engine::LoopType::Yoyo).SetLook();
}

}  // namespace board_anim
