#include "game/board_anim.h"

#include <algorithm>

#include "game/block_visuals.h"
#include "platform/engine.h"

namespace board_anim {

namespace {

engine::Routine Drive(Tween s) {
  while (!s->done) {
    co_await engine::WaitNextFrame();
    if (s->done) co_return;
    s->elapsed += engine::Time::deltaTime();
    if (s->loopYoyo) {
      const float period = s->duration > 0 ? s->duration : 1e-6f;
      const float phase = std::fmod(s->elapsed, 2 * period) / period;
      s->apply(phase <= 1 ? phase : 2 - phase);
      continue;
    }
    const float t = s->duration > 0 ? std::min(1.0f, s->elapsed / s->duration) : 1.0f;
    s->apply(t);
    if (t >= 1) {
      s->done = true;
      if (s->onComplete) s->onComplete();
    }
  }
}

engine::Routine Wait(Tween s) {
  co_await engine::WaitForSeconds(s->duration);
  if (s->done) co_return;
  s->done = true;
  if (s->onComplete) s->onComplete();
}

Tween Start(engine::Component* host, Tween s, bool isDelay) {
  s->routine = engine::StartRoutine(host, isDelay ? Wait(s) : Drive(s));
  return s;
}

}  // namespace

Tween Play(engine::Component* host, float duration, std::function<void(float)> apply,
           std::function<void()> onComplete) {
  auto s = std::make_shared<TweenState>();
  s->duration = duration;
  s->apply = std::move(apply);
  s->onComplete = std::move(onComplete);
  return Start(host, s, false);
}

Tween PlayYoyoForever(engine::Component* host, float duration, std::function<void(float)> apply) {
  auto s = std::make_shared<TweenState>();
  s->duration = duration;
  s->apply = std::move(apply);
  s->loopYoyo = true;
  return Start(host, s, false);
}

Tween DelayedCall(engine::Component* host, float seconds, std::function<void()> fn) {
  auto s = std::make_shared<TweenState>();
  s->duration = seconds;
  s->onComplete = std::move(fn);
  return Start(host, s, true);
}

bool IsPlaying(const Tween& tween) {
  return tween && !tween->done && engine::IsRoutineRunning(tween->routine);
}

void Complete(const Tween& tween) {
  if (!IsPlaying(tween)) return;
  tween->done = true;
  engine::StopRoutine(tween->routine);
  if (tween->apply) tween->apply(tween->loopYoyo ? 0.0f : 1.0f);
  if (tween->onComplete) tween->onComplete();
}

void Kill(const Tween& tween) {
  if (!tween || tween->done) return;
  tween->done = true;
  engine::StopRoutine(tween->routine);
}

Tween MoveLocalY(engine::Component* host, engine::Transform& target, float toY, float duration,
                 std::function<void()> onComplete) {
  const float from = target.localPosition().y;
  return Play(
      host, duration,
      [&target, from, toY](float t) {
        engine::Vec3 p = target.localPosition();
        p.y = engine::Lerp(from, toY, t);
        target.localPosition(p);
      },
      std::move(onComplete));
}

Tween MoveLocalX(engine::Component* host, engine::Transform& target, float toX, float duration) {
  const float from = target.localPosition().x;
  return Play(host, duration, [&target, from, toX](float t) {
    engine::Vec3 p = target.localPosition();
    p.x = engine::Lerp(from, toX, t);
    target.localPosition(p);
  });
}

Tween ScaleTo(engine::Component* host, engine::Transform& target, float to, float duration,
              std::function<void()> onComplete) {
  const engine::Vec3 from = target.localScale();
  return Play(
      host, duration,
      [&target, from, to](float t) { target.localScale(engine::Vec3::Lerp(from, {to, to, to}, t)); },
      std::move(onComplete));
}

Tween FadeTo(engine::Component* host, BlockSprite& sprite, float toAlpha, float duration,
             std::function<void()> onComplete) {
  const float from = sprite.color.a;
  return Play(
      host, duration, [&sprite, from, toAlpha](float t) { sprite.color.a = engine::Lerp(from, toAlpha, t); },
      std::move(onComplete));
}

Tween Flash(engine::Component* host, BlockSprite& sprite, engine::Color restColor, engine::Color flashColor,
            float stepDuration) {
  // Two yoyo loops: up to the flash colour and back down, in one run.
  return Play(
      host, 2 * stepDuration,
      [&sprite, restColor, flashColor](float t) {
        const float k = t <= 0.5f ? 2 * t : 2 - 2 * t;
        sprite.color = engine::Color::Lerp(restColor, flashColor, k);
      },
      [&sprite, restColor] { sprite.color = restColor; });
}

Tween Blink(engine::Component* host, BlockSprite& sprite, float halfPeriod) {
  const float rest = sprite.color.a;
  return PlayYoyoForever(host, halfPeriod, [&sprite, rest](float t) { sprite.color.a = engine::Lerp(rest, 0, t); });
}

}  // namespace board_anim
