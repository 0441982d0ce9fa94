#include "screens/ball_shop_window.h"

#include <array>

#include "game/ball_manager.h"
#include "game/brick_manager.h"
#include "game/game_setting.h"
#include "platform/log.h"
#include "platform/templates.h"
#include "screens/ball_skins.h"
#include "screens/localized_text.h"
#include "screens/player_data_manager.h"
#include "screens/sound_manager.h"

using orvia::uiframework::GameUIManager;

namespace ball_shop {

std::string BallName(int id) {
  static const std::array<const char*, 12> kNames = {"初始球", "篮球",   "精灵球", "足球",   "斑斓球", "熊猫球",
                                                     "红晶球", "橙子球", "小黄球", "队长球", "大白球", "小鸡球"};
  if (id >= 1 && id <= static_cast<int>(kNames.size())) return kNames[id - 1];
  return "Ball_0" + std::to_string(id);
}

int BallPrice(int id) { return 100 * id; }

}  // namespace ball_shop

namespace {

void PlayClick() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayButtonClickSound();
}

void Show(engine::GameObject* o, bool on) {
  if (o) o->SetActive(on);
}
void Show(engine::Component* c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}

}  // namespace

void BallShopListItem::BlindUI() {
  const int id = _listData + 1;
  const int price = ball_shop::BallPrice(id);
  if (ballNameText) ballNameText->text(ball_shop::BallName(id));
  if (ballIconImg) ballIconImg->sprite = ball_skins::SpritePath(id);
  if (ballPieceText) ballPieceText->text(std::to_string(price));
  Show(isUsingObj, false);
  Show(haveBuyObj, false);
  Show(ballBuyBtn, false);
  if (haveBuyObj) haveBuyObj->onClick.RemoveAllListeners();
  if (ballBuyBtn) ballBuyBtn->onClick.RemoveAllListeners();

  PlayerDataManager& player = PlayerDataManager::Instance();
  if (player.isPlayerHaveBall(id)) {
    if (player.currUseBall() == id) {
      Show(isUsingObj, true);
      return;
    }
    Show(haveBuyObj, true);
    if (haveBuyObj)
      haveBuyObj->onClick.AddListener([id] {
        // Raises the ball-change event, which re-binds every card.
        PlayerDataManager::Instance().currUseBall(id);
        PlayClick();
      });
    return;
  }
  Show(ballBuyBtn, true);
  if (ballBuyBtn)
    ballBuyBtn->onClick.AddListener([id, price] {
      PlayClick();
      // Not enough diamonds: BuySth shows the tip and nothing else happens.
      if (PlayerDataManager::Instance().BuySth(price)) PlayerDataManager::Instance().AddPlayerHaveBall(id);
    });
}

void BallShopWindow::OnLoadSuccess() {
  WindowBase::OnLoadSuccess();
  _ballShopCtrl = Ctrl<BallShopCtrl>();
  if (!_ballShopCtrl) return;
  BrickManager* director = BrickManager::Instance();
  if (director && director->isGameStart()) {
    isStopGame_ = true;
    if (BallManager* balls = BallManager::Instance()) balls->PauseAllBall(true);
  }
  BallShopCtrl& ctrl = *_ballShopCtrl;
  if (ctrl.ballListRect && ctrl.ballFakerRect) {
    engine::RectTransform* view = ctrl.ballListRect->gameObject()->GetComponent<engine::RectTransform>();
    if (view) view->sizeDelta(ctrl.ballFakerRect->sizeDelta());
    if (view) view->anchoredPosition(ctrl.ballFakerRect->anchoredPosition());
  }
  std::weak_ptr<WindowBase> weak = weak_from_this();
  if (ctrl.closeBtn)
    ctrl.closeBtn->onClick.AddListener([weak] {
      if (weak.lock()) GameUIManager::GetInstance()->CloseUI<BallShopWindow>();
    });
  InitList();
  ctrl.AutoRelease(GameSetting::PlayerBallChangeFEvent().Subscribe(orvia::uiframework::Callback<>(
      this, "rebind", [weak] {
        if (auto w = std::dynamic_pointer_cast<BallShopWindow>(weak.lock())) w->RebindAll();
      })));
  ctrl.AutoRelease(GameSetting::PlayerDiamondChangeFEvent().Subscribe(orvia::uiframework::Callback<>(
      this, "diamonds", [weak] {
        if (auto w = std::dynamic_pointer_cast<BallShopWindow>(weak.lock())) w->RefreshDiamonds();
      })));
  RefreshDiamonds();
}

