#pragma once
// Shakes the camera it sits on: while a shake runs the camera stands at its
// rest position plus a random point inside a sphere of radius `quake`, and it
// returns to rest `seconds` after the shake was seen to start.
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/tween.h"

class CameraShake : public engine::Component {
 public:
  static constexpr const char* kCameraName = "Main Camera";

  static inline bool startShake = false;
  static inline bool started = false;
  static inline float seconds = 0;
  static inline float quake = 0.2f;

  // The camera's rest position, taken when it first becomes active.
  engine::Vec3 camPOS;

  static void ShakeFor(float seconds, float quake);
  // The scene's camera object with its shake: the object named kCameraName,
  // made (at the origin) when the scene has none.
  static CameraShake* EnsureOnMainCamera();
  // Statics back to their start values.
  static void ResetStatics();

  void OnEnable() override;
  void LateUpdate() override;

 private:
  bool hasRest_ = false;
  engine::Tween stop_;
};
