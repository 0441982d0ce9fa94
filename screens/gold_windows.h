#pragma once
// The gold side of the reward economy on screen: the overview with its three
// cash-out tiers, the cash-out form, the help window and the window that
// announces the gold a bubble brought.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/graphics.h"
#include "platform/ui/widgets.h"
#include "reward/protocol/gc_messages.h"
#include "ui/game_ui_manager.h"

// The tiers; each value is the tier's amount (gold tier: dollars paid).
enum class GoldInfoCashType { One = 50, Two = 100, Three = 200 };

class GoldInfoWindowCtrl : public orvia::uiframework::UICtrlBase {
 public:
  engine::Button* closeBtn = nullptr;
  engine::Text* title = nullptr;
  engine::Button* helpBtn = nullptr;
  engine::Text* goldProgress = nullptr;
  engine::Button* goldCashBtn = nullptr;
  engine::Text* moneyProgress = nullptr;
  engine::Text* moneyProgress2 = nullptr;
  engine::Text* moneyProgressTips = nullptr;
  engine::Button* moneyCashBtn = nullptr;
  engine::Button* moneyCashBtn2 = nullptr;
  engine::Text* moneyProgressTips2 = nullptr;
  void BindFields() override;
};

class GoldInfoWindow : public orvia::uiframework::WindowBase {
 public:
  ORVIA_CLASS_NAME(GoldInfoWindow)
  static constexpr int goldCashLimit = 1000000;
  // The tier chosen last; the cash-out form reads it. The member has the
  // enumeration's name, so the type is named from the global scope here and
  // in the class (GCC refuses a class member that changes what a name used
  // before it in the class meant).
  static inline ::GoldInfoCashType GoldInfoCashType = ::GoldInfoCashType::One;

  void OnLoadSuccess() override;
  void RefreshGold();
  void RefreshMoney();
  void OnGoldCash();
  void OnMoneyCash(::GoldInfoCashType tier);
};

class GetCashWindowCtrl : public orvia::uiframework::UICtrlBase {
 public:
  engine::GameObject* fillInfoObj = nullptr;
  engine::Button* closeBtn = nullptr;
  engine::Text* cashLimitText = nullptr;
  engine::InputField* accountInput = nullptr;
  engine::InputField* nameInput = nullptr;
  engine::Button* submitBtn = nullptr;
  engine::GameObject* subInfoObj = nullptr;
  engine::Text* accountText = nullptr;
  engine::Text* idText = nullptr;
  void BindFields() override;
};

class GetCashWindow : public orvia::uiframework::WindowBase {
 public:
  ORVIA_CLASS_NAME(GetCashWindow)
  static inline const std::string kPhoneNumber = "00000000";  // the form has no phone field

  void OnLoadSuccess() override;
  void OnSubInfoHandle();
  void ReceiveGoldCash(const GCGoldCash& reply);
  void ReceiveCashTrigger(const GCCashTrigger& reply);
  void ShowSubmitted();

  bool isHaveSub = false;
  GCGoldCash _goldCash;
  std::string uuid;

 private:
  std::string account_;
};

class GoldHelpWindowCtrl : public orvia::uiframework::UICtrlBase {
 public:
  engine::Button* closeBtn = nullptr;
  engine::Text* title = nullptr;
  engine::Text* desc = nullptr;
  void BindFields() override;
};

class GoldHelpWindow : public orvia::uiframework::WindowBase {
 public:
  ORVIA_CLASS_NAME(GoldHelpWindow)
  void OnLoadSuccess() override;
};

class ReceiveGoldWindowCtrl : public orvia::uiframework::UICtrlBase {
 public:
  engine::Button* closeBtn = nullptr;
  engine::Button* confirmBtn = nullptr;
  engine::Text* moneyNum = nullptr;
  engine::RectTransform* adRect = nullptr;
  void BindFields() override;
};

// The bubble's gold: shown, then flown into the gold display and credited
// when the window closes.
struct ReceiveGoldParam : orvia::uiframework::UIOpenWindowParameterBase {
  explicit ReceiveGoldParam(int g) : gold(g) {}
  int gold = 0;
};

class ReceiveGoldWindow : public orvia::uiframework::WindowBase {
 public:
  ORVIA_CLASS_NAME(ReceiveGoldWindow)
  using WindowBase::WindowBase;
  // The native ad's placement key.
  static inline const std::string kNativePosition = "ReceiveGoldWindow";
  // The native ad in the window's area, drawn on the window's surface, and
  // its end; filled by the ad wiring (empty: the window shows no ad).
  struct NativeAd {
    std::function<void(engine::RectTransform* area, const std::string& key, engine::Canvas* surface)> show;
    std::function<void()> hide;
  };
  static NativeAd& nativeAd();

  void OnLoadSuccess() override;
  void OnClose() override;
  int gold() const;

 private:
  bool credited_ = false;
};

// Registers the gold display and the bubble for templates; idempotent.
void RegisterGoldWidgets();

// Registers the controllers and the widgets, installs the hooks by which the gold display
// and the bubble open their windows; idempotent.
void RegisterGoldWindows();

// Connects the gold list, the gold displays, the bubble, the wheel and the
// reminders to the reward core of the scene: its balances, its login and its
// record (the core's hooks must be freshly set up: call it right after they
// are reset). Clear undoes it.
void InstallGoldWiring();
void ClearGoldWiring();
