/*
 * Draws a DrawList through SDL_RenderGeometry, with sprites and text kept as cached textures,
 * small ones packed into one atlas. Draw first resolves the textures the frame needs, then walks
 * the commands in order. Geometry queues vertices while the texture stays the same, and Flush
 * sends them when the texture or the clip changes. Each cache entry carries the frame it was last
 * used in, which decides what MakeEntry may drop from a full atlas and what Evict releases.
 * Positions come in with y pointing up and are flipped to SDL's downward y on the way out.
 */
#include "platform/sdl/sdl_renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/resources.h"
#include "platform/ui/font_asset.h"

namespace engine::sdl {

namespace fs = std::filesystem;

// Looks below the resource root for the path with .svg and then .png added, so the SVG wins when
// both exist. Returns "" when neither is there or the path is refused.
std::string SpriteFile(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return {};
  fs::path p(path);
  // Joining an absolute path to the root would replace the root, and ".." could climb out of it.
  // Only whole parts count: "a/../b" is refused, "a..b" is not.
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

// Neither pointer is owned. `fonts` may be null, in which case texts get empty entries and are not
// drawn.
Renderer::Renderer(SDL_Renderer* renderer, FontSet* fonts, bool shortcuts)
    : r_(renderer), fonts_(fonts), shortcuts_(shortcuts) {}

// Must run while the SDL renderer still exists, because destroying that frees its textures as
// well. Atlas entries all point at atlas_, so they are skipped and it is destroyed once. What is
// left in ahead_ are surfaces that Sprite never took.
Renderer::~Renderer() {
  for (auto& [k, image] : ahead_) SDL_FreeSurface(image);
  for (auto& [k, e] : sprites_)
    if (e.tex && !e.inAtlas) SDL_DestroyTexture(e.tex);
  for (auto& [k, e] : texts_)
    if (e.tex && !e.inAtlas) SDL_DestroyTexture(e.tex);
  if (atlas_) SDL_DestroyTexture(atlas_);
}

namespace {
// Sizes round up to steps so a widget scaling in an animation does not
// rasterise a new texture every frame.
int Bucket(float px) {
  // 50 becomes 64 (steps of 16), 65 becomes 96 (steps of 32), 300 becomes 384 (steps of 128);
  // anything larger stops at 2048.
  int v = static_cast<int>(std::ceil(std::max(1.0f, px)));
  int step = v <= 64 ? 16 : v <= 256 ? 32 : 128;
  return std::min(2048, (v + step - 1) / step * step);
}

Uint8 Byte(float f) { return static_cast<Uint8>(std::lround(Clamp01(f) * 255)); }
}  // namespace

// Creates the atlas on first need. A failure is remembered, so later images go straight to
// textures of their own instead of trying again.
bool Renderer::EnsureAtlas() {
  if (atlas_) return true;
  if (atlasFailed_ || !shortcuts_) return false;
  SDL_RendererInfo info{};
  // A reported maximum of 0 is not taken as a limit.
  if (SDL_GetRendererInfo(r_, &info) == 0 && info.max_texture_width > 0 &&
      (info.max_texture_width < kAtlasSize || info.max_texture_height < kAtlasSize)) {
    atlasFailed_ = true;
    return false;
  }
  atlas_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kAtlasSize, kAtlasSize);
  if (!atlas_) {
    atlasFailed_ = true;
    return false;
  }
  SDL_SetTextureBlendMode(atlas_, SDL_BLENDMODE_BLEND);
  return true;
}

// Takes ownership of `s` and frees it on every path. The entry ends up in the atlas if the image
// is small enough and a place is found, otherwise with its own texture; `tex` is null if that
// fails too.
Renderer::Entry Renderer::MakeEntry(SDL_Surface* s) {
  ++made_;
  Entry e{nullptr, s->w, s->h, frame_, false, {}};
  if (s->w <= kAtlasMaxSide && s->h <= kAtlasMaxSide && EnsureAtlas()) {
    // One pixel of border around each image, copied from its edge, so
    // filtering at the edge sees the image's own pixels as it would with a
    // texture of its own.
    std::optional<AtlasPacker::Place> place = packer_.Allocate(s->w + 2, s->h + 2);
    if (!place) {
      // Full: make room from what this frame has not used.
      auto unusedThisFrame = [this](auto& map) {
        for (auto it = map.begin(); it != map.end();) {
          // Entries stamped with the current frame stay, since Draw already holds pointers to
          // them. Erasing the others leaves those pointers valid, and textures outside the atlas
          // are passed over because dropping them frees no room here.
          if (it->second.inAtlas && it->second.lastUsed < frame_) {
            packer_.Free(it->second.place);
            it = map.erase(it);
          } else {
            ++it;
          }
        }
      };
      unusedThisFrame(sprites_);
      unusedThisFrame(texts_);
      place = packer_.Allocate(s->w + 2, s->h + 2);
    }
    SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888 ? s : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (place && argb) {
      const int w = s->w, h = s->h, pw = w + 2;
      std::vector<Uint32> padded(static_cast<size_t>(pw) * (h + 2));
      SDL_LockSurface(argb);
      // Rows -1 and h repeat the first and last row through the clamp, and each row repeats its
      // end pixels: a 3 x 2 image becomes 5 x 4.
      for (int y = -1; y <= h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) +
                                                          std::clamp(y, 0, h - 1) * argb->pitch);
        Uint32* out = padded.data() + static_cast<size_t>(y + 1) * pw;
        out[0] = row[0];
        std::copy(row, row + w, out + 1);
        out[w + 1] = row[w - 1];
      }
      SDL_UnlockSurface(argb);
      SDL_Rect rc{place->x, place->y, pw, h + 2};
      if (SDL_UpdateTexture(atlas_, &rc, padded.data(), pw * 4) == 0) {
        e.tex = atlas_;
        e.inAtlas = true;
        e.place = *place;
      } else {
        packer_.Free(*place);
      }
    } else if (place) {
      packer_.Free(*place);
    }
    if (argb && argb != s) SDL_FreeSurface(argb);
  }
  // Reached by images too large for the atlas, and also when there is no atlas, no room in it, or
  // the conversion or upload failed.
  if (!e.inAtlas) {
    e.tex = SDL_CreateTextureFromSurface(r_, s);
    if (e.tex) SDL_SetTextureBlendMode(e.tex, SDL_BLENDMODE_BLEND);
  }
  SDL_FreeSurface(s);
  return e;
}

