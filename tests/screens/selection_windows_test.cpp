// The level map and the map preview, opened from their real templates.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "config/config_manager.h"
#include "config/game_config.h"
#include "game/ball_manager.h"
#include "game/block.h"
#include "game/block_prefab.h"
#include "game/block_type.h"
#include "game/brick_manager.h"
#include "game/game_setting.h"
#include "game/level_manager.h"
#include "game/turn_state.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "screens/chose_level_window.h"
#include "screens/game_visuals.h"
#include "screens/map_preview_window.h"
#include "screens/player_data_manager.h"
#include "window_fixture.h"

namespace {

using orvia::uiframework::GameUIManager;
using orvia::uiframework::ResourcesMgr;
using Calls = std::vector<std::string>;

class SelectionTest : public WindowTest {
 protected:
  void SetUp() override {
    TurnState::Instance().Reset();
    ListPool::Instance().listPool.clear();
    WindowTest::SetUp();
    PlayerDataManager::SetBallSkinCountProvider([] { return 3; });

    auto& h = BrickManager::hooks();
    h = {};
    h.startConfigLoad = [] {};
    h.openWindow = [this](const std::string& w) { calls.push_back("open:" + w); };
    h.closeWindow = [this](const std::string& w) { calls.push_back("close:" + w); };
    h.levelStart = [this] { calls.push_back("levelStart"); };
    h.playerMaxLevel = [] { return PlayerDataManager::Instance().PlayerMaxLevel(); };
    BrickManager::holdStartUpChoice = true;
    director = engine::GameObject::Create("BrickManager")->AddComponent<BrickManager>();
    calls.clear();
  }
  void RegisterWindows() override { RegisterSelectionWindows(); }
  void BeforeSound() override { engine::Engine::Instance().Run(1); }  // the UI root is laid out, as at app start
  void TearDown() override {
    BrickManager::hooks() = {};
    BrickManager::holdStartUpChoice = false;
    PlayerDataManager::SetBallSkinCountProvider(nullptr);
    WindowTest::TearDown();
    engine::Audio::SetBackend(nullptr);
    GameSetting::ResetForTests();
    ConfigManager<BrickConfig>::Instance().Reset();
    TurnState::Instance().Reset();
    ListPool::Instance().listPool.clear();
  }

  std::shared_ptr<ChoseLevelWindow> OpenSelection(int maxLevel) {
    PlayerDataManager::Instance().PlayerMaxLevel(maxLevel);
    auto w = GameUIManager::GetInstance()->OpenUI<ChoseLevelWindow>();
    engine::Engine::Instance().Run(3);  // the jump settles after 0.02 s
    return w;
  }
  static LevelChoseListItem* Item(ChoseLevelWindow& w, int position) {
    return dynamic_cast<LevelChoseListItem*>(w._sameItemSizeListManager->ShownItem(position));
  }
  std::vector<std::string> Played() const {
    std::vector<std::string> out;
    for (const auto& p : headlessAudio->played()) out.push_back(p.clip);
    return out;
  }
  bool SelectionOpen() const { return GameUIManager::GetInstance()->GetUI<ChoseLevelWindow>() != nullptr; }

