/*
 * Turns single lines of UTF-8 text into pixel widths and white surfaces, using whichever faces of
 * a fixed list are installed. Open fills a regular and a bold chain with probe handles and has to
 * succeed before text is measured or drawn. Segments picks the face of each run from those probes;
 * Measure, RunWidth and Render walk its segments and fetch sized handles through Get. Those
 * handles stay cached until Close, which has to run before TTF_Quit.
 */
#include "platform/sdl/sdl_fonts.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/log.h"
#include "platform/ui/font_asset.h"

namespace engine::sdl {

namespace {
// Unset strings are "" and not null, because Open builds std::string members from them and
// PrimaryBoldFontFile reads their first character.
struct Candidate {
  const char* regular;
  const char* bold;
  long index;
  const char* script;
  const char* language;
};
constexpr const char* kCjkRegular = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* kCjkBold = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";
// In fallback order. The CJK collection's faces 0 to 3 are its Japanese,
// Korean, Simplified and Traditional Chinese forms; each carries kana and
// Hangul too. Simplified Chinese, the game's first language, is the default.
const Candidate kCandidates[] = {
    {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf", 0, "", ""},
    {"/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf", "/usr/share/fonts/truetype/noto/NotoSansThai-Bold.ttf",
     0, "Thai", ""},
    {kCjkRegular, kCjkBold, 0, "", "ja"},
    {kCjkRegular, kCjkBold, 1, "", "ko"},
    {kCjkRegular, kCjkBold, 2, "", "zh-Hans"},
    {kCjkRegular, kCjkBold, 3, "", "zh-Hant"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 0, "", ""},
};

// The regional face a language selects.
std::string RegionalFace(const std::string& language) {
  for (const char* l : {"ja", "ko", "zh-Hant"})
    if (language == l) return l;
  // Unknown languages and "" end here too, so one regional form is always chosen: "de" gives
  // "zh-Hans".
  return "zh-Hans";
}

// Decodes one code point (malformed bytes count as one U+FFFD).
char32_t Next(std::string_view s, size_t& i) {
  // Four bytes hold the longest UTF-8 sequence. Only the first decoded code point counts, so it
  // does not matter if the slice cuts a later character. Encoding it again gives the step: 2 bytes
  // for "é", even with "ab" behind it in the slice.
  auto cps = DecodeUtf8(s.substr(i, std::min<size_t>(4, s.size() - i)));
  char32_t c = cps.empty() ? 0xFFFD : cps.front();
  std::string enc;
  AppendUtf8(enc, c);
  size_t len = c == 0xFFFD ? 1 : enc.size();
  i += len;
  return c;
}
}  // namespace

bool FontFace::covers(char32_t cp) const { return probe && TTF_GlyphIsProvided32(probe, cp); }

// The two chains are filled independently, so when a bold file is missing the same index can mean
// different faces in them: an index from Segments holds only for the same `bold`. Faces are
// appended, so a second Open needs a Close before it.
bool FontSet::Open() {
  if (!TTF_WasInit() && TTF_Init() != 0) {
    Log::Error(std::string("SDL_ttf: ") + TTF_GetError());
    return false;
  }
  for (const Candidate& c : kCandidates) {
    for (int b = 0; b < 2; ++b) {
      const char* file = b ? c.bold : c.regular;
      if (!std::filesystem::exists(file)) continue;
      FontFace f{file, c.index, c.script, c.language, nullptr};
      f.probe = TTF_OpenFontIndex(file, kMeasureSize, c.index);
      if (!f.probe) {
        Log::Warning(std::string("font ") + file + ": " + TTF_GetError());
        continue;
      }
      (b ? bold_ : regular_).push_back(f);
    }
  }
  if (regular_.empty()) {
    Log::Error("no fonts found: install fonts-noto-core and fonts-noto-cjk");
    return false;
  }
  // Kept per pixel of font size: a height of 96 at size 64 gives 1.5, so LineHeight(20) is 30.
  refHeight_ = static_cast<float>(TTF_FontHeight(regular_[0].probe)) / kMeasureSize;
  refAscent_ = static_cast<float>(TTF_FontAscent(regular_[0].probe)) / kMeasureSize;
  return true;
}

FontSet::~FontSet() { Close(); }

void FontSet::Close() {
  if (!TTF_WasInit()) return;  // closing after TTF_Quit would touch freed FreeType state
  for (auto& [k, f] : open_) TTF_CloseFont(f);
  open_.clear();
  for (auto* list : {&regular_, &bold_}) {
    for (auto& f : *list)
      if (f.probe) TTF_CloseFont(f.probe);
    list->clear();
  }
  // The widths belong to the faces just closed; another Open may find different ones.
  measureCache_.clear();
}

std::string PrimaryBoldFontFile() {
  for (const Candidate& c : kCandidates) {
    std::error_code ec;
    // The caller gets a path without a face index, so only faces at index 0 with no script or
    // language of their own qualify.
    if (c.index == 0 && *c.script == 0 && *c.language == 0 && std::filesystem::exists(c.bold, ec)) return c.bold;
  }
  return {};
}

std::vector<std::string> FontSet::faceFiles() const {
  std::vector<std::string> out;
  for (auto& f : regular_) out.push_back(f.file);
  return out;
}

// The segments cover the text without gaps, in order. If "あ" is first found in face 2, "Aあ B"
// gives [0,1) in face 0, [1,5) in face 2 with the space joined to it, and [5,6) in face 0.
std::vector<FontSet::Segment> FontSet::Segments(std::string_view utf8, bool bold, const std::string& language) {
  auto& faces = Faces(bold);
  const std::string regional = RegionalFace(language);
  std::vector<Segment> out;
  for (size_t i = 0; i < utf8.size();) {
    size_t start = i;
    char32_t c = Next(utf8, i);
    int face = 0;
    // A mark that opens the text has no base to join and goes through the face search below.
    if (IsCombiningMark(c) && !out.empty()) {
      out.back().end = i;  // marks ride with their base
      continue;
    }
    if (c != ' ') {
      face = -1;
      for (size_t k = 0; k < faces.size() && face < 0; ++k)
        if ((faces[k].language.empty() || faces[k].language == regional) && faces[k].covers(c))
          face = static_cast<int>(k);
      if (face < 0) face = 0;  // nobody has it: the primary face draws its missing-glyph box
    } else if (!out.empty()) {
      face = out.back().face;  // spaces join the run they are in
    }
    if (!out.empty() && out.back().face == face && out.back().end == start)
      out.back().end = i;
    else
      out.push_back({start, i, face});
  }
  return out;
}

// The handle belongs to open_ and callers must not close it. `face` is not range checked. A failed
// open is not cached, so the next call tries again.
TTF_Font* FontSet::Get(bool bold, int face, int pixelSize, int outline) {
  auto key = std::make_tuple(bold, face, pixelSize, outline);
  if (auto it = open_.find(key); it != open_.end()) return it->second;
  const FontFace& f = Faces(bold)[face];
  TTF_Font* font = TTF_OpenFontIndex(f.file.c_str(), pixelSize, f.index);
  if (!font) {
    Log::Warning("font " + f.file + ": " + TTF_GetError());
    return nullptr;
  }
  if (!f.script.empty()) TTF_SetFontScriptName(font, f.script.c_str());
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  // The outline is a setting of the handle, which is why it is part of the key: the plain handle
  // keeps its own metrics.
  if (outline > 0) TTF_SetFontOutline(font, outline);
  open_[key] = font;
  return font;
}

// Measures at kMeasureSize and scales, so one cache entry serves every size: 128 pixels at 64 is
// stored as 2, and size 20 gives 40.
float FontSet::Measure(std::string_view utf8, float size, bool bold) {
  if (utf8.empty()) return 0;
  const std::string& language = Fonts::TextLanguage();
  std::string key(utf8);
  key += bold ? '\1' : '\0';
  key += language;
  auto it = measureCache_.find(key);
  float perPixel;
  if (it != measureCache_.end()) {
    perPixel = it->second;
  } else {
    int total = 0;
    for (auto& s : Segments(utf8, bold, language)) {
      TTF_Font* f = Get(bold, s.face, kMeasureSize, 0);
      int w = 0, h = 0;
      std::string part(utf8.substr(s.begin, s.end - s.begin));
      if (f && TTF_SizeUTF8(f, part.c_str(), &w, &h) == 0) total += w;
    }
    perPixel = static_cast<float>(total) / kMeasureSize;
    if (measureCache_.size() > 20000) measureCache_.clear();
    measureCache_[key] = perPixel;
  }
  return perPixel * size;
}

// Measures at the real pixel size, with the same clamp and handles as Render, so that positions
// agree with the drawn pixels.
int FontSet::RunWidth(std::string_view utf8, int pixelSize, bool bold, const std::string& language) {
  pixelSize = std::clamp(pixelSize, 1, 512);
  int x = 0;
  for (auto& seg : Segments(utf8, bold, language)) {
    std::string part(utf8.substr(seg.begin, seg.end - seg.begin));
    int w = 0, h = 0;
    if (TTF_Font* plain = Get(bold, seg.face, pixelSize, 0); plain && TTF_SizeUTF8(plain, part.c_str(), &w, &h) == 0)
      x += w;
  }
  return x;
}

float FontSet::LineHeight(float size) { return refHeight_ * size; }
float FontSet::Ascent(float size) { return refAscent_ * size; }

// The set must not be empty, since face 0 is fetched first for the line's height and baseline.
// Empty text still gives a surface, one pixel wide without an outline.
SDL_Surface* FontSet::Render(std::string_view utf8, int pixelSize, bool bold, int outline, const std::string& language) {
  pixelSize = std::clamp(pixelSize, 1, 512);
  TTF_Font* primary = Get(bold, 0, pixelSize, 0);
  if (!primary) return nullptr;
  int height = TTF_FontHeight(primary), ascent = TTF_FontAscent(primary);
  struct Piece {
    SDL_Surface* s;
    int x, y;
  };
  std::vector<Piece> pieces;
  int x = 0;
  SDL_Color white{255, 255, 255, 255};
  for (auto& seg : Segments(utf8, bold, language)) {
    std::string part(utf8.substr(seg.begin, seg.end - seg.begin));
    TTF_Font* plain = Get(bold, seg.face, pixelSize, 0);
    TTF_Font* f = outline > 0 ? Get(bold, seg.face, pixelSize, outline) : plain;
    if (!f || !plain) continue;
    int w = 0, h = 0;
    // The advance comes from the plain face even for an outlined run, so outline and fill line up
    // when drawn over each other.
    TTF_SizeUTF8(plain, part.c_str(), &w, &h);
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, part.c_str(), white);
    // Drops a run onto the primary baseline: with a primary ascent of 30 and 26 for this face, it
    // starts 4 pixels down.
    if (s) pieces.push_back({s, x, ascent - TTF_FontAscent(plain)});
    x += w;
  }
  int pad = std::max(0, outline);
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, x + 2 * pad), std::max(1, height + 2 * pad), 32,
                                                    SDL_PIXELFORMAT_ARGB8888);
  if (!out) {
    for (auto& p : pieces) SDL_FreeSurface(p.s);
    return nullptr;
  }
  SDL_FillRect(out, nullptr, 0);
  for (auto& p : pieces) {
    // An outlined glyph surface is already offset by the outline on each side.
    SDL_Rect dst{p.x + (outline > 0 ? 0 : pad), p.y + (outline > 0 ? 0 : pad), p.s->w, p.s->h};
    SDL_SetSurfaceBlendMode(p.s, SDL_BLENDMODE_NONE);  // copy coverage as is; blending onto the empty surface would darken edges
    SDL_BlitSurface(p.s, nullptr, out, &dst);
    SDL_FreeSurface(p.s);
  }
  return out;
}

}  // namespace engine::sdl
