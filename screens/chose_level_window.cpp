/*
 * Runs the level map: loading wires the buttons, builds a list with one item per level, and opens
 * it near the highest unlocked level. A list item turns its index into a level number on a path
 * that changes direction with each row, then draws lock, arrow and stars from the player's
 * progress. A per-frame step keeps the list fitted, moves the background bands and rotates the
 * ball icon. Handlers that need the window reach it through weak pointers, and starting a level or
 * mode closes the window, which empties the list.
 */
#include "reward/red_packet_triggers.h"
#include "screens/reward_wiring.h"
#include "screens/chose_level_window.h"

#include <algorithm>
#include <cmath>

#include "config/config_manager.h"
#include "config/game_config.h"
#include "game/brick_manager.h"
#include "game/game_setting.h"
#include "game/level_manager.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "screens/local_language_localization_manager.h"
#include "screens/map_preview_window.h"
#include "screens/player_data_manager.h"
#include "screens/wheel_window.h"
#include "screens/selection_sprites.h"
#include "screens/sound_manager.h"
#include "screens/image_manager.h"
#include "tracking/mlp_key.h"

using orvia::uiframework::GameUIManager;

namespace {

void ClickSound() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayButtonClickSound();
}

void SetSprite(engine::Button* button, const std::string& sprite) {
  // An empty sprite name leaves the button's picture as it is, so a template that omits the
  // property keeps the icon it was drawn with.
  if (!button || sprite.empty()) return;
  if (auto* image = button->gameObject()->GetComponent<engine::Image>()) image->sprite = sprite;
}

// A handler that runs only while the window object still exists (a closing
// panel outlives its window during the close animation).
template <class W>
std::function<void()> Guarded(const std::shared_ptr<orvia::uiframework::WindowBase>& window, void (W::*method)()) {
  std::weak_ptr<orvia::uiframework::WindowBase> weak = window;
  return [weak, method] {
    if (auto w = std::dynamic_pointer_cast<W>(weak.lock())) (w.get()->*method)();
  };
}

void SetLocalY(engine::Transform& t, float y) {
  engine::Vec3 p = t.localPosition();
  p.y = y;
  t.localPosition(p);
}

}  // namespace

// ---- ChoseLevelCtrl -----------------------------------------------------------

void ChoseLevelCtrl::BindFields() {
  Bind("LevelListScrollRect", LevelListScrollRect);
  Bind("settingBtn", settingBtn);
  Bind("soundBtn", soundBtn);
  Bind("musicBtn", musicBtn);
  Bind("wheelBtn", wheelBtn);
  Bind("ballShopBtn", ballShopBtn);
  Bind("unLimitedModelBtn", unLimitedModelBtn);
  Bind("hundredBallModelBtn", hundredBallModelBtn);
  Bind("listFakerRect", listFakerRect);
  Bind("redPacketPlane", redPacketPlane);
  Bind("ballIcon", ballIcon);
  Bind("choseLevelRedPacket", choseLevelRedPacket);
  Bind("settingPanel", settingPanel);
  Bind("mapBands", mapBands);
}

// ---- ChoseLevelWindow ---------------------------------------------------------

int ChoseLevelWindow::ListItemCount(int maxLevel) {
  // Rounds up to whole rows of five: a sum of 23 leaves r = 3, so 2 more are added and the count
  // is 25. The clamp comes after the rounding, so near the end of the game MaxLevel decides the
  // count even if that cuts a row short.
  int wanted = maxLevel + GameSetting::MaxShowPlayerCanSeeLevel;
  int r = wanted % listItemShowNum;
  if (r > 0) wanted += listItemShowNum - r;
  return std::clamp(wanted, 0, GameSetting::MaxLevel);
}

// Returns a 0-based list index. For maxLevel 12 the level itself sits at index 11 in the third
// row, and 12 - 11 = 1 opens the list on the first row, two rows lower. Outside 12 to 1220 the
// level's own row is used, so level 5 gives index 4.
int ChoseLevelWindow::JumpIndex(int maxLevel) {
  // Two rows of earlier levels stay visible below the current one.
  return (maxLevel >= 12 && maxLevel <= 1220) ? maxLevel - 11 : maxLevel - 1;
}

