/*
 * Keeps one persistent, invisible UI slot and turns its laid-out position into whole-pixel edges
 * for placing an ad. Instance() builds the object on first use, Awake sets up canvas, scaler and
 * slot, and the edge queries then take a fresh centre from SlotCentre() and measure from it.
 */
#include "ads/native_ad_size_calc.h"

#include <cmath>

#include "platform/application.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/ui/rect_transform.h"

NativeADSizeCalc* NativeADSizeCalc::Instance() {
  if (!instance) Init();
  return instance;
}

void NativeADSizeCalc::Init() {
  if (instance) return;
  engine::GameObject* root = engine::CreateUIObject("NativeADSizeCalc", nullptr);
  root->persistent(true);
  instance = root->AddComponent<NativeADSizeCalc>();
}

// A 1536 x 2048 screen has a ratio of 1.33 and gives 1; 1080 x 1920 has 1.78 and gives 0. A width
// of zero skips the division and gives 0.
float NativeADSizeCalc::MatchFor(int screenWidth, int screenHeight) {
  return screenWidth > 0 && static_cast<float>(screenHeight) / static_cast<float>(screenWidth) < 1.35f ? 1.0f : 0.0f;
}

void NativeADSizeCalc::Awake() {
  engine::GameObject* root = gameObject();
  _canvas = root->AddComponent<engine::Canvas>();
  canvasScaler = root->AddComponent<engine::CanvasScaler>();
  canvasScaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  canvasScaler->referenceResolution = {1080, 1920};
  canvasScaler->matchWidthOrHeight = MatchFor(engine::Screen::width(), engine::Screen::height());
  engine::GameObject* slot = engine::CreateUIObject("adRect", root);
  adRect = slot->GetComponent<engine::RectTransform>();
  adRect->sizeDelta({kSlotWidth, kSlotHeight});
  adRect->anchoredPosition({0, kSlotCentreY});
  // Must follow the creation of _canvas, because the camera is handed on only to an existing
  // canvas.
  SetNativeCamera(engine::Camera::main());
}

void NativeADSizeCalc::Start() {
  engine::Log::Info(std::to_string(GetNativeLeft()) + ":" + std::to_string(GetNativeTop()));
}

void NativeADSizeCalc::OnDestroy() {
  // Only the current instance clears the pointer, so the next Instance() call builds a new slot.
  if (instance == this) instance = nullptr;
}

void NativeADSizeCalc::SetNativeCamera(engine::Camera* camera) {
  _camera = camera;
  if (camera && _canvas) _canvas->worldCamera = engine::Ref<engine::Camera>(camera);
}

float NativeADSizeCalc::Scale() { return _canvas ? _canvas->scaleFactor() : 1.0f; }

engine::Vec2 NativeADSizeCalc::SlotCentre() {
  // Layout has to be current before the bounds are read, or a new slot could report a stale
  // position.
  engine::Canvas::ForceUpdateCanvases();
  engine::Vec2 world = adRect->WorldBounds().center();
  engine::Vec2 p = _canvas ? _canvas->WorldToScreen(world) : world;
  if (std::fabs(p.x) > engine::Screen::width() || std::fabs(p.y) > engine::Screen::height())
    engine::Log::Error(kPositionError);
  return p;
}

engine::Vec2 NativeADSizeCalc::GetScreenPos() { return SlotCentre(); }

int NativeADSizeCalc::GetNaiveWidth() { return GetNaiveWidth(adRect->size().x); }
int NativeADSizeCalc::GetNativeHeight() { return GetNativeHeight(adRect->size().y); }
// Rounds down to whole pixels: at scale 1.25 a width of 204 gives 255.
int NativeADSizeCalc::GetNaiveWidth(float width) { return static_cast<int>(std::floor(Scale() * width)); }
int NativeADSizeCalc::GetNativeHeight(float height) { return static_cast<int>(std::floor(Scale() * height)); }

int NativeADSizeCalc::GetNativeLeft() {
  engine::Vec2 p = SlotCentre();
  return static_cast<int>(std::floor(engine::Screen::width() - p.x - (GetNaiveWidth() / 2)));
}

// Screen y counts up from the bottom, so it is subtracted from the height. With height 1920,
// centre y 610 and scale 1, the top is 1920 - 610 - 85 = 1225.
int NativeADSizeCalc::GetNativeTop() {
  engine::Vec2 p = SlotCentre();
  return static_cast<int>(std::floor(engine::Screen::height() - p.y - (GetNativeHeight() / 2)));
}

// The width is used as pixels, without Scale(): 600 on a 1080-pixel screen gives 240.
int NativeADSizeCalc::GetNativeLeft(float width) {
  SlotCentre();  // the same position check as the other edges
  return (engine::Screen::width() - static_cast<int>(width)) / 2;
}

int NativeADSizeCalc::GetNativeTop(float height) {
  engine::Vec2 p = SlotCentre();
  return static_cast<int>(std::floor(engine::Screen::height() - p.y - (GetNativeHeight(height) / 2)));
}
