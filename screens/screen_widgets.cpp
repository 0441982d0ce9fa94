/*
 * Reads a sprite's pixel size straight from its PNG or SVG file and fits pictures with it, next to
 * a scaler choice, a scale pulse and two frame-rate labels. SpritePixelSize feeds both picture
 * components: ImageAutoSize measures against its canvas, BackGroundAutoSize against the screen's
 * pixels. CanvasFix has to settle its match before the canvas is measured, so that fit may wait
 * for the end of the frame. RegisterScreenWidgets makes the components known by name to template
 * files.
 */
#include "screens/screen_widgets.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>

#include "platform/application.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/routine.h"
#include "platform/templates.h"

namespace {

// 24 bytes are enough: an 8-byte signature, then the IHDR chunk with its length at 8, type at 12,
// width at 16 and height at 20. A shorter file fails the read and gives no size.
std::optional<engine::Vec2> PngSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[24];
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return std::nullopt;
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!std::equal(sig, sig + 8, h) || std::string(reinterpret_cast<char*>(h + 12), 4) != "IHDR") return std::nullopt;
  // PNG numbers are big-endian: bytes 0, 0, 4, 56 give 4 * 256 + 56 = 1080. The top byte is
  // widened to unsigned first, as shifting it by 24 could reach the sign bit of an int.
  auto be = [&](int at) { return float((uint32_t(h[at]) << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]); };
  return engine::Vec2{be(16), be(20)};
}

std::optional<engine::Vec2> SvgSize(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::smatch tag;
  if (!std::regex_search(text, tag, std::regex(R"(<svg\b[^>]*>)"))) return std::nullopt;
  std::string svg = tag.str();
  auto attr = [&](const char* name) -> std::optional<float> {
    std::smatch m;
    // The leading whitespace keeps "width" from matching inside "stroke-width". Only plain or px
    // numbers match, so width="100%" counts as missing and the viewBox decides.
    if (!std::regex_search(svg, m, std::regex(std::string("\\s") + name + R"re(\s*=\s*"\s*([0-9.]+)(px)?\s*")re")))
      return std::nullopt;
    return std::stof(m[1].str());
  };
  auto w = attr("width"), h = attr("height");
  if (w && h && *w > 0 && *h > 0) return engine::Vec2{*w, *h};
  std::smatch vb;
  // The viewBox holds min-x, min-y, width and height; the first two are skipped, so "0 0 64 32"
  // gives 64 by 32.
  if (std::regex_search(svg, vb, std::regex(R"re(viewBox\s*=\s*"\s*[-0-9.]+[\s,]+[-0-9.]+[\s,]+([0-9.]+)[\s,]+([0-9.]+)\s*")re"))) {
    float vw = std::stof(vb[1].str()), vh = std::stof(vb[2].str());
    if (vw > 0 && vh > 0) return engine::Vec2{vw, vh};
  }
  return std::nullopt;
}

engine::Routine FitAtEndOfFrame(ImageAutoSize* self) {
  co_await engine::WaitEndOfFrame{};
  self->Fit();
}

}  // namespace

std::optional<engine::Vec2> SpritePixelSize(const std::string& sprite) {
  if (sprite.empty()) return std::nullopt;
  auto file = engine::Resources::FindFile(sprite, {".png", ".svg"});
  if (!file) return std::nullopt;
  return file->extension() == ".png" ? PngSize(*file) : SvgSize(*file);
}

void CanvasFix::Awake() {
  canvasScaler = GetComponent<engine::CanvasScaler>();
  if (!canvasScaler) return;
  float ratio = float(engine::Screen::height()) / float(engine::Screen::width());
  // A 1536 x 2048 screen has ratio 1.33 and matches the height (1); 1080 x 1920 has 1.78 and
  // matches the width (0).
  canvasScaler->matchWidthOrHeight = ratio < kWideRatio ? 1.0f : 0.0f;
}

void ImageAutoSize::OnEnable() {
  // The fit is made for the first enable only; hiding and showing the object again keeps the size
  // it has.
  if (done_) return;
  done_ = true;
  _image = GetComponent<engine::Image>();
  // The nearest drawing surface above the image's own object.
  _canvas = nullptr;
  for (engine::GameObject* o = gameObject()->parent(); o && !_canvas; o = o->parent())
    _canvas = o->GetComponent<engine::Canvas>();
  if (!_canvas) _canvas = GetComponent<engine::Canvas>();
  // A scaler that matches anything but the width may still be re-decided
  // this frame (CanvasFix); fit once the frame's layout is settled.
  auto* scaler = _canvas ? _canvas->GetComponent<engine::CanvasScaler>() : nullptr;
  if (scaler && scaler->matchWidthOrHeight != 0)
    engine::StartRoutine(this, FitAtEndOfFrame(this));
  else
    Fit();
}

