// The ball shop: cards for every skin, buying with diamonds, choosing the
// skin in use, and pausing a running game while open.
#include "screens/ball_shop_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ball.h"
#include "game/ball_manager.h"
#include "game/brick_manager.h"
#include "game/pool_manager.h"
#include "game/turn_state.h"
#include "platform/engine.h"
#include "platform/templates.h"
#include "screens/ball_skins.h"
#include "screens/player_data_manager.h"
#include "screens_fixture.h"

namespace {

using orvia::uiframework::GameUIManager;
using orvia::uiframework::ResourcesMgr;

TEST(BallShopCatalogue, NamesAndPricesByBallId) {
  struct Case {
    int id;
    const char* name;
    int price;
  } cases[] = {{1, "初始球", 100},     {2, "篮球", 200},       {6, "熊猫球", 600},     {12, "小鸡球", 1200},
               {13, "Ball_013", 1300}, {15, "Ball_015", 1500}, {40, "Ball_040", 4000}};
  for (const Case& c : cases) {
    EXPECT_EQ(ball_shop::BallName(c.id), c.name) << c.id;
    EXPECT_EQ(ball_shop::BallPrice(c.id), c.price) << c.id;
  }
}

class BallShopTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    engine::Engine::Instance().Reset();
    engine::Templates::ClearCache();
    TurnState::Instance().Reset();
    RegisterShopWindows();
    ResourcesMgr::GetInstance()->SetLoadExtraPath("UI/");
    GameSetting::SetTipsSink([this](const std::string& t) { tips.push_back(t); });
  }
  void TearDown() override {
    GameSetting::SetTipsSink(nullptr);
    PlayerDataManager::SetBallSkinCountProvider(nullptr);
    BrickManager::hooks() = {};
    BrickManager::holdStartUpChoice = false;
    TurnState::Instance().Reset();
    engine::Engine::Instance().Reset();
    ScreensTest::TearDown();
  }

  std::shared_ptr<BallShopWindow> Open() {
    auto w = GameUIManager::GetInstance()->OpenUI<BallShopWindow>();
    EXPECT_NE(w, nullptr);
    EXPECT_NE(w->Ctrl<BallShopCtrl>(), nullptr);
    return w;
  }
  static void SetDiamonds(int n) {
    PlayerDataManager& p = PlayerDataManager::Instance();
    p.AddDiamond(n - p.PlayerDiamond(), false);
  }
  // What card `i` offers: "using", "choose" or "buy".
  static std::string State(const BallShopWindow& w, int i) {
    const BallShopListItem* item = w.items().at(i);
    const bool using_ = item->isUsingObj->activeSelf();
    const bool choose = item->haveBuyObj->gameObject()->activeSelf();
    const bool buy = item->ballBuyBtn->gameObject()->activeSelf();
    if (using_ + choose + buy != 1) return "broken";
    return using_ ? "using" : choose ? "choose" : "buy";
  }

  std::vector<std::string> tips;
};

TEST_F(BallShopTest, ShowsOneCardPerShippedSkinWithGeneratedNamesAtTheEnd) {
  auto w = Open();
  const int skins = ball_skins::Count();
  ASSERT_GE(skins, 15);
  ASSERT_EQ(static_cast<int>(w->items().size()), skins);
  for (int i = 12; i < 15; ++i) {
    const BallShopListItem* item = w->items()[i];
    EXPECT_EQ(item->ballNameText->text(), "Ball_0" + std::to_string(i + 1));
    EXPECT_EQ(item->ballPieceText->text(), std::to_string(100 * (i + 1)));
    EXPECT_EQ(item->ballIconImg->sprite, "Sprites/ball_" + std::to_string(i + 1));
  }
  EXPECT_EQ(w->items()[0]->ballNameText->text(), "初始球");
}

TEST_F(BallShopTest, FreshPlayerCannotAffordTheSecondBall) {
  SetDiamonds(100);
  auto w = Open();
  EXPECT_EQ(State(*w, 0), "using");
  EXPECT_EQ(State(*w, 1), "buy");
  w->items()[1]->ballBuyBtn->Click();
  EXPECT_EQ(tips.size(), 1u);
  EXPECT_EQ(PlayerDataManager::Instance().PlayerDiamond(), 100);
  EXPECT_FALSE(PlayerDataManager::Instance().isPlayerHaveBall(2));
  EXPECT_EQ(State(*w, 1), "buy");
}

TEST_F(BallShopTest, BuyingKeepsTheSkinInUseAndChoosingMovesTheMark) {
  SetDiamonds(500);
  auto w = Open();
  w->items()[2]->ballBuyBtn->Click();
  EXPECT_EQ(PlayerDataManager::Instance().PlayerDiamond(), 200);
  EXPECT_EQ(State(*w, 2), "choose");
  EXPECT_EQ(State(*w, 0), "using");
  EXPECT_EQ(w->Ctrl<BallShopCtrl>()->diamondText->text(), "200");
  // A re-bound card carries one action per button: one click chooses once.
  w->items()[2]->haveBuyObj->Click();
  EXPECT_EQ(PlayerDataManager::Instance().currUseBall(), 3);
  EXPECT_EQ(State(*w, 2), "using");
  EXPECT_EQ(State(*w, 0), "choose");
  w->items()[0]->haveBuyObj->Click();
  EXPECT_EQ(PlayerDataManager::Instance().currUseBall(), 1);
  EXPECT_EQ(PlayerDataManager::Instance().PlayerDiamond(), 200);
}

TEST_F(BallShopTest, PausesARunningGameUntilClosed) {
  BrickManager::holdStartUpChoice = true;
  BrickManager::hooks().startConfigLoad = [] {};
  auto* director = engine::GameObject::Create("BrickManager")->AddComponent<BrickManager>();
  auto* balls = engine::GameObject::Create("balls")->AddComponent<BallManager>();
  balls->CreateBall(2);
  director->isGameStart(true);
  auto w = Open();
  EXPECT_TRUE(w->isStopGame());
  EXPECT_TRUE(TurnState::Instance().isPause);
  for (Ball* b : balls->AllBallList) EXPECT_TRUE(b->_isPause);
  GameUIManager::GetInstance()->CloseUI<BallShopWindow>();
  EXPECT_FALSE(TurnState::Instance().isPause);
  for (Ball* b : balls->AllBallList) EXPECT_FALSE(b->_isPause);
}

TEST_F(BallShopTest, OpeningOutsideAGamePausesNothing) {
  BrickManager::holdStartUpChoice = true;
  BrickManager::hooks().startConfigLoad = [] {};
  engine::GameObject::Create("BrickManager")->AddComponent<BrickManager>();
  auto w = Open();
  EXPECT_FALSE(w->isStopGame());
  EXPECT_FALSE(TurnState::Instance().isPause);
  EXPECT_FALSE(OpenShopWindow("PauseWindow"));
  EXPECT_TRUE(CloseShopWindow("BallShopWindow"));
}

}  // namespace
