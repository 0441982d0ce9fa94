#pragma once
// Draws an engine DrawList with WebGL (through the GLES2 headers), the way
// the SDL renderer does: sprites rasterised by the browser from their SVG or
// PNG at the size they are drawn (sizes in steps, so an animation does not
// make a texture a frame), text runs rasterised by the browser's canvas,
// consecutive commands on one texture and one clip drawn as one batch,
// textures unused for a while dropped. The screen is letterboxed into the
// canvas with black bars.
#include <GLES2/gl2.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/draw_list.h"

namespace engine::web {

// Where the logical screen sits in the canvas's pixels (origin bottom-left).
struct Letterbox {
  int x = 0, y = 0, w = 1, h = 1;
  float scale = 1;  // canvas pixels per logical pixel
  static Letterbox Fit(int canvasW, int canvasH, int screenW, int screenH);
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  bool ok() const { return program_ != 0; }

  // The list on a `screenW` x `screenH` logical screen, into the canvas of
  // `canvasW` x `canvasH` pixels.
  void Draw(const DrawList& list, int screenW, int screenH, int canvasW, int canvasH);
  int lastBatches() const { return batches_; }
  size_t cachedTextures() const { return sprites_.size() + texts_.size(); }

 private:
  struct Tex {
    GLuint id = 0;
    int w = 0, h = 0;
    int64_t lastUsed = 0;
  };
  const Tex* Sprite(const std::string& path, Vec2 pixelSize, bool sliced);
  const Tex* Text(const DrawCmd& cmd, int outline);
  void Geometry(const DrawCmd& cmd, GLuint tex, const Color* colorOverride, const Vec2* expand, const Tex* text);
  void SetClip(bool on, const Rect& clip);
  void Flush();
  void Evict();

  GLuint program_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0;
  GLint screenLoc_ = -1;
  struct Vertex {
    float x, y, u, v;
    unsigned char r, g, b, a;
  };
  std::vector<Vertex> vertices_;
  std::vector<unsigned short> indices_;
  GLuint batchTex_ = 0;
  bool clipOn_ = false;
  Rect clip_;
  Letterbox box_;
  int screenH_ = 0;
  std::map<std::tuple<std::string, int, int>, Tex> sprites_;
  std::map<std::tuple<std::string, int, bool, int, std::string>, Tex> texts_;
  std::set<std::string> missing_;
  int64_t frame_ = 0;
  int batches_ = 0;
};

}  // namespace engine::web
