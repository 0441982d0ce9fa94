/*
 * Runs the gold and cash windows and connects them to the reward core. GoldInfoWindow shows the
 * balances read through RewardCoreLink and redraws them on its change events; a cash button stores
 * the tier in a static member and opens GetCashWindow, which reads it to choose the request it
 * sends. ReceiveGoldWindow pays its gold on closing, by way of the flight animation.
 * InstallGoldWiring gives the link its accessors, forwards the core's events to it and hooks login
 * and finished turns; ClearGoldWiring releases those subscriptions and resets the link.
 */
#include "screens/gold_windows.h"

#include <cstdio>
#include <vector>

#include "game/ball_manager.h"
#include "game/game_setting.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "reward/bubble_plane.h"
#include "reward/gold_list_manager.h"
#include "reward/gold_plane.h"
#include "reward/network_manager.h"
#include "reward/notification_manager.h"
#include "reward/red_envelope_manager.h"
#include "reward/reward_flight.h"
#include "reward/red_packet_red_move_manager.h"
#include "reward/reward_core_link.h"
#include "screens/language_localization_manager.h"
#include "screens/localization_table.h"
#include "screens/player_data_manager.h"
#include "screens/sound_manager.h"

using orvia::LanguageLocalizationManager;
using orvia::uiframework::GameUIManager;
using orvia::uiframework::WindowBase;

namespace {

void ClickSound() {
  if (SoundManager* s = SoundManager::Instance()) s->PlayButtonClickSound();
}

// Wraps a handler so that it runs only while the window still exists and is a W. The lambda holds
// a weak pointer, so a button or subscription never keeps the window alive. The window must
// already be owned by a shared_ptr here; otherwise the weak pointer is empty and the handler never
// runs.
template <class W, class F>
std::function<void()> Guarded(WindowBase* window, F f) {
  std::weak_ptr<WindowBase> weak = window->weak_from_this();
  return [weak, f] {
    // The locked pointer keeps the window alive until f returns, even when f closes that very
    // window.
    if (auto w = std::dynamic_pointer_cast<W>(weak.lock())) f(*w);
  };
}

// W must be the window's own class: it is both the type the guard casts to and the type CloseUI is
// asked to close. A null button is skipped.
template <class W>
void CloseButton(engine::Button* button, WindowBase* window) {
  if (button) button->onClick.AddListener(Guarded<W>(window, [](W&) {
    ClickSound();
    GameUIManager::GetInstance()->CloseUI<W>();
  }));
}

// Gives two decimals, so 12.5 becomes 12.50. snprintf cuts an oversized number at 31 characters
// instead of writing past the buffer.
std::string Money(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// The amount comes in as text so that gold can pass a whole number and money a two-decimal one.
// Only that part is coloured: "12.50" and 100 read 12.50/100 with the first half white.
std::string Progress(const std::string& have, int need) {
  return "<color=#FFFFFF>" + have + "</color>/" + std::to_string(need);
}

void Tip(const std::string& text) { GameSetting::ShowTips(text); }

// An ad that fails is logged; it never keeps the gold from the player.
template <class F>
void AdStep(F&& step) {
  // ReceiveGoldWindow::OnClose hides the ad after marking the gold as credited but before handing
  // it over, so an exception escaping from here would lose the gold. Only exceptions derived from
  // std::exception are stopped.
  try {
    step();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("ReceiveGoldWindow native ad: ") + e.what());
  }
}

}  // namespace

// ---- GoldInfoWindow ----------------------------------------------------------

void GoldInfoWindowCtrl::BindFields() {
  // The fields start out null, and GoldInfoWindow tests each one it uses, so an unbound field only
  // drops its own part of the window.
  Bind("closeBtn", closeBtn);
  Bind("title", title);
  Bind("helpBtn", helpBtn);
  Bind("goldProgress", goldProgress);
  Bind("goldCashBtn", goldCashBtn);
  Bind("moneyProgress", moneyProgress);
  Bind("moneyProgress2", moneyProgress2);
  Bind("moneyProgressTips", moneyProgressTips);
  Bind("moneyCashBtn", moneyCashBtn);
  Bind("moneyCashBtn2", moneyCashBtn2);
  Bind("moneyProgressTips2", moneyProgressTips2);
}

