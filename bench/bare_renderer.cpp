// The yardstick for the game's frame work: the least a frame of this game
// can cost on this machine's renderer. Opens the same window as the game
// (540 x 960 by default, the 1080 x 1920 screen letterboxed into it, linear
// filtering), and every frame clears, draws one full-screen texture and 200
// small sprites moving about, and presents; paced at 60 Hz like the game.
// Prints the same frame statistics line as `brickvolley --stats`, so
// bench/window.sh can set the game's figures against it in one run.
//
// usage: bare_renderer [--frames N] [--size WxH] [--sprites N]
#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/desktop_app.h"

namespace {

using WallClock = std::chrono::steady_clock;
constexpr int kScreenW = 1080, kScreenH = 1920;

// A texture with something in every pixel (a gradient and a soft disc), so
// the rasteriser samples and blends as it would for real art.
SDL_Texture* MakeTexture(SDL_Renderer* r, int w, int h, bool disc) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  auto* px = static_cast<Uint32*>(s->pixels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Uint32 a = 255;
      if (disc) {
        const float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
        const float d = std::sqrt(dx * dx + dy * dy) * 2;
        a = d >= 1 ? 0 : static_cast<Uint32>(255 * std::min(1.0f, (1 - d) * 4));
      }
      const Uint32 red = static_cast<Uint32>(40 + 180 * x / w), green = static_cast<Uint32>(60 + 120 * y / h);
      px[y * (s->pitch / 4) + x] = (a << 24) | (red << 16) | (green << 8) | 200;
    }
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  SDL_FreeSurface(s);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

bool ParseInt(const char* s, int lo, int hi, int& out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!end || *end || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 600, sprites = 200, winW = 540, winH = 960;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    bool ok = hasValue;
    if (a == "--frames" && hasValue) {
      ok = ParseInt(argv[++i], 1, 1000000, frames);
    } else if (a == "--sprites" && hasValue) {
      ok = ParseInt(argv[++i], 0, 100000, sprites);
    } else if (a == "--size" && hasValue) {
      ok = std::sscanf(argv[++i], "%dx%d", &winW, &winH) == 2 && winW >= 16 && winH >= 16;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "usage: %s [--frames N] [--size WxH] [--sprites N]\n", argv[0]);
      return 2;
    }
  }
  if (!engine::DisplayAvailable()) {
    std::fprintf(stderr, "bare_renderer needs a display (run it under xvfb-run)\n");
    return 1;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* win = SDL_CreateWindow("bare renderer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, winW, winH,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* ren = win ? SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (!ren) {
    std::fprintf(stderr, "no renderer: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_RenderSetLogicalSize(ren, kScreenW, kScreenH);
  SDL_Texture* background = MakeTexture(ren, kScreenW, kScreenH, false);
  SDL_Texture* sprite = MakeTexture(ren, 64, 64, true);
  if (!background || !sprite) {
    std::fprintf(stderr, "cannot make textures: %s\n", SDL_GetError());
    return 1;
  }

  engine::FrameStats stats;
  auto last = WallClock::now(), next = last;
  for (int f = 0; f < frames; ++f) {
    const auto start = WallClock::now();
    if (f > 0) stats.frameSeconds.push_back(std::chrono::duration<double>(start - last).count());
    last = start;
    for (SDL_Event e; SDL_PollEvent(&e);) {
    }
    SDL_SetRenderDrawColor(ren, 20, 24, 40, 255);
    SDL_RenderClear(ren);
    SDL_RenderCopy(ren, background, nullptr, nullptr);
    for (int i = 0; i < sprites; ++i) {
      // Spread over the screen, each drifting on its own circle.
      const float t = static_cast<float>(f) / 60 + static_cast<float>(i);
      const float cx = static_cast<float>((i * 97) % kScreenW), cy = static_cast<float>((i * 331) % kScreenH);
      SDL_FRect rc{cx + 40 * std::cos(t) - 48, cy + 40 * std::sin(t) - 48, 96, 96};
      SDL_RenderCopyF(ren, sprite, nullptr, &rc);
    }
    SDL_RenderPresent(ren);
    stats.workSeconds.push_back(std::chrono::duration<double>(WallClock::now() - start).count());
    next += std::chrono::duration_cast<WallClock::duration>(std::chrono::duration<double>(1.0 / 60));
    const auto now = WallClock::now();
    if (next < now - std::chrono::milliseconds(100)) next = now;
    std::this_thread::sleep_until(next);
  }
  SDL_RendererInfo info{};
  int w = 0, h = 0;
  SDL_GetRendererInfo(ren, &info);
  SDL_GetRendererOutputSize(ren, &w, &h);
  std::printf("%s; renderer %s, %dx%d pixels\n", stats.Report().c_str(), info.name ? info.name : "?", w, h);
  SDL_DestroyTexture(sprite);
  SDL_DestroyTexture(background);
  SDL_DestroyRenderer(ren);
  SDL_DestroyWindow(win);
  SDL_Quit();
  return 0;
}