void ChoseLevelWindow::OnLoadSuccess() {
  WindowBase::OnLoadSuccess();
  choseLevelCtrl = Ctrl<ChoseLevelCtrl>();
  ChoseLevelCtrl* ctrl = choseLevelCtrl;
  if (!ctrl) return;
  PlayerDataManager& player = PlayerDataManager::Instance();
  // Must come before InitList, which reads PlayerMaxLevel to decide how many items to build and
  // where to open.
  if (GameConfigHelper::GetConfig<BrickConfig>()->openAllLevel) player.PlayerMaxLevel(GameSetting::MaxLevel);

  // The hook is a callable that may not be installed, so it is tested before the call.
  if (auto& close = BrickManager::hooks().closeWindow) close("MainGameWindow");
  if (BrickManager* director = BrickManager::Instance()) director->isGameStart(false);

  RefreshMusicState();
  RefreshSoundState();
  if (ctrl->settingPanel) ctrl->settingPanel->SetActive(false);
  ShowSwitches(false);
  // The entry of the reward economy sits on the red-packet view once a record has loaded.
  if (ctrl->choseLevelRedPacket) {
    ctrl->choseLevelRedPacket->SetActive(false);
    reward_wiring::InitRedPacket(ctrl->choseLevelRedPacket);
  }

  auto self = shared_from_this();
  // The button handlers below capture this weak pointer. A shared one would be stored in the
  // window's own panel and keep the window alive for as long as the button exists.
  std::weak_ptr<WindowBase> weak = self;
  if (ctrl->musicBtn)  // this switch plays no click sound
    ctrl->musicBtn->onClick.AddListener([weak] {
      auto w = std::dynamic_pointer_cast<ChoseLevelWindow>(weak.lock());
      if (!w) return;
      GameSetting::IsMusicMute(!GameSetting::IsMusicMute());
      w->RefreshMusicState();
    });
  if (ctrl->soundBtn)
    ctrl->soundBtn->onClick.AddListener([weak] {
      auto w = std::dynamic_pointer_cast<ChoseLevelWindow>(weak.lock());
      if (!w) return;
      ClickSound();
      GameSetting::IsSoundMute(!GameSetting::IsSoundMute());
      w->RefreshSoundState();
    });

  FitListToPlaceholder();

  // The inner lambda keeps only the pointer to the window name. That is sound for the string
  // literals passed here, but a temporary string's c_str() would dangle by the time of the click.
  auto open = [](const char* window) {
    return [window] {
      ClickSound();
      if (auto& hook = BrickManager::hooks().openWindow) hook(window);
    };
  };
  if (ctrl->ballShopBtn) ctrl->ballShopBtn->onClick.AddListener(open("BallShopWindow"));
  if (ctrl->wheelBtn) ctrl->wheelBtn->onClick.AddListener(open("WheelWindow"));
  if (ctrl->hundredBallModelBtn)
    ctrl->hundredBallModelBtn->onClick.AddListener([weak] {
      if (auto w = std::dynamic_pointer_cast<ChoseLevelWindow>(weak.lock()))
        w->StartMode(static_cast<int>(GameMode::Hundred));
    });
  if (ctrl->unLimitedModelBtn)
    ctrl->unLimitedModelBtn->onClick.AddListener([weak] {
      if (auto w = std::dynamic_pointer_cast<ChoseLevelWindow>(weak.lock()))
        w->StartMode(static_cast<int>(GameMode::Infinite));
    });

  // The manager needs its scroll rect and row width before InitList below fills it. InitList and
  // ClearList do nothing while the manager is null, which is the case when loading stopped at a
  // missing controller.
  _sameItemSizeListManager = std::make_unique<SameItemListManager>();
  _sameItemSizeListManager->InitData(ctrl->LevelListScrollRect, true);
  _sameItemSizeListManager->sameItemCount = listItemShowNum;

  ctrl->AddUpdateAction(Guarded(self, &ChoseLevelWindow::Step));
  if (ctrl->settingBtn) ctrl->settingBtn->onClick.AddListener(Guarded(self, &ChoseLevelWindow::RefreshSettingPlane));

  InitList();
  RefreshWheelBtnState();
  // Held by the panel, reaching the window only while it lives: a window
  // dropped without closing (the scene reset) leaves no handler behind.
  ctrl->AutoRelease(GameSetting::ConfigLoadOverEvent().Subscribe(
      orvia::uiframework::Callback<>(Guarded(self, &ChoseLevelWindow::RefreshWheelBtnState))));
}

