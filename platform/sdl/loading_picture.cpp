#include "platform/sdl/loading_picture.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/sdl/sdl_fonts.h"

namespace engine::sdl {

namespace {

struct Rgb {
  float r, g, b;
};
Rgb FromHex(Uint32 c) {
  return {static_cast<float>((c >> 16) & 0xFF), static_cast<float>((c >> 8) & 0xFF), static_cast<float>(c & 0xFF)};
}

// An ARGB8888 canvas holding the screen's letterboxed place; shapes are given
// in the screen's logical pixels (origin top-left, y down) and drawn with a
// pixel of antialiasing at their edges.
class Canvas {
 public:
  Canvas(SDL_Surface* s, SDL_Rect screen, float scale) : s_(s), screen_(screen), scale_(scale) {}

  float scale() const { return scale_; }
  int X(float logical) const { return screen_.x + static_cast<int>(std::lround(logical * scale_)); }
  int Y(float logical) const { return screen_.y + static_cast<int>(std::lround(logical * scale_)); }

  // A rounded rectangle (corner radius r) or, with w = h = 2r, a disc.
  void RoundedRect(float x, float y, float w, float h, float r, Rgb c, float alpha) {
    const float px = x * scale_ + static_cast<float>(screen_.x), py = y * scale_ + static_cast<float>(screen_.y);
    const float pw = w * scale_, ph = h * scale_, pr = std::min(r * scale_, std::min(pw, ph) / 2);
    const float cx = px + pw / 2, cy = py + ph / 2, hx = pw / 2 - pr, hy = ph / 2 - pr;
    const int x0 = std::max(screen_.x, static_cast<int>(std::floor(px)));
    const int x1 = std::min(screen_.x + screen_.w, static_cast<int>(std::ceil(px + pw)));
    const int y0 = std::max(screen_.y, static_cast<int>(std::floor(py)));
    const int y1 = std::min(screen_.y + screen_.h, static_cast<int>(std::ceil(py + ph)));
    const Uint32 full = Premix(c, alpha);
    for (int yy = y0; yy < y1; ++yy) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s_->pixels) + yy * s_->pitch);
      const float dy = std::max(0.0f, std::abs(static_cast<float>(yy) + 0.5f - cy) - hy);
      // Where the row is wholly inside (a pixel's centre at least half a
      // pixel in), every pixel takes the same colour: only the ends need the
      // distance.
      int in0 = x1, in1 = x1;
      if (dy <= pr - 0.5f) {
        const float reach = hx + std::sqrt((pr - 0.5f) * (pr - 0.5f) - dy * dy);
        in0 = std::max(x0, static_cast<int>(std::ceil(cx - reach - 0.5f)));
        in1 = std::min(x1, static_cast<int>(std::floor(cx + reach - 0.5f)) + 1);
        if (in1 < in0) in0 = in1 = x1;
      }
      for (int xx = x0; xx < x1; ++xx) {
        if (xx == in0) {
          for (; xx < in1; ++xx) row[xx] = Mix(row[xx], full);
          if (xx >= x1) break;
        }
        const float dx = std::max(0.0f, std::abs(static_cast<float>(xx) + 0.5f - cx) - hx);
        const float d = std::sqrt(dx * dx + dy * dy) - pr;  // < 0 inside
        const float cover = std::clamp(0.5f - d, 0.0f, 1.0f) * alpha;
        if (cover > 0) row[xx] = Blend(row[xx], c, cover);
      }
    }
  }
  void Disc(float cx, float cy, float r, Rgb c, float alpha) { RoundedRect(cx - r, cy - r, 2 * r, 2 * r, r, c, alpha); }

  // White text of the font, centred on (cx, cy), tinted and faded.
  void Text(TTF_Font* font, const char* text, float cx, float cy, Rgb tint, float alpha) {
    if (!font) return;
    SDL_Surface* t = TTF_RenderUTF8_Blended(font, text, SDL_Color{255, 255, 255, 255});
    if (!t) return;
    SDL_SetSurfaceColorMod(t, static_cast<Uint8>(tint.r), static_cast<Uint8>(tint.g), static_cast<Uint8>(tint.b));
    SDL_SetSurfaceAlphaMod(t, static_cast<Uint8>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255)));
    SDL_SetSurfaceBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_Rect at{X(cx) - t->w / 2, Y(cy) - t->h / 2, t->w, t->h};
    SDL_BlitSurface(t, nullptr, s_, &at);
    SDL_FreeSurface(t);
  }

 private:
  static Uint32 Blend(Uint32 dst, Rgb c, float a) {
    const float r = static_cast<float>((dst >> 16) & 0xFF), g = static_cast<float>((dst >> 8) & 0xFF),
                b = static_cast<float>(dst & 0xFF);
    auto mix = [a](float d, float s) { return static_cast<Uint32>(std::lround(d + (s - d) * a)); };
    return 0xFF000000u | (mix(r, c.r) << 16) | (mix(g, c.g) << 8) | mix(b, c.b);
  }
  // A colour and its weight in 16.16 fixed point, blended into many pixels
  // at once: the same result as Blend within a unit of rounding.
  static Uint32 Premix(Rgb c, float a) {
    return (static_cast<Uint32>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255)) << 24) |
           (static_cast<Uint32>(c.r) << 16) | (static_cast<Uint32>(c.g) << 8) | static_cast<Uint32>(c.b);
  }
  static Uint32 Mix(Uint32 dst, Uint32 premixed) {
    const int a = static_cast<int>(premixed >> 24);
    auto ch = [&](int shift) {
      const int d = static_cast<int>((dst >> shift) & 0xFF), s = static_cast<int>((premixed >> shift) & 0xFF);
      return static_cast<Uint32>(d + ((s - d) * a + (s >= d ? 127 : -127)) / 255);
    };
    return 0xFF000000u | (ch(16) << 16) | (ch(8) << 8) | ch(0);
  }

  SDL_Surface* s_;
  SDL_Rect screen_;
  float scale_;
};

