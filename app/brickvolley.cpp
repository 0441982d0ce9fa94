// Headless run of the engine runtime: a ball bounces inside a walled box,
// driven by the frame loop, a routine reports once a second. Prints what it did.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/scene.h"

using namespace engine;

namespace {

class BouncingBall : public Component {
 public:
  Vec2 dir{0.6f, 0.8f};
  float speed = 20;
  int bounces = 0;
  void FixedUpdate() override {
    float left = speed * Time::deltaTime();
    Vec2 p = transform().position().xy();
    for (int guard = 0; left > 0 && guard < 8; ++guard) {
      auto hit = Physics2D::CircleCast(p, 0.1307f, dir, left);
      if (!hit) {
        p += dir * left;
        break;
      }
      p = hit->centroid;
      left -= hit->distance;
      dir = Vec2::Reflect(dir, hit->normal);
      ++bounces;
    }
    transform().position(p);
  }
};

void Wall(Vec2 at, Vec2 size) {
  GameObject* go = GameObject::Create("wall");
  go->transform().localPosition(at);
  go->AddComponent<BoxCollider2D>()->size = size;
}

Routine Report(BouncingBall* ball) {
  for (int second = 1;; ++second) {
    co_await WaitForSeconds(1.0f);
    Vec2 p = ball->transform().position().xy();
    std::printf("t=%ds frame=%lld fixed steps=%lld ball at (%.3f, %.3f) bounces=%d\n", second,
                static_cast<long long>(Time::frameCount()), static_cast<long long>(Time::fixedTime() / 0.02f + 0.5f),
                p.x, p.y, ball->bounces);
  }
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
  }
  Wall({-4, 0}, {0.2f, 12});
  Wall({4, 0}, {0.2f, 12});
  Wall({0, 6}, {8, 0.2f});
  Wall({0, -6}, {8, 0.2f});
  GameObject* ballObject = GameObject::Create("ball");
  auto* ball = ballObject->AddComponent<BouncingBall>();
  StartRoutine(ball, Report(ball));
  std::printf("headless runtime demo: one ball in a walled box, %.0f s at 60 frames per second\n", seconds);
  Engine::Instance().Advance(seconds, 1.0 / 60.0);
  std::printf("done: %lld frames, %d bounces, ball still inside: %s\n", static_cast<long long>(Time::frameCount()),
              ball->bounces,
              std::abs(ball->transform().position().x) < 4 && std::abs(ball->transform().position().y) < 6 ? "yes"
                                                                                                           : "no");
  return 0;
}