// Takes the mode as an int and casts it back to GameMode. Any mode other than Hundred is tracked
// with the mlp_enter_wujin key, so a third mode started through here would need its own case.
void ChoseLevelWindow::StartMode(int mode) {
  ClickSound();
  GameMode gameMode = static_cast<GameMode>(mode);
  if (BrickManager* director = BrickManager::Instance()) {
    director->gameMode(gameMode);
    director->StartGame();
  }
  if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(SoundManager::gamestart, 1.0f);
  // From here on only the local gameMode is used, not the members. The click handler still holds
  // the shared pointer it locked, so the window object lives until this method returns.
  GameUIManager::GetInstance()->CloseUI<ChoseLevelWindow>();
  BrickManager::trackMLP(gameMode == GameMode::Hundred ? MLPKEY::mlp_enter_100ball : MLPKEY::mlp_enter_wujin, false);
}

void ChoseLevelWindow::OnClose() {
  // Level buttons go back to the shared pool before the panel is destroyed,
  // so the next opening reuses them.
  ClearList();
  WindowBase::OnClose();
}

void ChoseLevelWindow::InitList() {
  if (!_sameItemSizeListManager) return;
  PlayerDataManager& player = PlayerDataManager::Instance();
  // Comes before the items are built, because BlindUI looks up each level's record through this
  // same player object.
  player.RefreshPlayerHaveData();
  int maxLevel = player.PlayerMaxLevel();
  int count = ListItemCount(maxLevel);
  // An entry carries only the prefab path and its two sizes. Which level it shows is worked out
  // later in BlindUI from the entry's index.
  for (int i = 0; i < count; ++i)
    _sameItemSizeListManager->AddListItem(std::make_shared<ListData>(kItemPath, kItemLength, kItemOtherLength));
  _sameItemSizeListManager->InitList();
  _sameItemSizeListManager->JumpOneColumn(JumpIndex(maxLevel));
}

void ChoseLevelWindow::ClearList() {
  // Closing can get here without a manager, when OnLoadSuccess returned early for want of a
  // controller.
  if (!_sameItemSizeListManager) return;
  _sameItemSizeListManager->ClearList();
  _sameItemSizeListManager->ClearData();
  _sameItemSizeListManager->ClearContent();
}

void ChoseLevelWindow::RefreshMusicState() {
  if (!choseLevelCtrl) return;
  SetSprite(choseLevelCtrl->musicBtn,
            GameSetting::IsMusicMute() ? choseLevelCtrl->NoMuiscSprite : choseLevelCtrl->HaveMusicSprite);
}

void ChoseLevelWindow::RefreshSoundState() {
  if (!choseLevelCtrl) return;
  SetSprite(choseLevelCtrl->soundBtn,
            GameSetting::IsSoundMute() ? choseLevelCtrl->NoSoundSprite : choseLevelCtrl->HaveSoundSprite);
}

void ChoseLevelWindow::RefreshWheelBtnState() {
  // The wheel is reachable from here only when the record asks for it.
  if (choseLevelCtrl && choseLevelCtrl->wheelBtn) choseLevelCtrl->wheelBtn->gameObject()->SetActive(WheelEntryShown());
}

