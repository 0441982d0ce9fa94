/*
 * Computes a coin's curved flight to a balance display and the bump when it lands. FlyCoin starts
 * from wherever the coin is at the call, so the coin must be placed first.
 */
#include "reward/reward_flight.h"

#include "game/bezier_utils.h"
#include "platform/application.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/random.h"

namespace reward_flight {

std::function<engine::Vec3(engine::Vec3)>& WorldToScreen() {
  static std::function<engine::Vec3(engine::Vec3)> fn;
  return fn;
}

std::function<void(const std::string&)>& PlaySound() {
  static std::function<void(const std::string&)> fn;
  return fn;
}

namespace {
engine::Vec3 ToScreen(engine::Vec3 world) {
  if (auto& fn = WorldToScreen()) return fn(world);
  if (engine::Camera* cam = engine::Camera::main()) {
    engine::Vec3 p = cam->WorldToScreenPoint(world);
    return {p.x, p.y, 0};
  }
  // On a 1080 by 1920 screen, world (2, 0) becomes (540 + 200, 960).
  return {engine::Screen::width() / 2.0f + world.x * 100, engine::Screen::height() / 2.0f + world.y * 100, 0};
}
}  // namespace

std::vector<engine::Vec3> CoinPath(engine::Vec3 from, engine::Vec3 to) {
  const int a = engine::Random::Range(-2, 2);  // -2, -1, 0 or 1
  // The upper bound is exclusive, so 2 is not drawn.
  const engine::Vec3 control = ToScreen({static_cast<float>(a), 0, 0});
  return BezierUtils::GetBeizerList(from, control, to, kPathPoints);
}

engine::Tween FlyCoin(engine::Transform& coin, engine::Vec3 to) {
  return engine::DOPath(coin, CoinPath(coin.position(), to), kFlyTime).SetEase(engine::Ease::InOutQuad);
}

void Bump(engine::Transform& target, engine::Tween& bump) {
  // A coin landing during a bump adds nothing, and the reset to 1 keeps scales from building up
  // over many landings.
  if (bump.IsPlaying()) return;
  target.localScale({1, 1, 1});
  bump = engine::DOScale(target, kBumpScale, kBumpTime).SetLoops(2, engine::LoopType::Yoyo).SetEase(engine::Ease::Linear);
}

}  // namespace reward_flight
