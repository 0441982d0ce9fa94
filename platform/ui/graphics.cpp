/*
 * Turns images and texts into draw commands and tests points against graphics. Populate works in
 * the graphic's local rect, multiplies colour, tint and group alpha, and adds its shapes through
 * the DrawContext, which maps them to screen pixels. A text keeps its last layout and redoes it
 * only when the text or a layout input changes, so Populate can run every frame. Masks supply
 * their clip as a box in screen pixels.
 */
#include "platform/ui/graphics.h"

#include <algorithm>
#include <cmath>

namespace engine {

// ---------------------------------------------------------------- Graphic

RectTransform* Graphic::rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }

void Graphic::Awake() { EnsureRect(gameObject()); }

Color Graphic::DrawColor(float groupAlpha) const {
  return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * groupAlpha};
}

bool Graphic::HitTest(Vec2 world) const {
  RectTransform* rt = rectTransform();
  return rt && rt->ContainsWorldPoint(world);
}

// ---------------------------------------------------------------- Image

namespace {
// Where the ray from the centre at `deg` leaves the unit square.
Vec2 SquareEdge(float deg) {
  float r = deg * kDeg2Rad;
  Vec2 d{std::cos(r), std::sin(r)};
  // Scales the direction until its larger component is 0.5. At 45 degrees both are about 0.707, so
  // t is about 0.707 and the point is the corner (1,1). The larger one is never under 0.7, so
  // there is no division by zero.
  float t = 0.5f / std::max(std::abs(d.x), std::abs(d.y));
  return Vec2{0.5f, 0.5f} + d * t;
}
}  // namespace

// Gives the visible part as points in the rect's 0..1 space, empty when nothing is filled. Types
// other than Filled count as full.
std::vector<Vec2> Image::FillPolygon() const {
  float a = type == Type::Filled ? fillAmount_ : 1.0f;
  if (a <= 0) return {};
  if (type == Type::Simple || a >= 1) return {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  switch (fillMethod) {
    case FillMethod::Horizontal: {
      // Origin 1 fills from the right: an amount of 0.25 covers 0.75 to 1, where other origins
      // cover 0 to 0.25.
      float x0 = fillOrigin == 1 ? 1 - a : 0, x1 = fillOrigin == 1 ? 1 : a;
      return {{x0, 0}, {x0, 1}, {x1, 1}, {x1, 0}};
    }
    case FillMethod::Vertical: {
      float y0 = fillOrigin == 1 ? 1 - a : 0, y1 = fillOrigin == 1 ? 1 : a;
      return {{0, y0}, {0, y1}, {1, y1}, {1, y0}};
    }
    case FillMethod::Radial360: {
      // Degrees counter-clockwise from the right, so the origins 0 to 3 start at the bottom,
      // right, top and left.
      static constexpr float kStart[] = {-90, 0, 90, 180};
      float start = kStart[std::clamp(fillOrigin, 0, 3)];
      float dir = fillClockwise ? -1.0f : 1.0f;
      float sweep = a * 360.0f;
      // The centre comes first because a fan of triangles from it covers the shape even past 180
      // degrees, where the outline is no longer convex.
      std::vector<Vec2> pts{{0.5f, 0.5f}, SquareEdge(start)};
      // Corners sit at 45 + 90k degrees; add each one the sweep passes.
      for (int k = -8; k <= 8; ++k) {
        float corner = 45.0f + 90.0f * k;
        // Degrees travelled from the start to this corner. Starting at the top (90), clockwise,
        // with half filled, the sweep is 180: the corners at 45 and -45 lie 45 and 135 along and
        // are added, while -135 lies 225 along and is not.
        float along = (corner - start) * dir;
        if (along > 0 && along < sweep) pts.push_back(SquareEdge(corner));
      }
      // Corners were found counter-clockwise, which is backwards for a clockwise fill, so they are
      // put in sweep order. The centre and the start point stay in front; adding 720 keeps fmod's
      // input positive.
      std::sort(pts.begin() + 2, pts.end(), [&](Vec2 p, Vec2 q) {
        auto angleAlong = [&](Vec2 v) {
          float deg = std::atan2(v.y - 0.5f, v.x - 0.5f) * kRad2Deg;
          float along = std::fmod((deg - start) * dir + 720.0f, 360.0f);
          return along;
        };
        return angleAlong(p) < angleAlong(q);
      });
      pts.push_back(SquareEdge(start + dir * sweep));
      return pts;
    }
  }
  return {};
}

void Image::Populate(DrawContext& ctx) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  Rect r = rt->rect();
  if (preserveAspect && !sprite.empty()) {
    // Without texture data here, aspect is kept square; the backend has no say in layout.
    float s = std::min(r.width, r.height);
    r = {r.center().x - s / 2, r.center().y - s / 2, s, s};
  }
  Color c = DrawColor(ctx.entry().groupAlpha);
  if (c.a <= 0) return;
  DrawKind kind = sprite.empty() ? DrawKind::Solid : DrawKind::Sprite;
  if (type == Type::Sliced) {
    PopulateSliced(ctx, r, c, kind);
    return;
  }
  std::vector<Vec2> poly = FillPolygon();
  if (poly.empty()) return;
  // A partial horizontal or vertical fill also has 4 points, so the count alone cannot choose
  // Quad, which would cover the whole rect.
  DrawCmd& cmd = poly.size() == 4 && type != Type::Filled ? ctx.Quad(*this, kind, r, {0, 0, 1, 1}, c)
                                                          : ctx.Polygon(*this, kind, r, poly, c);
  cmd.sprite = sprite;
}

