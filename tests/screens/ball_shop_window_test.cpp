// The ball shop: cards for every skin in a recycling list, buying with
// diamonds, choosing the skin in use, and pausing a running game while open.
#include "screens/ball_shop_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "game/ball.h"
#include "game/ball_manager.h"
#include "game/brick_manager.h"
#include "game/pool_manager.h"
#include "game/turn_state.h"
#include "platform/engine.h"
#include "platform/ui/rect_transform.h"
#include "platform/templates.h"
#include "reward/same_item_list.h"
#include "screens/ball_skins.h"
#include "screens/local_language_localization_manager.h"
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
    ListPool::Instance().listPool.clear();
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
    ListPool::Instance().listPool.clear();
    ScreensTest::TearDown();
  }

  std::shared_ptr<BallShopWindow> Open() {
    auto w = GameUIManager::GetInstance()->OpenUI<BallShopWindow>();
    EXPECT_NE(w, nullptr);
    EXPECT_NE(w->Ctrl<BallShopCtrl>(), nullptr);
    engine::Engine::Instance().Run(60);  // the opening animation ends and the canvas is laid out
    return w;
  }
  static void SetDiamonds(int n) {
    PlayerDataManager& p = PlayerDataManager::Instance();
    p.AddDiamond(n - p.PlayerDiamond(), false);
  }
  // Scrolls the list so that `top` units of the content are above the view.
  static void ScrollTo(BallShopWindow& w, float top) {
    w.Ctrl<BallShopCtrl>()->ballListRect->verticalNormalizedPosition(1 - top / Hidden(w));
  }
  // How far the list scrolls: the content's length beyond the view's.
  static float Hidden(BallShopWindow& w) {
    engine::ScrollRect& list = *w.Ctrl<BallShopCtrl>()->ballListRect;
    return list.content->size().y - list.GetComponent<engine::RectTransform>()->size().y;
  }
  // What card `i` offers: "using", "choose" or "buy".
  static std::string State(const BallShopWindow& w, int i) {
    const BallShopListItem* item = w.ShownCard(i);
    if (!item) return "not shown";
    const bool using_ = item->isUsingObj->activeSelf();
    const bool choose = item->haveBuyObj->gameObject()->activeSelf();
    const bool buy = item->ballBuyBtn->gameObject()->activeSelf();
    if (using_ + choose + buy != 1) return "broken";
    return using_ ? "using" : choose ? "choose" : "buy";
  }

  std::vector<std::string> tips;
};

TEST_F(BallShopTest, ShowsOneCardPerShippedSkinWithItsTranslatedName) {
  auto w = Open();
  const int skins = ball_skins::Count();
  ASSERT_GE(skins, 15);
  ASSERT_EQ(static_cast<int>(w->list()->listDatas.size()), skins);
  EXPECT_EQ(w->ShownCard(0)->ballNameText->text(), "Classic Ball");  // the English game, not the key
  ScrollTo(*w, 4 * BallShopWindow::kItemLength);  // rows 4 and 5 (cards 12 to 17) come into view
  const char* const names[] = {"Swirl Ball", "Galaxy Ball", "Watermelon Ball"};  // keys Ball_013 ...
  for (int i = 12; i < 15; ++i) {
    const BallShopListItem* item = w->ShownCard(i);
    ASSERT_NE(item, nullptr) << i;
    EXPECT_EQ(item->ballNameText->text(), names[i - 12]);
    EXPECT_EQ(item->ballPieceText->text(), std::to_string(100 * (i + 1)));
    EXPECT_EQ(item->ballIconImg->sprite, "Sprites/ball_" + std::to_string(i + 1));
  }
}

// Every skin's name, in every column of the game's table, stays inside its
// card (the longer Portuguese and Spanish names once ran over its border).
TEST_F(BallShopTest, EveryNameFitsItsCardInEveryLanguage) {
  using Language = LocalLanguageLocalizationManager::LocalNativeSystemLanguage;
  auto w = Open();
  engine::Text* name = w->ShownCard(0)->ballNameText;
  ASSERT_NE(name, nullptr);
  const float width = name->rectTransform()->rect().width;
  for (int column = static_cast<int>(Language::CN); column <= static_cast<int>(Language::VN); ++column) {
    LocalLanguageLocalizationManager::previewLanguage = static_cast<Language>(column);
    LocalLanguageLocalizationManager table;
    for (int id = 1; id <= ball_skins::Count(); ++id) {
      const std::string text = table.GetString(ball_shop::BallName(id));
      SCOPED_TRACE(text);
      name->text(text);
      EXPECT_LE(name->layout().width, width);
      EXPECT_EQ(name->layout().lines.size(), 1u);
    }
  }
  LocalLanguageLocalizationManager::previewLanguage.reset();
}