void GoldInfoWindow::OnLoadSuccess() {
  WindowBase::OnLoadSuccess();
  auto* ctrl = Ctrl<GoldInfoWindowCtrl>();
  if (!ctrl) return;
  CloseButton<GoldInfoWindow>(ctrl->closeBtn, this);
  if (ctrl->helpBtn)
    ctrl->helpBtn->onClick.AddListener([] {
      ClickSound();
      GameUIManager::GetInstance()->OpenUI<GoldHelpWindow>();
    });
  const std::string tips = LanguageLocalizationManager::Localize("satisfyWithdraw");
  // The 100 and 200 here repeat the tiers Two and Three and the limits in RefreshMoney; change
  // them together.
  if (ctrl->moneyProgressTips) ctrl->moneyProgressTips->text(FormatText(tips, {"100"}));
  if (ctrl->moneyProgressTips2) ctrl->moneyProgressTips2->text(FormatText(tips, {"200"}));
  RefreshGold();
  RefreshMoney();
  RewardCoreLink& core = RewardCoreLink::Get();
  // The controller takes the subscription token. The guard makes an event that still arrives after
  // the window is gone do nothing.
  ctrl->AutoRelease(core.goldChange.Subscribe(
      orvia::uiframework::FEvent<>::CallbackType(Guarded<GoldInfoWindow>(this, [](GoldInfoWindow& w) { w.RefreshGold(); }))));
  ctrl->AutoRelease(core.cashChange.Subscribe(
      orvia::uiframework::FEvent<>::CallbackType(Guarded<GoldInfoWindow>(this, [](GoldInfoWindow& w) { w.RefreshMoney(); }))));
  if (ctrl->goldCashBtn) ctrl->goldCashBtn->onClick.AddListener(Guarded<GoldInfoWindow>(this, [](GoldInfoWindow& w) { w.OnGoldCash(); }));
  // The first money button belongs to the 100 tier and moneyProgress, the second to the 200 tier
  // and moneyProgress2.
  if (ctrl->moneyCashBtn)
    ctrl->moneyCashBtn->onClick.AddListener(
        Guarded<GoldInfoWindow>(this, [](GoldInfoWindow& w) { w.OnMoneyCash(GoldInfoCashType::Two); }));
  if (ctrl->moneyCashBtn2)
    ctrl->moneyCashBtn2->onClick.AddListener(
        Guarded<GoldInfoWindow>(this, [](GoldInfoWindow& w) { w.OnMoneyCash(GoldInfoCashType::Three); }));
}

void GoldInfoWindow::RefreshGold() {
  auto* ctrl = Ctrl<GoldInfoWindowCtrl>();
  if (ctrl && ctrl->goldProgress)
    ctrl->goldProgress->text(Progress(std::to_string(RewardCoreLink::Get().PlayerGold()), goldCashLimit));
}

void GoldInfoWindow::RefreshMoney() {
  auto* ctrl = Ctrl<GoldInfoWindowCtrl>();
  if (!ctrl) return;
  const std::string money = Money(RewardCoreLink::Get().PlayerMoney());
  if (ctrl->moneyProgress) ctrl->moneyProgress->text(Progress(money, 100));
  if (ctrl->moneyProgress2) ctrl->moneyProgress2->text(Progress(money, 200));
}

void GoldInfoWindow::OnGoldCash() {
  ClickSound();
  // Exactly 1000000 gold passes; 999999 gets the tip and no form.
  if (RewardCoreLink::Get().PlayerGold() < goldCashLimit) {
    Tip(LanguageLocalizationManager::Localize("goldLimit"));
    return;
  }
  // The list entry in hand goes in silently before the form opens.
  GoldListManager::Instance().SyncGoldData(false);
  // Set before the form opens, because GetCashWindow reads it while loading and again on submit.
  // On the right, a name before :: is looked up only among types and namespaces, so it finds the
  // global enumeration and not the member of the same name.
  GoldInfoWindow::GoldInfoCashType = GoldInfoCashType::One;
  GameUIManager::GetInstance()->OpenUI<GetCashWindow>();
}

