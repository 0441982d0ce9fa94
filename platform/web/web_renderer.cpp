/*
 * Draws a frame's draw list with WebGL, letterboxed into the canvas. Draw fits the box, clears,
 * then walks the commands in list order: SetClip sets the scissor, Sprite and Text fetch textures
 * from caches, and Geometry appends vertices to one pending batch. Flush sends that batch, and has
 * to run before the texture or scissor changes, because queued vertices carry neither. Cached
 * textures are stamped with the frame number on every use, which Evict later reads to drop stale
 * ones. The GL context must be current throughout, from constructor to destructor.
 */
#include "platform/web/web_renderer.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/log.h"
#include "platform/ui/font_asset.h"

namespace engine::web {
namespace {

// clang-format off
// A texture of the sprite at `path` (a preloaded image, see page.js) drawn at
// w x h; 0 when there is no such image.
EM_JS(GLuint, bv_sprite_texture, (const char* path, int w, int h), {
  return Module.bvPage.spriteTexture(UTF8ToString(path), w, h);
});
// A texture of one white text run; its size goes to size[0], size[1].
EM_JS(GLuint, bv_text_texture, (const char* text, int px, int bold, int outline, const char* language, int* size), {
  return Module.bvPage.textTexture(UTF8ToString(text), px, !!bold, outline, UTF8ToString(language), size);
});
// clang-format on

// Sizes round up to steps so a widget scaling in an animation does not
// rasterise a new texture every frame (the SDL renderer's steps).
int Bucket(float px) {
  int v = static_cast<int>(std::ceil(std::max(1.0f, px)));
  // Steps widen with size: 70 px uses step 32 and becomes 96, 300 px uses step 128 and becomes
  // 384. The result never passes 2048.
  int step = v <= 64 ? 16 : v <= 256 ? 32 : 128;
  return std::min(2048, (v + step - 1) / step * step);
}

// Clamping first keeps out-of-range colours from wrapping in the cast; 0.5 gives 127.5, which
// rounds to 128.
unsigned char Byte(float f) { return static_cast<unsigned char>(std::lround(Clamp01(f) * 255)); }

// Returns 0 on failure after logging the driver's message, so the caller only has to test the id.
GLuint Compile(GLenum type, const char* source) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = {0};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::Error(std::string("WebGL shader: ") + log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Positions are in logical screen units with the origin at the bottom left: 0 maps to -1 and
// u_screen to +1, with no flip of y. The viewport then scales this into the letterbox.
const char* kVertex = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
uniform vec2 u_screen;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
})";

const char* kFragment = R"(
precision mediump float;
uniform sampler2D u_tex;
varying vec2 v_uv;
varying vec4 v_color;
void main() { gl_FragColor = texture2D(u_tex, v_uv) * v_color; })";

}  // namespace

// The smaller ratio wins, so the whole screen fits and the spare space is split evenly. A 1080 x
// 1920 screen in an 800 x 960 canvas gets scale 0.5, size 540 x 960 and offset 130, 0. The minimum
// of 1 keeps the box from being empty on a tiny canvas.
Letterbox Letterbox::Fit(int canvasW, int canvasH, int screenW, int screenH) {
  Letterbox b;
  b.scale = std::min(static_cast<float>(canvasW) / screenW, static_cast<float>(canvasH) / screenH);
  b.w = std::max(1, static_cast<int>(std::lround(screenW * b.scale)));
  b.h = std::max(1, static_cast<int>(std::lround(screenH * b.scale)));
  b.x = (canvasW - b.w) / 2;
  b.y = (canvasH - b.h) / 2;
  return b;
}