// A long catalogue: about one screen of cards exists however far the list
// scrolls, and every card shown is bound to the entry at its place.
TEST_F(BallShopTest, LongCatalogueRecyclesAboutAScreenOfCards) {
  constexpr int kSkins = 300;
  PlayerDataManager::SetBallSkinCountProvider([] { return kSkins; });
  SetDiamonds(100);
  auto w = Open();
  const SameItemListManager& list = *w->list();
  ASSERT_EQ(static_cast<int>(list.listDatas.size()), kSkins);
  const float L = BallShopWindow::kItemLength;
  const float view = w->Ctrl<BallShopCtrl>()->ballListRect->GetComponent<engine::RectTransform>()->size().y;
  // The rows in view and one more: a part-visible row at each end.
  const int screenRows = static_cast<int>(std::ceil(view / L)) + 1;
  const int most = screenRows * BallShopWindow::listItemShowNum;
  EXPECT_LE(ListPool::Instance().LiveItemCount(), most);
  EXPECT_EQ(ListPool::Instance().LiveItemCount(), static_cast<int>(w->items().size()));

  std::set<const BallShopListItem*> seen;
  const int rows = kSkins / BallShopWindow::listItemShowNum;
  std::vector<float> tops;
  for (float top = 0; top < Hidden(*w); top += 0.37f * L) tops.push_back(top);
  tops.push_back(Hidden(*w));  // the very end
  for (float top : tops) {
    ScrollTo(*w, top);
    const int firstRow = static_cast<int>(top / L);
    const int lastRow = std::min(rows - 1, static_cast<int>((top + view) / L));
    // Every card of the rows in view is there...
    for (int row = firstRow; row <= lastRow; ++row)
      for (int c = 0; c < BallShopWindow::listItemShowNum; ++c)
        ASSERT_NE(w->ShownCard(row * BallShopWindow::listItemShowNum + c), nullptr) << "top " << top << " row " << row;
    // ...and every card shows its own entry, at its own place.
    for (const BallShopListItem* card : w->items()) {
      const int i = card->listData()->index;
      seen.insert(card);
      EXPECT_EQ(card->ballNameText->text(), ball_shop::BallDisplayName(i + 1)) << "top " << top;
      EXPECT_EQ(card->ballPieceText->text(), std::to_string(ball_shop::BallPrice(i + 1)));
      EXPECT_EQ(card->ballBuyBtn->gameObject()->activeSelf(), i != 0);
      const engine::Vec2 at = card->GetComponent<engine::RectTransform>()->anchoredPosition();
      EXPECT_FLOAT_EQ(at.x, (i % BallShopWindow::listItemShowNum) * BallShopWindow::kItemOtherLength);
      EXPECT_FLOAT_EQ(at.y, -(i / BallShopWindow::listItemShowNum) * L);
    }
    ASSERT_LE(ListPool::Instance().LiveItemCount(), most) << "top " << top;
  }
  EXPECT_NE(w->ShownCard(kSkins - 1), nullptr);
  EXPECT_EQ(w->ShownCard(kSkins - 1)->ballNameText->text(), "Ball_0300");  // no row: its key
  // The same few cards served the whole catalogue.
  EXPECT_LE(static_cast<int>(seen.size()), most);

  // Back at the top, a recycled card bought from still buys its own ball.
  ScrollTo(*w, 0);
  SetDiamonds(1000);
  ASSERT_NE(w->ShownCard(4), nullptr);
  w->ShownCard(4)->ballBuyBtn->Click();
  EXPECT_TRUE(PlayerDataManager::Instance().isPlayerHaveBall(5));
  EXPECT_EQ(PlayerDataManager::Instance().PlayerDiamond(), 500);
  EXPECT_EQ(State(*w, 4), "choose");
}

// Closing hands the cards back to the shared pool; the next opening reuses them.
TEST_F(BallShopTest, ReopeningReusesThePooledCards) {
  Open();
  const int made = ListPool::Instance().LiveItemCount();
  ASSERT_GT(made, 0);
  GameUIManager::GetInstance()->CloseUI<BallShopWindow>();
  engine::Engine::Instance().Run(60);  // the close animation ends and the panel goes
  auto again = Open();
  EXPECT_EQ(ListPool::Instance().LiveItemCount(), made);
  EXPECT_EQ(State(*again, 0), "using");
}

TEST_F(BallShopTest, FreshPlayerCannotAffordTheSecondBall) {
  SetDiamonds(100);
  auto w = Open();
  EXPECT_EQ(State(*w, 0), "using");
  EXPECT_EQ(State(*w, 1), "buy");
  w->ShownCard(1)->ballBuyBtn->Click();
  EXPECT_EQ(tips.size(), 1u);
  EXPECT_EQ(PlayerDataManager::Instance().PlayerDiamond(), 100);
  EXPECT_FALSE(PlayerDataManager::Instance().isPlayerHaveBall(2));
  EXPECT_EQ(State(*w, 1), "buy");
}

TEST_F(BallShopTest, BuyingKeepsTheSkinInUseAndChoosingMovesTheMark) {
  SetDiamonds(500);
  auto w = Open();
  w->ShownCard(2)->ballBuyBtn->Click();
  EXPECT_EQ(PlayerDataManager::Instance().PlayerDiamond(), 200);
  EXPECT_EQ(State(*w, 2), "choose");
  EXPECT_EQ(State(*w, 0), "using");
  EXPECT_EQ(w->Ctrl<BallShopCtrl>()->diamondText->text(), "200");
  // A re-bound card carries one action per button: one click chooses once.
  w->ShownCard(2)->haveBuyObj->Click();
  EXPECT_EQ(PlayerDataManager::Instance().currUseBall(), 3);
  EXPECT_EQ(State(*w, 2), "using");
  EXPECT_EQ(State(*w, 0), "choose");
  w->ShownCard(0)->haveBuyObj->Click();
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
