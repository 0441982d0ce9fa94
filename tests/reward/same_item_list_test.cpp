// The recycling list: which entries get items, where they sit, and that
// scrolling reuses the same few objects.
#include "reward/same_item_list.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/templates.h"

namespace {

constexpr const char* kItemPath = "Prefabs/TestListItem";

class TestListItem : public engine::Component, public ListItemBase {
 public:
  engine::GameObject* ItemObject() const override { return gameObject(); }
  void BlindUI() override {
    ++binds;
    shown = _listData ? _listData->index : -1;
  }
  int binds = 0;
  int shown = -1;
};

class SameItemListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Engine::Instance().Reset();
    engine::Templates::Register(kItemPath, [](engine::GameObject& root) {
      root.AddComponent<engine::RectTransform>()->sizeDelta({215, 220});
      root.AddComponent<TestListItem>();
    });
    ListPool::Instance().listPool.clear();
  }
  void TearDown() override {
    engine::Templates::Unregister(kItemPath);
    engine::Engine::Instance().Reset();
    ListPool::Instance().listPool.clear();
  }

  // A view of 1075 x 1500 units with its content box, as the level map has.
  engine::ScrollRect* MakeView(bool horizontal = false) {
    engine::GameObject* view = engine::GameObject::Create("View");
    view->AddComponent<engine::RectTransform>()->sizeDelta({1075, 1500});
    engine::GameObject* content = engine::GameObject::Create("Content", view);
    auto* contentRect = content->AddComponent<engine::RectTransform>();
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    scroll->content = contentRect;
    scroll->horizontal = horizontal;
    scroll->vertical = !horizontal;
    scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
    return scroll;
  }

  void Fill(SameItemListManager& list, engine::ScrollRect* scroll, int n, int perRow, bool rewind) {
    list.InitData(scroll, rewind);
    list.sameItemCount = perRow;
    for (int i = 0; i < n; ++i) list.AddListItem(std::make_shared<ListData>(kItemPath, 220, 215));
    list.InitList();
  }

  static std::set<int> ShownIndexes(const SameItemListManager& list) {
    std::set<int> out;
    for (const auto& h : list.listItems) out.insert(h.get()->listData()->index);
    return out;
  }

  // Moves the content as a drag would (the scroll area reports the change).
  static void ScrollTo(engine::ScrollRect* scroll, float y) {
    engine::Vec2 p = scroll->content->anchoredPosition();
    scroll->content->anchoredPosition({p.x, y});
    scroll->onValueChanged.Invoke({0, 0});
  }
};

TEST_F(SameItemListTest, OnlyTheVisibleRowsPlusOneGetItems) {
  SameItemListManager list;
  engine::ScrollRect* scroll = MakeView();
  Fill(list, scroll, 1240, 5, true);
  // 1500 units of view + one row of 220: 8 rows of 5.
  EXPECT_EQ(list.listItems.size(), 40u);
  EXPECT_EQ(*ShownIndexes(list).begin(), 0);
  EXPECT_EQ(*ShownIndexes(list).rbegin(), 39);
  EXPECT_EQ(scroll->content->sizeDelta(), (engine::Vec2{0, 248 * 220}));
  // Rewound: entry 7 (row 1, column 2) sits one row up from the bottom.
  auto* item7 = list.ShownItem(7);
  ASSERT_NE(item7, nullptr);
  auto* box = item7->ItemObject()->GetComponent<engine::RectTransform>();
  EXPECT_EQ(box->anchoredPosition(), (engine::Vec2{2 * 215, 220}));
  EXPECT_EQ(box->pivot(), (engine::Vec2{0, 0}));
  EXPECT_EQ(item7->ItemObject()->name(), "7");
}

TEST_F(SameItemListTest, ScrollingTheWholeMapCreatesAtMostTwoScreensOfItems) {
  SameItemListManager list;
  engine::ScrollRect* scroll = MakeView();
  Fill(list, scroll, 1240, 5, true);
  const int oneScreen = 7 * 5;  // ceil(1500 / 220) rows of 5
  // Up the whole map in small steps, then back down, then a few jumps.
  for (float y = 0; y >= -248 * 220.0f; y -= 37) ScrollTo(scroll, y);
  for (float y = -248 * 220.0f; y <= 0; y += 53) ScrollTo(scroll, y);
  EXPECT_LE(ListPool::Instance().LiveItemCount(), 2 * oneScreen);
  EXPECT_EQ(*ShownIndexes(list).begin(), 0);

  for (int target : {1239, 600, 5, 1000}) {
    list.JumpOneColumn(target);
    engine::Engine::Instance().Run(3);
    int first = (target / 5) * 5;
    EXPECT_EQ(list.currFirstItemIndex, first) << target;
    EXPECT_TRUE(ShownIndexes(list).count(target)) << target;
  }
  EXPECT_LE(ListPool::Instance().LiveItemCount(), 2 * oneScreen);
  // Every shown item is bound to the entry named on it.
  for (const auto& h : list.listItems) {
    auto* item = dynamic_cast<TestListItem*>(h.get());
    EXPECT_EQ(item->shown, item->listData()->index);
    EXPECT_EQ(item->ItemObject()->name(), std::to_string(item->shown));
  }
}