Renderer::Renderer() {
  GLuint vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
  if (!vs || !fs) return;
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  // Bindings count only from the next link, so they come before it. The numbers 0, 1 and 2 are the
  // ones Flush and Draw use.
  glBindAttribLocation(p, 0, "a_pos");
  glBindAttribLocation(p, 1, "a_uv");
  glBindAttribLocation(p, 2, "a_color");
  glLinkProgram(p);
  // The program keeps attached shaders alive; they go when it is deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    Log::Error("WebGL: the shader program does not link");
    glDeleteProgram(p);
    return;
  }
  program_ = p;
  glUseProgram(p);
  screenLoc_ = glGetUniformLocation(p, "u_screen");
  glUniform1i(glGetUniformLocation(p, "u_tex"), 0);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  // Solid commands sample this one white pixel.
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  const unsigned char px[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  // The default minifying filter expects mipmaps, and without them this texture would be
  // incomplete and sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

Renderer::~Renderer() {
  for (auto& [k, t] : sprites_)
    if (t.id) glDeleteTextures(1, &t.id);
  for (auto& [k, t] : texts_)
    if (t.id) glDeleteTextures(1, &t.id);
  if (white_) glDeleteTextures(1, &white_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ibo_) glDeleteBuffers(1, &ibo_);
  if (program_) glDeleteProgram(program_);
}

const Renderer::Tex* Renderer::Sprite(const std::string& path, Vec2 pixelSize, bool sliced) {
  // Sliced sprites share one 128 x 128 texture whatever size they are drawn at.
  const int w = sliced ? 128 : Bucket(pixelSize.x), h = sliced ? 128 : Bucket(pixelSize.y);
  auto key = std::make_tuple(path, w, h);
  if (auto it = sprites_.find(key); it != sprites_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  Tex t{bv_sprite_texture(path.c_str(), w, h), w, h, frame_};
  // An id of 0 is cached too, so a missing image is not looked up again each frame. The set of
  // paths limits the warning to once per path, across sizes and evictions.
  if (!t.id && missing_.insert(path).second) Log::Warning("sprite '" + path + "' not found");
  return &(sprites_[key] = t);
}

const Renderer::Tex* Renderer::Text(const DrawCmd& cmd, int outline) {
  const int px = std::max(1, static_cast<int>(std::lround(cmd.fontPixelSize)));
  const std::string language = Fonts::LanguageFor(cmd.font);
  // Colour is not part of the key: the run is white and tinted by its vertices, so a fade reuses
  // the same texture.
  auto key = std::make_tuple(cmd.text, px, cmd.style.bold, outline, language);
  if (auto it = texts_.find(key); it != texts_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  int size[2] = {0, 0};
  Tex t{bv_text_texture(cmd.text.c_str(), px, cmd.style.bold ? 1 : 0, outline, language.c_str(), size), size[0],
        size[1], frame_};
  return &(texts_[key] = t);
}

// Buffers and attribute pointers are set again for each batch, so nothing depends on bindings left
// by earlier calls. An empty batch costs no draw call.
void Renderer::Flush() {
  if (!indices_.empty()) {
    glBindTexture(GL_TEXTURE_2D, batchTex_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(unsigned short)),
                 indices_.data(), GL_STREAM_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    // GL_TRUE scales the bytes 0 to 255 back to 0 to 1 for the shader.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, r)));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_SHORT, nullptr);
    ++batches_;
  }
  vertices_.clear();
  indices_.clear();
}

void Renderer::SetClip(bool on, const Rect& clip) {
  if (on == clipOn_ && (!on || clip == clip_)) return;
  // Vertices already queued belong to the old clip and must be drawn under it.
  Flush();
  clipOn_ = on;
  clip_ = clip;
  // The letterbox stays the outer limit either way.
  int x0 = box_.x, y0 = box_.y, x1 = box_.x + box_.w, y1 = box_.y + box_.h;
  if (on) {
    // Edges round outward so partly covered pixels are kept. With scale 0.5 and box x 130, a clip
    // from 101 to 301 becomes 180 to 281.
    x0 = std::max(x0, box_.x + static_cast<int>(std::floor(clip.xMin() * box_.scale)));
    y0 = std::max(y0, box_.y + static_cast<int>(std::floor(clip.yMin() * box_.scale)));
    x1 = std::min(x1, box_.x + static_cast<int>(std::ceil(clip.xMax() * box_.scale)));
    y1 = std::min(y1, box_.y + static_cast<int>(std::ceil(clip.yMax() * box_.scale)));
  }
  // A clip wholly outside the box would give a negative size, which GL rejects, leaving the
  // previous scissor in force.
  glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

void Renderer::Geometry(const DrawCmd& cmd, GLuint tex, const Color* colorOverride, const Vec2* expand,
                        const Tex* text) {
  // Indices are 16-bit, so a batch is closed before it would pass 65000 vertices: 64998 queued
  // plus 4 more starts a new one.
  if (tex != batchTex_ || vertices_.size() + cmd.vertices.size() > 65000) {
    Flush();
    batchTex_ = tex;
  }
  const int base = static_cast<int>(vertices_.size());
  // Only four-cornered text and outline commands get their corners recomputed; solids and sprites
  // pass neither argument and keep their own positions.
  const bool quad = cmd.vertices.size() == 4 && (expand || text);
  std::array<Vec2, 4> corners{};
  if (quad) corners = TexturedQuad(cmd, expand ? *expand : Vec2{}, text ? static_cast<float>(text->w) : 0);
  for (size_t i = 0; i < cmd.vertices.size(); ++i) {
    const DrawVertex& d = cmd.vertices[i];
    const Vec2 p = quad ? corners[i] : d.pos;
    const Color& c = colorOverride ? *colorOverride : d.color;
    vertices_.push_back({p.x, p.y, d.uv.x, d.uv.y, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)});
  }
  // A command's indices count from its own first vertex, so they are shifted by what the batch
  // already holds.
  for (int index : cmd.indices) indices_.push_back(static_cast<unsigned short>(base + index));
}

void Renderer::Draw(const DrawList& list, int screenW, int screenH, int canvasW, int canvasH) {
  ++frame_;
  batches_ = 0;
  if (!ok()) return;
  box_ = Letterbox::Fit(canvasW, canvasH, screenW, screenH);
  screenH_ = screenH;
  // glClear obeys the scissor but not the viewport, so the bars are blackened with the scissor
  // off, and the background is then cleared with it limited to the box.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, canvasW, canvasH);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(box_.x, box_.y, box_.w, box_.h);
  const Color& bg = list.clearColor;
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Matches the scissor just set to the full box; a stale true from the last frame could make
  // SetClip skip a needed change.
  clipOn_ = false;
  glViewport(box_.x, box_.y, box_.w, box_.h);
  glUseProgram(program_);
  glUniform2f(screenLoc_, static_cast<float>(screenW), static_cast<float>(screenH));
  glEnable(GL_BLEND);
  // Alpha has its own factors so the canvas stays opaque: half-transparent over 1 gives 0.5 + 0.5
  // = 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glActiveTexture(GL_TEXTURE0);
  batchTex_ = 0;

  for (const DrawCmd& cmd : list.commands) {
    if (cmd.clipped) {
      if (cmd.clip.width <= 0 || cmd.clip.height <= 0) continue;  // clipped away entirely
      SetClip(true, cmd.clip);
    } else {
      SetClip(false, {});
    }
    switch (cmd.kind) {
      case DrawKind::Solid:
        Geometry(cmd, white_, nullptr, nullptr, nullptr);
        break;
      case DrawKind::Sprite: {
        // Sixteen vertices, a 4 x 4 grid, mark a sliced sprite.
        const Tex* t = Sprite(cmd.sprite, cmd.pixelSize, cmd.vertices.size() == 16);
        Geometry(cmd, t->id ? t->id : white_, nullptr, nullptr, nullptr);  // a missing sprite draws as its colour
        break;
      }
      case DrawKind::Text: {
        // The outline goes first so the text lies over it. Widths under half a pixel are dropped;
        // 0.5 rounds to 1.
        if (cmd.outline && cmd.outlinePixels >= 0.5f) {
          const int outline = std::max(1, static_cast<int>(std::lround(cmd.outlinePixels)));
          const Tex* o = Text(cmd, outline);
          Vec2 grow{static_cast<float>(outline), static_cast<float>(outline)};
          // The outline colour already carries the text's fade.
          if (o->id) Geometry(cmd, o->id, &cmd.outlineColor, &grow, o);
        }
        const Tex* t = Text(cmd, 0);
        // A run without a texture is skipped, since the white fallback used for sprites would show
        // as a solid block.
        if (t->id) Geometry(cmd, t->id, nullptr, nullptr, t);
        break;
      }
    }
  }
  Flush();
  if (frame_ % 120 == 0) Evict();
}

void Renderer::Evict() {
  auto sweep = [this](auto& map) {
    for (auto it = map.begin(); it != map.end();) {
      // Runs every 120 frames, so removal lags the limit: a texture last used in frame 100
      // survives the sweep at 360 and goes at 480.
      if (frame_ - it->second.lastUsed > 300) {
        if (it->second.id) glDeleteTextures(1, &it->second.id);
        it = map.erase(it);
      } else {
        ++it;
      }
    }
  };
  sweep(sprites_);
  sweep(texts_);
}

}  // namespace engine::web
