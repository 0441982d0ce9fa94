/*
 * Layers a player store, a ScoreManager and an EffectManager on the board fixture, with helpers
 * that load a small level and list the effects and texts now alive. The store, the level manager
 * and the resource overrides are process-wide, so SetUp replaces them and TearDown puts them back.
 * A derived fixture runs this SetUp before its own steps and this TearDown after them.
 */
#pragma once
// The board fixture with the score and effect managers attached and a fresh
// in-memory player store; levels are served from memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/camera_shake.h"
#include "game/effect_manager.h"
#include "game/player_store.h"
#include "game/score_manager.h"
#include "level_test_util.h"
#include "platform/resources.h"
#include "board_fixture.h"

namespace score_test {

class ScoreTest : public board_test::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    LevelManager::Instance() = LevelManager();
    CameraShake::ResetStatics();
    auto owned = std::make_unique<MemoryPlayerStore>();
    // Taken before the move, which leaves `owned` empty. PlayerStore owns the object, so this
    // pointer is good only until the next Install.
    store = owned.get();
    PlayerStore::Install(std::move(owned));
    score = engine::GameObject::Create("ScoreManager")->AddComponent<ScoreManager>();
    score->Attach(*board);
    effects = engine::GameObject::Create("EffectManager")->AddComponent<EffectManager>();
    effects->Attach(*board);
  }
  void TearDown() override {
    // The event outlives the scene. A score still subscribed after LevelStart would be called by
    // round changes in later cases.
    GameSetting::BallShootRoundChangeEvent().RemoveEventHandler(score, &ScoreManager::ReRound);
    PlayerStore::Install(nullptr);
    LevelManager::Instance() = LevelManager();
    engine::Resources::ClearOverrides();
    engine::Resources::SetRoot("");
    BoardTest::TearDown();
  }

  // Level 1 with `blocks` one-life blocks and star multiplier `multiple`:
  // thresholds blocks x multiple, 70 % and 5 % of it.
  void LoadLevel(int blocks, int multiple) {
    engine::Resources::SetRoot(BV_TEST_DATA_DIR "/no-assets");
    engine::Resources::ClearOverrides();
    // Two rows of 11 cells; more than 22 blocks are cut to 22.
    std::vector<int> types(22, 0), lives(22, 0);
    for (int i = 0; i < blocks && i < 22; ++i) types[i] = 1, lives[i] = 1;
    ASSERT_TRUE(engine::Resources::Override("map/gamedata_savelv", "1, 20, " + std::to_string(multiple) + "\n"));
    ASSERT_TRUE(engine::Resources::Override(
        "map/mapdata1", level_test::MapText(level_test::Values(types), level_test::Values(lives))));
    LevelManager::Instance().currLevel(1);
    // Factor 1 and no extra balls leave lives and ball count as written.
    ASSERT_TRUE(LevelManager::Instance().LoadMapData({1.0f, 0}));
  }

  // Every effect object of a template now in the scene.
  std::vector<engine::GameObject*> Effects(const std::string& path) const {
    // Objects waiting to be destroyed can still turn up in the search, so they are left out.
    std::vector<engine::GameObject*> out;
    for (EffectVisual* v : engine::Scene::Current().FindObjectsOfType<EffectVisual>(true))
      if (v->kind == path && !v->gameObject()->destroyPending()) out.push_back(v->gameObject());
    return out;
  }
  std::vector<ScoreText*> Texts() const {
    std::vector<ScoreText*> out;
    for (ScoreText* t : engine::Scene::Current().FindObjectsOfType<ScoreText>(true))
      if (!t->gameObject()->destroyPending()) out.push_back(t);
    return out;
  }

  MemoryPlayerStore* store = nullptr;
  ScoreManager* score = nullptr;
  EffectManager* effects = nullptr;
};

}  // namespace score_test
