#pragma once
// Fonts for the SDL backend: a chain of faces from Debian's font packages
// (Noto Sans for Latin and Vietnamese, Noto Sans Thai, Noto Sans CJK, DejaVu
// as the last resort) with per-glyph fallback: text is cut into runs, each
// in the first face that has its base character (marks stay with their base,
// so Thai vowels and tone marks are shaped by HarfBuzz with their consonant).
// Of the CJK collection's regional faces only the one of the text's language
// takes part (Japanese, Korean, Traditional Chinese; Simplified otherwise),
// so Han characters are drawn in the forms their readers expect.
//
// Also the engine's FontMetrics while the backend runs, so layout measures
// with the same faces that draw.
#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/ui/text_layout.h"

namespace engine::sdl {

struct FontFace {
  std::string file;
  long index = 0;        // face in a collection (.ttc)
  std::string script;    // HarfBuzz script tag for runs in this face ("Thai"), empty for automatic
  std::string language;  // a regional face: used only for texts in this language ("ja", ...)
  bool covers(char32_t cp) const;
  TTF_Font* probe = nullptr;  // opened at the measuring size, for coverage checks
};

// The bold face of the first Latin font found here (what the game's titles
// are drawn in), "" when there is none.
std::string PrimaryBoldFontFile();

class FontSet : public FontMetrics {
 public:
  // Opens the faces found on this machine; false when none could be opened.
  bool Open();
  ~FontSet() override;
  // Closes every face (before TTF_Quit).
  void Close();
  bool empty() const { return regular_.empty(); }
  std::vector<std::string> faceFiles() const;
  const FontFace& face(int index, bool bold = false) { return Faces(bold).at(index); }

  // A run cut by face: [begin, end) byte ranges and the face index.
  struct Segment {
    size_t begin, end;
    int face;
  };
  // `language` as engine::Fonts gives it ("ja", "ko", "zh-Hans", "zh-Hant", "").
  std::vector<Segment> Segments(std::string_view utf8, bool bold, const std::string& language = "");

  // White text on transparency, one line, `pixelSize` tall faces; with an
  // outline of `outline` pixels the surface grows by that much on each side.
  // The surface's height is the primary face's height at that size, with
  // every face's run placed on the primary baseline. Caller frees it.
  SDL_Surface* Render(std::string_view utf8, int pixelSize, bool bold, int outline, const std::string& language = "");

  // The width in pixels Render gives the run without outline: where a glyph
  // after this text would start.
  int RunWidth(std::string_view utf8, int pixelSize, bool bold, const std::string& language = "");

  float Measure(std::string_view utf8, float size, bool bold) override;
  float LineHeight(float size) override;
  float Ascent(float size) override;

 private:
  std::vector<FontFace>& Faces(bool bold) { return bold && !bold_.empty() ? bold_ : regular_; }
  TTF_Font* Get(bool bold, int face, int pixelSize, int outline);

  std::vector<FontFace> regular_, bold_;
  std::map<std::tuple<bool, int, int, int>, TTF_Font*> open_;
  std::unordered_map<std::string, float> measureCache_;
  float refHeight_ = 1, refAscent_ = 1;
  static constexpr int kMeasureSize = 64;
};

}  // namespace engine::sdl
