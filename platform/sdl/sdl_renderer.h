#pragma once
// Draws an engine DrawList with an SDL_Renderer: every command is textured or
// plain triangles (SDL_RenderGeometry) with its clip rectangle. Sprites come
// from assets as SVG (rasterised at the size they are drawn) or PNG; text
// runs are rasterised through the font set. Textures are cached and dropped
// when unused for a while.
//
// Speed (a software GL rasteriser pays for every texture switch and every
// pixel): small sprites and text runs share one atlas texture, so runs of
// commands with one clip draw as one batch; and when an opaque command
// covers the whole screen, nothing under it is drawn and the screen is
// cleared to its colour instead.
#include <SDL.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/sdl/atlas_packer.h"
#include "platform/sdl/sdl_fonts.h"
#include "platform/ui/draw_list.h"

namespace engine::sdl {

class Renderer {
 public:
  // `shortcuts` false: every command drawn, every sprite and text run in a
  // texture of its own (the plain way, to compare with).
  Renderer(SDL_Renderer* renderer, FontSet* fonts, bool shortcuts = true);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Fills the screen (width x height, logical pixels) with the list's clear
  // colour, the letterbox bars around it black, and draws the list; y is
  // flipped (the engine's origin is bottom-left).
  void Draw(const DrawList& list, int width, int height);

  // Numbers glyph by glyph (on by default with the shortcuts); off, each
  // number is a text run of its own, to compare with.
  void numbersByGlyph(bool on) { numbersByGlyph_ = on; }

  size_t cachedTextures() const { return sprites_.size() + texts_.size(); }
  // What the last Draw cost: SDL_RenderGeometry calls and commands drawn.
  int lastBatches() const { return batches_; }
  int lastCommandsDrawn() const { return drawn_; }
  // Textures rasterised so far (sprites and text runs).
  int texturesMade() const { return made_; }
  // Text runs rasterised so far (a run with an outline counts twice).
  int textsRendered() const { return textsRendered_; }

  // The index of the last command that hides everything before it (an
  // opaque, unclipped rectangle of one colour over the whole screen), or -1.
  static int CoveringCommand(const DrawList& list, int width, int height);

 private:
  struct Entry {
    SDL_Texture* tex = nullptr;  // the atlas or a texture of its own
    int w = 0, h = 0;
    int64_t lastUsed = 0;
    bool inAtlas = false;
    AtlasPacker::Place place;  // with the atlas: the padded place
  };
  // Where a command's texture comes from: the texture and the uv rectangle
  // (in SDL's orientation, v down) its 0..1 coordinates map onto.
  struct Source {
    SDL_Texture* tex = nullptr;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  };
  // A command's textures, looked up before the frame's first draw. A text
  // run of digits is drawn glyph by glyph from cached digits (`glyphs`
  // counts them in `glyphs_` from `firstGlyph`), so a new number costs no
  // rasterising and no upload.
  struct Resolved {
    const Entry* main = nullptr;
    const Entry* outline = nullptr;
    int outlinePixels = 0;
    int firstGlyph = 0, glyphs = 0;
  };
  struct Glyph {
    const Entry* main = nullptr;
    const Entry* outline = nullptr;
  };
  // The cached texture, marked used this frame; without it, a new one when
  // `create` (else null).
  const Entry* Sprite(const std::string& path, Vec2 pixelSize, bool sliced, bool create);
  // The cache key of a sprite drawn at that size: its path and the size its
  // image is made at.
  static std::tuple<std::string, int, int> SpriteKey(const std::string& path, Vec2 pixelSize, bool sliced);
  // Makes the images of the sprites not cached yet (two or more SVGs) on a
  // few threads at once; Sprite then takes them from `ahead_`.
  void RasteriseAhead(const std::vector<std::tuple<std::string, int, int>>& keys);
  const Entry* TextTexture(const DrawCmd& cmd, int outline, bool create);
  const Entry* TextTexture(const DrawCmd& cmd, const std::string& text, int outline, bool create);
  // Whether the run is drawn glyph by glyph: digits only, all in the primary face.
  bool ByGlyph(const DrawCmd& cmd);
  // Draws a run glyph by glyph: each glyph's texture placed where the whole
  // run's texture would have it (`outline` pixels of border on each side).
  void GlyphGeometry(const DrawCmd& cmd, const Resolved& r, bool outlinePass, int height);
  // Makes an entry from a surface (freed here): into the atlas when it fits.
  Entry MakeEntry(SDL_Surface* s);
  Source SourceOf(const Entry* e) const;
  void Geometry(const DrawCmd& cmd, const Source& src, int height, const Color* colorOverride, const Vec2* expand,
                const Entry* textEntry);
  void Flush();
  void SetClip(bool on, const SDL_Rect& rc);
  void Evict();
  void Release(Entry& e);
  bool EnsureAtlas();

  SDL_Renderer* r_;
  FontSet* fonts_;
  bool shortcuts_;
  bool numbersByGlyph_ = true;
  SDL_Texture* atlas_ = nullptr;
  bool atlasFailed_ = false;
  AtlasPacker packer_{kAtlasSize};
  static constexpr int kAtlasSize = 2048;
  static constexpr int kAtlasMaxSide = 512;  // larger images get a texture of their own

  std::map<std::tuple<std::string, int, int>, Entry> sprites_;
  std::map<std::tuple<std::string, int, bool, int, std::string>, Entry> texts_;  // text, px, bold, outline, language
  std::set<std::string> missing_;
  std::map<std::tuple<std::string, int, int>, SDL_Surface*> ahead_;  // made ahead, not yet in the cache
  int64_t frame_ = 0;

  std::vector<Resolved> resolved_;
  std::vector<Glyph> glyphs_;
  // Where each digit of a number starts: the width of the digits before it,
  // as the font lays out the whole run (advances are not whole pixels).
  std::map<std::tuple<std::string, int, bool, std::string>, int> prefixWidths_;
  int PrefixWidth(const DrawCmd& cmd, size_t length);
  // The batch being gathered: one texture, one clip.
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  SDL_Texture* batchTex_ = nullptr;
  bool clipOn_ = false;
  SDL_Rect clip_{};
  int batches_ = 0, drawn_ = 0, made_ = 0, textsRendered_ = 0;
};

// The file behind a sprite path ("UI/button" -> assets/UI/button.svg or .png);
// empty when the path is unsafe (absolute, "..") or no file exists.
std::string SpriteFile(const std::string& path);

}  // namespace engine::sdl