void ChoseLevelWindow::FitListToPlaceholder() {
  ChoseLevelCtrl* ctrl = choseLevelCtrl;
  if (!ctrl || !ctrl->LevelListScrollRect || !ctrl->listFakerRect) return;
  auto* view = ctrl->LevelListScrollRect->gameObject()->GetComponent<engine::RectTransform>();
  if (!view) return;
  engine::Vec2 size = ctrl->listFakerRect->size();
  // Step calls this every frame, so an unchanged size leaves early instead of setting the same
  // size again.
  if (view->size() == size) return;
  // Axis 0 is the width and axis 1 the height.
  view->SetSizeWithCurrentAnchors(0, size.x);
  view->SetSizeWithCurrentAnchors(1, size.y);
}

void ChoseLevelWindow::Step() {
  // The placeholder follows the screen's shape, which is known only once
  // the canvas has been laid out; the list then fills the grown view.
  FitListToPlaceholder();
  if (_sameItemSizeListManager) _sameItemSizeListManager->RefreshViewSize();
  ScrollMapBands();
  // The counter starts at 1.0 against an interval of 2.0, so the first icon change comes after
  // about one second and later ones about every two. Resetting to 0 drops the overshoot of the
  // last frame, which does not matter for a decoration.
  changeBallIconCount += engine::Time::deltaTime();
  if (changeBallIconCount > changeBallIconInterval) {
    changeBallIconCount = 0;
    ChangeBallIcon();
  }
}

void ChoseLevelWindow::ScrollMapBands() {
  ChoseLevelCtrl* ctrl = choseLevelCtrl;
  if (!ctrl || !ctrl->mapBands || !ctrl->LevelListScrollRect) return;
  engine::RectTransform* content = ctrl->LevelListScrollRect->content.get();
  if (!content) return;
  const float period = 2 * kBandHeight;  // a hill band, then as much sky
  const float y = content->anchoredPosition().y;
  // Reduces the scroll position to the range from 0 up to one period. With kBandHeight = 5 x 220 =
  // 1100 the period is 2200, so y = 2500 gives 300. Using floor rather than truncation keeps
  // negative positions in range too: y = -200 gives 2000.
  const float offset = y - period * std::floor(y / period);
  engine::GameObject* bands = ctrl->mapBands->gameObject();
  // Child i is placed at offset + (i - 1) periods: with offset 300 the first three stand at -1900,
  // 300 and 2500. When the offset wraps, each band jumps by exactly one period onto its
  // neighbour's old place, which goes unnoticed only while the bands look alike.
  for (int i = 0; i < bands->childCount(); ++i)
    if (auto* band = bands->GetChild(i)->GetComponent<engine::RectTransform>())
      band->anchoredPosition({0, offset + static_cast<float>(i - 1) * period});
}

void ChoseLevelWindow::ChangeBallIcon() {
  // A skin without its sprite yet keeps the icon it has rather than a blank.
  std::string sprite = SelectionSprites::BallSkin(currBallIconIndex);
  if (choseLevelCtrl && choseLevelCtrl->ballIcon && engine::Resources::FindFile(sprite, {".svg", ".png"}))
    choseLevelCtrl->ballIcon->sprite = sprite;
  // The index moves on even when the sprite was missing, so one absent file cannot stall the
  // rotation.
  ++currBallIconIndex;
  // Ids start at 1, so the check follows the increment: with three skins the order is 1, 2, 3, 1.
  // The length is read again each time, and a length of 0 simply leaves the index at 1.
  if (currBallIconIndex > PlayerDataManager::GetBallSkinLength()) currBallIconIndex = 1;
}

void ChoseLevelWindow::ShowSwitches(bool shown) {
  // Shut, the switches are stacked behind the gear, slightly smaller than
  // it: drawn there, the red strike of a muted switch would peek out.
  if (!choseLevelCtrl) return;
  // Only the Image component is switched. The button objects stay active and keep their positions
  // and listeners.
  for (engine::Button* b : {choseLevelCtrl->musicBtn, choseLevelCtrl->soundBtn})
    if (b)
      if (auto* image = b->gameObject()->GetComponent<engine::Image>()) image->enabled(shown);
}

