#include "platform/sdl/sdl_renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/log.h"
#include "platform/resources.h"

namespace engine::sdl {

namespace fs = std::filesystem;

std::string SpriteFile(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return {};
  fs::path p(path);
  if (p.is_absolute() || p.has_root_name()) return {};
  for (auto& part : p)
    if (part == "..") return {};
  for (const char* ext : {".svg", ".png"}) {
    fs::path f = Resources::Root() / (path + ext);
    std::error_code ec;
    if (fs::is_regular_file(f, ec)) return f.string();
  }
  return {};
}

Renderer::~Renderer() {
  for (auto& [k, e] : sprites_)
    if (e.tex) SDL_DestroyTexture(e.tex);
  for (auto& [k, e] : texts_)
    if (e.tex) SDL_DestroyTexture(e.tex);
}

namespace {
// Sizes round up to steps so a widget scaling in an animation does not
// rasterise a new texture every frame.
int Bucket(float px) {
  int v = static_cast<int>(std::ceil(std::max(1.0f, px)));
  int step = v <= 64 ? 16 : v <= 256 ? 32 : 128;
  return std::min(2048, (v + step - 1) / step * step);
}
}  // namespace

SDL_Texture* Renderer::Sprite(const std::string& path, Vec2 pixelSize, bool sliced) {
  int w = sliced ? 128 : Bucket(pixelSize.x), h = sliced ? 128 : Bucket(pixelSize.y);
  auto key = std::make_tuple(path, w, h);
  if (auto it = sprites_.find(key); it != sprites_.end()) {
    it->second.lastUsed = frame_;
    return it->second.tex;
  }
  std::string file = SpriteFile(path);
  SDL_Surface* s = nullptr;
  if (!file.empty()) {
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".svg") == 0) {
      SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
      if (rw) {
        s = IMG_LoadSizedSVG_RW(rw, w, h);
        SDL_RWclose(rw);
      }
    } else {
      s = IMG_Load(file.c_str());
    }
  }
  if (!s) {
    if (missing_.insert(path).second)
      Log::Warning("sprite '" + path + "' " + (file.empty() ? "not found" : std::string("unreadable: ") + IMG_GetError()));
    sprites_[key] = {nullptr, 0, 0, frame_};
    return nullptr;
  }
  SDL_Texture* tex = SDL_CreateTextureFromSurface(r_, s);
  SDL_FreeSurface(s);
  if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  sprites_[key] = {tex, w, h, frame_};
  return tex;
}