void GoldInfoWindow::OnMoneyCash(::GoldInfoCashType tier) {
  ClickSound();
  // The enumerator's value is the amount itself, so tier Two demands 100: a balance of 99.5 is
  // refused with 100 in the tip, and 100 passes.
  const int amount = static_cast<int>(tier);
  if (RewardCoreLink::Get().PlayerMoney() < static_cast<float>(amount)) {
    Tip(FormatText(LanguageLocalizationManager::Localize("cashLimit"), {std::to_string(amount)}));
    return;
  }
  GoldInfoWindow::GoldInfoCashType = tier;
  GameUIManager::GetInstance()->OpenUI<GetCashWindow>();
}

// ---- GetCashWindow -----------------------------------------------------------

void GetCashWindowCtrl::BindFields() {
  Bind("fillInfoObj", fillInfoObj);
  Bind("closeBtn", closeBtn);
  Bind("cashLimitText", cashLimitText);
  Bind("accountInput", accountInput);
  Bind("nameInput", nameInput);
  Bind("submitBtn", submitBtn);
  Bind("subInfoObj", subInfoObj);
  Bind("accountText", accountText);
  Bind("idText", idText);
}

void GetCashWindow::OnLoadSuccess() {
  WindowBase::OnLoadSuccess();
  auto* ctrl = Ctrl<GetCashWindowCtrl>();
  if (!ctrl) return;
  CloseButton<GetCashWindow>(ctrl->closeBtn, this);
  // The form starts on the input panel; ShowSubmitted swaps the two panels once a request is
  // accepted.
  if (ctrl->fillInfoObj) ctrl->fillInfoObj->SetActive(true);
  if (ctrl->subInfoObj) ctrl->subInfoObj->SetActive(false);
  // For the gold tier this is 50, the tier's value, not the gold threshold.
  const int tier = static_cast<int>(GoldInfoWindow::GoldInfoCashType);
  if (ctrl->cashLimitText)
    ctrl->cashLimitText->text(FormatText(LanguageLocalizationManager::Localize("cashLimit"), {std::to_string(tier)}));
  if (ctrl->submitBtn)
    ctrl->submitBtn->onClick.AddListener(Guarded<GetCashWindow>(this, [](GetCashWindow& w) { w.OnSubInfoHandle(); }));
}

void GetCashWindow::OnSubInfoHandle() {
  ClickSound();
  // A request is still under way, so a second click sends nothing.
  if (isHaveSub) return;
  auto* ctrl = Ctrl<GetCashWindowCtrl>();
  // A missing controller or input field reads as empty and ends at the tips below. With both
  // fields empty only the name tip appears.
  const std::string name = ctrl && ctrl->nameInput ? ctrl->nameInput->text() : "";
  const std::string account = ctrl && ctrl->accountInput ? ctrl->accountInput->text() : "";
  if (name.empty()) {
    Tip(LanguageLocalizationManager::Localize("shuruxingming"));
    return;
  }
  if (account.empty()) {
    Tip(LanguageLocalizationManager::Localize("shuruzhanghao"));
    return;
  }
  // Set only after both checks, so an empty field doesn't block the next attempt. From here each
  // outcome has to clear it: a reply, an error or a refusal toast.
  isHaveSub = true;
  // Kept so that ShowSubmitted shows the account that was sent, even if the input has been edited
  // since.
  account_ = account;
  // The reply may come after the window is closed, so the callbacks hold it weakly and then do
  // nothing.
  std::weak_ptr<WindowBase> weak = weak_from_this();
  auto release = [weak] {
    if (auto w = std::dynamic_pointer_cast<GetCashWindow>(weak.lock())) w->isHaveSub = false;
  };
  const ::GoldInfoCashType tier = GoldInfoWindow::GoldInfoCashType;
  std::shared_ptr<CGBase> request;
  // The gold request carries no amount, while the cash request carries the tier's 100 or 200. Each
  // type has its own reply handler; the error handling and sending below are shared.
  if (tier == GoldInfoCashType::One) {
    request = std::make_shared<CGGoldCash>(account, kPhoneNumber, name);
    request->AddMessageEvent<GCGoldCash>([weak](const GCGoldCash& r) {
      if (auto w = std::dynamic_pointer_cast<GetCashWindow>(weak.lock())) w->ReceiveGoldCash(r);
    });
  } else {
    request = std::make_shared<CGCashTrigger>(account, kPhoneNumber, name, static_cast<float>(static_cast<int>(tier)));
    request->AddMessageEvent<GCCashTrigger>([weak](const GCCashTrigger& r) {
      if (auto w = std::dynamic_pointer_cast<GetCashWindow>(weak.lock())) w->ReceiveCashTrigger(r);
    });
  }
  request->AddErrorAction(release);
  // A refusal shown as a toast lets the player submit again too.
  MessageHandlerTable::Instance().AddTipsEvent(request->GetReceiveType(), release);
  // Sent last, once the reply, error and toast handlers are all attached.
  request->SendMessage(5000);
}