void ChoseLevelWindow::RefreshSettingPlane() {
  ClickSound();
  ChoseLevelCtrl* ctrl = choseLevelCtrl;
  // A tap during the animation still clicks but changes nothing. Without this guard a second set
  // of tweens would fight the running one over the same transforms.
  if (isShowSettingPlaneAnim || !ctrl || !ctrl->musicBtn || !ctrl->soundBtn || !ctrl->settingBtn) return;
  // The flag flips when the move starts, not when it ends, so the completion callbacks below read
  // the state the drawer is heading for.
  isShowSettingPlane = !isShowSettingPlane;
  isShowSettingPlaneAnim = true;
  engine::Transform& music = ctrl->musicBtn->transform();
  engine::Transform& sound = ctrl->soundBtn->transform();
  std::weak_ptr<WindowBase> weak = weak_from_this();
  // Runs when the last switch has arrived, in either direction. It accepts taps again, and after a
  // closing move it also stops drawing the switches, which by then have returned to the gear.
  auto idle = [weak] {
    auto w = std::dynamic_pointer_cast<ChoseLevelWindow>(weak.lock());
    if (!w) return;
    w->isShowSettingPlaneAnim = false;
    if (!w->isShowSettingPlane) w->ShowSwitches(false);
  };
  // The tween callbacks may run after the panel has been destroyed, so they capture these Refs and
  // test them instead of keeping the Transform references above.
  engine::Ref<engine::GameObject> soundObj = ctrl->soundBtn->gameObject();
  engine::Ref<engine::GameObject> musicObj = ctrl->musicBtn->gameObject();
  // The panel unrolls downward from the gear while the switches slide out,
  // and rolls back up as they return (both moves take 2 x animTime).
  if (engine::GameObject* panel = ctrl->settingPanel) {
    engine::Transform& t = panel->transform();
    engine::Ref<engine::GameObject> panelObj = panel;
    if (isShowSettingPlane) {
      panel->SetActive(true);
      // Flattened first so the growth starts from nothing; with animTime 0.2 it takes 0.4 seconds.
      t.localScale({1, 0, 1});
      engine::DOScaleY(t, 1, 2 * animTime);
    } else {
      engine::DOScaleY(t, 0, 2 * animTime).OnComplete([panelObj, weak] {
        auto w = std::dynamic_pointer_cast<ChoseLevelWindow>(weak.lock());
        // The state is checked again because the drawer may have been reopened between the end of
        // the switches' move and this callback. Hiding the panel then would take it away from an
        // open drawer.
        if (panelObj && w && !w->isShowSettingPlane) panelObj->SetActive(false);
      });
    }
  }
  if (isShowSettingPlane) {
    ShowSwitches(true);
    // Both switches start at the gear's position, so they seem to come out of it.
    engine::Vec3 origin = ctrl->settingBtn->transform().localPosition();
    music.localPosition(origin);
    sound.localPosition(origin);
    // Opens in two steps of 0.2 seconds. Music slides to y = -120, then sound is put on the same
    // spot and slides on to -240. The distance and time are captured by value, so the callback
    // does not need the window.
    engine::DOLocalMoveY(music, -animDis, animTime).OnComplete([soundObj, musicObj, idle, d = animDis, t = animTime] {
      if (!soundObj || !musicObj) return;
      engine::Transform& s = soundObj->transform();
      s.localPosition(musicObj->transform().localPosition());
      engine::DOLocalMoveY(s, -2 * d, t).OnComplete(idle);
    });
  } else {
    SetLocalY(sound, -200);
    // Closes in the reverse order: sound first climbs to the music switch's row at -120, then both
    // go to 0 together. Only music's tween carries idle, so it runs once.
    engine::DOLocalMoveY(sound, -animDis, animTime).OnComplete([soundObj, musicObj, idle, t = animTime] {
      if (!soundObj || !musicObj) return;
      engine::DOLocalMoveY(soundObj->transform(), 0, t);
      engine::DOLocalMoveY(musicObj->transform(), 0, t).OnComplete(idle);
    });
  }
}

// ---- LevelChoseListItem -------------------------------------------------------

