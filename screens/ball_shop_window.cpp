/*
 * Builds the shop's cards from the player's data and keeps them current while the window is open.
 * OnLoadSuccess sets up the recycling list, fills it with one entry per skin and subscribes to two
 * events. Taps on a card change only PlayerDataManager; the ball-change event then brings control
 * back to RebindAll, which refreshes the owned skins and renders the list again, while the diamond
 * event updates just the counter. OnClose hands the cards back and resumes balls that this window
 * paused.
 */
#include "screens/ball_shop_window.h"

#include <algorithm>
#include <array>

#include "game/ball_manager.h"
#include "game/brick_manager.h"
#include "game/game_setting.h"
#include "platform/log.h"
#include "platform/templates.h"
#include "screens/ball_skins.h"
#include "screens/local_language_localization_manager.h"
#include "screens/localized_text.h"
#include "screens/player_data_manager.h"
#include "screens/sound_manager.h"
#include "screens/image_manager.h"

using orvia::uiframework::GameUIManager;

namespace ball_shop {

// Ids start at 1, so id 1 reads kNames[0] and id 12 reads kNames[11]. Any other id falls through
// to the built name: 13 gives "Ball_013", since the zero is part of the prefix and not padding.
std::string BallName(int id) {
  static const std::array<const char*, 12> kNames = {"初始球", "篮球",   "精灵球", "足球",   "斑斓球", "熊猫球",
                                                     "红晶球", "橙子球", "小黄球", "队长球", "大白球", "小鸡球"};
  if (id >= 1 && id <= static_cast<int>(kNames.size())) return kNames[id - 1];
  return "Ball_0" + std::to_string(id);
}

std::string BallDisplayName(int id) {
  const std::string key = BallName(id);
  std::string text = LocalLanguageLocalizationManager::Localize(key);
  return text == LocalizationTableBase::kNotFound ? key : text;
}

// Linear in the id: ball 1 costs 100 and ball 12 costs 1200.
int BallPrice(int id) { return 100 * id; }

}  // namespace ball_shop

namespace {

void PlayClick() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayButtonClickSound();
}

void Show(engine::GameObject* o, bool on) {
  if (o) o->SetActive(on);
}
// Buttons come through this overload, which switches the whole game object and not just the
// component. A null widget is ignored, so a template may lack one.
void Show(engine::Component* c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}

}  // namespace