const Renderer::Entry* Renderer::TextTexture(const DrawCmd& cmd, int outline) {
  int px = std::max(1, static_cast<int>(std::lround(cmd.fontPixelSize)));
  auto key = std::make_tuple(cmd.text, px, cmd.style.bold, outline);
  if (auto it = texts_.find(key); it != texts_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  Entry e{nullptr, 0, 0, frame_};
  if (fonts_ && !fonts_->empty()) {
    if (SDL_Surface* s = fonts_->Render(cmd.text, px, cmd.style.bold, outline)) {
      e.tex = SDL_CreateTextureFromSurface(r_, s);
      e.w = s->w;
      e.h = s->h;
      SDL_FreeSurface(s);
      if (e.tex) SDL_SetTextureBlendMode(e.tex, SDL_BLENDMODE_BLEND);
    }
  }
  return &(texts_[key] = e);
}

void Renderer::Geometry(const DrawCmd& cmd, SDL_Texture* tex, int height, Color mul, const Vec2* expand,
                        const Entry* text) {
  std::vector<SDL_Vertex> v;
  v.reserve(cmd.vertices.size());
  Vec2 ax, ay;
  if (cmd.vertices.size() == 4) {
    ax = (cmd.vertices[3].pos - cmd.vertices[0].pos).Normalized();
    ay = (cmd.vertices[1].pos - cmd.vertices[0].pos).Normalized();
  }
  // A text texture is wider than the laid-out run when the measured advance and
  // the rendered pixels differ by rounding; map the run's quad onto the
  // texture's own size so glyphs are never squeezed.
  float uMax = 1;
  if (text && text->w > 0 && cmd.vertices.size() == 4) {
    float quadW = Vec2::Distance(cmd.vertices[0].pos, cmd.vertices[3].pos);
    float pad = expand ? expand->x : 0;
    float texW = static_cast<float>(text->w);
    if (quadW + 2 * pad > 0) uMax = texW / (quadW + 2 * pad);
  }
  for (size_t i = 0; i < cmd.vertices.size(); ++i) {
    const DrawVertex& d = cmd.vertices[i];
    Vec2 p = d.pos;
    if (expand && cmd.vertices.size() == 4) {
      float sx = (i == 0 || i == 1) ? -1.0f : 1.0f, sy = (i == 1 || i == 2) ? 1.0f : -1.0f;
      p = p + ax * (sx * expand->x) + ay * (sy * expand->y);
    }
    if (text && cmd.vertices.size() == 4 && (i == 2 || i == 3)) {
      // Stretch the right edge out to the texture's real width.
      Vec2 left = i == 2 ? cmd.vertices[1].pos : cmd.vertices[0].pos;
      if (expand) {
        float sy = i == 2 ? 1.0f : -1.0f;
        left = left + ax * -expand->x + ay * (sy * expand->y);
      }
      p = left + (p - left) * uMax;
    }
    Color c{d.color.r * mul.r, d.color.g * mul.g, d.color.b * mul.b, d.color.a * mul.a};
    auto b = [](float f) { return static_cast<Uint8>(std::lround(Clamp01(f) * 255)); };
    v.push_back({{p.x, static_cast<float>(height) - p.y}, {b(c.r), b(c.g), b(c.b), b(c.a)}, {d.uv.x, 1 - d.uv.y}});
  }
  SDL_RenderGeometry(r_, tex, v.data(), static_cast<int>(v.size()), cmd.indices.data(),
                     static_cast<int>(cmd.indices.size()));
}

void Renderer::Draw(const DrawList& list, int width, int height) {
  ++frame_;
  auto b = [](float f) { return static_cast<Uint8>(std::lround(Clamp01(f) * 255)); };
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
  SDL_RenderClear(r_);  // the whole window, bars included
  SDL_SetRenderDrawColor(r_, b(list.clearColor.r), b(list.clearColor.g), b(list.clearColor.b), 255);
  SDL_Rect screen{0, 0, width, height};
  SDL_RenderFillRect(r_, &screen);
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  bool clipOn = false;
  for (const DrawCmd& cmd : list.commands) {
    if (cmd.clipped) {
      int x0 = static_cast<int>(std::floor(cmd.clip.xMin())), x1 = static_cast<int>(std::ceil(cmd.clip.xMax()));
      int y0 = static_cast<int>(std::floor(height - cmd.clip.yMax())), y1 = static_cast<int>(std::ceil(height - cmd.clip.yMin()));
      if (x1 <= x0 || y1 <= y0) continue;  // clipped away entirely
      SDL_Rect rc{x0, y0, x1 - x0, y1 - y0};
      SDL_RenderSetClipRect(r_, &rc);
      clipOn = true;
    } else if (clipOn) {
      SDL_RenderSetClipRect(r_, nullptr);
      clipOn = false;
    }
    switch (cmd.kind) {
      case DrawKind::Solid:
        Geometry(cmd, nullptr, height, {1, 1, 1, 1}, nullptr, nullptr);
        break;
      case DrawKind::Sprite: {
        SDL_Texture* tex = Sprite(cmd.sprite, cmd.pixelSize, cmd.vertices.size() == 16);
        Geometry(cmd, tex, height, {1, 1, 1, 1}, nullptr, nullptr);  // a missing sprite draws as its colour
        break;
      }
      case DrawKind::Text: {
        if (cmd.outline && cmd.outlinePixels >= 0.5f) {
          int o = std::max(1, static_cast<int>(std::lround(cmd.outlinePixels)));
          if (const Entry* e = TextTexture(cmd, o); e && e->tex) {
            Vec2 grow{static_cast<float>(o), static_cast<float>(o)};
            DrawCmd tinted = cmd;  // the outline colour already carries the text's fade
            for (auto& v : tinted.vertices) v.color = cmd.outlineColor;
            Geometry(tinted, e->tex, height, {1, 1, 1, 1}, &grow, e);
          }
        }
        if (const Entry* e = TextTexture(cmd, 0); e && e->tex) Geometry(cmd, e->tex, height, {1, 1, 1, 1}, nullptr, e);
        break;
      }
    }
  }
  SDL_RenderSetClipRect(r_, nullptr);
  if (frame_ % 120 == 0) Evict();
}

void Renderer::Evict() {
  auto sweep = [this](auto& map) {
    for (auto it = map.begin(); it != map.end();) {
      if (frame_ - it->second.lastUsed > 300) {
        if (it->second.tex) SDL_DestroyTexture(it->second.tex);
        it = map.erase(it);
      } else {
        ++it;
      }
    }
  };
  sweep(sprites_);
  sweep(texts_);
}

}  // namespace engine::sdl
