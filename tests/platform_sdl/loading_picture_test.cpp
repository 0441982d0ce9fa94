// The loading picture, painted into surfaces of several shapes: it sits
// letterboxed as the game's screen does, on its background colour, with the
// ball and (where a font is installed) the title drawn.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/sdl/loading_picture.h"
#include "platform/sdl/sdl_fonts.h"

namespace {

struct Pixel {
  int r, g, b;
};

Pixel At(SDL_Surface* s, int x, int y) {
  Uint8 r = 0, g = 0, b = 0;
  const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
  Uint32 v = 0;
  std::memcpy(&v, row + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
  SDL_GetRGB(v, s->format, &r, &g, &b);
  return {r, g, b};
}

}  // namespace

TEST(LoadingPictureTest, SitsLetterboxedOnItsColourWithTheBallAndTitle) {
  struct Case {
    int w, h;
    Uint32 format;
    int barsX, barsY;  // the black bars' width left and right, height top and bottom
  };
  const Case cases[] = {
      {540, 960, SDL_PIXELFORMAT_RGB888, 0, 0},       // the default window: the screen at half size
      {800, 960, SDL_PIXELFORMAT_ARGB8888, 130, 0},   // wider: bars left and right
      {270, 600, SDL_PIXELFORMAT_RGB565, 0, 60},      // taller and of another pixel format: bars above and below
  };
  const bool haveFont = !engine::sdl::PrimaryBoldFontFile().empty();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, c.format);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 200, 10, 10));  // nothing of this may show
    ASSERT_TRUE(engine::sdl::PaintLoadingPicture(s, 1080, 1920, 0x0B1030));
    const float scale = static_cast<float>(c.w - 2 * c.barsX) / 1080;
    auto screen = [&](float x, float y) {
      return At(s, c.barsX + static_cast<int>(std::lround(x * scale)), c.barsY + static_cast<int>(std::lround(y * scale)));
    };
    const bool lowBits = c.format == SDL_PIXELFORMAT_RGB565;  // 5 and 6 bits a channel
    const int slack = lowBits ? 8 : 1;
    auto near = [slack](Pixel p, int r, int g, int b) {
      return std::abs(p.r - r) <= slack && std::abs(p.g - g) <= slack && std::abs(p.b - b) <= slack;
    };
    // The bars are black; with none, the window's corners are the screen's.
    if (c.barsX > 0) {
      EXPECT_TRUE(near(At(s, 0, c.h / 2), 0, 0, 0));
      EXPECT_TRUE(near(At(s, c.w - 1, c.h / 2), 0, 0, 0));
    }
    if (c.barsY > 0) {
      EXPECT_TRUE(near(At(s, c.w / 2, 0), 0, 0, 0));
      EXPECT_TRUE(near(At(s, c.w / 2, c.h - 1), 0, 0, 0));
    }
    // Open background near the bottom, the white ball above it.
    Pixel bg = screen(540, 1840);
    EXPECT_TRUE(near(bg, 0x0B, 0x10, 0x30)) << bg.r << "," << bg.g << "," << bg.b;
    Pixel ball = screen(540, 1560);
    EXPECT_TRUE(near(ball, 255, 255, 255)) << ball.r << "," << ball.g << "," << ball.b;
    // The title's band holds white strokes when the title could be set.
    int white = 0;
    for (float x = 80; x < 1000; x += 2)
      for (float y = 580; y < 700; y += 4) white += near(screen(x, y), 255, 255, 255) ? 1 : 0;
    if (haveFont)
      EXPECT_GT(white, 50);
    else
      EXPECT_EQ(white, 0);
    SDL_FreeSurface(s);
  }
  TTF_Quit();
}

TEST(LoadingPictureTest, RefusesNoTargetAndAnEmptyScreen) {
  EXPECT_FALSE(engine::sdl::PaintLoadingPicture(nullptr, 1080, 1920, 0));
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(engine::sdl::PaintLoadingPicture(s, 0, 1920, 0));
  SDL_FreeSurface(s);
}
