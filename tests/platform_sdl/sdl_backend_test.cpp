// The SDL backend without a display: fonts and fallback, rasterising a draw
// list into a software renderer, option parsing and frame statistics.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/native/application_state.h"
#include "platform/sdl/desktop_app.h"
#include "platform/sdl/sdl_fonts.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/ui/graphics.h"
#include "quad_cmd.h"
#include "tests/support/temp_dir.h"

using namespace engine;

namespace {

class FontTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Log::SetEcho(false);
    fonts = new sdl::FontSet();
    if (!fonts->Open()) {
      delete fonts;
      fonts = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete fonts;
    fonts = nullptr;
    TTF_Quit();
  }
  void SetUp() override {
    if (!fonts) GTEST_SKIP() << "no fonts installed (scripts/install-deps.sh installs them)";
  }
  // The face file each segment of `text` is drawn with.
  std::vector<std::pair<std::string, std::string>> Runs(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    auto files = fonts->faceFiles();
    for (auto& s : fonts->Segments(text, false))
      out.push_back({text.substr(s.begin, s.end - s.begin), files[s.face].substr(files[s.face].rfind('/') + 1)});
    return out;
  }
  static int RunWidthOf(const std::string& text, int px, bool bold) { return fonts->RunWidth(text, px, bold); }
  static sdl::FontSet* fonts;
};
sdl::FontSet* FontTest::fonts = nullptr;

}  // namespace

// The renderer draws numbers glyph by glyph: each digit's own run placed at
// the width of the digits before it must be the whole run, plain and outlined
// (where outlines of neighbours overlap, they are laid over each other as
// the renderer blends them).
TEST_F(FontTest, DigitsSideBySideAreTheWholeRun) {
  struct Case {
    const char* text;
    int px;
    bool bold;
    int outline;
  } cases[] = {{"1240", 58, false, 0}, {"1240", 58, false, 3}, {"90817", 40, true, 2}, {"36", 29, true, 0}, {"5555", 47, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.px) + " px, outline " + std::to_string(c.outline));
    SDL_Surface* whole = fonts->Render(c.text, c.px, c.bold, c.outline);
    ASSERT_NE(whole, nullptr);
    std::vector<float> alpha(static_cast<size_t>(whole->w) * whole->h, 0);
    const std::string text = c.text;
    for (size_t i = 0; i < text.size(); ++i) {
      SDL_Surface* digit = fonts->Render(text.substr(i, 1), c.px, c.bold, c.outline);
      ASSERT_NE(digit, nullptr);
      ASSERT_EQ(digit->h, whole->h);
      const int x0 = fonts->RunWidth(text.substr(0, i), c.px, c.bold);
      for (int y = 0; y < digit->h; ++y)
        for (int x = 0; x < digit->w && x0 + x < whole->w; ++x) {
          const Uint32 px = static_cast<Uint32*>(digit->pixels)[y * digit->pitch / 4 + x];
          float& a = alpha[static_cast<size_t>(y) * whole->w + x0 + x];
          const float d = static_cast<float>(px >> 24) / 255;
          a = d + a * (1 - d);  // over, as the renderer blends
        }
      SDL_FreeSurface(digit);
    }
    int off = 0, far = 0;
    for (int y = 0; y < whole->h; ++y)
      for (int x = 0; x < whole->w; ++x) {
        const int want = static_cast<int>(static_cast<Uint32*>(whole->pixels)[y * whole->pitch / 4 + x] >> 24);
        const int got = static_cast<int>(std::lround(alpha[static_cast<size_t>(y) * whole->w + x] * 255));
        off += std::abs(want - got) > 2;
        far += std::abs(want - got) > 64;
      }
    EXPECT_EQ(RunWidthOf(c.text, c.px, c.bold) + 2 * c.outline, whole->w);
    EXPECT_LE(off, c.outline > 0 ? whole->h : 0) << "pixels off";
    EXPECT_EQ(far, 0);
    SDL_FreeSurface(whole);
  }
}