void Image::PopulateSliced(DrawContext& ctx, const Rect& r, Color c, DrawKind kind) {
  // The border is held to half the shorter side so that opposite borders never cross: a border of
  // 30 in a rect 40 high becomes 20.
  float b = std::max(0.0f, std::min({sliceBorder, r.width / 2, r.height / 2}));
  float u = Clamp01(sliceUV) > 0.5f ? 0.5f : Clamp01(sliceUV);
  float xs[4] = {r.xMin(), r.xMin() + b, r.xMax() - b, r.xMax()};
  float ys[4] = {r.yMin(), r.yMin() + b, r.yMax() - b, r.yMax()};
  float us[4] = {0, u, 1 - u, 1};
  // The quad supplies a command already set up for this graphic; its geometry is then replaced by
  // a grid of 16 vertices.
  DrawCmd& cmd = ctx.Quad(*this, kind, r, {0, 0, 1, 1}, c);
  cmd.sprite = sprite;
  cmd.vertices.clear();
  cmd.indices.clear();
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) cmd.vertices.push_back({ctx.ToScreen(*this, {xs[i], ys[j]}), {us[i], us[j]}, c});
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // Bottom-left vertex of the cell, with the next row 4 further on. The first cell gives the
      // triangles 0, 4, 5 and 0, 5, 1.
      int a = j * 4 + i;
      cmd.indices.insert(cmd.indices.end(), {a, a + 4, a + 5, a, a + 5, a + 1});
    }
}

// ---------------------------------------------------------------- Text

const TextLayoutResult& Text::layout() {
  RectTransform* rt = rectTransform();
  // The colour is not part of the key: a fade must not relayout every frame.
  Key k{fontSize, lineSpacing, bold, richText, bestFit, bestFitMinSize, rt ? rt->rect() : Rect{}, alignment,
        horizontalOverflow, &FontMetrics::Current()};
  // The text is tracked by a flag and everything else by the key, which includes the address of
  // the metrics in use, so switching metrics also forces a new layout.
  if (key_ && !textChanged_ && *key_ == k) return layout_;
  textChanged_ = false;
  TextStyle base;
  base.color = color;
  base.size = fontSize;
  base.bold = bold;
  TextLayoutSettings s;
  s.rectX = k.rect.x;
  s.rectY = k.rect.y;
  s.rectWidth = k.rect.width;
  s.rectHeight = k.rect.height;
  s.alignment = alignment;
  s.wrap = horizontalOverflow == Wrap::Wrap;
  s.lineSpacing = lineSpacing;
  layout_ = LayoutText(ParseRichText(text_, base, richText), s, FontMetrics::Current());
  auto overflows = [&](const TextLayoutResult& r) {
    // The small tolerance keeps rounding from counting as overflow. Width matters only when lines
    // do not wrap.
    return r.height > s.rectHeight + 0.01f || (!s.wrap && r.width > s.rectWidth + 0.01f);
  };
  if (bestFit && overflows(layout_)) {
    // The largest whole size that fits, by bisection; the smallest when none does.
    int lo = static_cast<int>(std::ceil(std::max(1.0f, bestFitMinSize))), hi = static_cast<int>(fontSize) - 1;
    auto at = [&](int size) {
      TextStyle b = base;
      b.size = static_cast<float>(size);
      return LayoutText(ParseRichText(text_, b, richText), s, FontMetrics::Current());
    };
    // Used even if it overflows, when the loop finds nothing larger that fits.
    TextLayoutResult best = at(lo);
    while (lo < hi) {
      // Rounds up so the range always shrinks: with lo 10 and hi 11, rounding down would try 10
      // and leave lo at 10 forever.
      const int mid = (lo + hi + 1) / 2;
      TextLayoutResult r = at(mid);
      if (overflows(r)) {
        hi = mid - 1;
      } else {
        lo = mid;
        best = std::move(r);
      }
    }
    layout_ = std::move(best);
  }
  key_ = std::move(k);
  return layout_;
}