  BrickManager* director = nullptr;
  Calls calls;
};

TEST_F(SelectionTest, TheMapSizeAndOpeningRowFollowTheHighestLevel) {
  struct Case {
    int maxLevel, items, jump;
  };
  for (Case c : {Case{1, 105, 0}, Case{7, 110, 6}, Case{12, 115, 1}, Case{1200, 1240, 1189}, Case{1240, 1240, 1239}}) {
    EXPECT_EQ(ChoseLevelWindow::ListItemCount(c.maxLevel), c.items) << c.maxLevel;
    EXPECT_EQ(ChoseLevelWindow::JumpIndex(c.maxLevel), c.jump) << c.maxLevel;
  }
  auto w = OpenSelection(1200);
  ASSERT_NE(w->choseLevelCtrl, nullptr);
  SameItemListManager& list = *w->_sameItemSizeListManager;
  EXPECT_EQ(list.listDatas.size(), 1240u);
  EXPECT_EQ(list.currFirstItemIndex, 1185);  // the row of item 1189
  ASSERT_NE(Item(*w, 1189), nullptr);
  EXPECT_EQ(Item(*w, 1189)->levelNum, 1186);  // an odd row runs right to left
  EXPECT_LE(ListPool::Instance().LiveItemCount(), 70);
}

TEST_F(SelectionTest, ButtonsFollowTheSerpentinePath) {
  struct Case {
    int position, level;
    const char* arrow;
  };
  auto w = OpenSelection(30);
  // Positions near the bottom: open at the first rows.
  w->_sameItemSizeListManager->JumpOneColumn(0);
  engine::Engine::Instance().Run(3);
  for (Case c : {Case{0, 1, "Right"}, Case{4, 5, "Top"}, Case{5, 10, "Top"}, Case{9, 6, "Left"}, Case{7, 8, "Left"},
                 Case{10, 11, "Right"}, Case{14, 15, "Top"}}) {
    LevelChoseListItem* item = Item(*w, c.position);
    ASSERT_NE(item, nullptr) << c.position;
    EXPECT_EQ(item->levelNum, c.level) << c.position;
    EXPECT_EQ(item->levelText->text(), std::to_string(c.level));
    engine::Image* expected = std::string(c.arrow) == "Top"    ? item->TopArrowImg
                              : std::string(c.arrow) == "Left" ? item->LeftArrowImg
                                                               : item->RightArrowImg;
    EXPECT_EQ(item->currArrowImg, expected) << c.position;
    int shownArrows = 0;
    for (engine::Image* a : {item->LeftArrowImg, item->RightArrowImg, item->TopArrowImg}) shownArrows += a->gameObject()->activeSelf();
    EXPECT_EQ(shownArrows, 1) << c.position;
  }
}

// The last level leads nowhere, so no path arrow leaves it; and every level
// number, four digits too, stays inside its coin.
TEST_F(SelectionTest, TheLastLevelShowsNoArrowAndNumbersFitTheirCoins) {
  auto w = OpenSelection(1240);
  struct Case {
    int position, level;
    bool arrow;
  };
  for (Case c : {Case{1235, 1240, false}, Case{1239, 1236, true}, Case{1234, 1235, true}, Case{1230, 1231, true}}) {
    LevelChoseListItem* item = Item(*w, c.position);
    ASSERT_NE(item, nullptr) << c.position;
    EXPECT_EQ(item->levelNum, c.level);
    int shownArrows = 0;
    for (engine::Image* a : {item->LeftArrowImg, item->RightArrowImg, item->TopArrowImg}) shownArrows += a->gameObject()->activeSelf();
    EXPECT_EQ(shownArrows, c.arrow ? 1 : 0) << c.level;
  }
  LevelChoseListItem* item = Item(*w, 1235);
  ASSERT_NE(item, nullptr);
  const float coin = item->unLockObj->GetComponent<engine::RectTransform>()->rect().width;
  for (int level : {1, 88, 888, 1111, 1240, 1888}) {
    item->levelText->text(std::to_string(level));
    // The round coin's face is narrower than its box at the number's height.
    EXPECT_LE(item->levelText->layout().width, coin * 0.72f) << level;
    EXPECT_GE(item->levelText->layout().lines.front().runs.front().style.size, 36.0f) << level;
  }
}

TEST_F(SelectionTest, LockedUnlockedStarsAndTheCurrentLevel) {
  PlayerDataManager& player = PlayerDataManager::Instance();
  player.PlayerMaxLevel(8);
  player.SavePlayerLevelData(PlayerLevelData{6, 2, 100});  // a replayed level with two stars
  player.SavePlayerLevelData(PlayerLevelData{8, 3, 100});  // the highest unlocked level shows none even if played
  auto w = OpenSelection(8);
  auto stars = [](LevelChoseListItem* i) {
    return int(i->star1->activeSelf()) + int(i->star2->activeSelf()) + int(i->star3->activeSelf());
  };
  // The map opens with the row of level 8 at the bottom (row 1 runs 10..6).
  LevelChoseListItem* level2 = Item(*w, 9);  // level 6
  LevelChoseListItem* level8 = Item(*w, 7);
  LevelChoseListItem* level9 = Item(*w, 6);
  LevelChoseListItem* level3 = Item(*w, 8);  // level 7, never played
  ASSERT_TRUE(level2 && level8 && level9 && level3);
  EXPECT_EQ(level2->levelNum, 6);
  EXPECT_EQ(level3->levelNum, 7);
  EXPECT_EQ(level8->levelNum, 8);
  EXPECT_EQ(level9->levelNum, 9);
  EXPECT_EQ(stars(level2), 2);
  EXPECT_EQ(stars(level3), 0);
  EXPECT_EQ(stars(level8), 0);
  EXPECT_TRUE(level8->currChoseEffect->activeSelf());
  EXPECT_FALSE(level2->currChoseEffect->activeSelf());
  EXPECT_TRUE(level9->lockObj->activeSelf());
  EXPECT_FALSE(level9->unLockObj->activeSelf());
  EXPECT_EQ(level9->currArrowImg->sprite, "UI/Selection/arrow_locked");
  EXPECT_TRUE(level2->unLockObj->activeSelf());
  EXPECT_EQ(level2->currArrowImg->sprite, "UI/Selection/arrow_unlocked");

  // The current level pulses forever: circle 1 between 0.8 and 0.95,
  // circle 2 between 0.8 and 1.1, with circle 1 peaking first in each cycle.
  for (int cycle = 0; cycle < 2; ++cycle) {
    float max1 = 0, max2 = 0, min1 = 9, min2 = 9;
    double at1 = 0, at2 = 0;
    for (int f = 0; f < 66; ++f) {  // 1.1 s, one cycle
      engine::Engine::Instance().Run(1);
      float s1 = level8->choseCircle1->transform().localScale().x, s2 = level8->choseCircle2->transform().localScale().x;
      if (s1 > max1) max1 = s1, at1 = f;
      if (s2 > max2) max2 = s2, at2 = f;
      min1 = std::min(min1, s1), min2 = std::min(min2, s2);
    }
    EXPECT_NEAR(max1, 0.95f, 0.01f) << cycle;
    EXPECT_NEAR(max2, 1.1f, 0.02f) << cycle;
    EXPECT_NEAR(min1, 0.8f, 0.01f) << cycle;
    EXPECT_NEAR(min2, 0.8f, 0.02f) << cycle;
    EXPECT_NE(at1, at2) << cycle;
  }
  EXPECT_FALSE(level2->choseEffectAnim.has_value());  // made only for the current level
}

// Earned stars sit in a centred row of three dim outlines (an earlier level
// without stars shows the empty row); the current and locked levels show none.
TEST_F(SelectionTest, EarnedStarsSitInARowOfThreeOutlines) {
  PlayerDataManager& player = PlayerDataManager::Instance();
  player.SavePlayerLevelData(PlayerLevelData{6, 1, 100});
  player.SavePlayerLevelData(PlayerLevelData{8, 3, 100});
  auto w = OpenSelection(8);
  struct Case {
    int position, level;
    bool row;
  };
  for (const Case& c : std::vector<Case>{{9, 6, true}, {8, 7, true}, {7, 8, false}, {6, 9, false}}) {
    SCOPED_TRACE(c.level);
    LevelChoseListItem* item = Item(*w, c.position);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->levelNum, c.level);
    ASSERT_NE(item->starSlots, nullptr);
    EXPECT_EQ(item->starSlots->activeSelf(), c.row);
  }
  EXPECT_TRUE(Item(*w, 9)->star1->activeSelf());
  EXPECT_FALSE(Item(*w, 9)->star2->activeSelf());
}

