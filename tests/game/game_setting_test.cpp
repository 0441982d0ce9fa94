/*
 * Exercises the process-wide GameSetting state (play-field bounds, mute switches, events, debug
 * flag, tips) together with its direction and block-cloning helpers, and the walls BoundManager
 * builds from the bounds. Tests replace the camera provider, config or tips sink as they need and
 * then read the results back through the static getters. Bounds come from a setter or, when unset,
 * from the camera; BoundManager::Init turns them into colliders, which the last test probes with
 * circle casts.
 */
#include <gtest/gtest.h>

#include <set>

#include "board_fixture.h"
#include "config/config_manager.h"
#include "game/bound_manager.h"
#include "game/game_setting.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/prefs.h"

namespace {

// GameSetting is reached through static calls, so its state outlives a test. Resetting on both
// sides keeps a bound, mute flag or tips sink set in one test from changing the result of another.
class GameSettingTest : public ::testing::Test {
 protected:
  void SetUp() override { board_test::ResetGameState(); }
  void TearDown() override { board_test::ResetGameState(); }
};

TEST_F(GameSettingTest, UnsetBoundsComeFromTheCameraOnce) {
  EXPECT_FLOAT_EQ(GameSetting::GetRightBound(), 5.4f);
  EXPECT_FLOAT_EQ(GameSetting::GetLeftBound(), -5.4f);
  EXPECT_FLOAT_EQ(GameSetting::GetTopBound(), 9.6f);
  EXPECT_FLOAT_EQ(GameSetting::GetBottomBound(), -9.6f);
  // Kept once derived, even when the camera changes later.
  int conversions = 0;
  // This camera would put the right bound at 100 * 0.5 = 50, so reading 5.4 again, with no
  // conversion counted, proves that the stored value is used.
  GameSetting::SetCameraProvider({{100, 200}, [&](engine::Vec2 p) {
                                    ++conversions;
                                    return p * 0.5f;
                                  }});
  EXPECT_FLOAT_EQ(GameSetting::GetRightBound(), 5.4f);
  EXPECT_EQ(conversions, 0);
}

TEST_F(GameSettingTest, SetBoundsAreNeverRecomputed) {
  int conversions = 0;
  GameSetting::SetCameraProvider({{100, 200}, [&](engine::Vec2 p) {
                                    ++conversions;
                                    return p * 0.5f;
                                  }});
  GameSetting::SetRightBound(3.25f);
  GameSetting::SetBottomBound(-7.0f);
  EXPECT_FLOAT_EQ(GameSetting::GetRightBound(), 3.25f);
  EXPECT_FLOAT_EQ(GameSetting::GetBottomBound(), -7.0f);
  EXPECT_EQ(conversions, 0);
  // The two bounds left unset are still derived on first read: left is -(100 * 0.5) = -50 and top
  // is 200 * 0.5 = 100, one conversion apiece.
  EXPECT_FLOAT_EQ(GameSetting::GetLeftBound(), -50.0f);
  EXPECT_FLOAT_EQ(GameSetting::GetTopBound(), 100.0f);
  EXPECT_EQ(conversions, 2);
}

TEST_F(GameSettingTest, SoundAndMusicSwitchesAreStoredAndAnnounced) {
  EXPECT_FALSE(GameSetting::IsSoundMute());
  EXPECT_FALSE(GameSetting::IsMusicMute());
  int sound = 0, music = 0;
  auto a = GameSetting::SoundChangeFEvent().Subscribe([&] { ++sound; });
  auto b = GameSetting::MusicChangeFEvent().Subscribe([&] { ++music; });
  GameSetting::IsSoundMute(true);
  EXPECT_TRUE(GameSetting::IsSoundMute());
  // The stored value is the inverse of the mute flag: muted is 0, audible is 1. The fallback of -1
  // tells a stored 0 from a missing key.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Sound", -1), 0);
  EXPECT_EQ(sound, 1);
  EXPECT_EQ(music, 0);
  GameSetting::IsMusicMute(true);
  GameSetting::IsMusicMute(false);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Music", -1), 1);
  EXPECT_FALSE(GameSetting::IsMusicMute());
  EXPECT_EQ(music, 2);
  // The handlers capture the two counters by reference, so they are released while those locals
  // still exist.
  a->Release();
  b->Release();
}

TEST_F(GameSettingTest, FourteenDistinctEvents) {
  // A set of addresses: two accessors sharing one event object would collapse into one entry and
  // bring the size below 14.
  std::set<GameSetting::Event*> events{
      &GameSetting::LevelChangeFEvent(),         &GameSetting::AddSpeedFEvent(),
      &GameSetting::PlayerDiamondChangeFEvent(), &GameSetting::SoundChangeFEvent(),
      &GameSetting::MusicChangeFEvent(),         &GameSetting::PlayerBallChangeFEvent(),
      &GameSetting::BallFlyStateChangeEvent(),   &GameSetting::BallShootRoundChangeEvent(),
      &GameSetting::PropsNumChangeEvent(),       &GameSetting::PlayerCurrLevelTotalScoreChange(),
      &GameSetting::BlockWarningEvent(),         &GameSetting::ConfigLoadOverEvent(),
      &GameSetting::SuperAimChangeEvent(),       &GameSetting::MapPreviewWindowCloseEvent()};
  EXPECT_EQ(events.size(), 14u);
  EXPECT_EQ(&GameSetting::AddSpeedFEvent(), &GameSetting::AddSpeedFEvent());
}

TEST_F(GameSettingTest, DebugTipsAndDirections) {
  EXPECT_FALSE(GameSetting::isDebug());
  BrickConfig config;
  config.isOpenDebug = true;
  // The flag follows the loaded config: it was false just before and turns true without any other
  // call.
  ConfigManager<BrickConfig>::Instance().SetLoadedConfig(config);
  EXPECT_TRUE(GameSetting::isDebug());

  GameSetting::ShowTips("nobody listens");  // no toast wired: nothing happens
  std::vector<std::string> tips;
  GameSetting::SetTipsSink([&](const std::string& t) { tips.push_back(t); });
  GameSetting::ShowTips("宝石不足");
  // One entry, not two: the tip shown before the sink was set is dropped, not queued for later.
  EXPECT_EQ(tips, (std::vector<std::string>{"宝石不足"}));

  // The offset (3, 4) has length 5, which gives (0.6, 0.8).
  const engine::Vec2 d = GameSetting::GetSpeedDir({1, 1}, {4, 5});
  EXPECT_FLOAT_EQ(d.x, 0.6f);
  EXPECT_FLOAT_EQ(d.y, 0.8f);
  // Equal points have no direction. The zero vector is expected here, where plain normalising
  // would divide by zero.
  EXPECT_EQ(GameSetting::GetSpeedDir({2, 2}, {2, 2}), engine::Vec2(0, 0));
}

TEST_F(GameSettingTest, DeepCloneKeepsShapeAndPlacesButNotIdentity) {
  BlockRows rows{{BlockData::Create(0, 0), BlockData::Create(0, 1)}, {BlockData::Create(1, 0)}};
  rows[1][0]->Init(BlockType::_1_Normal, 4, false);
  BlockRows copy = GameSetting::DeepCloneBlockDataClass(rows);
  ASSERT_EQ(copy.size(), 2u);
  ASSERT_EQ(copy[0].size(), 2u);
  ASSERT_EQ(copy[1].size(), 1u);
  EXPECT_NE(copy[1][0].get(), rows[1][0].get());
  EXPECT_EQ(copy[1][0]->remainLife(), 4);
  EXPECT_EQ(copy[1][0]->rowIndex(), 1);
  // The original drops from 4 to 1 while the copy must keep 4, which fails if both rows share a
  // block.
  rows[1][0]->SubLife(3);
  EXPECT_EQ(copy[1][0]->remainLife(), 4);
}

TEST_F(GameSettingTest, WallsSurroundThePlayFieldAndTheFloorIsGround) {
  // The bounds have to be in place before Init, which positions and sizes the walls from them.
  GameSetting::SetLeftBound(-5);
  GameSetting::SetRightBound(5);
  GameSetting::SetTopBound(8);
  GameSetting::SetBottomBound(-8);
  auto* bounds = engine::GameObject::Create("bounds")->AddComponent<BoundManager>();
  bounds->Init();
  EXPECT_EQ(BoundManager::Instance(), bounds);
  EXPECT_FLOAT_EQ(bounds->boundRadius, 5);
  // Wall centres lie one boundRadius outside the bound: 8 + 5 = 13 for the top, -5 - 5 = -10 for
  // the left.
  EXPECT_EQ(bounds->TopBoundObj->transform().position(), engine::Vec3(0, 13, 0));
  EXPECT_EQ(bounds->LeftBoundObj->transform().position(), engine::Vec3(-10, 0, 0));
  EXPECT_EQ(bounds->BottomBoundObj->tag, "Ground");
  EXPECT_EQ(bounds->RightBoundObj->tag, "Bound");
  // Walls are 2 * 5 = 10 thick and 3 longer than the field side they cover: 10 + 3 = 13 wide, 16 +
  // 3 = 19 high.
  EXPECT_EQ(bounds->TopBoundObj->GetComponent<engine::BoxCollider2D>()->size, engine::Vec2(13, 10));
  EXPECT_EQ(bounds->LeftBoundObj->GetComponent<engine::BoxCollider2D>()->size, engine::Vec2(10, 19));
  engine::Physics2D::SyncTransforms();
  // A ball straight up meets the top wall's face exactly at the top bound.
  auto up = engine::Physics2D::CircleCast({0, 0}, 0.1307f, {0, 1}, 20, engine::LayerMask::GetMask({"Bound"}));
  ASSERT_TRUE(up.has_value());
  // The hit point lies on the wall's face, 13 - 5 = 8, not at the circle's centre, which stops one
  // radius short of it.
  EXPECT_FLOAT_EQ(up->point.y, 8.0f);
  auto down = engine::Physics2D::CircleCast({0, 0}, 0.1307f, {0, -1}, 20, engine::LayerMask::GetMask({"Ground"}));
  ASSERT_TRUE(down.has_value());
  EXPECT_EQ(down->collider->gameObject(), bounds->BottomBoundObj);
  EXPECT_FLOAT_EQ(down->point.y, -8.0f);
}

}  // namespace