bool ImageAutoSize::Fit() {
  if (!_image || !_canvas) return false;
  auto sprite = SpritePixelSize(_image->sprite);
  auto* canvasRect = _canvas->GetComponent<engine::RectTransform>();
  auto* rt = GetComponent<engine::RectTransform>();
  if (!sprite || !canvasRect || !rt) return false;
  // The surface size is read next, so pending layout changes, such as a new scaler match, have to
  // be applied first.
  engine::Canvas::ForceUpdateCanvases();
  engine::Vec2 surface = canvasRect->size();
  float w = sprite->x, h = sprite->y;
  if (surface.x <= 0 || surface.y <= 0) return false;
  // Takes the larger of the two scale factors so that no edge stays bare. A 1080 x 1920 sprite on
  // a 1080 x 2340 surface: 2.17 > 1.78, so k = 2340 / 1920 = 1.219 and the image becomes about
  // 1316 x 2340.
  float k = surface.y / surface.x > h / w ? surface.y / h : surface.x / w;
  rt->SetSizeWithCurrentAnchors(0, w * k);
  rt->SetSizeWithCurrentAnchors(1, h * k);
  return true;
}

void BackGroundAutoSize::Awake() {
  _spriteRenderer = GetComponent<engine::SpriteRenderer>();
  if (!_spriteRenderer) return;
  auto sprite = SpritePixelSize(_spriteRenderer->sprite);
  if (!sprite) return;
  float sw = float(engine::Screen::width()), sh = float(engine::Screen::height());
  float w = sprite->x, h = sprite->y;
  if (h / w > sh / sw) {
    float s = std::fabs(sw - w) / w + 1;
    transform().localScale({s, s, s});
  }
}

void ImageAnim::OnEnable() {
  // The pulse loops without end, so a second enable must not start another tween on the same
  // scale.
  if (started_) return;
  started_ = true;
  if (currAnimType != AnimType::HuXi) return;
  engine::DOScale(transform(), animValue, animDuration)
      .SetEase(engine::Ease::Linear)
      .SetLoops(-1, engine::LoopType::Yoyo)
      .SetLook();
}

void UIFPS::Awake() {
  _text = GetComponent<engine::Text>();
  // A label already on the object keeps its own style; this one is built only when there is none.
  if (!_text) {
    _text = gameObject()->AddComponent<engine::Text>();
    _text->fontSize = 40;
    _text->bold = true;
    _text->color = {0, 1, 0, 1};
    _text->alignment = engine::TextAnchor::MiddleLeft;
    _text->horizontalOverflow = engine::Text::Wrap::Overflow;
    _text->text("FPS: 99, 99 ms");
  }
  // Counting starts with this label, not with a made-up 60 frames.
  _frames = 0;
  _leftTime = _updateInterval;
  _lastFrameTime = engine::Time::unscaledTimeAsDouble();
}

// Averages the rates of single frames, each multiplied by the time scale, so a time scale of 0
// shows 0 FPS. At scale 1, 60 frames of 1/60 s add up to 3600; divided by 60 that is 60.00, and
// the interval of 1 s over 60 frames gives 16.67 ms.
void UIFPS::Update() {
  double now = engine::Time::unscaledTimeAsDouble();
  _stepTime = now - _lastFrameTime;
  _lastFrameTime = now;
  if (_stepTime <= 0) return;  // no time passed: no rate to add
  ++_frames;
  _accumultatedTime += engine::Time::timeScale() / _stepTime;
  _maxTime = std::max(_maxTime, _stepTime);
  _leftTime -= _stepTime;
  // The tolerance absorbs rounding left by many small subtractions, which could otherwise delay
  // the refresh by a frame.
  if (_leftTime > 1e-9) return;
  char buf[64];
  std::snprintf(buf, sizeof buf, "FPS: %.2f, %.2f ms", _accumultatedTime / _frames,
                double(_updateInterval) / _frames * 1000.0);
  if (_text) _text->text(buf);
  _leftTime = _updateInterval;
  _accumultatedTime = 0;
  _maxTime = 0;
  _frames = 0;
}

void FpsDisplay::Awake() {
  if (!text) text = GetComponent<engine::Text>();
  lastInterval = engine::Time::unscaledTimeAsDouble();
  frames = 0;
}

void FpsDisplay::Update() {
  ++frames;
  double now = engine::Time::unscaledTimeAsDouble();
  if (now < lastInterval + updateInterval - 1e-9) return;
  // Divides by the time really elapsed, which usually overshoots the interval: 31 frames in 0.52 s
  // give 59.6, shown as 59 because the cast cuts the fraction.
  fps = float(frames / (now - lastInterval));
  frames = 0;
  lastInterval = now;
  if (text) text->text("FPS：" + std::to_string(int(fps)));
}

void RegisterScreenWidgets() {
  using engine::Templates;
  // CanvasFix is registered first and stands for the whole set: once its name is known, none of
  // the others is registered again.
  if (Templates::IsComponentRegistered("CanvasFix")) return;
  Templates::RegisterComponent<CanvasFix>("CanvasFix");
  Templates::RegisterComponent<ImageAutoSize>("ImageAutoSize");
  Templates::RegisterComponent<BackGroundAutoSize>("BackGroundAutoSize");
  Templates::RegisterComponent<ImageAnim>("ImageAnim", [](ImageAnim& a, engine::PropertyReader& r) {
    r.GetEnum("currAnimType", a.currAnimType, {"None", "HuXi"});
    r.Get("animValue", a.animValue);
    r.Get("animDuration", a.animDuration);
  });
  Templates::RegisterComponent<UIFPS>("UIFPS", [](UIFPS& f, engine::PropertyReader& r) {
    r.Get("updateInterval", f._updateInterval);
  });
  Templates::RegisterComponent<FpsDisplay>("FpsDisplay", [](FpsDisplay& f, engine::PropertyReader& r) {
    r.Get("updateInterval", f.updateInterval);
  });
}