// Measured without wrapping at the full font size, so neither the rect nor best fit affects it.
float Text::preferredWidth() {
  TextStyle base;
  base.size = fontSize;
  base.bold = bold;
  TextLayoutSettings s;
  s.wrap = false;
  s.lineSpacing = lineSpacing;
  return LayoutText(ParseRichText(text_, base, richText), s, FontMetrics::Current()).width;
}

// Unlike the width, this follows the current rect, through wrapping and best fit.
float Text::preferredHeight() { return layout().height; }

std::string Text::visibleText() {
  std::string out;
  for (auto& sp : ParseRichText(text_, {}, richText)) out += sp.text;
  return out;
}

void Text::Populate(DrawContext& ctx) {
  const TextLayoutResult& lay = layout();
  float groupAlpha = ctx.entry().groupAlpha;
  FontMetrics& m = FontMetrics::Current();
  for (auto& line : lay.lines) {
    for (auto& run : line.runs) {
      if (run.text.empty()) continue;
      bool blank = std::all_of(run.text.begin(), run.text.end(), [](char ch) { return ch == ' '; });
      if (blank) continue;
      // The layout may hold an old base colour, so only runs coloured by markup use their own,
      // with the text's alpha applied; the others read the current colour.
      Color rc = run.style.colored ? Color{run.style.color.r, run.style.color.g, run.style.color.b,
                                           run.style.color.a * color.a}
                                     : color;
      Color c{rc.r * tint.r, rc.g * tint.g, rc.b * tint.b, rc.a * tint.a * groupAlpha};
      if (c.a <= 0) continue;
      // With y up, the line box reaches from the ascent above the baseline down by one line
      // height.
      float top = run.baseline + m.Ascent(run.style.size);
      float h = m.LineHeight(run.style.size);
      Rect local{run.x, top - h, run.width, h};
      DrawCmd& cmd = ctx.Quad(*this, DrawKind::Text, local, {0, 0, 1, 1}, c);
      cmd.text = run.text;
      cmd.style = run.style;
      cmd.font = font;
      float pxPerUnit = h > 0 ? cmd.pixelSize.y / h : 1;
      cmd.fontPixelSize = run.style.size * pxPerUnit;
      cmd.outline = outline;
      // Multiplied by the final text alpha so that the outline fades along with the glyphs.
      cmd.outlineColor = {outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a * c.a};
      cmd.outlinePixels = outlineWidth * pxPerUnit;
    }
  }
}

// ---------------------------------------------------------------- RectMask2D

Rect RectMask2D::ScreenRect(Canvas& canvas) const {
  auto* rt = gameObject()->GetComponent<RectTransform>();
  if (!rt) return {};
  auto c = rt->GetWorldCorners();
  // Starts inside out, so the first corner sets both ends. A rotated mask clips to the upright box
  // around its corners, which is larger than the mask itself.
  Vec2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
  for (auto& p : c) {
    Vec2 s = canvas.WorldToScreen(p);
    mn = {std::min(mn.x, s.x), std::min(mn.y, s.y)};
    mx = {std::max(mx.x, s.x), std::max(mx.y, s.y)};
  }
  return Rect::MinMax(mn, mx);
}

}  // namespace engine
