// Screen-fitting widgets, the pulse and the frame-rate labels.
#include "screens/screen_widgets.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/application.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::Vec2;

// Checks how widgets size themselves to the screen and its sprites, how the scale pulse runs over
// time, and what the frame-rate labels print. The tests write small sprite files into a temporary
// folder registered as a resource root, build the objects that carry a widget, then read back the
// resulting size, scale or text. Sizing is mostly checked straight after the component is added,
// while timed behaviour is driven by stepping the engine by hand. Engine, application, screen and
// resource roots are shared state, so they are set up before each test.
class ScreenWidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Engine::Instance().Reset();
    engine::Application::Reset();
    // Every test starts from this portrait size, which also undoes the sizes that the canvas test
    // leaves behind.
    engine::Screen::SetSize(1080, 1920);
    engine::Resources::AddRoot(dir.path());
  }
  // Runs before the fixture's members are destroyed, so the root is unregistered while its folder
  // still exists.
  void TearDown() override {
    engine::Resources::RemoveRoot(dir.path());
    engine::Engine::Instance().Reset();
    engine::Application::Reset();
  }
  // The attributes go unchanged into the root tag, so each test decides which size hints exist.
  // The temporary stream closes at the end of the statement, leaving the file complete for the
  // next read.
  void WriteSvg(const std::string& name, const std::string& attrs) {
    std::filesystem::create_directories(dir / "Sprites");
    std::ofstream(dir / ("Sprites/" + name + ".svg")) << "<svg xmlns=\"http://www.w3.org/2000/svg\" " << attrs
                                                      << "><rect/></svg>";
  }
  // Writes just the first 24 bytes of a PNG: signature, header length and type, then width at byte
  // 16 and height at byte 20. That is enough to read a size from but holds no pixels to decode.
  void WritePng(const std::string& name, uint32_t w, uint32_t h) {
    std::filesystem::create_directories(dir / "Sprites");
    unsigned char b[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (int i = 0; i < 4; ++i) {
      // PNG stores sizes with the high byte first: 1242 is 0x04DA, so bytes 16 to 19 become 00 00
      // 04 DA.
      b[16 + i] = static_cast<unsigned char>(w >> (24 - 8 * i));
      b[20 + i] = static_cast<unsigned char>(h >> (24 - 8 * i));
    }
    // Binary mode keeps the newline bytes in the signature from being translated on platforms that
    // do so.
    std::ofstream(dir / ("Sprites/" + name + ".png"), std::ios::binary).write(reinterpret_cast<char*>(b), 24);
  }
  static void Frame() { engine::Engine::Instance().Step(1.0 / 60.0); }

  bvtest::TempDir dir;
};

TEST_F(ScreenWidgetsTest, SpriteSizesComeFromTheFiles) {
  WriteSvg("a", "width=\"300\" height=\"200\" viewBox=\"0 0 30 20\"");
  WriteSvg("b", "viewBox=\"0 0 64 48\"");
  WriteSvg("c", "");
  WritePng("d", 1242, 2688);
  // Explicit width and height win over the 30 x 20 viewBox; the next sprite has only a viewBox, so
  // that supplies the size.
  EXPECT_EQ(SpritePixelSize("Sprites/a"), Vec2(300, 200));
  EXPECT_EQ(SpritePixelSize("Sprites/b"), Vec2(64, 48));
  EXPECT_EQ(SpritePixelSize("Sprites/c"), std::nullopt);
  EXPECT_EQ(SpritePixelSize("Sprites/d"), Vec2(1242, 2688));
  EXPECT_EQ(SpritePixelSize("Sprites/none"), std::nullopt);
  EXPECT_EQ(SpritePixelSize(""), std::nullopt);
}

