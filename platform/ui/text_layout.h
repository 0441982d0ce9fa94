#pragma once
// Text measurement and layout, independent of any font library: the desktop
// backend installs metrics from its real fonts, headless runs use a
// deterministic fallback so layout (and the tests) never need a display.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace engine {

// ---- UTF-8 helpers (invalid bytes decode as U+FFFD, one byte each).
std::vector<char32_t> DecodeUtf8(std::string_view s);
std::string EncodeUtf8(const std::u32string& cps);
void AppendUtf8(std::string& out, char32_t cp);
// Number of code points.
size_t Utf8Length(std::string_view s);
// Byte offset of code point `index` (clamped to the end).
size_t Utf8Offset(std::string_view s, size_t index);
// A mark that attaches to the preceding character (never a place to break or
// to split a run between fonts): Latin combining marks, Thai vowel and tone marks, ...
bool IsCombiningMark(char32_t cp);
// Characters that measure one em wide (CJK, kana, Hangul, fullwidth forms);
// all but Hangul may break anywhere (Korean breaks between words).
bool IsWideChar(char32_t cp);

class FontMetrics {
 public:
  virtual ~FontMetrics() = default;
  // Advance width of a run of text in one style, in the units of `size`.
  virtual float Measure(std::string_view utf8, float size, bool bold) = 0;
  virtual float LineHeight(float size) = 0;
  virtual float Ascent(float size) = 0;

  // The installed metrics; the fallback when none is installed.
  static FontMetrics& Current();
  static void Install(FontMetrics* metrics);  // not owned; null restores the fallback
};

// Deterministic per-code-point widths: wide characters 1 em, marks 0, spaces
// 0.3 em, everything else 0.55 em (bold 0.6 em). Line height 1.25 em, ascent 0.95 em.
class FallbackFontMetrics : public FontMetrics {
 public:
  float Measure(std::string_view utf8, float size, bool bold) override;
  float LineHeight(float size) override { return size * 1.25f; }
  float Ascent(float size) override { return size * 0.95f; }
};

// A stretch of text in one style, as parsed from rich-text tags.
struct TextStyle {
  Color color{1, 1, 1, 1};
  float size = 36;
  bool bold = false;
  bool italic = false;
  bool colored = false;  // a <color> tag set the colour (else it follows the text's own)
  bool operator==(const TextStyle&) const = default;
};
struct StyledSpan {
  std::string text;
  TextStyle style;
};

// Parses <color=#RRGGBB[AA]> / <color=name>, <size=N>, <b>, <i> and their
// closing tags. A tag that is malformed or not closed properly stays literal
// text, so a stray '<' in a message is shown as it is.
std::vector<StyledSpan> ParseRichText(std::string_view text, const TextStyle& base, bool richText = true);

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

// One laid-out run: its text, style and where its baseline starts, in the
// text rectangle's local space (y up).
struct TextRun {
  std::string text;
  TextStyle style;
  float x = 0, baseline = 0, width = 0;
};
struct TextLine {
  std::vector<TextRun> runs;
  float width = 0, height = 0, ascent = 0;
  float x = 0, baseline = 0;  // where the line starts
  size_t firstCodepoint = 0, codepointCount = 0;  // into the visible (tag-free) text
};
struct TextLayoutResult {
  std::vector<TextLine> lines;
  float width = 0, height = 0;  // extent of the text block
};

struct TextLayoutSettings {
  float rectX = 0, rectY = 0, rectWidth = 0, rectHeight = 0;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;  // false: lines only break at '\n'
  float lineSpacing = 1;
};

TextLayoutResult LayoutText(const std::vector<StyledSpan>& spans, const TextLayoutSettings& settings,
                            FontMetrics& metrics);

}  // namespace engine