void GetCashWindow::ReceiveGoldCash(const GCGoldCash& reply) {
  isHaveSub = false;
  _goldCash = reply;
  // The balance is taken over before the result is looked at, so a refusal updates the gold too.
  RewardCoreLink::Get().PlayerGold(reply.currentGold);
  if (reply.result) {
    // Keeps the first eight characters; a shorter uuid is kept whole, and an empty one stays empty
    // without throwing.
    uuid = reply.uuid.substr(0, 8);
    ShowSubmitted();
  } else {
    Tip(reply.TIP.empty() ? "ERROR" : reply.TIP);
  }
}

void GetCashWindow::ReceiveCashTrigger(const GCCashTrigger& reply) {
  isHaveSub = false;
  // No balance is written here; the money lines of GoldInfoWindow follow the cashChange event.
  if (reply.isCash) {
    uuid = reply.uuid.substr(0, 8);
    ShowSubmitted();
  } else {
    Tip(reply.TIP.empty() ? "ERROR" : reply.TIP);
  }
}

// Expects account_ and uuid to be set already, as both reply handlers do.
void GetCashWindow::ShowSubmitted() {
  auto* ctrl = Ctrl<GetCashWindowCtrl>();
  if (!ctrl) return;
  if (ctrl->fillInfoObj) ctrl->fillInfoObj->SetActive(false);
  if (ctrl->subInfoObj) ctrl->subInfoObj->SetActive(true);
  if (ctrl->accountText) ctrl->accountText->text(account_);
  // The player id follows the shortened uuid without a separator: 3f2a9c41 and player 1024 give
  // 3f2a9c411024.
  if (ctrl->idText) ctrl->idText->text(uuid + std::to_string(RewardCoreLink::Get().PlayerId()));
}

// ---- GoldHelpWindow ----------------------------------------------------------

void GoldHelpWindowCtrl::BindFields() {
  Bind("closeBtn", closeBtn);
  Bind("title", title);
  Bind("desc", desc);
}

void GoldHelpWindow::OnLoadSuccess() {
  WindowBase::OnLoadSuccess();
  if (auto* ctrl = Ctrl<GoldHelpWindowCtrl>()) CloseButton<GoldHelpWindow>(ctrl->closeBtn, this);
}

// ---- ReceiveGoldWindow -------------------------------------------------------

void ReceiveGoldWindowCtrl::BindFields() {
  Bind("closeBtn", closeBtn);
  Bind("confirmBtn", confirmBtn);
  Bind("moneyNum", moneyNum);
  Bind("adRect", adRect);
}

ReceiveGoldWindow::NativeAd& ReceiveGoldWindow::nativeAd() {
  // One instance for the whole program, built on first use, so it can be filled before a window
  // exists.
  static NativeAd ad;
  return ad;
}

// Without a ReceiveGoldParam the amount is 0.
int ReceiveGoldWindow::gold() const {
  auto param = std::dynamic_pointer_cast<ReceiveGoldParam>(mOpenParam);
  return param ? param->gold : 0;
}