// The hill bands move with the level buttons, so the seam between hills and
// sky scrolls away with the map; they wrap by whole periods only.
TEST_F(SelectionTest, TheHillsScrollWithTheMap) {
  auto w = OpenSelection(30);
  ChoseLevelCtrl* ctrl = w->choseLevelCtrl;
  ASSERT_NE(ctrl->mapBands, nullptr);
  engine::RectTransform* content = ctrl->LevelListScrollRect->content.get();
  ASSERT_NE(content, nullptr);
  engine::GameObject* bands = ctrl->mapBands->gameObject();
  ASSERT_EQ(bands->childCount(), 3);
  const float period = 2 * ChoseLevelWindow::kBandHeight;
  for (float y : {0.0f, 300.0f, -300.0f, period - 1, period, -5000.0f, 12345.0f}) {
    SCOPED_TRACE(y);
    content->anchoredPosition({content->anchoredPosition().x, y});
    w->ScrollMapBands();
    const float middle = bands->GetChild(1)->GetComponent<engine::RectTransform>()->anchoredPosition().y;
    EXPECT_GE(middle, 0);
    EXPECT_LT(middle, period);
    const float turns = (middle - y) / period;
    EXPECT_NEAR(turns, std::round(turns), 1e-3f);
    for (int i : {0, 2})
      EXPECT_FLOAT_EQ(bands->GetChild(i)->GetComponent<engine::RectTransform>()->anchoredPosition().y,
                      middle + static_cast<float>(i - 1) * period);
  }
}

TEST_F(SelectionTest, AnUnlockedButtonStartsItsLevelAndClosesTheMap) {
  auto w = OpenSelection(8);
  LevelChoseListItem* level6 = Item(*w, 9);
  ASSERT_NE(level6, nullptr);
  EXPECT_EQ(calls, (Calls{"close:MainGameWindow"}));
  EXPECT_FALSE(director->isGameStart());
  level6->startGameBtn->Click();
  EXPECT_EQ(LevelManager::Instance().currLevel(), 6);
  EXPECT_EQ(director->gameMode(), GameMode::Normal);
  EXPECT_EQ(calls, (Calls{"close:MainGameWindow", "levelStart", "open:MainGameWindow"}));
  EXPECT_FALSE(SelectionOpen());
  // The items went back to the pool and stay there for the next opening.
  int made = ListPool::Instance().LiveItemCount();
  engine::Engine::Instance().Run(30);
  EXPECT_EQ(ListPool::Instance().LiveItemCount(), made);
  OpenSelection(8);
  EXPECT_EQ(ListPool::Instance().LiveItemCount(), made);
}

