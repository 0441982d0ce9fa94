#pragma once
// Where native ads belong on screen: an invisible slot rectangle on a UI root
// of its own, and its conversion to the pixel rectangle an ad SDK wants
// (left and top edges measured from the screen's top-left corner).
//
// The slot is centred horizontally in the lower half of the reference screen,
// sized like a medium rectangle. A position outside the screen is logged as
// an error ("原生的播放位置可能有误！请及时修复") and still answered.
#include <string>

#include "platform/math.h"
#include "platform/scene.h"

namespace engine {
class Camera;
class Canvas;
class CanvasScaler;
class RectTransform;
}  // namespace engine

class NativeADSizeCalc : public engine::Component {
 public:
  static inline const std::string kPositionError = "原生的播放位置可能有误！请及时修复";
  // Reference-unit size and centre offset of the slot: where the end windows
  // keep their native area (a medium rectangle's 6 : 5 shape).
  static constexpr float kSlotWidth = 204, kSlotHeight = 170, kSlotCentreY = -350;

  static NativeADSizeCalc* Instance();
  static void Init();

  int GetNaiveWidth();
  int GetNativeHeight();
  int GetNativeLeft();
  int GetNativeTop();
  int GetNativeLeft(float width);
  int GetNativeTop(float height);
  int GetNaiveWidth(float width);
  int GetNativeHeight(float height);
  engine::Vec2 GetScreenPos();
  void SetNativeCamera(engine::Camera* camera);

  // The scaler's choice for a screen: match height (1) for screens wider
  // than 1 : 1.35, else match width (0).
  static float MatchFor(int screenWidth, int screenHeight);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  engine::Canvas* _canvas = nullptr;
  engine::RectTransform* adRect = nullptr;
  float fix = 1.7777778f;
  engine::CanvasScaler* canvasScaler = nullptr;
  engine::Camera* _camera = nullptr;

 private:
  // The slot's centre in screen pixels from the bottom-left, checked.
  engine::Vec2 SlotCentre();
  float Scale();
  static inline NativeADSizeCalc* instance = nullptr;
};