TEST_F(SameItemListTest, JumpPlacesTheRowAtTheStart) {
  struct Case {
    int index;
    int expectedRow;
  };
  for (Case c : {Case{1239, 247}, Case{-1, 247}, Case{5000, 247}, Case{0, 0}, Case{12, 2}, Case{-1240, 0}}) {
    SameItemListManager list;
    engine::ScrollRect* scroll = MakeView();
    Fill(list, scroll, 1240, 5, true);
    list.JumpOneColumn(c.index);
    EXPECT_FLOAT_EQ(scroll->content->anchoredPosition().y, -220.0f * c.expectedRow) << c.index;
    engine::Engine::Instance().Run(3);
    // The last row is incomplete only when n is not a multiple of 5; here it is complete.
    EXPECT_EQ(list.currFirstItemIndex, c.expectedRow * 5) << c.index;
    list.ClearList();
  }
}

TEST_F(SameItemListTest, ItemsInsideTheNewRangeStayPut) {
  SameItemListManager list;
  engine::ScrollRect* scroll = MakeView();
  Fill(list, scroll, 100, 5, true);
  IListItem* item12 = list.ShownItem(12);
  ASSERT_NE(item12, nullptr);
  int bindsBefore = dynamic_cast<TestListItem*>(item12)->binds;
  ScrollTo(scroll, -230);  // one row scrolled past
  EXPECT_EQ(list.currFirstItemIndex, 5);
  EXPECT_EQ(list.ShownItem(12), item12);
  EXPECT_EQ(dynamic_cast<TestListItem*>(item12)->binds, bindsBefore);
  EXPECT_EQ(list.ShownItem(0), nullptr);
  EXPECT_TRUE(ShownIndexes(list).count(44));
  // The recycled row went back under the pool root, hidden.
  int pooled = 0;
  for (const auto& h : ListPool::Instance().listPool)
    if (h.get()->isInPool()) {
      ++pooled;
      EXPECT_EQ(h.get()->ItemObject()->parent(), ListPool::Instance().pool());
      EXPECT_FALSE(h.get()->ItemObject()->activeSelf());
    }
  EXPECT_EQ(pooled, 0);  // they were taken again for the row scrolling in
  EXPECT_EQ(ListPool::Instance().LiveItemCount(), 40);
}

TEST_F(SameItemListTest, ShortListsAndDownwardListsLayOutFromTheTop) {
  SameItemListManager list;
  engine::ScrollRect* scroll = MakeView();
  Fill(list, scroll, 7, 3, false);
  EXPECT_EQ(ShownIndexes(list), (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(scroll->content->pivot(), (engine::Vec2{0, 1}));
  auto* box = list.ShownItem(4)->ItemObject()->GetComponent<engine::RectTransform>();
  EXPECT_EQ(box->anchoredPosition(), (engine::Vec2{215, -220}));
  // Scrolling past the only complete rows changes nothing.
  ScrollTo(scroll, 10 * 220);
  EXPECT_EQ(list.currFirstItemIndex, 0);
}

TEST_F(SameItemListTest, ClearingRecyclesIntoThePoolForTheNextWindow) {
  {
    SameItemListManager list;
    Fill(list, MakeView(), 30, 5, true);
    list.ClearList();
    list.ClearData();
    list.ClearContent();
    EXPECT_TRUE(list.listItems.empty());
    EXPECT_EQ(list.currFirstItemIndex, 0);
  }
  int made = ListPool::Instance().LiveItemCount();
  EXPECT_EQ(made, 30);
  SameItemListManager again;
  Fill(again, MakeView(), 30, 5, true);
  EXPECT_EQ(ListPool::Instance().LiveItemCount(), made);  // reused, none new
}

TEST_F(SameItemListTest, MissingTemplateIsReportedAndSkipped) {
  engine::LogCapture log;
  SameItemListManager list;
  list.InitData(MakeView(), true);
  list.sameItemCount = 5;
  list.AddListItem(std::make_shared<ListData>("Prefabs/NoSuchItem", 220, 215));
  list.InitList();
  EXPECT_TRUE(list.listItems.empty());
  EXPECT_TRUE(log.ContainsSubstring("ListPool: no item template Prefabs/NoSuchItem"));
}

}  // namespace