void ReceiveGoldWindow::OnLoadSuccess() {
  WindowBase::OnLoadSuccess();
  auto* ctrl = Ctrl<ReceiveGoldWindowCtrl>();
  if (!ctrl) return;
  CloseButton<ReceiveGoldWindow>(ctrl->closeBtn, this);
  // Both buttons only close the window. The credit sits in OnClose, so either one pays out.
  CloseButton<ReceiveGoldWindow>(ctrl->confirmBtn, this);
  if (ctrl->moneyNum) ctrl->moneyNum->text("+" + std::to_string(gold()) + "<size=40>Gold</size>");
  // Calling an empty std::function throws, hence the test before the call.
  if (NativeAd& ad = nativeAd(); ad.show && ctrl->adRect)
    AdStep([&] { ad.show(ctrl->adRect, kNativePosition, ctrl->gameObject()->GetComponent<engine::Canvas>()); });
}

void ReceiveGoldWindow::OnClose() {
  if (!credited_) {
    // Set before anything else, so a repeated OnClose can't pay twice.
    credited_ = true;
    if (NativeAd& ad = nativeAd(); ad.hide) AdStep(ad.hide);
    auto* ctrl = Ctrl<ReceiveGoldWindowCtrl>();
    // Read before the base class closes the window. Without a button the flight starts at the
    // origin.
    const engine::Vec3 from = ctrl && ctrl->confirmBtn ? ctrl->confirmBtn->transform().position() : engine::Vec3{};
    const int amount = gold();
    // The callback captures only the number, so it stays valid after the window is destroyed.
    RedPacketRedMoveManager::Instance()->AddGold(from, [amount] {
      RewardCoreLink& core = RewardCoreLink::Get();
      // Adds to the balance at the time the callback runs. With 500 at closing, 100 earned
      // meanwhile and 50 here, the result is 650 and not 550.
      core.PlayerGold(core.PlayerGold() + amount);
    });
  }
  WindowBase::OnClose();
}

// ---- registration --------------------------------------------------------------

void RegisterGoldWidgets() {
  // The check lets this run repeatedly without registering a name twice.
  if (!engine::Templates::IsComponentRegistered("GoldPlane"))
    engine::Templates::RegisterComponent<GoldPlane>("GoldPlane", [](GoldPlane&, engine::PropertyReader&) {});
  if (!engine::Templates::IsComponentRegistered("BubblePlane"))
    engine::Templates::RegisterComponent<BubblePlane>("BubblePlane", [](BubblePlane& c, engine::PropertyReader& r) {
      r.Get("scaleDuration", c.scaleDuration);
      r.Get("scaleSize", c.scaleSize);
      r.Get("bubbleRadius", c.bubbleRadius);
      r.Get("moveSpeed", c.moveSpeed);
    });
}

void RegisterGoldWindows() {
  using orvia::uiframework::UICtrlBase;
  orvia::uiframework::RegisterUIFrameworkComponents();
  if (!engine::Templates::IsComponentRegistered("GoldInfoWindowCtrl"))
    UICtrlBase::Register<GoldInfoWindowCtrl>("GoldInfoWindowCtrl");
  if (!engine::Templates::IsComponentRegistered("GetCashWindowCtrl"))
    UICtrlBase::Register<GetCashWindowCtrl>("GetCashWindowCtrl");
  if (!engine::Templates::IsComponentRegistered("GoldHelpWindowCtrl"))
    UICtrlBase::Register<GoldHelpWindowCtrl>("GoldHelpWindowCtrl");
  if (!engine::Templates::IsComponentRegistered("ReceiveGoldWindowCtrl"))
    UICtrlBase::Register<ReceiveGoldWindowCtrl>("ReceiveGoldWindowCtrl");
  RegisterGoldWidgets();
  // Both openers are plain assignments, so a repeated call replaces them and nothing piles up.
  GoldPlane::openGoldInfo() = [] { GameUIManager::GetInstance()->OpenUI<GoldInfoWindow>(); };
  BubblePlane::openReceiveGold() = [](const GCBubble& reply) {
    // A reply with zero or negative gold opens no window.
    if (reply.gold > 0) GameUIManager::GetInstance()->OpenUI<ReceiveGoldWindow>(std::make_shared<ReceiveGoldParam>(reply.gold));
  };
}

// ---- wiring to the reward core ----------------------------------------------

namespace {
// Holds the subscriptions made by InstallGoldWiring until ClearGoldWiring releases them.
std::vector<std::shared_ptr<orvia::uiframework::IRelease>>& WiringTokens() {
  static std::vector<std::shared_ptr<orvia::uiframework::IRelease>> tokens;
  return tokens;
}
}  // namespace

