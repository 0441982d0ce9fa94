#pragma once
// The world camera (orthographic, looking down -z) and world sprites.
//
// Screen coordinates are pixels with the origin at the bottom-left corner and
// y up, as the engine's input and UI use them; the SDL backend flips y.
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace engine {

class Camera : public Component {
 public:
  // Half the visible height in world units.
  float orthographicSize = 9.6f;
  Color backgroundColor{0.08f, 0.09f, 0.13f, 1};

  // Width / height of the screen (the camera always covers the whole screen).
  float aspect() const;
  Vec3 ScreenToWorldPoint(Vec3 screen) const;  // z is kept
  Vec3 WorldToScreenPoint(Vec3 world) const;   // z is the world z
  // World units per screen pixel.
  float worldPerPixel() const;

  // The camera tagged "MainCamera", else the first enabled camera; null when none.
  static Camera* main();

  void OnEnable() override;
  void OnDisable() override;
};

// A sprite drawn in the world through the main camera, centred on the
// object's position, `size` world units large before the transform's scale.
class SpriteRenderer : public Component {
 public:
  std::string sprite;  // resource path without extension ("Sprites/ball"); empty draws a plain quad
  Color color{1, 1, 1, 1};
  Vec2 size{1, 1};
  int sortingLayer = 0;
  int sortingOrder = 0;
  bool flipX = false, flipY = false;
};

}  // namespace engine