TEST_F(FontTest, EachScriptFallsBackToAFaceThatHasIt) {
  auto runs = Runs("Việt 中文 ไทย");
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], (std::pair<std::string, std::string>{"Việt ", "NotoSans-Regular.ttf"}));
  EXPECT_EQ(runs[1], (std::pair<std::string, std::string>{"中文 ", "NotoSansCJK-Regular.ttc"}));
  EXPECT_EQ(runs[2], (std::pair<std::string, std::string>{"ไทย", "NotoSansThai-Regular.ttf"}));
  // Thai vowel and tone marks stay in the run of their consonant.
  auto thai = Runs("ก้ำ");
  ASSERT_EQ(thai.size(), 1u);
  EXPECT_EQ(thai[0].first, "ก้ำ");
  for (const char* hangul : {"안녕", "こんにちは"}) {
    auto r = Runs(hangul);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].second, "NotoSansCJK-Regular.ttc") << hangul;
  }
}

TEST_F(FontTest, HanCharactersTakeTheRegionalFaceOfTheTextLanguage) {
  struct Case {
    std::string language;
    long index;  // face of the CJK collection
  };
  for (const Case& c : std::vector<Case>{{"ja", 0}, {"ko", 1}, {"zh-Hans", 2}, {"zh-Hant", 3}, {"", 2}, {"vi", 2}}) {
    auto segments = fonts->Segments("直す 직", false, c.language);
    ASSERT_EQ(segments.size(), 1u) << c.language;
    EXPECT_EQ(fonts->face(segments[0].face).index, c.index) << c.language;
  }
  // 直 is drawn differently in Japanese and Chinese.
  auto pixels = [](SDL_Surface* s) {
    std::string bytes;
    for (int y = 0; y < s->h; ++y) bytes.append(static_cast<const char*>(s->pixels) + y * s->pitch, s->w * 4);
    SDL_FreeSurface(s);
    return bytes;
  };
  std::string ja = pixels(fonts->Render("直", 64, false, 0, "ja"));
  std::string zh = pixels(fonts->Render("直", 64, false, 0, "zh-Hans"));
  ASSERT_EQ(ja.size(), zh.size());
  EXPECT_NE(ja, zh);
}

TEST_F(FontTest, MetricsScaleWithSizeAndShapeThaiMarksWithoutAdvance) {
  float w = fonts->Measure("Hello", 40, false);
  EXPECT_GT(w, 40);
  EXPECT_NEAR(fonts->Measure("Hello", 80, false), 2 * w, 1e-3f);
  EXPECT_GT(fonts->Measure("Hello", 40, true), w);
  // A tone mark over a consonant adds no width once shaped.
  EXPECT_NEAR(fonts->Measure("ก่", 40, false), fonts->Measure("ก", 40, false), 0.5f);
  EXPECT_GT(fonts->LineHeight(40), 40);
  EXPECT_LT(fonts->Ascent(40), fonts->LineHeight(40));
}

TEST_F(FontTest, RenderedRunsSitOnOneBaselineInOneSurface) {
  SDL_Surface* s = fonts->Render("Ab中ไทย", 32, false, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->h, static_cast<int>(std::lround(fonts->LineHeight(32))));
  EXPECT_NEAR(s->w, fonts->Measure("Ab中ไทย", 32, false), 3);
  int inked = 0;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) inked += (static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] >> 24) > 128;
  EXPECT_GT(inked, 100);
  SDL_FreeSurface(s);
  SDL_Surface* o = fonts->Render("Ab", 32, false, 3);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->h, static_cast<int>(std::lround(fonts->LineHeight(32))) + 6);
  SDL_FreeSurface(o);
}

namespace {

// A 200 x 100 software render target; pixels read back as 0xAARRGGBB.
class SoftwareTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    surface = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    ren = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(ren, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    SDL_DestroyRenderer(ren);
    SDL_FreeSurface(surface);
  }
  Uint32 At(int x, int yUp) const {  // engine coordinates, y up
    return static_cast<Uint32*>(surface->pixels)[(99 - yUp) * surface->pitch / 4 + x] & 0xFFFFFF;
  }
  static DrawCmd Quad(Rect r, Color c) { return QuadCmd(r, c); }
  SDL_Surface* surface = nullptr;
  SDL_Renderer* ren = nullptr;
};

}  // namespace