// An atlas entry only gives its place back to the packer; destroying its texture would take the
// whole atlas away from the other entries.
void Renderer::Release(Entry& e) {
  if (e.inAtlas)
    packer_.Free(e.place);
  else if (e.tex)
    SDL_DestroyTexture(e.tex);
  e.tex = nullptr;
}

Renderer::Source Renderer::SourceOf(const Entry* e) const {
  if (!e || !e->tex) return {};
  if (!e->inAtlas) return {e->tex, 0, 0, 1, 1};
  const float k = 1.0f / kAtlasSize;
  // Steps over the border pixel: an image 20 wide placed at x = 10 is read from texel 11 to 31.
  const float x = static_cast<float>(e->place.x + 1), y = static_cast<float>(e->place.y + 1);
  return {e->tex, x * k, y * k, (x + static_cast<float>(e->w)) * k, (y + static_cast<float>(e->h)) * k};
}

// Sliced sprites share one 128 x 128 key at any size, so resizing a panel makes no new texture.
// Others are keyed by their bucketed size.
std::tuple<std::string, int, int> Renderer::SpriteKey(const std::string& path, Vec2 pixelSize, bool sliced) {
  return {path, sliced ? 128 : Bucket(pixelSize.x), sliced ? 128 : Bucket(pixelSize.y)};
}

namespace {
// The image of a sprite file at w x h pixels (an SVG is rasterised at that
// size); null when it cannot be read. Safe on any thread.
SDL_Surface* LoadSpriteImage(const std::string& file, int w, int h) {
  // Only SVGs use w and h; other files load at their own size. IMG_LoadSizedSVG_RW leaves the
  // stream open, so it is closed here.
  if (file.size() > 4 && file.compare(file.size() - 4, 4, ".svg") == 0) {
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    if (!rw) return nullptr;
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    return s;
  }
  return IMG_Load(file.c_str());
}
}  // namespace