void BallShopWindow::InitList() {
  ClearList();
  if (!_ballShopCtrl || !_ballShopCtrl->ballListRect) return;
  PlayerDataManager::Instance().RefreshPlayerHaveData();
  engine::ScrollRect& list = *_ballShopCtrl->ballListRect;
  engine::RectTransform* content = list.content.get();
  if (!content) {
    engine::Log::Error("BallShopWindow: the ball list has no content");
    return;
  }
  const int count = PlayerDataManager::GetBallSkinLength();
  const int rows = (count + listItemShowNum - 1) / listItemShowNum;
  // The content is anchored to the top of the view, first row at the top.
  content->sizeDelta({content->sizeDelta().x, rows * kItemLength});
  for (int i = 0; i < count; ++i) {
    engine::GameObject* card = engine::Templates::Instantiate(kItemTemplate, content->gameObject());
    if (!card) {
      engine::Log::Error("BallShopWindow: no template " + kItemTemplate);
      return;
    }
    auto* item = card->GetComponent<BallShopListItem>();
    if (!item) {
      engine::Log::Error("BallShopWindow: " + kItemTemplate + " has no BallShopListItem");
      engine::Destroy(card);
      return;
    }
    const int row = i / listItemShowNum, column = i % listItemShowNum;
    if (auto* rt = card->GetComponent<engine::RectTransform>()) {
      rt->anchorMin({0.5f, 1});
      rt->anchorMax({0.5f, 1});
      rt->pivot({0.5f, 0.5f});
      rt->anchoredPosition({(column - (listItemShowNum - 1) / 2.0f) * kItemOtherLength,
                            -(row + 0.5f) * kItemLength});
    }
    item->listData(i);
    item->BlindUI();
    items_.push_back(item);
  }
  // Item 0 in view: the content's top at the view's top.
  content->anchoredPosition({content->anchoredPosition().x, 0});
  list.StopMovement();
}

void BallShopWindow::ClearList() {
  for (BallShopListItem* item : items_)
    if (item) engine::Destroy(item->gameObject());
  items_.clear();
}

void BallShopWindow::RebindAll() {
  PlayerDataManager::Instance().RefreshPlayerHaveData();
  for (BallShopListItem* item : items_)
    if (item) item->BlindUI();
}

void BallShopWindow::RefreshDiamonds() {
  if (_ballShopCtrl && _ballShopCtrl->diamondText)
    _ballShopCtrl->diamondText->text(std::to_string(PlayerDataManager::Instance().PlayerDiamond()));
}

void BallShopWindow::OnClose() {
  WindowBase::OnClose();
  if (isStopGame_)
    if (BallManager* balls = BallManager::Instance()) balls->PauseAllBall(false);
  isStopGame_ = false;
}

void RegisterShopWindows() {
  orvia::uiframework::RegisterUIFrameworkComponents();
  if (!engine::Templates::IsComponentRegistered("BallShopCtrl"))
    orvia::uiframework::UICtrlBase::Register<BallShopCtrl>("BallShopCtrl");
  if (!engine::Templates::IsComponentRegistered("BallShopListItem"))
    engine::Templates::RegisterComponent<BallShopListItem>("BallShopListItem",
                                                          [](BallShopListItem&, engine::PropertyReader&) {});
  if (!engine::Templates::IsComponentRegistered("LocalLocalizedText")) RegisterLabelComponents();
  ball_skins::Install();
}

bool OpenShopWindow(const std::string& className) {
  if (className != BallShopWindow::ClassName()) return false;
  return GameUIManager::GetInstance()->OpenUI<BallShopWindow>() != nullptr;
}

bool CloseShopWindow(const std::string& className) {
  if (className != BallShopWindow::ClassName()) return false;
  return GameUIManager::GetInstance()->CloseUI<BallShopWindow>();
}