TEST_F(SoftwareTarget, QuadsFillWithTheirColourInsideTheirClip) {
  sdl::Renderer r(ren, nullptr);
  DrawList dl;
  dl.clearColor = {0, 0, 1, 1};
  dl.commands.push_back(Quad({10, 10, 50, 30}, {1, 0, 0, 1}));  // red, bottom-left
  DrawCmd clipped = Quad({100, 0, 100, 100}, {0, 1, 0, 1});
  clipped.clipped = true;
  clipped.clip = {120, 20, 40, 40};
  dl.commands.push_back(clipped);
  r.Draw(dl, 200, 100);
  EXPECT_EQ(At(30, 20), 0xFF0000u);
  EXPECT_EQ(At(5, 5), 0x0000FFu);      // clear colour
  EXPECT_EQ(At(30, 45), 0x0000FFu);    // above the red quad: y is flipped correctly
  EXPECT_EQ(At(140, 40), 0x00FF00u);   // inside the clip
  EXPECT_EQ(At(110, 40), 0x0000FFu);   // quad, but outside the clip
  EXPECT_EQ(At(140, 80), 0x0000FFu);
}

TEST_F(SoftwareTarget, MissingSpritesDrawAsTheirColourAndWarnOnce) {
  sdl::Renderer r(ren, nullptr);
  DrawList dl;
  DrawCmd cmd = Quad({0, 0, 200, 100}, {1, 1, 0, 1});
  cmd.kind = DrawKind::Sprite;
  cmd.sprite = "UI/no_such_sprite";
  dl.commands.push_back(cmd);
  LogCapture log;
  r.Draw(dl, 200, 100);
  r.Draw(dl, 200, 100);
  EXPECT_EQ(At(100, 50), 0xFFFF00u);
  int warnings = 0;
  for (auto& l : log.Lines()) warnings += l.text == "sprite 'UI/no_such_sprite' not found";
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(sdl::SpriteFile("../etc/passwd"), "");
  EXPECT_EQ(sdl::SpriteFile("/etc/passwd"), "");
  EXPECT_NE(sdl::SpriteFile("UI/rounded"), "");
}

TEST_F(SoftwareTarget, SvgSpritesRasteriseAtTheirDrawnSize) {
  sdl::Renderer r(ren, nullptr);
  DrawList dl;
  dl.clearColor = {0, 0, 0, 1};
  DrawCmd cmd = Quad({50, 0, 100, 100}, {1, 1, 1, 1});
  cmd.kind = DrawKind::Sprite;
  cmd.sprite = "UI/knob";  // white disc with a grey centre
  dl.commands.push_back(cmd);
  r.Draw(dl, 200, 100);
  EXPECT_EQ(At(100, 50) & 0xFF, 0xEAu);  // the inner circle's #d8deea
  EXPECT_EQ(At(100, 90), 0xFFFFFFu);     // the outer ring
  EXPECT_EQ(At(52, 2), 0x000000u);       // outside the disc, in the corner
}