// Leaves finished surfaces in ahead_, which owns them until Sprite takes them. An SVG that fails
// is not stored, so Sprite loads it again on the calling thread and logs the error from there.
void Renderer::RasteriseAhead(const std::vector<std::tuple<std::string, int, int>>& keys) {
  // Rasterising an SVG is the slow part of a new sprite (tens of them come
  // with a new screen), and it needs neither the renderer nor the atlas:
  // the images are made side by side on a few threads, and Sprite takes
  // them up in draw order as before.
  struct Job {
    std::tuple<std::string, int, int> key;
    std::string file;
    SDL_Surface* image = nullptr;
  };
  std::vector<Job> jobs;
  std::set<std::tuple<std::string, int, int>> seen;
  for (const auto& key : keys) {
    // A key listed twice must give one job only, or the second surface would overwrite the first
    // in ahead_ and leak it.
    if (sprites_.count(key) || ahead_.count(key) || !seen.insert(key).second) continue;
    std::string file = SpriteFile(std::get<0>(key));
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".svg") == 0) jobs.push_back({key, std::move(file)});
  }
  if (jobs.size() < 2) return;  // one is made where it is needed
  // The caller works too: 3 jobs on 8 cores run on 2 new threads plus this one.
  // hardware_concurrency may return 0, which the clamp turns into 1.
  const unsigned threads = std::min<unsigned>(static_cast<unsigned>(jobs.size()),
                                              std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The atomic counter hands each index to one thread, and a thread writes only that job's
    // image. `jobs` must not change size until the threads are joined.
    for (size_t i; (i = next++) < jobs.size();)
      jobs[i].image = LoadSpriteImage(jobs[i].file, std::get<1>(jobs[i].key), std::get<2>(jobs[i].key));
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  for (Job& j : jobs)
    if (j.image) ahead_[j.key] = j.image;
}

