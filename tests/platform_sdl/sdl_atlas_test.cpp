// The renderer's shared texture and its shortcuts: places in the atlas never
// overlap and are reused, and a frame drawn through the atlas (batched, with
// what a full-screen cover hides skipped) looks as one drawn texture by
// texture.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/sdl/atlas_packer.h"
#include "platform/sdl/sdl_fonts.h"
#include "platform/sdl/sdl_renderer.h"
#include "quad_cmd.h"

using namespace engine;
using engine::sdl::AtlasPacker;

namespace {

bool Overlap(const AtlasPacker::Place& a, const AtlasPacker::Place& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(AtlasPackerTest, PlacesStayInsideAndNeverOverlap) {
  AtlasPacker packer(256);
  std::vector<AtlasPacker::Place> places;
  // Text-like and sprite-like sizes, until the atlas is full.
  const int sizes[][2] = {{68, 81}, {101, 81}, {50, 50}, {134, 81}, {18, 18}, {66, 38}, {130, 130}};
  for (int round = 0; round < 40; ++round) {
    const auto& s = sizes[round % 7];
    if (auto p = packer.Allocate(s[0], s[1])) {
      EXPECT_GE(p->w, s[0]);
      EXPECT_GE(p->h, s[1]);
      places.push_back(*p);
    }
  }
  ASSERT_GT(places.size(), 5u);
  EXPECT_FALSE(packer.Allocate(200, 200));  // no room left for a large one
  for (size_t i = 0; i < places.size(); ++i) {
    const auto& p = places[i];
    EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.w <= 256 && p.y + p.h <= 256) << i;
    for (size_t j = 0; j < i; ++j) EXPECT_FALSE(Overlap(p, places[j])) << i << " and " << j;
  }
}

TEST(AtlasPackerTest, FreedPlacesAreReusedAndMerge) {
  AtlasPacker packer(128);
  auto a = packer.Allocate(40, 30), b = packer.Allocate(40, 30), c = packer.Allocate(40, 30);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->y, b->y);  // one shelf
  packer.Free(*b);
  auto again = packer.Allocate(40, 30);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *b);  // the freed place, not a new shelf
  // Two neighbours freed make room for one twice as wide on the same shelf.
  packer.Free(*a);
  packer.Free(*again);
  auto wide = packer.Allocate(80, 30);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->x, a->x);
  EXPECT_EQ(wide->y, a->y);
  packer.Clear();
  EXPECT_EQ(packer.used(), 0);
}

TEST(AtlasPackerTest, RejectsWhatCannotFit) {
  AtlasPacker packer(64);
  EXPECT_FALSE(packer.Allocate(65, 10));
  EXPECT_FALSE(packer.Allocate(10, 65));
  EXPECT_FALSE(packer.Allocate(0, 10));
  EXPECT_TRUE(packer.Allocate(64, 64));
  EXPECT_FALSE(packer.Allocate(1, 1));
}

// Two 200 x 100 software targets: one drawn through the atlas, one texture
// by texture, compared pixel by pixel.
class AtlasRendering : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    for (int i = 0; i < 2; ++i) {
      surface[i] = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_ARGB8888);
      ASSERT_NE(surface[i], nullptr);
      ren[i] = SDL_CreateSoftwareRenderer(surface[i]);
      ASSERT_NE(ren[i], nullptr) << SDL_GetError();
    }
  }
  void TearDown() override {
    for (int i = 0; i < 2; ++i) {
      if (ren[i]) SDL_DestroyRenderer(ren[i]);
      if (surface[i]) SDL_FreeSurface(surface[i]);
    }
  }
  static DrawCmd Quad(Rect r, Color c, const std::string& sprite = "") { return QuadCmd(r, c, sprite); }
  // Pixels whose channels differ by more than `tolerance` between the targets.
  int Differences(int tolerance) const {
    int n = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) {
        Uint32 a = static_cast<Uint32*>(surface[0]->pixels)[y * surface[0]->pitch / 4 + x];
        Uint32 b = static_cast<Uint32*>(surface[1]->pixels)[y * surface[1]->pitch / 4 + x];
        for (int shift = 0; shift < 24; shift += 8)
          if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) {
            ++n;
            break;
          }
      }
    return n;
  }
  SDL_Surface* surface[2] = {};
  SDL_Renderer* ren[2] = {};
};

