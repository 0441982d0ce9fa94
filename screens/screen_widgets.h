#pragma once
// Small screen widgets: fitting the UI scaler and full-screen pictures to the
// device's screen, a breathing pulse, and two frame-rate labels.
#include <optional>
#include <string>

#include "platform/camera.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"

// Pixel size of a sprite resource (a .png's header or an .svg's width and
// height, else its viewBox); nullopt when there is no such file or it says no size.
std::optional<engine::Vec2> SpritePixelSize(const std::string& sprite);

// On a wide screen (height / width below 1.35, tablets) the UI scaler matches
// the height, otherwise the width.
class CanvasFix : public engine::Component {
 public:
  static constexpr float kWideRatio = 1.35f;
  float fix = 16.0f / 9.0f;  // kept from the layout; the decision uses kWideRatio
  engine::CanvasScaler* canvasScaler = nullptr;
  void Awake() override;
};

// Makes its image cover the nearest enclosing drawing surface, keeping the
// sprite's proportions (the overflow is cropped by the screen).
class ImageAutoSize : public engine::Component {
 public:
  engine::Image* _image = nullptr;
  engine::Canvas* _canvas = nullptr;
  void OnEnable() override;
  // The fit itself; answers false when the image, surface or sprite size is missing.
  bool Fit();

 private:
  bool done_ = false;
};

// Scales a world background up when the screen is taller than the sprite.
class BackGroundAutoSize : public engine::Component {
 public:
  engine::SpriteRenderer* _spriteRenderer = nullptr;
  void Awake() override;
};

// A looping pulse on the object's scale.
class ImageAnim : public engine::Component {
 public:
  enum class AnimType { None = 0, HuXi = 1 };
  AnimType currAnimType = AnimType::None;
  float animValue = 1.1f;
  float animDuration = 1.2f;
  void OnEnable() override;

 private:
  bool started_ = false;
};

// Frame rate and frame time, refreshed every second: "FPS: 59.98, 16.67 ms".
class UIFPS : public engine::Component {
 public:
  engine::Text* _text = nullptr;
  float _updateInterval = 1;
  double _lastFrameTime = 0;
  double _accumultatedTime = 0;
  double _maxTime = 0;
  double _stepTime = 0;
  double _leftTime = 0;
  int _frames = 60;
  void Awake() override;
  void Update() override;
};

// Frames per half second of real time: "FPS：60".
class FpsDisplay : public engine::Component {
 public:
  float updateInterval = 0.5f;
  engine::Text* text = nullptr;
  double lastInterval = 0;
  int frames = 0;
  float fps = 0;
  void Awake() override;
  void Update() override;
};

// Registers the widgets for template files ("CanvasFix", "ImageAutoSize",
// "BackGroundAutoSize", "ImageAnim", "UIFPS", "FpsDisplay"); idempotent.
void RegisterScreenWidgets();