TEST_F(ScreenWidgetsTest, CanvasFixMatchesHeightOnlyOnWideScreens) {
  struct Case {
    int w, h;
    float match;
  };
  // The last two cases bracket the switch point: 1080 / 1458 is about 0.7407 and still matches
  // width, 1080 / 1457 is about 0.7412 and matches height.
  for (Case c : {Case{1080, 1920, 0}, Case{1536, 2048, 1}, Case{1080, 1458, 0}, Case{1080, 1457, 1}}) {
    engine::Screen::SetSize(c.w, c.h);
    engine::GameObject* go = engine::CreateUIObject("Canvas", nullptr);
    go->AddComponent<engine::Canvas>();
    auto* scaler = go->AddComponent<engine::CanvasScaler>();
    // Starts at a value that no case expects, so a fix that changed nothing would fail.
    scaler->matchWidthOrHeight = 0.5f;
    go->AddComponent<CanvasFix>();
    EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, c.match) << c.w << "x" << c.h;
    engine::DestroyImmediate(go);
  }
}

TEST_F(ScreenWidgetsTest, ImageAutoSizeCoversTheSurface) {
  struct Case {
    int sw, sh;      // sprite pixels
    Vec2 expected;   // on the 1080 x 1920 reference canvas
  };
  // A tall sprite fits the width, a wide one the height; both cover.
  for (Case c : {Case{1080, 2400, {1080, 2400}}, Case{2000, 1000, {3840, 1920}}, Case{540, 960, {1080, 1920}}}) {
    // The expected scale is the larger of 1080 / width and 1920 / height. For 2000 x 1000 that is
    // max(0.54, 1.92) = 1.92, giving 3840 x 1920.
    WritePng("bg", c.sw, c.sh);
    engine::GameObject* canvas = engine::CreateUIObject("Canvas", nullptr);
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::CanvasScaler>();
    engine::GameObject* go = engine::CreateUIObject("Bg", canvas);
    // The sprite is set before the sizing component is added, because the result is read with no
    // frame in between.
    go->AddComponent<engine::Image>()->sprite = "Sprites/bg";
    go->AddComponent<ImageAutoSize>();
    auto size = go->GetComponent<engine::RectTransform>()->sizeDelta();
    EXPECT_NEAR(size.x, c.expected.x, 0.5f) << c.sw << "x" << c.sh;
    EXPECT_NEAR(size.y, c.expected.y, 0.5f) << c.sw << "x" << c.sh;
    engine::DestroyImmediate(canvas);
  }
}

TEST_F(ScreenWidgetsTest, ImageAutoSizeWaitsForTheEndOfFrameWhenTheScalerMatchesHeight) {
  WritePng("bg", 1080, 2400);
  engine::GameObject* canvas = engine::CreateUIObject("Canvas", nullptr);
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::CanvasScaler>()->matchWidthOrHeight = 1;
  engine::GameObject* go = engine::CreateUIObject("Bg", canvas);
  go->AddComponent<engine::Image>()->sprite = "Sprites/bg";
  go->AddComponent<ImageAutoSize>();
  auto* rt = go->GetComponent<engine::RectTransform>();
  EXPECT_EQ(rt->sizeDelta(), Vec2(100, 100));  // not yet
  Frame();
  EXPECT_NEAR(rt->sizeDelta().x, 1080, 0.5f);
  EXPECT_NEAR(rt->sizeDelta().y, 2400, 0.5f);
}

TEST_F(ScreenWidgetsTest, BackgroundGrowsOnlyWhenTheSpriteIsTallerThanTheScreen) {
  struct Case {
    int sw, sh;
    float scale;
  };
  // 720 x 1600 on 1080 x 1920: |1080 - 720| / 720 + 1 = 1.5. 1080 x 1440 is wider: unchanged.
  for (Case c : {Case{720, 1600, 1.5f}, Case{1080, 1440, 1.0f}, Case{1440, 3200, 1.25f}}) {
    WritePng("world", c.sw, c.sh);
    // For 1440 x 3200 the same formula gives |1080 - 1440| / 1440 + 1 = 1.25: a sprite wider than
    // the screen in pixels still grows, since the difference is taken as an absolute value.
    engine::GameObject* go = engine::GameObject::Create("Background");
    go->AddComponent<engine::SpriteRenderer>()->sprite = "Sprites/world";
    go->AddComponent<BackGroundAutoSize>();
    EXPECT_FLOAT_EQ(go->transform().localScale().x, c.scale) << c.sw << "x" << c.sh;
    EXPECT_FLOAT_EQ(go->transform().localScale().y, c.scale);
    engine::DestroyImmediate(go);
  }
}