TEST_F(AtlasRendering, SpritesThroughTheAtlasLookAsTextureByTexture) {
  sdl::Renderer atlas(ren[0], nullptr, true), plain(ren[1], nullptr, false);
  DrawList dl;
  dl.clearColor = {0.1f, 0.2f, 0.3f, 1};
  const char* sprites[] = {"UI/knob", "UI/ring", "UI/check"};
  for (int i = 0; i < 9; ++i)
    dl.commands.push_back(Quad({5.0f + 21 * i, 10, 20 + 3.0f * (i % 3), 30}, {1, 1, 1, 1}, sprites[i % 3]));
  DrawCmd sliced = Quad({10, 50, 120, 40}, {1, 0.8f, 0.6f, 0.9f}, "UI/rounded");
  sliced.vertices.clear();
  sliced.indices.clear();
  const float xs[4] = {10, 25, 115, 130}, ys[4] = {50, 65, 75, 90}, us[4] = {0, 0.3f, 0.7f, 1};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) sliced.vertices.push_back({{xs[i], ys[j]}, {us[i], us[j]}, {1, 0.8f, 0.6f, 0.9f}});
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      int a = j * 4 + i;
      sliced.indices.insert(sliced.indices.end(), {a, a + 4, a + 5, a, a + 5, a + 1});
    }
  dl.commands.push_back(sliced);
  DrawCmd clipped = Quad({140, 20, 50, 70}, {1, 1, 1, 1}, "UI/knob");
  clipped.clipped = true;
  clipped.clip = {150, 30, 30, 40};
  dl.commands.push_back(clipped);
  dl.commands.push_back(Quad({150, 5, 40, 10}, {0, 1, 0, 0.5f}));

  atlas.Draw(dl, 200, 100);
  plain.Draw(dl, 200, 100);
  EXPECT_LE(Differences(2), 20) << "the atlas changed what is drawn";
  EXPECT_EQ(Differences(40), 0);
  // Ten textured commands in one texture and one clip: one batch, then the
  // clipped one, then the plain quad.
  EXPECT_EQ(atlas.lastBatches(), 3);
  EXPECT_EQ(plain.lastBatches(), 12);
  // The same frame again reuses what is cached.
  const size_t cached = atlas.cachedTextures();
  atlas.Draw(dl, 200, 100);
  EXPECT_EQ(atlas.cachedTextures(), cached);
  EXPECT_LE(Differences(2), 20);
}

// Large rasterisations (`sizes` x `sizes` of each sprite) in a 10 x 2 grid.
DrawList LargeSprites(const std::vector<const char*>& sprites, const std::vector<float>& sizes) {
  DrawList dl;
  int i = 0;
  for (const char* s : sprites)
    for (float w : sizes)
      for (float h : sizes) {
        DrawCmd cmd = QuadCmd({static_cast<float>(i % 10) * 20, static_cast<float>(i / 10 % 2) * 50, 20, 50},
                              {1, 1, 1, 1}, s);
        cmd.pixelSize = {w, h};
        dl.commands.push_back(cmd);
        ++i;
      }
  return dl;
}

// A frame that brings many new SVG sprites makes their images side by side
// on several threads; what it draws and caches is what the same sprites
// give when they come one a frame, each made where it is needed.
TEST_F(AtlasRendering, SpritesMadeTogetherLookAsSpritesMadeOneByOne) {
  sdl::Renderer together(ren[0], nullptr, true), oneByOne(ren[1], nullptr, true);
  DrawList all = LargeSprites({"UI/knob", "UI/ring", "UI/check", "UI/rounded"}, {40, 90});
  all.commands.push_back(all.commands[3]);  // the same sprite twice in a frame is made once
  all.commands.push_back(QuadCmd({0, 0, 20, 20}, {1, 1, 1, 1}, "UI/no-such-sprite"));
  DrawList growing;
  for (const DrawCmd& cmd : all.commands) {
    growing.commands.push_back(cmd);
    oneByOne.Draw(growing, 200, 100);
  }
  together.Draw(all, 200, 100);
  EXPECT_EQ(together.texturesMade(), 16);
  EXPECT_EQ(oneByOne.texturesMade(), 16);
  EXPECT_EQ(Differences(0), 0);
}

TEST_F(AtlasRendering, AFullAtlasFallsBackToTexturesOfTheirOwn) {
  sdl::Renderer atlas(ren[0], nullptr, true), plain(ren[1], nullptr, false);
  // Twenty large rasterisations in one frame: more than the atlas holds.
  DrawList dl = LargeSprites({"UI/knob", "UI/ring", "UI/check", "UI/rounded", "UI/panel"}, {300, 400});
  atlas.Draw(dl, 200, 100);
  plain.Draw(dl, 200, 100);
  EXPECT_EQ(atlas.lastCommandsDrawn(), 20);
  EXPECT_EQ(atlas.texturesMade(), 20);
  EXPECT_LE(Differences(2), 40);
  EXPECT_EQ(Differences(40), 0);
}