// The faces the picture's words are set in, at the sizes it draws them.
struct Fonts {
  TTF_Font* title = nullptr;
  TTF_Font* number = nullptr;
  Fonts(float scale) {
    const std::string file = PrimaryBoldFontFile();
    if (file.empty() || (!TTF_WasInit() && TTF_Init() != 0)) return;
    title = TTF_OpenFont(file.c_str(), std::max(8, static_cast<int>(std::lround(150 * scale))));
    number = TTF_OpenFont(file.c_str(), std::max(6, static_cast<int>(std::lround(64 * scale))));
  }
  ~Fonts() {
    if (title) TTF_CloseFont(title);
    if (number) TTF_CloseFont(number);
  }
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;
};

}  // namespace

bool PaintLoadingPicture(SDL_Surface* target, int screenWidth, int screenHeight, Uint32 rgb) {
  if (!target || screenWidth < 1 || screenHeight < 1) return false;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, target->w, target->h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return false;
  const float scale = std::min(static_cast<float>(s->w) / static_cast<float>(screenWidth),
                               static_cast<float>(s->h) / static_cast<float>(screenHeight));
  const int sw = static_cast<int>(std::lround(static_cast<float>(screenWidth) * scale));
  const int sh = static_cast<int>(std::lround(static_cast<float>(screenHeight) * scale));
  SDL_Rect screen{(s->w - sw) / 2, (s->h - sh) / 2, sw, sh};
  const Rgb base = FromHex(rgb);
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
  SDL_FillRect(s, &screen, SDL_MapRGB(s->format, static_cast<Uint8>(base.r), static_cast<Uint8>(base.g),
                                      static_cast<Uint8>(base.b)));
  Canvas c(s, screen, scale);
  Fonts fonts(scale);
  // The layout is for the 1080 x 1920 reference screen, centred on other
  // widths and heights.
  const float ox = (static_cast<float>(screenWidth) - 1080) / 2, oy = (static_cast<float>(screenHeight) - 1920) / 2;
  const Rgb white{255, 255, 255};

  // The play field's soft circles, as behind the board.
  const struct {
    float x, y, r;
  } circles[] = {{90, 150, 230}, {960, 520, 280}, {250, 1290, 250}, {1000, 1760, 270}};
  for (const auto& k : circles) c.Disc(ox + k.x, oy + k.y, k.r, white, 0.045f);

  // The title, on a soft shadow.
  c.Text(fonts.title, "Brick Volley", ox + 540, oy + 652, {0, 0, 0}, 0.35f);
  c.Text(fonts.title, "Brick Volley", ox + 540, oy + 640, white, 1);

  // A row of numbered blocks in the board's colours, lit from above.
  const struct {
    Uint32 face, rim;
    const char* number;
  } blocks[] = {{0xE8C020, 0xA88810, "3"},
                {0xF39A2B, 0xB0661A, "12"},
                {0xEC5577, 0xA8334F, "7"},
                {0x9A66EE, 0x6A3FB4, "25"},
                {0x35BDE8, 0x1F86A8, "9"}};
  const float size = 150, gap = 16, rowX = ox + (1080 - (5 * size + 4 * gap)) / 2, rowY = oy + 880;
  for (int i = 0; i < 5; ++i) {
    const float x = rowX + static_cast<float>(i) * (size + gap);
    c.RoundedRect(x, rowY, size, size, 24, FromHex(blocks[i].rim), 1);
    c.RoundedRect(x + 7, rowY + 5, size - 14, size - 16, 19, FromHex(blocks[i].face), 1);
    c.RoundedRect(x + 16, rowY + 12, size - 32, 18, 9, white, 0.28f);
    c.Text(fonts.number, blocks[i].number, x + size / 2, rowY + size / 2 + 4, {0, 0, 0}, 0.3f);
    c.Text(fonts.number, blocks[i].number, x + size / 2, rowY + size / 2, white, 1);
  }

  // The ball at the launch point and its aim dots, up to the fourth block.
  const float ballX = ox + 540, ballY = oy + 1560, aimX = rowX + 3 * (size + gap) + size / 2, aimY = rowY + size + 30;
  const float length = std::hypot(aimX - ballX, aimY - ballY);
  const int dots = static_cast<int>(length / 46);
  for (int i = 1; i <= dots; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(dots);
    c.Disc(ballX + (aimX - ballX) * t, ballY + (aimY - ballY) * t, 7, {200, 245, 255}, 0.95f - 0.55f * t);
  }
  c.Disc(ballX, ballY + 4, 26, {0, 0, 0}, 0.3f);
  c.Disc(ballX, ballY, 26, white, 1);

  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
  const bool ok = SDL_BlitSurface(s, nullptr, target, nullptr) == 0;
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace engine::sdl