// A tap on a locked level starts nothing but answers: a click, a toast in
// the player's language saying how to open it, and the padlock rocking back
// to rest. A second tap mid-wobble starts the wobble again.
TEST_F(SelectionTest, ATapOnALockedLevelAnswersVisibly) {
  auto w = OpenSelection(8);
  LevelChoseListItem* level12 = Item(*w, 11);
  ASSERT_NE(level12, nullptr);
  ASSERT_EQ(level12->levelNum, 12);
  ASSERT_TRUE(level12->lockObj->activeSelf());
  ASSERT_NE(level12->lockBtn, nullptr);
  std::vector<std::string> tips;
  GameSetting::SetTipsSink([&tips](const std::string& t) { tips.push_back(t); });
  headlessAudio->ClearPlayed();
  calls.clear();
  level12->lockBtn->Click();
  EXPECT_EQ(tips, std::vector<std::string>{"Clear the levels before it to unlock it"});
  EXPECT_EQ(Played(), std::vector<std::string>{"Sounds/click"});
  engine::Engine::Instance().Advance(0.09, 0.01);
  const float mid = level12->lockObj->transform().localRotation();
  EXPECT_GT(std::abs(mid), 3.0f);  // visibly rocking
  level12->lockBtn->Click();
  engine::Engine::Instance().Advance(1.0, 0.01);
  EXPECT_NEAR(level12->lockObj->transform().localRotation(), 0.0f, 0.01f);
  EXPECT_EQ(tips.size(), 2u);
  EXPECT_TRUE(calls.empty());  // no level started
  EXPECT_TRUE(SelectionOpen());
  EXPECT_NE(LevelManager::Instance().currLevel(), 12);
  GameSetting::SetTipsSink(nullptr);
}

TEST_F(SelectionTest, EndlessModesStartTheirModeWithTheStartSound) {
  struct Case {
    const char* name;
    GameMode mode;
    const char* report;
  };
  for (Case c : {Case{"hundred", GameMode::Hundred, "mlp_enter_100ball"}, Case{"endless", GameMode::Infinite, "mlp_enter_wujin"}}) {
    ConfigManager<BrickConfig>::Instance().SetLoadedConfig([] {
      BrickConfig b;
      b.OpenMLP = true;
      return b;
    }());
    BrickManager::trackedEvents().clear();
    headlessAudio->ClearPlayed();
    calls.clear();
    auto w = OpenSelection(3);
    ChoseLevelCtrl* ctrl = w->choseLevelCtrl;
    (c.mode == GameMode::Hundred ? ctrl->hundredBallModelBtn : ctrl->unLimitedModelBtn)->Click();
    EXPECT_EQ(director->gameMode(), c.mode) << c.name;
    EXPECT_FALSE(SelectionOpen()) << c.name;
    EXPECT_EQ(Played(), (std::vector<std::string>{"Sounds/click", "Sounds/gamestart"})) << c.name;
    ASSERT_FALSE(BrickManager::trackedEvents().empty()) << c.name;
    EXPECT_EQ(BrickManager::trackedEvents().back().name, c.report) << c.name;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "open:MainGameWindow"), calls.end()) << c.name;
  }
}

TEST_F(SelectionTest, SwitchesShopAndWheel) {
  auto w = OpenSelection(3);
  ChoseLevelCtrl* ctrl = w->choseLevelCtrl;
  auto sprite = [](engine::Button* b) { return b->gameObject()->GetComponent<engine::Image>()->sprite; };
  EXPECT_EQ(sprite(ctrl->musicBtn), "UI/Selection/music_on");
  ctrl->musicBtn->Click();
  EXPECT_TRUE(GameSetting::IsMusicMute());
  EXPECT_EQ(sprite(ctrl->musicBtn), "UI/Selection/music_off");
  EXPECT_TRUE(Played().empty());  // the music switch is silent
  ctrl->soundBtn->Click();
  EXPECT_TRUE(GameSetting::IsSoundMute());
  EXPECT_EQ(sprite(ctrl->soundBtn), "UI/Selection/sound_off");
  ctrl->soundBtn->Click();
  EXPECT_FALSE(GameSetting::IsSoundMute());
  EXPECT_EQ(sprite(ctrl->soundBtn), "UI/Selection/sound_on");

  EXPECT_FALSE(ctrl->wheelBtn->gameObject()->activeSelf());
  // An operator can bring the wheel in: the switch applies when a record
  // loads (earlier tests' windows, dropped without closing, must not hear it).
  BrickConfig record;
  record.showWheelBtn = true;
  ConfigManager<BrickConfig>::Instance().SetLoadedConfig(record);
  GameSetting::ConfigLoadOverEvent().BroadCastEvent();
  ASSERT_TRUE(ctrl->wheelBtn->gameObject()->activeSelf());
  calls.clear();
  ctrl->wheelBtn->Click();
  EXPECT_EQ(calls, (Calls{"open:WheelWindow"}));
  calls.clear();
  ctrl->ballShopBtn->Click();
  EXPECT_EQ(calls, (Calls{"open:BallShopWindow"}));

  // The shop button cycles the ball skins every 2 s, the first after 1 s,
  // wrapping after the last skin; skins without a sprite are skipped over.
  std::string shipped = ctrl->ballIcon->sprite;
  auto expected = [&](int skin) {
    std::string s = "Sprites/ball_" + std::to_string(skin);
    return engine::Resources::FindFile(s, {".svg", ".png"}) ? s : shipped;
  };
  engine::Engine::Instance().Advance(1.1);
  EXPECT_EQ(w->currBallIconIndex, 2);
  EXPECT_EQ(ctrl->ballIcon->sprite, expected(1));
  engine::Engine::Instance().Advance(2.05);
  EXPECT_EQ(w->currBallIconIndex, 3);
  engine::Engine::Instance().Advance(2.05);
  EXPECT_EQ(w->currBallIconIndex, 1);  // wrapped after skin 3
  engine::Engine::Instance().Advance(2.05);
  EXPECT_EQ(w->currBallIconIndex, 2);
}