TEST_F(ScreenWidgetsTest, BreathingPulseLoopsBetweenRestAndAnimValue) {
  engine::GameObject* go = engine::GameObject::Create("Badge");
  // Kept inactive until the animation type is set, so the component first becomes active with its
  // final type.
  go->SetActive(false);
  auto* anim = go->AddComponent<ImageAnim>();
  anim->currAnimType = ImageAnim::AnimType::HuXi;
  go->SetActive(true);
  engine::Engine::Instance().Advance(0.6);
  EXPECT_NEAR(go->transform().localScale().x, 1.05f, 0.01f);  // linear, halfway
  engine::Engine::Instance().Advance(0.6);
  EXPECT_NEAR(go->transform().localScale().x, 1.1f, 0.01f);
  engine::Engine::Instance().Advance(1.2);
  EXPECT_NEAR(go->transform().localScale().x, 1.0f, 0.01f);  // yoyo back

  // With the type left at its default, the scale stays at rest.
  engine::GameObject* still = engine::GameObject::Create("Still");
  still->AddComponent<ImageAnim>();
  engine::Engine::Instance().Advance(0.6);
  EXPECT_FLOAT_EQ(still->transform().localScale().x, 1.0f);
}

TEST_F(ScreenWidgetsTest, UIFPSMakesItsLabelAndReportsEverySecond) {
  engine::GameObject* canvas = engine::CreateUIObject("Canvas", nullptr);
  canvas->AddComponent<engine::Canvas>();
  engine::GameObject* go = engine::CreateUIObject("Fps", canvas);
  // No text component is added here: the widget has to provide its own label, with placeholder
  // text until the first report.
  auto* fps = go->AddComponent<UIFPS>();
  ASSERT_NE(fps->_text, nullptr);
  EXPECT_EQ(fps->_text->text(), "FPS: 99, 99 ms");
  EXPECT_FLOAT_EQ(fps->_text->fontSize, 40);
  for (int i = 0; i < 30; ++i) engine::Engine::Instance().Step(1.0 / 30.0);
  EXPECT_EQ(fps->_text->text(), "FPS: 30.00, 33.33 ms");
  // A clean 60.00 shows that counting restarts after each report; 90 frames over both seconds
  // would average 45.
  for (int i = 0; i < 60; ++i) engine::Engine::Instance().Step(1.0 / 60.0);
  EXPECT_EQ(fps->_text->text(), "FPS: 60.00, 16.67 ms");
}

TEST_F(ScreenWidgetsTest, FpsDisplayShowsWholeFramesPerSecondEveryHalfSecond) {
  engine::GameObject* canvas = engine::CreateUIObject("Canvas", nullptr);
  canvas->AddComponent<engine::Canvas>();
  engine::GameObject* go = engine::CreateUIObject("Fps", canvas);
  // Unlike UIFPS, this widget writes to a text component already on its own object.
  auto* label = go->AddComponent<engine::Text>();
  go->AddComponent<FpsDisplay>();
  // Frame lengths that add up exactly, so the half second ends on a frame.
  for (int i = 0; i < 15; ++i) engine::Engine::Instance().Step(1.0 / 32.0);
  EXPECT_EQ(label->text(), "");  // not half a second yet
  engine::Engine::Instance().Step(1.0 / 32.0);
  EXPECT_EQ(label->text(), "FPS：32");
  // 32 frames of 1/64 s fill exactly one more half second.
  for (int i = 0; i < 32; ++i) engine::Engine::Instance().Step(1.0 / 64.0);
  EXPECT_EQ(label->text(), "FPS：64");
}

}  // namespace
