#pragma once
// Draws an engine DrawList with an SDL_Renderer: every command is textured or
// plain triangles (SDL_RenderGeometry) with its clip rectangle. Sprites come
// from assets as SVG (rasterised at the size they are drawn) or PNG; text
// runs are rasterised through the font set. Textures are cached and dropped
// when unused for a while.
#include <SDL.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "platform/sdl/sdl_fonts.h"
#include "platform/ui/draw_list.h"

namespace engine::sdl {

class Renderer {
 public:
  Renderer(SDL_Renderer* renderer, FontSet* fonts) : r_(renderer), fonts_(fonts) {}
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Fills the screen (width x height, logical pixels) with the list's clear
  // colour, the letterbox bars around it black, and draws the list; y is
  // flipped (the engine's origin is bottom-left).
  void Draw(const DrawList& list, int width, int height);

  size_t cachedTextures() const { return sprites_.size() + texts_.size(); }

 private:
  struct Entry {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    int64_t lastUsed = 0;
  };
  SDL_Texture* Sprite(const std::string& path, Vec2 pixelSize, bool sliced);
  const Entry* TextTexture(const DrawCmd& cmd, int outline);
  void Geometry(const DrawCmd& cmd, SDL_Texture* tex, int height, Color colorMul, const Vec2* expand,
                const Entry* textEntry);
  void Evict();

  SDL_Renderer* r_;
  FontSet* fonts_;
  std::map<std::tuple<std::string, int, int>, Entry> sprites_;
  std::map<std::tuple<std::string, int, bool, int>, Entry> texts_;
  std::set<std::string> missing_;
  int64_t frame_ = 0;
};

// The file behind a sprite path ("UI/button" -> assets/UI/button.svg or .png);
// empty when the path is unsafe (absolute, "..") or no file exists.
std::string SpriteFile(const std::string& path);

}  // namespace engine::sdl