TEST_F(SelectionTest, SettingsDrawerOpensAndClosesOnceAtATime) {
  auto w = OpenSelection(3);
  ChoseLevelCtrl* ctrl = w->choseLevelCtrl;
  auto y = [](engine::Button* b) { return b->transform().localPosition().y; };
  ctrl->settingBtn->Click();
  ctrl->settingBtn->Click();  // ignored: the drawer is moving
  EXPECT_TRUE(w->isShowSettingPlane);
  engine::Engine::Instance().Advance(0.5);
  EXPECT_FALSE(w->isShowSettingPlaneAnim);
  EXPECT_FLOAT_EQ(y(ctrl->musicBtn), -120);
  EXPECT_FLOAT_EQ(y(ctrl->soundBtn), -240);
  ctrl->settingBtn->Click();
  EXPECT_FALSE(w->isShowSettingPlane);
  engine::Engine::Instance().Advance(0.5);
  EXPECT_FALSE(w->isShowSettingPlaneAnim);
  EXPECT_FLOAT_EQ(y(ctrl->musicBtn), 0);
  EXPECT_FLOAT_EQ(y(ctrl->soundBtn), 0);
}

// The switches sit on a panel while the drawer is out, so the level buttons
// underneath neither show through nor take the taps between them.
TEST_F(SelectionTest, TheSettingsDrawerHasAPanelOnlyWhileOpen) {
  auto w = OpenSelection(3);
  ChoseLevelCtrl* ctrl = w->choseLevelCtrl;
  ASSERT_NE(ctrl->settingPanel, nullptr);
  EXPECT_FALSE(ctrl->settingPanel->activeSelf());
  // Shut, the switches behind the gear are not drawn (a muted one's red
  // strike would show around it).
  auto drawn = [](engine::Button* b) { return b->gameObject()->GetComponent<engine::Image>()->enabled(); };
  EXPECT_FALSE(drawn(ctrl->musicBtn));
  EXPECT_FALSE(drawn(ctrl->soundBtn));
  ctrl->settingBtn->Click();
  EXPECT_TRUE(ctrl->settingPanel->activeSelf());
  EXPECT_TRUE(drawn(ctrl->musicBtn));
  EXPECT_TRUE(drawn(ctrl->soundBtn));
  engine::Engine::Instance().Advance(0.5);
  EXPECT_FLOAT_EQ(ctrl->settingPanel->transform().localScale().y, 1);
  // Open, the panel reaches below the lower switch.
  auto* panel = ctrl->settingPanel->GetComponent<engine::RectTransform>();
  ASSERT_NE(panel, nullptr);
  const float bottom = panel->anchoredPosition().y - panel->size().y;
  EXPECT_LT(bottom, ctrl->soundBtn->transform().localPosition().y - 60);
  auto* image = ctrl->settingPanel->GetComponent<engine::Image>();
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->raycastTarget);
  ctrl->settingBtn->Click();
  EXPECT_TRUE(ctrl->settingPanel->activeSelf());  // rolls up with the switches
  engine::Engine::Instance().Advance(0.5);
  EXPECT_FALSE(ctrl->settingPanel->activeSelf());
  EXPECT_FALSE(drawn(ctrl->musicBtn));
  EXPECT_FALSE(drawn(ctrl->soundBtn));
}