TEST_F(AtlasRendering, MakingRoomNeverDropsWhatTheFrameStillDraws) {
  sdl::Renderer atlas(ren[0], nullptr, true);
  DrawList kept = LargeSprites({"UI/knob", "UI/ring"}, {300, 400});  // 8 textures
  atlas.Draw(kept, 200, 100);
  ASSERT_EQ(atlas.texturesMade(), 8);
  // New textures drawn first overflow the atlas; those of the last frame,
  // drawn after them, must stay cached rather than be made again.
  DrawList next = LargeSprites({"UI/check", "UI/rounded", "UI/panel"}, {300, 400});
  next.commands.insert(next.commands.end(), kept.commands.begin(), kept.commands.end());
  atlas.Draw(next, 200, 100);
  EXPECT_EQ(atlas.texturesMade(), 8 + 12);
  atlas.Draw(next, 200, 100);
  EXPECT_EQ(atlas.texturesMade(), 8 + 12);
}

TEST_F(AtlasRendering, WhatAFullScreenCoverHidesIsNotDrawn) {
  struct Case {
    const char* name;
    Rect rect;
    Color color;
    bool clipped;
    int cover;  // expected index, -1 for none
  } cases[] = {
      {"opaque over the screen", {0, 0, 200, 100}, {0.2f, 0.4f, 0.6f, 1}, false, 1},
      {"larger than the screen", {-5, -5, 210, 110}, {0.2f, 0.4f, 0.6f, 1}, false, 1},
      {"translucent", {0, 0, 200, 100}, {0.2f, 0.4f, 0.6f, 0.9f}, false, -1},
      {"short of the top", {0, 0, 200, 99}, {0.2f, 0.4f, 0.6f, 1}, false, -1},
      {"clipped", {0, 0, 200, 100}, {0.2f, 0.4f, 0.6f, 1}, true, -1},
  };
  for (const Case& c : cases) {
    sdl::Renderer atlas(ren[0], nullptr, true), plain(ren[1], nullptr, false);
    DrawList dl;
    dl.clearColor = {1, 0, 0, 1};
    dl.commands.push_back(Quad({0, 0, 100, 100}, {1, 1, 0, 1}, "UI/knob"));
    DrawCmd cover = Quad(c.rect, c.color);
    cover.clipped = c.clipped;
    cover.clip = {0, 0, 200, 100};
    dl.commands.push_back(cover);
    dl.commands.push_back(Quad({50, 20, 60, 60}, {1, 1, 1, 1}, "UI/ring"));
    EXPECT_EQ(sdl::Renderer::CoveringCommand(dl, 200, 100), c.cover) << c.name;
    atlas.Draw(dl, 200, 100);
    plain.Draw(dl, 200, 100);
    EXPECT_EQ(atlas.lastCommandsDrawn(), c.cover >= 0 ? 1 : 3) << c.name;
    EXPECT_LE(Differences(2), 20) << c.name;
    EXPECT_EQ(Differences(40), 0) << c.name;
  }
}

// Numbers (level buttons, block lives) are drawn glyph by glyph from cached
// digits (the digits side by side are the run, sdl_backend_test.cpp): a
// number never seen before costs no rasterising.
TEST_F(AtlasRendering, NewNumbersAreDrawnFromCachedDigits) {
  sdl::FontSet fonts;
  if (!fonts.Open()) GTEST_SKIP() << "no fonts installed (scripts/install-deps.sh installs them)";
  sdl::Renderer glyphs(ren[0], &fonts, true);
  DrawList dl;
  DrawCmd number = Quad({10, 20, 120, 60}, {1, 1, 1, 1});
  number.kind = DrawKind::Text;
  number.fontPixelSize = 58;
  number.outline = true;
  number.outlinePixels = 3;
  for (const char* text : {"1240", "4021", "2410", "1", "440"}) {
    number.text = text;
    dl.commands.assign(1, number);
    glyphs.Draw(dl, 200, 100);
  }
  EXPECT_EQ(glyphs.textsRendered(), 2 * 4) << "each digit once, with and without its outline";
  fonts.Close();
}

}  // namespace