// With `create` false this is only a lookup that marks a hit as used. With it true the result is
// never null, but its texture may be. The pointer holds until the entry is erased.
const Renderer::Entry* Renderer::Sprite(const std::string& path, Vec2 pixelSize, bool sliced, bool create) {
  auto key = SpriteKey(path, pixelSize, sliced);
  if (auto it = sprites_.find(key); it != sprites_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  if (!create) return nullptr;
  SDL_Surface* s = nullptr;
  std::string file;
  if (auto ahead = ahead_.find(key); ahead != ahead_.end()) {
    s = ahead->second;
    ahead_.erase(ahead);
  } else {
    file = SpriteFile(path);
    if (!file.empty()) s = LoadSpriteImage(file, std::get<1>(key), std::get<2>(key));
  }
  if (!s) {
    // Warns once per path, however many sizes of it are asked for.
    if (missing_.insert(path).second)
      Log::Warning("sprite '" + path + "' " + (file.empty() ? "not found" : std::string("unreadable: ") + IMG_GetError()));
    // The empty entry is cached so that a missing file is not searched for again every frame.
    return &(sprites_[key] = Entry{nullptr, 0, 0, frame_, false, {}});
  }
  Entry e = MakeEntry(s);
  return &(sprites_[key] = e);
}

const Renderer::Entry* Renderer::TextTexture(const DrawCmd& cmd, int outline, bool create) {
  return TextTexture(cmd, cmd.text, outline, create);
}

const Renderer::Entry* Renderer::TextTexture(const DrawCmd& cmd, const std::string& text, int outline, bool create) {
  int px = std::max(1, static_cast<int>(std::lround(cmd.fontPixelSize)));
  const std::string language = Fonts::LanguageFor(cmd.font);
  // Language is part of the key because the same Han text takes different shapes per language. A
  // failed render is cached as an empty entry, like a missing sprite.
  auto key = std::make_tuple(text, px, cmd.style.bold, outline, language);
  if (auto it = texts_.find(key); it != texts_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  if (!create) return nullptr;
  Entry e{nullptr, 0, 0, frame_, false, {}};
  if (fonts_ && !fonts_->empty())
    if (SDL_Surface* s = fonts_->Render(text, px, cmd.style.bold, outline, language)) {
      ++textsRendered_;
      e = MakeEntry(s);
    }
  return &(texts_[key] = e);
}

// Changing numbers drawn digit by digit reuse the same ten textures per style instead of needing
// one for each value. A single digit gains nothing, as its whole text has the same key as its
// glyph.
bool Renderer::ByGlyph(const DrawCmd& cmd) {
  if (!shortcuts_ || !numbersByGlyph_ || !fonts_ || fonts_->empty() || cmd.vertices.size() != 4 || cmd.text.size() < 2) return false;
  for (char c : cmd.text)
    if (c < '0' || c > '9') return false;
  // The primary face draws digits on its own baseline, so a run of them is
  // its glyphs side by side at their advances, as the font set lays it out.
  const auto segments = fonts_->Segments(cmd.text, cmd.style.bold, Fonts::LanguageFor(cmd.font));
  return segments.size() == 1 && segments[0].face == 0;
}

// Gives the x where digit `length` starts: for "125" and 2 it is the width of "12". The prefix is
// measured as one run, so spacing between digits is kept, which adding up single widths could
// miss.
int Renderer::PrefixWidth(const DrawCmd& cmd, size_t length) {
  if (length == 0) return 0;
  const int px = std::max(1, static_cast<int>(std::lround(cmd.fontPixelSize)));
  const std::string language = Fonts::LanguageFor(cmd.font);
  auto key = std::make_tuple(cmd.text.substr(0, length), px, cmd.style.bold, language);
  auto it = prefixWidths_.find(key);
  if (it != prefixWidths_.end()) return it->second;
  if (prefixWidths_.size() > 20000) prefixWidths_.clear();
  const int w = fonts_->RunWidth(std::get<0>(key), px, cmd.style.bold, language);
  prefixWidths_.emplace(std::move(key), w);
  return w;
}

// Places each digit's texture along the text's own axes, so rotated text works as well. In the
// outline pass the textures are wider than the advances: with a border of 2, a digit 10 wide has a
// 14 wide texture, and neighbours overlap by 4.
void Renderer::GlyphGeometry(const DrawCmd& cmd, const Resolved& r, bool outlinePass, int height) {
  const int pad = outlinePass ? r.outlinePixels : 0;
  const Vec2 ax = (cmd.vertices[3].pos - cmd.vertices[0].pos).Normalized();
  const Vec2 ay = (cmd.vertices[1].pos - cmd.vertices[0].pos).Normalized();
  const float p = static_cast<float>(pad);
  // The whole run's texture would sit on the quad grown by the border, one
  // texture pixel per screen pixel along the run.
  const Vec2 bottom = cmd.vertices[0].pos - ax * p - ay * p, top = cmd.vertices[1].pos - ax * p + ay * p;
  const float quadW = Vec2::Distance(cmd.vertices[0].pos, cmd.vertices[3].pos) + 2 * p;
  DrawCmd glyph;
  glyph.kind = DrawKind::Text;
  glyph.indices = {0, 1, 2, 0, 2, 3};
  glyph.vertices.resize(4);
  auto colorAt = [&](float along, bool atTop) {
    // Colours as the whole quad's, interpolated along the run.
    const float t = quadW > 0 ? std::clamp((along - p) / std::max(1.0f, quadW - 2 * p), 0.0f, 1.0f) : 0;
    const Color& a = atTop ? cmd.vertices[1].color : cmd.vertices[0].color;
    const Color& b = atTop ? cmd.vertices[2].color : cmd.vertices[3].color;
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  };
  for (int i = 0; i < r.glyphs; ++i) {
    const Glyph& g = glyphs_[static_cast<size_t>(r.firstGlyph + i)];
    const Entry* e = outlinePass ? g.outline : g.main;
    if (!e) return;
    const float w = static_cast<float>(e->w), x = static_cast<float>(PrefixWidth(cmd, static_cast<size_t>(i)));
    if (e->tex) {
      const Vec2 x0 = ax * x, x1 = ax * (x + w);
      glyph.vertices[0] = {bottom + x0, {0, 0}, outlinePass ? cmd.outlineColor : colorAt(x, false)};
      glyph.vertices[1] = {top + x0, {0, 1}, outlinePass ? cmd.outlineColor : colorAt(x, true)};
      glyph.vertices[2] = {top + x1, {1, 1}, outlinePass ? cmd.outlineColor : colorAt(x + w, true)};
      glyph.vertices[3] = {bottom + x1, {1, 0}, outlinePass ? cmd.outlineColor : colorAt(x + w, false)};
      Geometry(glyph, SourceOf(e), height, nullptr, nullptr, nullptr);
    }
  }
}

void Renderer::Flush() {
  if (!indices_.empty()) {
    SDL_RenderGeometry(r_, batchTex_, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
    ++batches_;
  }
  vertices_.clear();
  indices_.clear();
}

void Renderer::SetClip(bool on, const SDL_Rect& rc) {
  // An unchanged clip returns without flushing, which lets commands with the same clip share a
  // batch. Otherwise the queue goes out first, because its vertices belong to the old clip.
  if (on == clipOn_ && (!on || (rc.x == clip_.x && rc.y == clip_.y && rc.w == clip_.w && rc.h == clip_.h))) return;
  Flush();
  clipOn_ = on;
  clip_ = rc;
  SDL_RenderSetClipRect(r_, on ? &clip_ : nullptr);
}

// Queues one command. Neighbouring commands that share a texture, such as images in the atlas,
// join into one SDL call without changing the draw order.
void Renderer::Geometry(const DrawCmd& cmd, const Source& src, int height, const Color* colorOverride,
                        const Vec2* expand, const Entry* text) {
  if (src.tex != batchTex_) {
    Flush();
    batchTex_ = src.tex;
  }
  // Indices count from the command's own first vertex, so a second quad's 0, 1, 2 become 4, 5, 6
  // in the batch.
  const int base = static_cast<int>(vertices_.size());
  const bool quad = cmd.vertices.size() == 4 && (expand || text);
  std::array<Vec2, 4> corners{};
  if (quad) corners = TexturedQuad(cmd, expand ? *expand : Vec2{}, text ? static_cast<float>(text->w) : 0);
  const float du = src.u1 - src.u0, dv = src.v1 - src.v0;
  for (size_t i = 0; i < cmd.vertices.size(); ++i) {
    const DrawVertex& d = cmd.vertices[i];
    const Vec2 p = quad ? corners[i] : d.pos;
    const Color& c = colorOverride ? *colorOverride : d.color;
    vertices_.push_back({{p.x, static_cast<float>(height) - p.y},
                         {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)},
                         {src.u0 + d.uv.x * du, src.v0 + (1 - d.uv.y) * dv}});
  }
  for (int index : cmd.indices) indices_.push_back(base + index);
  ++drawn_;
}

// Finds the topmost plain rectangle that hides everything below it; Draw then clears to its colour
// and starts after it. The search runs from the end because later commands lie on top. Returns -1
// if there is none.
int Renderer::CoveringCommand(const DrawList& list, int width, int height) {
  for (int i = static_cast<int>(list.commands.size()) - 1; i >= 0; --i) {
    const DrawCmd& c = list.commands[i];
    if (c.kind != DrawKind::Solid || c.clipped || c.vertices.size() != 4 || c.indices != std::vector<int>{0, 1, 2, 0, 2, 3})
      continue;
    const auto& v = c.vertices;
    // The quad's corner order: bottom-left, top-left, top-right, bottom-right.
    const bool axisAligned = v[0].pos.x == v[1].pos.x && v[2].pos.x == v[3].pos.x && v[0].pos.y == v[3].pos.y &&
                             v[1].pos.y == v[2].pos.y;
    if (!axisAligned) continue;
    if (v[0].pos.x > 0 || v[0].pos.y > 0 || v[2].pos.x < static_cast<float>(width) ||
        v[2].pos.y < static_cast<float>(height))
      continue;
    bool opaque = true;
    // Colours are compared as bytes, as they will be drawn. A gradient or the slightest
    // transparency rules the quad out, since a clear has one opaque colour.
    for (const DrawVertex& d : v)
      opaque = opaque && Byte(d.color.a) == 255 && Byte(d.color.r) == Byte(v[0].color.r) &&
               Byte(d.color.g) == Byte(v[0].color.g) && Byte(d.color.b) == Byte(v[0].color.b);
    if (opaque) return i;
  }
  return -1;
}

void Renderer::Draw(const DrawList& list, int width, int height) {
  // Advanced before any lookup, so that a stamp equal to frame_ means used in this frame.
  ++frame_;
  batches_ = drawn_ = 0;
  const int cover = shortcuts_ ? CoveringCommand(list, width, height) : -1;
  const Color background = cover >= 0 ? list.commands[cover].vertices[0].color : list.clearColor;
  // Reset together with SDL's own state, because SetClip skips the SDL call when the clip it
  // remembers already matches.
  clipOn_ = false;
  SDL_RenderSetClipRect(r_, nullptr);
  // Without letterbox bars a clear is the whole screen: no fill on top of it.
  int logicalW = 0, logicalH = 0, outW = 0, outH = 0;
  SDL_RenderGetLogicalSize(r_, &logicalW, &logicalH);
  SDL_Rect viewport{};
  SDL_RenderGetViewport(r_, &viewport);
  float scaleX = 1, scaleY = 1;
  SDL_RenderGetScale(r_, &scaleX, &scaleY);
  SDL_GetRendererOutputSize(r_, &outW, &outH);
  // For example, a 400 x 800 screen in a 1000 x 1000 window has scale 1.25 and covers 500 pixels
  // across, so there are bars. The half pixel absorbs rounding in the scale.
  const bool bars = logicalW > 0 && (viewport.x != 0 || viewport.y != 0 ||
                                     std::abs(static_cast<float>(viewport.w) * scaleX - static_cast<float>(outW)) > 0.5f ||
                                     std::abs(static_cast<float>(viewport.h) * scaleY - static_cast<float>(outH)) > 0.5f);
  if (bars) {
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);  // the whole window, bars included
    SDL_SetRenderDrawColor(r_, Byte(background.r), Byte(background.g), Byte(background.b), 255);
    SDL_Rect screen{0, 0, width, height};
    SDL_RenderFillRect(r_, &screen);
  } else {
    SDL_SetRenderDrawColor(r_, Byte(background.r), Byte(background.g), Byte(background.b), 255);
    SDL_RenderClear(r_);
  }
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);

  // Every texture of the frame first: filling the atlas between draws that
  // use it would make the rasteriser finish those draws before each upload.
  // What is cached is marked used before anything new is made, so making
  // room in a full atlas never drops a texture this frame still needs.
  const size_t first = cover >= 0 ? static_cast<size_t>(cover) + 1 : 0;
  // Indexed by i - first, as commands up to the covering one are skipped.
  resolved_.assign(list.commands.size() - first, {});
  glyphs_.clear();
  for (size_t i = first; i < list.commands.size(); ++i) {
    const DrawCmd& cmd = list.commands[i];
    if (cmd.kind != DrawKind::Text) continue;
    Resolved& r = resolved_[i - first];
    if (cmd.outline && cmd.outlinePixels >= 0.5f)
      r.outlinePixels = std::max(1, static_cast<int>(std::lround(cmd.outlinePixels)));
    if (ByGlyph(cmd)) {
      // An index and not a pointer, because glyphs_ may move as later texts add to it.
      r.firstGlyph = static_cast<int>(glyphs_.size());
      r.glyphs = static_cast<int>(cmd.text.size());
      glyphs_.resize(glyphs_.size() + cmd.text.size());
    }
  }
  for (bool create : {false, true}) {
    if (create) {
      // What the cache lacks, rasterised ahead all together.
      std::vector<std::tuple<std::string, int, int>> wanted;
      for (size_t i = first; i < list.commands.size(); ++i) {
        const DrawCmd& cmd = list.commands[i];
        if (cmd.kind == DrawKind::Sprite && !resolved_[i - first].main)
          wanted.push_back(SpriteKey(cmd.sprite, cmd.pixelSize, cmd.vertices.size() == 16));
      }
      if (!wanted.empty()) RasteriseAhead(wanted);
    }
    for (size_t i = first; i < list.commands.size(); ++i) {
      const DrawCmd& cmd = list.commands[i];
      Resolved& r = resolved_[i - first];
      if (cmd.kind == DrawKind::Sprite) {
        // Sprites found in the first pass are not looked up again. One used twice in a frame is
        // made at its first command and found in the cache at the second.
        if (!r.main) r.main = Sprite(cmd.sprite, cmd.pixelSize, cmd.vertices.size() == 16, create);
      } else if (cmd.kind == DrawKind::Text && r.glyphs > 0) {
        for (int k = 0; k < r.glyphs; ++k) {
          Glyph& g = glyphs_[static_cast<size_t>(r.firstGlyph + k)];
          const std::string digit(1, cmd.text[static_cast<size_t>(k)]);
          if (r.outlinePixels > 0 && !g.outline) g.outline = TextTexture(cmd, digit, r.outlinePixels, create);
          if (!g.main) g.main = TextTexture(cmd, digit, 0, create);
        }
      } else if (cmd.kind == DrawKind::Text) {
        if (r.outlinePixels > 0 && !r.outline) r.outline = TextTexture(cmd, r.outlinePixels, create);
        if (!r.main) r.main = TextTexture(cmd, 0, create);
      }
    }
  }

  batchTex_ = nullptr;
  for (size_t i = first; i < list.commands.size(); ++i) {
    const DrawCmd& cmd = list.commands[i];
    const Resolved& r = resolved_[i - first];
    if (cmd.clipped) {
      int x0 = static_cast<int>(std::floor(cmd.clip.xMin())), x1 = static_cast<int>(std::ceil(cmd.clip.xMax()));
      // Rounds outwards so that partly covered pixels stay visible. With height 100, a clip from y
      // 10.5 to 20.2 gives rows 79 to 90.
      int y0 = static_cast<int>(std::floor(height - cmd.clip.yMax())), y1 = static_cast<int>(std::ceil(height - cmd.clip.yMin()));
      if (x1 <= x0 || y1 <= y0) continue;  // clipped away entirely
      SetClip(true, {x0, y0, x1 - x0, y1 - y0});
    } else {
      SetClip(false, {});
    }
    switch (cmd.kind) {
      case DrawKind::Solid:
        Geometry(cmd, {}, height, nullptr, nullptr, nullptr);
        break;
      case DrawKind::Sprite:
        Geometry(cmd, SourceOf(r.main), height, nullptr, nullptr, nullptr);  // a missing sprite draws as its colour
        break;
      case DrawKind::Text: {
        if (r.glyphs > 0) {
          // All outlines go before all fills, otherwise a digit's outline would cover the edge of
          // the digit before it.
          if (r.outlinePixels > 0) GlyphGeometry(cmd, r, true, height);
          GlyphGeometry(cmd, r, false, height);
          break;
        }
        if (r.outline && r.outline->tex) {
          Vec2 grow{static_cast<float>(r.outlinePixels), static_cast<float>(r.outlinePixels)};
          // The outline colour already carries the text's fade.
          Geometry(cmd, SourceOf(r.outline), height, &cmd.outlineColor, &grow, r.outline);
        }
        if (r.main && r.main->tex) Geometry(cmd, SourceOf(r.main), height, nullptr, nullptr, r.main);
        break;
      }
    }
  }
  // Needed even though SetClip flushes: when the clip is already off, SetClip returns early and
  // the last batch would stay queued.
  Flush();
  SetClip(false, {});
  // Runs after the last draw, since it may destroy textures that the resolved entries point to.
  if (frame_ % 120 == 0) Evict();
}

void Renderer::Evict() {
  auto sweep = [this](auto& map) {
    for (auto it = map.begin(); it != map.end();) {
      // With a sweep every 120 frames, an entry last used in frame 100 survives the sweep at 360
      // (260 frames old) and goes at 480 (380).
      if (frame_ - it->second.lastUsed > 300) {
        Release(it->second);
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