TEST_F(SelectionTest, OpenAllLevelUnlocksEveryLevelPermanently) {
  ConfigManager<BrickConfig>::Instance().SetLoadedConfig([] {
    BrickConfig b;
    b.openAllLevel = true;
    return b;
  }());
  auto w = OpenSelection(4);
  EXPECT_EQ(PlayerDataManager::Instance().PlayerMaxLevel(), 1240);
  EXPECT_EQ(w->_sameItemSizeListManager->listDatas.size(), 1240u);
  EXPECT_EQ(engine::PlayerPrefs::GetInt(PlayerDataManager::PLAYER_MAX_LEVEL, 0), 1240);
}

// ---- the map preview ----------------------------------------------------------

class MapPreviewTest : public SelectionTest {
 protected:
  void Load(int level, const std::string& map) {
    engine::Random::InitState(3);
    if (!map.empty()) engine::Resources::Override(LevelManager::MapPath(level), map);
    LevelManager::Instance().currLevel(level);
    ASSERT_TRUE(LevelManager::Instance().LoadMapData({}));
  }
  static std::string Map(const std::vector<std::string>& typeRows, const std::vector<std::string>& lifeRows) {
    std::string s = "[header]\nwidth=11\n[layer] type=\n";
    for (const auto& r : typeRows) s += r + "\n";
    s += "[layer]\nname=life\ndata=\n";
    for (const auto& r : lifeRows) s += r + "\n";
    return s;
  }
};

TEST_F(MapPreviewTest, PivotAndLastRowHelpers) {
  EXPECT_EQ(MapPreviewWindow::GetLastHaveValueRow({{0, 0}, {0, 1}, {0, 0}}), 2);
  EXPECT_EQ(MapPreviewWindow::GetLastHaveValueRow({{0, 0}, {0, 0}}), 0);
  EXPECT_EQ(MapPreviewWindow::GetLastHaveValueRow({}), 0);
  EXPECT_EQ(MapPreviewWindow::GetSpritePivot({{0, 0}, {45, 45}, {90, 90}}), (engine::Vec2{0.5f, 0.5f}));
  // A 2 x 1 block: bounds centre half a cell right of the anchor cell.
  // A multi-cell block: the pivot stays on its anchor (bottom-left) cell.
  for (int type : {BlockType::Block1x2, BlockType::Block2x3, BlockType::Block3x1}) {
    BlockOffset extent = BlockType::GetBlockOffsetByType(type);
    engine::Vec2 p = MapPreviewWindow::GetSpritePivot(MapPreviewWindow::BlockSpriteBounds(type));
    EXPECT_FLOAT_EQ(p.x, 0.5f / extent.rowOffset) << type;
    EXPECT_FLOAT_EQ(p.y, 0.5f / extent.columnOffset) << type;
  }
}

TEST_F(MapPreviewTest, TheMiniatureShowsTheStartingBoard) {
  std::string empty = "0,0,0,0,0,0,0,0,0,0,0,";
  Load(3, Map({"1,0,0,0,0,0,0,0,0,0,2,", "0,0,0,0,0,10,0,0,0,0,0,", empty, empty},
              {"5,0,0,0,0,0,0,0,0,0,4,", "0,0,0,0,0,7,0,0,0,0,0,", empty, empty}));
  const LevelData& data = LevelManager::Instance().levelData();
  auto w = GameUIManager::GetInstance()->OpenUI<MapPreviewWindow>();
  MapPreviewCtrl* ctrl = w->mapPreviewCtrl;
  ASSERT_NE(ctrl, nullptr);
  EXPECT_EQ(ctrl->levelText->text(), "Level 3 ");
  float s = MapPreviewWindow::mapBlockSize;
  EXPECT_FLOAT_EQ(s, 880.0f / 11);
  EXPECT_EQ(ctrl->blockGridLayout->sizeDelta(), (engine::Vec2{11 * s, 4 * s}));  // 2 rows + 2
  EXPECT_FALSE(ctrl->originBlock->gameObject()->activeSelf());
  ASSERT_EQ(w->blocksList.size(), 22u);
  for (int d = 0; d < 2; ++d)
    for (int t = 0; t < 11; ++t) {
      MapPreviewWindow::previewItem& cell = w->blocksList[d * 11 + t];
      EXPECT_TRUE(cell.isBeUse);
      engine::RectTransform* rect = cell.rectTransform();
      EXPECT_EQ(rect->anchoredPosition(), (engine::Vec2{s / 2 + s * t, -s * d - s / 2 - s}));
      int k = data.layer1Data[d][t], v = data.layer2Data[d][t];
      if (k == 0) {
        EXPECT_FLOAT_EQ(cell.blockImg()->color.a, 0.0f);
      } else {
        if (k == 2 || k == 11) v *= 2;
        EXPECT_EQ(cell.blockImg()->color, Block::GetColor(k, v)) << d << "," << t;
        std::string own = "Sprites/block_" + std::to_string(k);
        bool hasOwn = engine::Resources::FindFile(own, {".svg", ".png"}).has_value();
        EXPECT_EQ(cell.blockImg()->sprite, hasOwn ? own : std::string("UI/rounded"));
      }
    }
  EXPECT_EQ(data.layer1Data[0][10], 2);
  EXPECT_EQ(w->blocksList[10].blockImg()->color, Block::GetColor(2, data.layer2Data[0][10] * 2));
  // Showing it again reuses the same cells.
  w->ShowCurrMapPreview();
  EXPECT_EQ(w->blocksList.size(), 22u);
}