void LevelChoseListItem::BindFields() {
  Bind("lockObj", lockObj);
  Bind("unLockObj", unLockObj);
  Bind("LeftArrowImg", LeftArrowImg);
  Bind("RightArrowImg", RightArrowImg);
  Bind("TopArrowImg", TopArrowImg);
  Bind("levelText", levelText);
  Bind("star1", star1);
  Bind("star2", star2);
  Bind("star3", star3);
  Bind("starSlots", starSlots);
  Bind("startGameBtn", startGameBtn);
  Bind("lockBtn", lockBtn);
  Bind("currChoseEffect", currChoseEffect);
  Bind("choseCircle1", choseCircle1);
  Bind("choseCircle2", choseCircle2);
}

// Even rows count up from left to right. In row 1, position 5 gives 5 - 0 + 5 = 10 and position 9
// gives 5 - 4 + 5 = 6, so the row reads 10, 9, 8, 7, 6 and level 6 lies directly above level 5.
int LevelChoseListItem::LevelAt(int position) {
  int row = position / 5;
  if (row % 2 == 0) return position + 1;
  return 5 * row - position % 5 + 5;  // odd rows run right to left
}

void LevelChoseListItem::PlayChoseEffect() {
  // An item keeps its sequence once built. Binding it again to the highest level must not start a
  // second endless one on the same circles.
  if (choseEffectAnim || !choseCircle1 || !choseCircle2) return;
  engine::Transform& c1 = choseCircle1->transform();
  engine::Transform& c2 = choseCircle2->transform();
  c1.localScale({0.8f, 0.8f, 0.8f});
  c2.localScale({0.8f, 0.8f, 0.8f});
  float d = choseEffectDuration;
  // All parts fill one loop of 2d, which is 1.1 seconds at the default 0.55. Circle 2 grows to 1.1
  // over the whole loop, while circle 1 grows to 0.95 in the first 0.7d and shrinks back to 0.8 in
  // the remaining 1.3d. A change to one share needs a matching change to the other.
  engine::Sequence s = engine::DOTween::Sequence();
  s.Append(engine::DOScale(c2, 1.1f, 2 * d))
      .Insert(0, engine::DOScale(c1, 0.95f, 0.7f * d))
      .Insert(0.7f * d, engine::DOScale(c1, 0.8f, 1.3f * d))
      .SetLoops(-1)
      .SetTarget(gameObject());
  choseEffectAnim = s;
}

// Draws the item for the index in its list data. Items are reused for other levels, so each part
// is first put back to a neutral state and then switched on as the level needs.
void LevelChoseListItem::BlindUI() {
  if (!_listData) return;
  int p = _listData->index;
  int row = p / 5;
  levelNum = LevelAt(p);
  int n = levelNum;

  for (engine::Image* arrow : {LeftArrowImg, RightArrowImg, TopArrowImg})
    if (arrow) arrow->gameObject()->SetActive(false);
  // Multiples of five end a row, so their arrow points up: 5 leads to 6 and 10 to 11. Elsewhere
  // the arrow follows the row's direction, left in odd rows and right in even ones.
  if (n % 5 == 0)
    currArrowImg = TopArrowImg;
  else
    currArrowImg = row % 2 == 1 ? LeftArrowImg : RightArrowImg;
  // The last level leads nowhere: no arrow leaves it.
  if (currArrowImg) currArrowImg->gameObject()->SetActive(n < LevelManager::MaxLevel);

  if (levelText) levelText->text(std::to_string(n));

  PlayerDataManager& player = PlayerDataManager::Instance();
  int maxLevel = player.PlayerMaxLevel();
  if (currChoseEffect) {
    currChoseEffect->SetActive(n == maxLevel);
    if (n == maxLevel) PlayChoseEffect();
  }

  if (lockObj) lockObj->SetActive(false);
  if (unLockObj) unLockObj->SetActive(false);
  if (startGameBtn) {
    // Without this a reused item would keep the handler of the level it showed before, and one tap
    // would start both.
    startGameBtn->onClick.RemoveAllListeners();
    // Captures the number rather than the item, so the handler does not depend on the item once
    // the window closes and its list is cleared.
    startGameBtn->onClick.AddListener([n] {
      ClickSound();
      if (BrickManager* director = BrickManager::Instance()) director->StartLevel(n);
      GameUIManager::GetInstance()->CloseUI<ChoseLevelWindow>();
    });
  }

  // Unlike the start handler this one does not depend on the level, so it is added once and
  // survives later binds.
  if (lockBtn && lockBtn->onClick.listenerCount() == 0) lockBtn->onClick.AddListener([this] { ShowLocked(); });

  for (engine::GameObject* star : {star1, star2, star3, starSlots})
    if (star) star->SetActive(false);
  if (n > maxLevel) {
    if (lockObj) lockObj->SetActive(true);
    if (currArrowImg) currArrowImg->sprite = ImageManager::LockArrowSprite(true);
    // Drops the record of the level this item showed earlier. The early return then leaves the
    // stars hidden.
    _playerLevelData.reset();
    return;
  }
  if (unLockObj) unLockObj->SetActive(true);
  if (currArrowImg) currArrowImg->sprite = ImageManager::LockArrowSprite(false);
  const PlayerLevelData* record = player.GetPlayerHaveLevelData(n);
  // Stores a copy, so the item does not hold on to a pointer into the player's data.
  _playerLevelData = record ? std::optional<PlayerLevelData>(*record) : std::nullopt;
  // The highest unlocked level shows no stars or outlines, even if it already has a record.
  if (n == maxLevel || !record) return;
  if (starSlots) starSlots->SetActive(true);
  int stars = record->starNum;
  // The tests build on one another: a starNum of 2 lights the first and second star, and anything
  // above 3 looks like 3.
  if (stars >= 1 && star1) star1->SetActive(true);
  if (stars >= 2 && star2) star2->SetActive(true);
  if (stars >= 3 && star3) star3->SetActive(true);
}