// Leaves a card in one of three states: in use, owned or for sale. Index 4, for example, is ball 5
// at 500 diamonds.
void BallShopListItem::BlindUI() {
  if (!_listData) return;
  const int id = _listData->index + 1;
  const int price = ball_shop::BallPrice(id);
  if (ballNameText) ballNameText->text(ball_shop::BallDisplayName(id));
  if (ballIconImg) ballIconImg->sprite = ImageManager::BallSprite(id);
  if (ballPieceText) ballPieceText->text(std::to_string(price));
  // A recycled card still carries the state of its last entry, so everything is hidden and
  // unhooked before one state is chosen.
  Show(isUsingObj, false);
  Show(haveBuyObj, false);
  Show(ballBuyBtn, false);
  if (haveBuyObj) haveBuyObj->onClick.RemoveAllListeners();
  if (ballBuyBtn) ballBuyBtn->onClick.RemoveAllListeners();

  PlayerDataManager& player = PlayerDataManager::Instance();
  if (player.isPlayerHaveBall(id)) {
    // The skin in use gets its mark and no listener, as there is nothing left to tap.
    if (player.currUseBall() == id) {
      Show(isUsingObj, true);
      return;
    }
    Show(haveBuyObj, true);
    if (haveBuyObj)
      haveBuyObj->onClick.AddListener([id] {
        // Raises the ball-change event, which re-binds every card.
        PlayerDataManager::Instance().currUseBall(id);
        // The setter may already have re-bound this card and removed this listener, so nothing
        // captured is read after it.
        PlayClick();
      });
    return;
  }
  Show(ballBuyBtn, true);
  if (ballBuyBtn)
    ballBuyBtn->onClick.AddListener([id, price] {
      // Sounds for every tap, even when the purchase is then refused. The captured price is the
      // one the card displayed.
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
  // isStopGame_ remembers that this window did the pausing, so OnClose resumes the balls only in
  // that case.
  if (director && director->isGameStart()) {
    isStopGame_ = true;
    if (BallManager* balls = BallManager::Instance()) balls->PauseAllBall(true);
  }
  BallShopCtrl& ctrl = *_ballShopCtrl;
  // The list takes its size and place from the ballFakerRect placeholder. This has to come before
  // CenterRows, which measures the view's width.
  if (ctrl.ballListRect && ctrl.ballFakerRect) {
    engine::RectTransform* view = ctrl.ballListRect->gameObject()->GetComponent<engine::RectTransform>();
    if (view) view->sizeDelta(ctrl.ballFakerRect->sizeDelta());
    if (view) view->anchoredPosition(ctrl.ballFakerRect->anchoredPosition());
  }
  // The callbacks hold the window weakly: they don't keep it alive, and they do nothing once it is
  // gone.
  std::weak_ptr<WindowBase> weak = weak_from_this();
  if (ctrl.closeBtn)
    ctrl.closeBtn->onClick.AddListener([weak] {
      if (weak.lock()) GameUIManager::GetInstance()->CloseUI<BallShopWindow>();
    });
  // First card at the top: the list grows downwards.
  _sameItemSizeListManager = std::make_unique<SameItemListManager>();
  _sameItemSizeListManager->InitData(ctrl.ballListRect, false);
  // Must be set before InitList lays out the entries; at three to a row, 12 skins make 4 rows.
  _sameItemSizeListManager->sameItemCount = listItemShowNum;
  CenterRows();
  InitList();
  ctrl.AutoRelease(GameSetting::PlayerBallChangeFEvent().Subscribe(orvia::uiframework::Callback<>(
      this, "rebind", [weak] {
        if (auto w = std::dynamic_pointer_cast<BallShopWindow>(weak.lock())) w->RebindAll();
      })));
  ctrl.AutoRelease(GameSetting::PlayerDiamondChangeFEvent().Subscribe(orvia::uiframework::Callback<>(
      this, "diamonds", [weak] {
        if (auto w = std::dynamic_pointer_cast<BallShopWindow>(weak.lock())) w->RefreshDiamonds();
      })));
  // The event reports only later changes, so the first value is written here.
  RefreshDiamonds();
}

void BallShopWindow::CenterRows() {
  // The list lays rows out from the content's left edge; shifting the content
  // centres a full row (three cells) in the view.
  if (!_ballShopCtrl || !_ballShopCtrl->ballListRect) return;
  engine::ScrollRect& list = *_ballShopCtrl->ballListRect;
  auto* view = list.gameObject()->GetComponent<engine::RectTransform>();
  engine::RectTransform* content = list.content.get();
  if (!view || !content) return;
  const float rowWidth = listItemShowNum * kItemOtherLength;
  // A full row is 3 * 360 = 1080 wide, so a view of 1200 shifts the content by 60, and a view
  // narrower than 1080 gives a negative shift. The y value is kept, leaving the vertical position
  // alone.
  content->anchoredPosition({(view->size().x - rowWidth) / 2, content->anchoredPosition().y});
}

void BallShopWindow::InitList() {
  if (!_sameItemSizeListManager) return;
  // Starting from an empty list keeps a second call from adding every skin twice.
  ClearList();
  if (!_sameItemSizeListManager->scrollContent) {
    engine::Log::Error("BallShopWindow: the ball list has no content");
    return;
  }
  // Ownership is refreshed before any card is bound, because BlindUI asks which balls the player
  // has.
  PlayerDataManager::Instance().RefreshPlayerHaveData();
  const int count = PlayerDataManager::GetBallSkinLength();
  for (int i = 0; i < count; ++i)
    _sameItemSizeListManager->AddListItem(std::make_shared<ListData>(kItemTemplate, kItemLength, kItemOtherLength));
  _sameItemSizeListManager->InitList();
  _sameItemSizeListManager->JumpOneColumn(0);
}

void BallShopWindow::ClearList() {
  // The list is missing when OnLoadSuccess found no controller and returned early; OnClose still
  // comes through here.
  if (!_sameItemSizeListManager) return;
  _sameItemSizeListManager->ClearList();
  _sameItemSizeListManager->ClearData();
  _sameItemSizeListManager->ClearContent();
}

std::vector<BallShopListItem*> BallShopWindow::items() const {
  std::vector<BallShopListItem*> out;
  if (!_sameItemSizeListManager) return out;
  // A handle whose object was destroyed yields null, and the cast of null is null, so such items
  // drop out along with any that aren't shop cards.
  for (const ListItemHandle& h : _sameItemSizeListManager->listItems)
    if (auto* card = dynamic_cast<BallShopListItem*>(h.get())) out.push_back(card);
  // Sorted by entry index because recycling can leave listItems in another order. The comparison
  // reads listData() unchecked, so each card here must have an entry.
  std::sort(out.begin(), out.end(),
            [](BallShopListItem* a, BallShopListItem* b) { return a->listData()->index < b->listData()->index; });
  return out;
}

BallShopListItem* BallShopWindow::ShownCard(int index) const {
  if (!_sameItemSizeListManager) return nullptr;
  return dynamic_cast<BallShopListItem*>(_sameItemSizeListManager->ShownItem(index));
}

void BallShopWindow::RebindAll() {
  PlayerDataManager::Instance().RefreshPlayerHaveData();
  if (_sameItemSizeListManager) _sameItemSizeListManager->RenderListData();
}

void BallShopWindow::RefreshDiamonds() {
  if (_ballShopCtrl && _ballShopCtrl->diamondText)
    _ballShopCtrl->diamondText->text(std::to_string(PlayerDataManager::Instance().PlayerDiamond()));
}

void BallShopWindow::OnClose() {
  // Cards go back to the shared pool before the panel is destroyed, so the
  // next opening reuses them.
  ClearList();
  WindowBase::OnClose();
  if (isStopGame_)
    if (BallManager* balls = BallManager::Instance()) balls->PauseAllBall(false);
  // Cleared after use, so closing again can't resume balls that something else has paused since.
  isStopGame_ = false;
}

// Each registration is guarded by its name, which makes repeated calls harmless. The card's
// property reader is empty because its widgets are bound in BindFields.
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

// False can mean either a name that isn't the shop's or a window that failed to open.
bool OpenShopWindow(const std::string& className) {
  if (className != BallShopWindow::ClassName()) return false;
  return GameUIManager::GetInstance()->OpenUI<BallShopWindow>() != nullptr;
}

bool CloseShopWindow(const std::string& className) {
  if (className != BallShopWindow::ClassName()) return false;
  return GameUIManager::GetInstance()->CloseUI<BallShopWindow>();
}