// The numbers and icons play shows are on the miniature too: a life on every
// block that shows one (doubled where the board doubles it), the icon of a
// bomb, a diamond or a red packet, nothing on empty cells. Reused cells drop
// what they no longer show.
TEST_F(MapPreviewTest, CellsShowTheirLifeAndIconAsPlayDoes) {
  std::string empty = "0,0,0,0,0,0,0,0,0,0,0,";
  auto check = [](MapPreviewWindow& w, int& numbers, int& icons) {
    const LevelData& data = LevelManager::Instance().levelData();
    for (int t = 0; t < 11; ++t) {
      SCOPED_TRACE(t);
      const int k = data.layer1Data[0][t];
      int v = data.layer2Data[0][t];
      if (k == BlockType::_2_NormalDoubleLife || k == BlockType::_11_CantMoveDoubleLife) v *= 2;
      const bool wantNumber = k != 0 && v > 0 && block_prefab::ShowsLife(k);
      const std::string wantIcon = k != 0 ? game_visuals::BlockIconPath(k) : std::string();
      MapPreviewWindow::previewItem& cell = w.blocksList[t];
      engine::Text* text = cell.lifeText(false);
      const bool number = text && text->gameObject()->activeSelf();
      ASSERT_EQ(number, wantNumber) << "type " << k;
      if (number) {
        ++numbers;
        EXPECT_EQ(text->text(), std::to_string(v));
        EXPECT_TRUE(text->bold);
        EXPECT_TRUE(text->outline);
        engine::Color outline;
        ASSERT_TRUE(engine::Color::FromHex(Block::GetOutlineHex(v).c_str(), outline));
        EXPECT_EQ(text->outlineColor, outline);
        EXPECT_GE(text->fontSize, 0.3f * MapPreviewWindow::mapBlockSize);
      }
      engine::Image* icon = cell.iconImg(false);
      const bool iconShown = icon && icon->gameObject()->activeSelf();
      EXPECT_EQ(iconShown ? icon->sprite : std::string(), wantIcon) << "type " << k;
      icons += iconShown;
    }
  };
  Load(5, Map({"1,2,25,26,14,0,0,0,0,0,1,", empty}, {"5,4,1,1,1,0,0,0,0,0,75,", empty}));
  auto w = GameUIManager::GetInstance()->OpenUI<MapPreviewWindow>();
  ASSERT_EQ(w->blocksList.size(), 11u);
  int numbers = 0, icons = 0;
  check(*w, numbers, icons);
  EXPECT_GE(numbers, 3);
  EXPECT_GE(icons, 1);
  // The same cells, now mostly holes (the loader may still place a reward
  // block): what they showed before is gone.
  Load(6, Map({"0,1,1,0,0,0,0,0,0,0,0,", empty}, {"0,3,2,0,0,0,0,0,0,0,0,", empty}));
  w->ShowCurrMapPreview();
  numbers = icons = 0;
  check(*w, numbers, icons);
  EXPECT_GE(numbers, 1);
}

// However tall the level, the miniature stays inside its frame and clear of
// the play button: it shrinks to fit, and past the smallest readable scale
// it is clipped by the frame with its bottom rows in view.
TEST_F(MapPreviewTest, ATallLevelFitsItsFrame) {
  struct Case {
    int rows;
    float scale;  // 0: the fitting scale
    bool clipped;
  };
  for (const Case& c : {Case{3, 1, false}, Case{12, 1, false}, Case{15, 0, false}, Case{40, MapPreviewWindow::kMinGridScale, true}}) {
    SCOPED_TRACE(c.rows);
    std::vector<std::string> types, lives;
    for (int r = 0; r < c.rows; ++r) {
      types.push_back("1,1,1,1,1,1,1,1,1,1,1,");
      lives.push_back("3,3,3,3,3,3,3,3,3,3,3,");
    }
    Load(7, Map(types, lives));
    auto w = GameUIManager::GetInstance()->OpenUI<MapPreviewWindow>();
    engine::RectTransform* grid = w->mapPreviewCtrl->blockGridLayout;
    engine::RectTransform* frame = grid->parentRect();
    ASSERT_NE(frame->gameObject()->GetComponent<engine::RectMask2D>(), nullptr);
    const float s = MapPreviewWindow::mapBlockSize;
    const float height = (c.rows + 2) * s, room = frame->size().y;
    EXPECT_FLOAT_EQ(grid->sizeDelta().y, height);
    const float scale = grid->transform().localScale().x;
    EXPECT_FLOAT_EQ(grid->transform().localScale().y, scale);
    EXPECT_NEAR(scale, c.scale > 0 ? c.scale : room / height, 1e-4f);
    if (c.clipped) {
      // Lifted so its bottom meets the frame's bottom.
      EXPECT_NEAR(grid->anchoredPosition().y - height * scale, -room, 0.01f);
    } else {
      EXPECT_EQ(grid->anchoredPosition().y, 0.0f);
      EXPECT_LE(height * scale, room + 0.01f);
    }
    GameUIManager::GetInstance()->CloseUI<MapPreviewWindow>();
    engine::Engine::Instance().Run(30);
  }
}

