#pragma once
// What both coin flights share: the curved path a coin follows from where a
// reward happened to its balance display, and the short bump of the display
// as a coin lands.
#include <functional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace reward_flight {

constexpr int kPathPoints = 10;
constexpr float kFlyTime = 1.5f;
constexpr float kLaunchGap = 0.1f;
constexpr float kBumpScale = 1.1f;
constexpr float kBumpTime = 0.025f;
// Coins per burst: 5 to 9.
constexpr int kMinCoins = 5;
constexpr int kMaxCoins = 9;

// Where a point of the game world (x right, y up, origin at the centre of the
// board) lies on the screen, where UI objects live; replaced by the scene
// (the main camera's mapping). Default: the main camera when there is one,
// else the screen centre with 100 pixels to a world unit.
std::function<engine::Vec3(engine::Vec3)>& WorldToScreen();

// The path of one coin: from `from` through the control point (a, 0, 0) of
// the game world, a drawn from -2, -1, 0 and 1, to `to`; kPathPoints points.
std::vector<engine::Vec3> CoinPath(engine::Vec3 from, engine::Vec3 to);

// Moves `coin` along a coin path to `to` in kFlyTime, ease in-out-quad.
engine::Tween FlyCoin(engine::Transform& coin, engine::Vec3 to);

// Scales `target` to kBumpScale and back unless `bump` is still playing.
void Bump(engine::Transform& target, engine::Tween& bump);

// Plays a named sound (the scene installs it; empty: silent).
std::function<void(const std::string&)>& PlaySound();

}  // namespace reward_flight
