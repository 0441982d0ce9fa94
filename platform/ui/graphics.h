#pragma once
// Drawable UI components: the Graphic base (colour, raycast target), Image
// (simple or filled), Text (rich text, alignment, wrapping, outline) and the
// RectMask2D clipper.
#include <optional>
#include <string>

#include "platform/scene.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text_layout.h"

namespace engine {

class Graphic : public Component {
 public:
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;
  // Set by a selectable's transition (pressed / disabled), multiplies `color`.
  Color tint{1, 1, 1, 1};

  RectTransform* rectTransform() const;
  Color DrawColor(float groupAlpha) const;
  // World point (of the graphic's canvas) inside its rect; masks are checked by the caller.
  virtual bool HitTest(Vec2 world) const;
  virtual void Populate(DrawContext& ctx) = 0;

  void Awake() override;
  float alpha() const { return color.a; }
  void alpha(float a) { color.a = a; }
};

class Image : public Graphic {
 public:
  enum class Type { Simple, Filled, Sliced };
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
  std::string sprite;  // resource path without extension; empty draws a plain colour
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;
  // Sliced: corners of `sliceBorder` units keep their size while the middle
  // stretches; they take `sliceUV` of the texture on each side.
  float sliceBorder = 24;
  float sliceUV = 0.3f;

  float fillAmount() const { return fillAmount_; }
  void fillAmount(float v) { fillAmount_ = v == v ? Clamp01(v) : 0.0f; }  // NaN shows nothing

  void Populate(DrawContext& ctx) override;
  // The filled part as a polygon in the rect's uv space (empty when nothing shows).
  std::vector<Vec2> FillPolygon() const;

 private:
  void PopulateSliced(DrawContext& ctx, const Rect& r, Color c, DrawKind kind);
  float fillAmount_ = 1;
};

// Draws nothing; a click-catching area.
class RaycastArea : public Graphic {
 public:
  void Populate(DrawContext&) override {}
};

class Text : public Graphic {
 public:
  enum class Wrap { Wrap, Overflow };
  float fontSize = 36;
  bool bold = false;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
  Wrap horizontalOverflow = Wrap::Wrap;
  float lineSpacing = 1;
  bool outline = false;
  Color outlineColor{0, 0, 0, 1};
  float outlineWidth = 2;  // canvas units
  // Font asset name ("Fonts/<name>", see FontAsset); "" draws with the
  // default font of the text language.
  std::string font;
  // Best fit: a text that overflows its rect is laid out at the largest
  // whole size from bestFitMinSize up to fontSize that fits.
  bool bestFit = false;
  float bestFitMinSize = 10;

  const std::string& text() const { return text_; }
  void text(const std::string& t) {
    if (t == text_) return;
    text_ = t;
    textChanged_ = true;
  }

  const TextLayoutResult& layout();
  // Size the text wants: the widest line unwrapped, and the height at the current width.
  float preferredWidth();
  float preferredHeight();
  // The text with tags removed, as laid out.
  std::string visibleText();

  void Populate(DrawContext& ctx) override;

 private:
  // What the cached layout was made from (the text itself is tracked by a flag).
  struct Key {
    float fontSize, lineSpacing;
    bool bold, richText, bestFit;
    float bestFitMinSize;
    Rect rect;
    TextAnchor alignment;
    Wrap wrap;
    const FontMetrics* metrics;
    bool operator==(const Key&) const = default;
  };
  std::string text_;
  bool textChanged_ = true;
  std::optional<Key> key_;
  TextLayoutResult layout_;
};

// Clips the graphics below it to its rect (axis-aligned in screen space) and
// stops touches outside it from reaching them.
class RectMask2D : public Component {
 public:
  Rect ScreenRect(Canvas& canvas) const;
};

}  // namespace engine