// A long map's cells are found without searching the list for each one:
// new cells need no look at all, and shown again (the same map or a shorter
// one) each reused cell takes one look.
TEST_F(MapPreviewTest, EachCellIsFoundWithoutASearch) {
  auto map = [](int rows) {
    std::vector<std::string> types(rows, "1,0,2,0,1,0,2,0,1,0,1,"), lives(rows, "3,0,3,0,3,0,3,0,3,0,3,");
    return Map(types, lives);
  };
  constexpr size_t kRows = 300, kCells = kRows * 11;  // a search would look at about kCells² / 2
  Load(7, map(kRows));
  auto w = GameUIManager::GetInstance()->OpenUI<MapPreviewWindow>();
  ASSERT_EQ(w->blocksList.size(), kCells);
  EXPECT_EQ(w->idleCellsLookedAt, 0u);

  w->ShowCurrMapPreview();
  EXPECT_EQ(w->blocksList.size(), kCells);
  EXPECT_EQ(w->idleCellsLookedAt, kCells);

  Load(7, map(2));
  w->ShowCurrMapPreview();
  EXPECT_EQ(w->idleCellsLookedAt, kCells + 22);
  ASSERT_EQ(w->blocksList.size(), kCells);
  int wrong = 0;
  for (size_t i = 0; i < kCells; ++i) {
    const bool shown = i < 22;
    wrong += w->blocksList[i].isBeUse != shown || w->blocksList[i].item->activeSelf() != shown;
  }
  EXPECT_EQ(wrong, 0) << "the first 22 cells show the short map, the rest are put away";
}

TEST_F(MapPreviewTest, AnEmptyFirstLayerGivesAnEmptyPreviewTwoCellsTall) {
  std::string empty = "0,0,0,0,0,0,0,0,0,0,0,";
  Load(4, Map({empty, empty}, {empty, empty}));
  auto w = GameUIManager::GetInstance()->OpenUI<MapPreviewWindow>();
  float s = MapPreviewWindow::mapBlockSize;
  EXPECT_EQ(w->mapPreviewCtrl->blockGridLayout->sizeDelta(), (engine::Vec2{11 * s, 2 * s}));
  EXPECT_TRUE(w->blocksList.empty());
}

TEST_F(MapPreviewTest, PlayAllowsShootingThenPlaysTheStartSound) {
  Load(1, "");
  director->isGameStart(false);
  int closes = 0;
  auto token = GameSetting::MapPreviewWindowCloseEvent().Subscribe([&closes] { ++closes; });
  auto w = GameUIManager::GetInstance()->OpenUI<MapPreviewWindow>();
  ASSERT_NE(w->mapPreviewCtrl, nullptr);
  float closeTime = w->mapPreviewCtrl->CloseAnimTime;
  headlessAudio->ClearPlayed();
  w->mapPreviewCtrl->playBtn->Click();
  w->OnClickMaskArea();  // a second press on the mask starts nothing more
  EXPECT_TRUE(director->isGameStart());
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(GameUIManager::GetInstance()->GetUI<MapPreviewWindow>(), nullptr);
  EXPECT_FALSE(BallManager::Instance() && BallManager::Instance()->isPlayEffect);
  std::vector<std::string> early = Played();
  EXPECT_EQ(std::count(early.begin(), early.end(), "Sounds/gamestart"), 0);
  engine::Engine::Instance().Advance(closeTime + 0.05);
  std::vector<std::string> played = Played();
  EXPECT_EQ(std::count(played.begin(), played.end(), "Sounds/gamestart"), 1);
  token->Release();
}

TEST_F(MapPreviewTest, TheMaskAloneAlsoStartsPlay) {
  Load(1, "");
  auto w = GameUIManager::GetInstance()->OpenUI<MapPreviewWindow>();
  w->OnClickMaskArea();
  EXPECT_TRUE(director->isGameStart());
  EXPECT_EQ(GameUIManager::GetInstance()->GetUI<MapPreviewWindow>(), nullptr);
}

}  // namespace