void InstallGoldWiring() {
  // Without this a second call would subscribe twice and forward each balance change twice. It
  // must come first, as it also resets the link filled below.
  ClearGoldWiring();
  RewardCoreLink& link = RewardCoreLink::Get();
  link.getPlayerGold = [] {
    // The manager is looked up on every call and not captured, so the accessor follows a replaced
    // instance and yields 0 when there is none.
    RedEnvelopeManager* core = RedEnvelopeManager::Instance();
    return core ? core->GetPlayerGold() : 0;
  };
  link.setPlayerGold = [](int gold) {
    if (RedEnvelopeManager* core = RedEnvelopeManager::Instance()) core->SetPlayerGold(gold);
  };
  link.getPlayerMoney = [] {
    RedEnvelopeManager* core = RedEnvelopeManager::Instance();
    return core ? static_cast<float>(core->GetPlayerMoney()) : 0.0f;
  };
  link.playerId = [] {
    RedEnvelopeManager* core = RedEnvelopeManager::Instance();
    return core ? core->playerId : std::int64_t{0};
  };
  link.gcLogin = []() -> GCLogin* {
    RedEnvelopeManager* core = RedEnvelopeManager::Instance();
    // Points at the login held by the core, not at a copy, so callers must not keep it beyond the
    // core's own.
    return core && core->GcLogin ? &*core->GcLogin : nullptr;
  };
  // The core's balance events reach everything that listens to the link.
  WiringTokens().push_back(RedEnvelopeManager::goldChange().Subscribe(
      orvia::uiframework::Callback<>([] { RewardCoreLink::Get().goldChange.BroadCastEvent(); })));
  WiringTokens().push_back(RedEnvelopeManager::cashChange().Subscribe(
      orvia::uiframework::Callback<>([] { RewardCoreLink::Get().cashChange.BroadCastEvent(); })));

  RedEnvelopeManager::Hooks& core = RedEnvelopeManager::hooks();
  core.initNotifications = [](const RedPacketConfig& config) { NotificationManager::Instance().Init(config); };
  core.onLogin = [](const GCLogin& reply) {
    // The spins left today: without the login's count the wheel would read 0
    // until its first spin, which that very count forbids.
    PlayerDataManager::Instance().surplusTurntableNum = reply.surplusTurntableNum;
    GoldListManager::Instance().Init(reply);
    GoldPlane::InitAll();
    // The bubble is optional; without one the login still sets up the rest.
    if (BubblePlane* bubble = BubblePlane::Instance()) bubble->Init();
  };
  core.checkGoldList = [](engine::Vec3 at) { GoldListManager::Instance().CheckGoldList(at); };
  // Gold pick-ups: each finished turn may hand out the next gold-list entry
  // (the list's own interval decides), flying from the launch point.
  WiringTokens().push_back(GameSetting::BallShootRoundChangeEvent().Subscribe(orvia::uiframework::Callback<>([] {
    RedEnvelopeManager* c = RedEnvelopeManager::Instance();
    BallManager* balls = BallManager::Instance();
    // Without a core or a server connection the finished turn checks for no gold.
    if (!c || !c->isConnectServer()) return;
    engine::Vec3 from{};
    if (balls) {
      const engine::Vec2 start = balls->ballStartPos();
      // The launch point is a world position, while the check is given screen coordinates. With no
      // ball manager or main camera the origin is used.
      if (engine::Camera* cam = engine::Camera::main()) from = cam->WorldToScreenPoint({start.x, start.y, 0});
    }
    c->CheckGold({from.x, from.y, 0});
  })));
  reward_flight::PlaySound() = [](const std::string& name) {
    if (SoundManager* s = SoundManager::Instance()) s->PlaySound(name);
  };
}

void ClearGoldWiring() {
  // Each token is released before the list is emptied, since dropping the pointers alone is not
  // relied on to unsubscribe.
  for (auto& token : WiringTokens())
    if (token) token->Release();
  WiringTokens().clear();
  RewardCoreLink::Get().Reset();
  reward_flight::PlaySound() = {};
}