TEST(AppOptionsTest, ParsesTheReviewFlagsAndRejectsBadOnes) {
  char prog[] = "bv";
  auto parse = [&](std::vector<std::string> args) {
    std::vector<char*> argv{prog};
    for (auto& a : args) argv.push_back(a.data());
    return ParseAppOptions(static_cast<int>(argv.size()), argv.data(), {"--autoplay"});
  };
  AppOptions o = parse({"--screenshot", "out.png", "--stats", "--size", "720x1280", "--autoplay"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.screenshot, "out.png");
  EXPECT_EQ(o.frames, 60);  // a screenshot needs a frame count: 60 by default
  EXPECT_TRUE(o.stats);
  EXPECT_EQ(o.windowWidth, 720);
  EXPECT_EQ(o.windowHeight, 1280);
  EXPECT_EQ(parse({"--frames", "5", "--headless"}).frames, 5);
  EXPECT_EQ(parse({"--frames", "0"}).error, "--frames needs a positive whole number, got '0'");
  EXPECT_EQ(parse({"--frames"}).error, "--frames needs a value");
  EXPECT_EQ(parse({"--size", "wide"}).error, "--size needs WxH, got 'wide'");
  EXPECT_EQ(parse({"--bogus"}).error, "unknown option '--bogus'");
}

// dp must mean the same length on the display whatever the window's size:
// the screen's density follows the scale the screen is drawn at.
TEST(AppOptionsTest, TheScreensDensityFollowsTheWindowsScale) {
  struct Case {
    float displayDpi;
    int outW, outH;
    float screenDpi;
  };
  const Case cases[] = {
      {96, 540, 960, 192},    // half size: two screen pixels per display pixel
      {96, 1080, 1920, 96},   // full size
      {96, 1080, 960, 192},   // a wide window letterboxes by its height
      {144, 2160, 3840, 72},  // twice the size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.outW) + "x" + std::to_string(c.outH));
    EXPECT_FLOAT_EQ(ScreenDpiInWindow(c.displayDpi, c.outW, c.outH, 1080, 1920), c.screenDpi);
  }
}

TEST(FrameStatsTest, PercentilesUseNearestRank) {
  std::vector<double> v;
  for (int i = 1; i <= 100; ++i) v.push_back(i / 1000.0);
  EXPECT_DOUBLE_EQ(FrameStats::Percentile(v, 50), 0.050);
  EXPECT_DOUBLE_EQ(FrameStats::Percentile(v, 99), 0.099);
  v.push_back(1.0);  // one long stall among 101 frames shows in p99 only when it is over 1 %
  EXPECT_DOUBLE_EQ(FrameStats::Percentile(v, 99), 0.100);
  EXPECT_DOUBLE_EQ(FrameStats::Percentile({}, 50), 0);
  EXPECT_DOUBLE_EQ(FrameStats::Percentile({0.02}, 99), 0.02);
}

TEST(HeadlessAppTest, RunsTheSceneForTheAskedFramesWithoutAWindow) {
  Log::SetEcho(false);
  Engine::Instance().Reset();
  AppOptions o;
  o.headless = true;
  o.frames = 12;
  int built = 0, frames = 0;
  EXPECT_EQ(RunApp(o, [&] { ++built; }, [&](int) { ++frames; }), 0);
  EXPECT_EQ(built, 1);
  EXPECT_EQ(frames, 12);
  EXPECT_EQ(Time::frameCount(), 12);
  Engine::Instance().Reset();
}

// The window's minimise and restore reach the native application's state
// listeners through the real event loop (SDL's dummy video driver, no display).
TEST(WindowedAppTest, MinimiseAndRestoreReachTheStateListeners) {
  struct Recorder : native::ApplicationStateListener {
    std::vector<std::string> seen;
    void onForeground() override { seen.push_back("foreground"); }
    void onBackground() override { seen.push_back("background"); }
  };
  Log::SetEcho(false);
  Engine::Instance().Reset();
  Application::Reset();
  bvtest::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  auto recorder = std::make_shared<Recorder>();
  native::MyApplication::setStateListener(recorder);
  AppOptions o;
  o.frames = 5;
  auto push = [](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    SDL_PushEvent(&e);
  };
  // Events pushed during a frame are read at the start of the next one.
  const int code = RunApp(o, [] {}, [&](int frame) {
    if (frame == 1) push(SDL_WINDOWEVENT_MINIMIZED);
    if (frame == 2) push(SDL_WINDOWEVENT_RESTORED);
    if (frame == 3) push(SDL_WINDOWEVENT_FOCUS_LOST);
  });
  if (recorder->seen.empty() && code != 0) GTEST_SKIP() << "no SDL dummy video driver";
  EXPECT_EQ(recorder->seen, (std::vector<std::string>{"background", "foreground", "background"}));
  native::MyApplication::Reset();
  Application::Reset();
  Engine::Instance().Reset();
}

// Behind a loading picture the scene builds on a thread while the window and
// renderer are made; with or without one, the build runs once, before the
// first frame, and every frame runs (SDL's dummy driver: no GL, so the
// game's window falls back to SDL's own renderer).
TEST(WindowedAppTest, TheSceneIsBuiltOnceBeforeTheFirstFrameWithOrWithoutALoadingPicture) {
  Log::SetEcho(false);
  bvtest::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  for (const int loadingColor : {-1, 0x0B1030}) {
    SCOPED_TRACE(loadingColor < 0 ? "no loading picture" : "a loading picture");
    Engine::Instance().Reset();
    Application::Reset();
    AppOptions o;
    o.frames = 4;
    o.loadingColor = loadingColor;
    int builds = 0;
    std::vector<int> framesSeen;
    bool builtBeforeFirstFrame = false;
    const int code = RunApp(
        o,
        [&] {
          ++builds;
          GameObject::Create("built");
        },
        [&](int frame) {
          if (frame == 0) builtBeforeFirstFrame = builds == 1 && Scene::Current().Find("built") != nullptr;
          framesSeen.push_back(frame);
        });
    if (framesSeen.empty() && code != 0) GTEST_SKIP() << "no SDL dummy video driver";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(builtBeforeFirstFrame);
    EXPECT_EQ(framesSeen, (std::vector<int>{0, 1, 2, 3}));
  }
  Application::Reset();
  Engine::Instance().Reset();
}
