#pragma once
// The home screen: the level map (a serpentine path five levels wide growing
// upward from level 1), the two endless modes, the ball shop, and the
// settings drawer with the music and sound switches.
#include <memory>
#include <optional>
#include <string>

#include "platform/tween.h"
#include "platform/ui/graphics.h"
#include "platform/ui/widgets.h"
#include "reward/same_item_list.h"
#include "screens/player_level_data.h"
#include "ui/game_ui_manager.h"

class ChoseLevelCtrl : public orvia::uiframework::UICtrlBase {
 public:
  engine::ScrollRect* LevelListScrollRect = nullptr;
  engine::Button* settingBtn = nullptr;
  engine::Button* soundBtn = nullptr;
  engine::Button* musicBtn = nullptr;
  engine::Button* wheelBtn = nullptr;
  engine::Button* ballShopBtn = nullptr;
  engine::Button* unLimitedModelBtn = nullptr;
  engine::Button* hundredBallModelBtn = nullptr;
  engine::RectTransform* listFakerRect = nullptr;
  std::string HaveMusicSprite, NoMuiscSprite, HaveSoundSprite, NoSoundSprite;
  engine::GameObject* redPacketPlane = nullptr;
  engine::Image* ballIcon = nullptr;
  engine::GameObject* choseLevelRedPacket = nullptr;
  // The drawer's backing panel behind the two switches, so the map does not
  // show through between them; hidden while the drawer is shut.
  engine::GameObject* settingPanel = nullptr;
  // The map's hill bands, children one band apart that scroll with the map.
  engine::RectTransform* mapBands = nullptr;

  void BindFields() override;
};

class ChoseLevelWindow : public orvia::uiframework::WindowBase {
 public:
  ORVIA_CLASS_NAME(ChoseLevelWindow)
  static constexpr const char* kItemPath = "Prefabs/LevelChoseListItem";
  static constexpr int listItemShowNum = 5;
  static constexpr float kItemLength = 220;
  static constexpr float kItemOtherLength = 215;

  void OnLoadSuccess() override;
  void OnClose() override;
  void InitList();
  void ClearList();
  void RefreshMusicState();
  void RefreshSoundState();
  void RefreshSettingPlane();
  // Draws the two switches or not (they are drawn only while the drawer is out).
  void ShowSwitches(bool shown);
  void RefreshWheelBtnState();
  void ChangeBallIcon();
  void Step();
  // Sizes the scroll view to the placeholder `listFakerRect`.
  void FitListToPlaceholder();
  // Moves the hill bands with the map's content (wrapping by whole periods).
  void ScrollMapBands();
  static constexpr float kBandHeight = 5 * kItemLength;

  // How many level buttons the map has and where it opens, for a highest
  // unlocked level `maxLevel`.
  static int ListItemCount(int maxLevel);
  static int JumpIndex(int maxLevel);

  ChoseLevelCtrl* choseLevelCtrl = nullptr;
  std::unique_ptr<SameItemListManager> _sameItemSizeListManager;
  float changeBallIconInterval = 2.0f;
  float changeBallIconCount = 1.0f;
  int currBallIconIndex = 1;
  bool isShowSettingPlane = false;
  float animTime = 0.2f;
  float animDis = 120.0f;
  bool isShowSettingPlaneAnim = false;

 private:
  void StartMode(int mode);
};

// One level button of the map.
class LevelChoseListItem : public engine::TemplateController, public ListItemBase {
 public:
  engine::GameObject* lockObj = nullptr;
  engine::GameObject* unLockObj = nullptr;
  engine::Image* LeftArrowImg = nullptr;
  engine::Image* RightArrowImg = nullptr;
  engine::Image* TopArrowImg = nullptr;
  engine::Text* levelText = nullptr;
  engine::GameObject* star1 = nullptr;
  engine::GameObject* star2 = nullptr;
  engine::GameObject* star3 = nullptr;
  // Three dim star outlines under the earned stars, so one or two stars sit
  // in a centred row of three.
  engine::GameObject* starSlots = nullptr;
  engine::Button* startGameBtn = nullptr;
  // A locked level answers a tap: the padlock wobbles and a toast says how
  // to open it.
  engine::Button* lockBtn = nullptr;
  static inline const std::string kLockedTipKey = "通关前面的关卡即可解锁";
  engine::GameObject* currChoseEffect = nullptr;
  engine::GameObject* choseCircle1 = nullptr;
  engine::GameObject* choseCircle2 = nullptr;
  int levelNum = 0;
  std::optional<PlayerLevelData> _playerLevelData;
  std::optional<engine::Sequence> choseEffectAnim;
  float choseEffectDuration = 0.55f;
  engine::Image* currArrowImg = nullptr;

  void BindFields() override;
  engine::GameObject* ItemObject() const override { return gameObject(); }
  void BlindUI() override;

  // The level shown at list position p (0-based, bottom row first).
  static int LevelAt(int position);

 private:
  void PlayChoseEffect();
  void ShowLocked();
};

// Registers the controllers and item components of the level selection and
// the map preview for their templates; idempotent.
void RegisterSelectionWindows();
