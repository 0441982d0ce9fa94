#pragma once
// The ball shop: one card per ball skin, three to a row, each showing the
// skin, its name and price and what the player can do with it (buy with
// diamonds, choose an owned skin, or the mark of the skin in use). Opened
// over a running game it pauses the balls until it closes. The cards live in
// a recycling list, so a long catalogue costs about one screen of cards.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/widgets.h"
#include "reward/same_item_list.h"
#include "ui/game_ui_manager.h"

// The skins on sale: card i (0-based) is ball id i + 1.
namespace ball_shop {
// The skin's name key: the twelve named skins, then "Ball_0" + id.
std::string BallName(int id);
// What the card shows: the name key through the game's text table (a skin
// without a row shows its key).
std::string BallDisplayName(int id);
// 100 diamonds per id.
int BallPrice(int id);
}  // namespace ball_shop

class BallShopCtrl : public orvia::uiframework::UICtrlBase {
 public:
  engine::Button* closeBtn = nullptr;
  engine::ScrollRect* ballListRect = nullptr;
  engine::RectTransform* ballFakerRect = nullptr;
  engine::Text* diamondText = nullptr;  // optional: the player's diamonds
  void BindFields() override {
    Bind("closeBtn", closeBtn);
    Bind("ballListRect", ballListRect);
    Bind("ballFakerRect", ballFakerRect);
    Bind("diamondText", diamondText);
  }
};

// One card, the root component of "Prefabs/BallShopItem"; its entry's index
// is the list position (ball id = index + 1).
class BallShopListItem : public engine::TemplateController, public ListItemBase {
 public:
  engine::Text* ballNameText = nullptr;
  engine::Image* ballIconImg = nullptr;
  engine::Text* ballPieceText = nullptr;
  engine::Button* ballBuyBtn = nullptr;
  engine::Button* haveBuyObj = nullptr;
  engine::GameObject* isUsingObj = nullptr;
  void BindFields() override {
    Bind("ballNameText", ballNameText);
    Bind("ballIconImg", ballIconImg);
    Bind("ballPieceText", ballPieceText);
    Bind("ballBuyBtn", ballBuyBtn);
    Bind("haveBuyObj", haveBuyObj);
    Bind("isUsingObj", isUsingObj);
  }

  engine::GameObject* ItemObject() const override { return gameObject(); }
  // Shows the card's ball and sets its buttons; every call replaces the
  // buttons' earlier actions, so a reused card never stacks handlers.
  void BlindUI() override;
};

class BallShopWindow : public orvia::uiframework::WindowBase {
 public:
  ORVIA_CLASS_NAME(BallShopWindow)
  static constexpr int listItemShowNum = 3;
  static constexpr float kItemLength = 450;       // a row's height
  static constexpr float kItemOtherLength = 360;  // a card's width
  static inline const std::string kItemTemplate = "Prefabs/BallShopItem";

  void OnLoadSuccess() override;
  void OnClose() override;
  void InitList();
  void ClearList();

  bool isStopGame() const { return isStopGame_; }
  // The cards in existence (those in view plus a row), in list order.
  std::vector<BallShopListItem*> items() const;
  // The card showing list position `index`, or null when it is out of view.
  BallShopListItem* ShownCard(int index) const;
  const SameItemListManager* list() const { return _sameItemSizeListManager.get(); }

 private:
  void RebindAll();
  void RefreshDiamonds();
  void CenterRows();
  BallShopCtrl* _ballShopCtrl = nullptr;
  std::unique_ptr<SameItemListManager> _sameItemSizeListManager;
  bool isStopGame_ = false;
};

// Registers the shop's controller and card for template files and makes the
// skin count come from the shipped sprites; idempotent.
void RegisterShopWindows();
// Opens or closes a shop window by class name (the director's hooks); false
// for a name that is not one of the shop's.
bool OpenShopWindow(const std::string& className);
bool CloseShopWindow(const std::string& className);