void LevelChoseListItem::ShowLocked() {
  ClickSound();
  GameSetting::ShowTips(LocalLanguageLocalizationManager::Localize(kLockedTipKey));
  if (!lockObj) return;
  engine::Transform& t = lockObj->transform();
  // A quick second tap would otherwise leave two wobbles turning the same padlock. The kill finds
  // the earlier one by the target set at the end of this method, and the reset to 0 keeps its
  // half-finished angle from carrying over.
  engine::DOTween::Kill(lockObj);
  t.localRotation(0);
  // A quick "no": the padlock rocks and settles.
  engine::Sequence wobble = engine::DOTween::Sequence();
  // Five turns of 0.06 seconds make 0.3 seconds in all. The last angle must stay 0 so the padlock
  // ends upright.
  for (float angle : {14.0f, -12.0f, 8.0f, -5.0f, 0.0f}) wobble.Append(engine::DOLocalRotate(t, angle, 0.06f));
  wobble.SetTarget(lockObj);
}

// ---- registration -------------------------------------------------------------

void RegisterSelectionWindows() {
  orvia::uiframework::RegisterUIFrameworkComponents();
  RegisterRewardComponents();  // the red-packet area and badges in the template
  // A name that is already registered is skipped, so calling this again does not replace an
  // earlier registration.
  if (!engine::Templates::IsComponentRegistered("ChoseLevelCtrl"))
    orvia::uiframework::UICtrlBase::Register<ChoseLevelCtrl>("ChoseLevelCtrl", [](ChoseLevelCtrl& c, engine::PropertyReader& r) {
      r.Get("HaveMusicSprite", c.HaveMusicSprite);
      r.Get("NoMuiscSprite", c.NoMuiscSprite);
      r.Get("HaveSoundSprite", c.HaveSoundSprite);
      r.Get("NoSoundSprite", c.NoSoundSprite);
    });
  if (!engine::Templates::IsComponentRegistered("LevelChoseListItem"))
    engine::Templates::RegisterComponent<LevelChoseListItem>("LevelChoseListItem", [](LevelChoseListItem& c, engine::PropertyReader& r) {
      r.Get("choseEffectDuration", c.choseEffectDuration);
    });
  if (!engine::Templates::IsComponentRegistered("MapPreviewCtrl"))
    orvia::uiframework::UICtrlBase::Register<MapPreviewCtrl>("MapPreviewCtrl");
}
