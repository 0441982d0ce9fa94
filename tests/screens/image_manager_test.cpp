// The shared sprite catalogue built from its shipped template.
#include "screens/image_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_setting.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "screens_fixture.h"

namespace {

// Gives each test an engine without a live catalogue and gathers the tips raised through
// GameSetting, so a test can check both the sprite returned and what the player was told.
class ImageManagerTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    engine::Engine::Instance().Reset();
    // Some tests override the catalogue's template, so cached templates are dropped before the
    // next Create.
    engine::Templates::ClearCache();
    GameSetting::ResetForTests();
    // The sink captures this fixture; TearDown resets GameSetting so that it does not outlive the
    // tips vector.
    GameSetting::SetTipsSink([this](const std::string& t) { tips.push_back(t); });
  }
  void TearDown() override {
    engine::Engine::Instance().Reset();
    GameSetting::ResetForTests();
    ScreensTest::TearDown();
  }
  std::vector<std::string> tips;
};

// Indexes start at one, and anything outside the list gives the first entry instead of an error.
// The lists differ in length, so 16 is the last ball but already past the props, while 17, 0 and
// -2 fall back in both.
TEST_F(ImageManagerTest, SkinsAndPropsCountFromOneAndFallBackToTheFirst) {
  ImageManager* images = ImageManager::Create();
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(ImageManager::Instance(), images);
  ASSERT_EQ(images->GetBallSkinLength(), 16);
  struct Case {
    int index;
    std::string ball, prop;
  };
  const std::vector<Case> cases = {
      {1, "Sprites/ball_1", "Sprites/prop_BackToLastMove"},
      {6, "Sprites/ball_6", "Sprites/prop_SuperAim"},
      {16, "Sprites/ball_16", "Sprites/prop_BackToLastMove"},  // past the six props
      {0, "Sprites/ball_1", "Sprites/prop_BackToLastMove"},
      {17, "Sprites/ball_1", "Sprites/prop_BackToLastMove"},
      {-2, "Sprites/ball_1", "Sprites/prop_BackToLastMove"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(images->GetSpriteByBallIndex(c.index), c.ball) << c.index;
    EXPECT_EQ(images->GetPropSpriteById(c.index), c.prop) << c.index;
  }
  EXPECT_EQ(images->RedPacketSprite, "Sprites/red_packet");
  EXPECT_EQ(images->DiamondSprite, "Sprites/diamond");

  engine::Engine::Instance().Reset();
  EXPECT_EQ(ImageManager::Instance(), nullptr);  // gone with its object
}

// Block types are sparse: 25 and 1001 exist while 15 does not, so a type can't be judged by its
// range. A missing one gives an empty name and reports the same line twice, as an error in the log
// and as a tip.
TEST_F(ImageManagerTest, BlockSpritesByTypeAndTheErrorForAMissingType) {
  ImageManager* images = ImageManager::Create();
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images->GetSpriteByBlockType(1), "Sprites/block_1");
  EXPECT_EQ(images->GetSpriteByBlockType(25), "Sprites/block_25");
  EXPECT_EQ(images->GetSpriteByBlockType(1001), "Sprites/block_1001");
  EXPECT_TRUE(tips.empty());

  engine::LogCapture log;
  for (int missing : {15, 0, -1}) {
    // The number is joined straight to the message, so type 15 must produce 15类型的砖块没有.
    const std::string line = std::to_string(missing) + "类型的砖块没有";
    EXPECT_EQ(images->GetSpriteByBlockType(missing), "");
    EXPECT_TRUE(log.Contains(line)) << line;
    // Tips pile up across the loop, so only the latest belongs to this type.
    EXPECT_EQ(tips.back(), line);
  }
  for (const auto& l : log.Lines()) EXPECT_EQ(l.level, engine::LogLevel::Error) << l.text;
}

// Collects every path the catalogue can hand out, then looks for a file behind each, as either svg
// or png.
TEST_F(ImageManagerTest, EverySpriteOfTheCatalogueIsShipped) {
  ImageManager* images = ImageManager::Create();
  ASSERT_NE(images, nullptr);
  std::vector<std::string> paths = images->ballsSprites;
  paths.insert(paths.end(), images->propSprites.begin(), images->propSprites.end());
  for (const std::string* p : {&images->RedPacketSprite, &images->DiamondSprite, &images->haveLockArrowSprite,
                               &images->unLockArrowSprite})
    paths.push_back(*p);
  ASSERT_NE(images->imageBlock, nullptr);
  // Without a lower bound, an empty container would let the loop below check no blocks and still
  // pass.
  EXPECT_GT(images->imageBlock->childCount(), 40);
  // Children are named by their block type, so each name must be a number; stoi throws on anything
  // else and fails the test.
  for (auto& child : images->imageBlock->children()) paths.push_back(images->GetSpriteByBlockType(std::stoi(child->name())));
  for (const std::string& p : paths)
    EXPECT_TRUE(engine::Resources::FindFile(p, {".svg", ".png"})) << p << " is not shipped";
  // An unknown block type would have raised a tip, so this confirms that each child was found
  // under its own name.
  EXPECT_TRUE(tips.empty());
}

// With empty lists there is no first entry to fall back to, so even index 1 gives an empty name,
// and a catalogue without a block container must answer the same way.
TEST_F(ImageManagerTest, AnEmptyCatalogueAnswersAbsent) {
  engine::Resources::Override(ImageManager::kTemplate, R"({"components": [{"type": "ImageManager"}]})");
  ImageManager* images = ImageManager::Create();
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images->GetBallSkinLength(), 0);
  EXPECT_EQ(images->GetSpriteByBallIndex(1), "");
  EXPECT_EQ(images->GetPropSpriteById(1), "");
  EXPECT_EQ(images->GetSpriteByBlockType(1), "");  // no ImageBlock at all
}

}  // namespace

namespace {

// Screens ask the live catalogue, and fall back to the shipped names without one.
TEST_F(ImageManagerTest, ScreensAskTheLiveCatalogue) {
  // No catalogue has been created yet in this test, so these three answers come from the built-in
  // names.
  EXPECT_EQ(ImageManager::BallSprite(3), "Sprites/ball_3");
  EXPECT_EQ(ImageManager::PropSprite(PropsType::SuperAim), "Sprites/prop_SuperAim");
  EXPECT_EQ(ImageManager::LockArrowSprite(true), "UI/Selection/arrow_locked");
  // These values differ from the built-in ones, so each answer below shows which source it came
  // from.
  engine::Resources::Override(ImageManager::kTemplate, R"({"components": [{"type": "ImageManager",
      "ballsSprites": ["Sprites/ball_7", "Sprites/ball_8"], "propSprites": ["Sprites/prop_SuperAim"],
      "haveLockArrowSprite": "Sprites/lock", "unLockArrowSprite": "Sprites/check"}]})");
  ASSERT_NE(ImageManager::Create(), nullptr);
  EXPECT_EQ(ImageManager::BallSprite(2), "Sprites/ball_8");
  EXPECT_EQ(ImageManager::BallSprite(3), "Sprites/ball_7");  // past the list: the first
  // Entries count by position and not by name: the only prop listed answers for BackToLastMove
  // although its file is named after SuperAim.
  EXPECT_EQ(ImageManager::PropSprite(PropsType::BackToLastMove), "Sprites/prop_SuperAim");
  EXPECT_EQ(ImageManager::LockArrowSprite(true), "Sprites/lock");
  EXPECT_EQ(ImageManager::LockArrowSprite(false), "Sprites/check");
}

}  // namespace
