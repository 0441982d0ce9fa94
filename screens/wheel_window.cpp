/*
 * Runs a prize wheel from the button press to the payout. OnTurnWheelHandle checks the spins left
 * and asks the server for a slot, at once or after a rewarded video; StartWheel turns the reply
 * into a final angle, and Step, run as an update action, moves the disc there and then calls
 * GetReward. isRequest covers the wait for the reply and isStart the turn, and either one blocks
 * another spin. The disc's items and the prize list share one slot index, so their orders must
 * agree. The entry button, its turning icon and the template registration come last.
 */
#include "screens/wheel_window.h"

#include <charconv>
#include <cmath>

#include "platform/charconv.h"
#include "config/config_manager.h"
#include "config/game_config.h"
#include "game/game_setting.h"
#include "game/game_types.h"
#include "game/props_type.h"
#include "platform/engine.h"
#include "platform/json_map.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "reward/brick_ad_manager.h"
#include "reward/network_manager.h"
#include "reward/reward_core_link.h"
#include "screens/local_language_localization_manager.h"
#include "screens/player_data_manager.h"
#include "screens/sound_manager.h"

using engine::Log;
using orvia::uiframework::GameUIManager;
using orvia::uiframework::WindowBase;

namespace {

void ClickSound() {
  if (SoundManager* s = SoundManager::Instance()) s->PlayButtonClickSound();
}

// 50, 0.3, 20.6: the amount as written in the prize list.
std::string Amount(float value) {
  // If the conversion fails, std::to_string takes over and writes six decimals.
  char buf[32];
  auto [end, ec] = engine::ToChars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : std::to_string(value);
}

template <class F>
std::function<void()> Guarded(WindowBase* window, F f) {
  // The callback holds the window weakly, so it does nothing once the window is gone. While f
  // runs, the locked pointer keeps the window alive, even if f closes it.
  std::weak_ptr<WindowBase> weak = window->weak_from_this();
  return [weak, f] {
    if (auto w = std::dynamic_pointer_cast<WheelWindow>(weak.lock())) f(*w);
  };
}

}  // namespace

// ---- WheelItem -------------------------------------------------------------

void WheelItem::SetData(const std::string& iconSprite, const std::string& desc) {
  // An empty sprite name hides the icon, while the text is written in either case, so two empty
  // strings blank the slot.
  if (icon) {
    icon->sprite = iconSprite;
    icon->gameObject()->SetActive(!iconSprite.empty());
  }
  if (num) num->text(desc);
}

// ---- WheelCtrl -------------------------------------------------------------

void WheelCtrl::BindFields() {
  Bind("wheelItemList", wheelItemList);
  Bind("playBtn", playBtn);
  Bind("lightList", lightList);
  Bind("closeBtn", closeBtn);
  Bind("getTips", getTips);
  Bind("countText", countText);
  Bind("prizeText", prizeText);
}

// ---- WheelWindow -----------------------------------------------------------

int WheelWindow::SlotForArea(int areaID) {
  // Area 4 gives slot 3. Areas 1 and 3 would give slots 0 and 2 and go to 7 instead, and area 12
  // is capped at 7 as well.
  if (areaID <= 0) return -1;
  int slot = std::min(areaID - 1, kSlots - 1);
  if (slot == 0 || slot == 2) slot = 7;
  return slot;
}

std::string WheelWindow::PrizeSprite(int rewardType) {
  if (rewardType == 7) return "Sprites/red_packet";
  if (rewardType == 6) return "Sprites/diamond";
  // The range check comes before the cast, so only 0 to 5 are turned into a PropsType. Together
  // with 6 and 7 above, this covers the same types as IsKnownPrize.
  if (rewardType >= 0 && rewardType <= 5) return "Sprites/prop_" + PropsTypeName(static_cast<PropsType>(rewardType));
  return "";
}

std::optional<OtherConfiguration> WheelWindow::LoadPrizes() {
  std::optional<std::string> text = engine::Resources::LoadText("other_configuration");
  if (!text) {
    Log::Error("Wheel: the prize list other_configuration is missing; the wheel shows no prizes");
    return std::nullopt;
  }
  OtherConfiguration prizes;
  engine::json::Result read = engine::json::Parse(*text, prizes);
  if (!read) {
    Log::Error("Wheel: other_configuration cannot be read (" + read.error + "); the wheel shows no prizes");
    return std::nullopt;
  }
  // The wheel can stop on slot 7, which reads the eighth entry, so a shorter list is refused as a
  // whole. A longer one is accepted.
  if (prizes.WheelRewards.size() < static_cast<size_t>(kSlots)) {
    Log::Error("Wheel: other_configuration lists " + std::to_string(prizes.WheelRewards.size()) +
               " prizes for 8 slots; the wheel shows no prizes");
    return std::nullopt;
  }
  return prizes;
}

void WheelWindow::OnLoadSuccess() {
  WindowBase::OnLoadSuccess();
  _wheelCtrl = Ctrl<WheelCtrl>();
  WheelCtrl* ctrl = _wheelCtrl;
  if (!ctrl) return;

  _otherConfiguration = LoadPrizes();
  // An item's place among the WheelItem children becomes its slot number, the index GetReward
  // later uses in WheelRewards. Reordering the children in the template would show one prize and
  // pay another.
  _wheelDatas.clear();
  if (ctrl->wheelItemList)
    for (const auto& child : ctrl->wheelItemList->children())
      if (auto* item = child->GetComponent<WheelItem>()) _wheelDatas.push_back(item);
  for (size_t k = 0; k < _wheelDatas.size(); ++k) {
    if (!_otherConfiguration) {
      // Without a prize list the window still opens with blank slots, and GetReward then pays
      // nothing.
      _wheelDatas[k]->SetData("", "");
      continue;
    }
    const WheelReward& prize = _otherConfiguration->WheelRewards[k];
    if (!IsKnownPrize(prize.rewardType))
      Log::Error("Wheel: prize " + std::to_string(k + 1) + " has the unknown type " + std::to_string(prize.rewardType) +
                 "; its slot stays empty and pays nothing");
    _wheelDatas[k]->SetData(PrizeSprite(prize.rewardType), IsKnownPrize(prize.rewardType) ? prize.rewardDesc : "");
  }

  lightEffect.clear();
  if (ctrl->lightList) ctrl->lightList->GetComponentsInChildren(lightEffect, true);
  ctrl->AddUpdateAction(Guarded(this, [](WheelWindow& w) { w.Step(); }));
  if (ctrl->playBtn) ctrl->playBtn->onClick.AddListener(Guarded(this, [](WheelWindow& w) { w.OnTurnWheelHandle(); }));
  if (ctrl->closeBtn) ctrl->closeBtn->onClick.AddListener(Guarded(this, [](WheelWindow& w) { w.OnMaskClick(); }));
  // Started after lightEffect is filled, because the routine sets the lamp sprites before its
  // first wait. The handle is kept for OnClose to stop it.
  lightEffectTween = engine::StartRoutine(ctrl, changeLightAnim());
  if (ctrl->getTips) ctrl->getTips->gameObject()->SetActive(false);
  RefreshWheelCount();
}

void WheelWindow::OnClose() {
  // The lamp routine and the flashing both work on this window's widgets, so they end before the
  // base class closes it.
  engine::StopRoutine(lightEffectTween);
  tipsTween.Kill();
  // A reply still on its way finds no window and is dropped.
  ++requestSerial_;
  WindowBase::OnClose();
}

void WheelWindow::RefreshWheelCount() {
  // The count is read from PlayerDataManager at each call, so a new value has to be stored there
  // first, as StartWheel does. The 5 is fixed text, not a limit applied here.
  if (_wheelCtrl && _wheelCtrl->countText)
    _wheelCtrl->countText->text(LocalLanguageLocalizationManager::Localize("剩余次数 :") + " " + std::to_string(PlayerDataManager::Instance().surplusTurntableNum) +
                                "/5");
}

engine::Routine WheelWindow::changeLightAnim() {
  std::weak_ptr<WindowBase> weak = weak_from_this();
  for (;;) {
    auto w = std::dynamic_pointer_cast<WheelWindow>(weak.lock());
    if (!w) co_return;
    w->lightState = !w->lightState;
    w->ChangeLightSprite();
    // Released before the wait, since a strong pointer held by the suspended routine would keep
    // the window alive. Each round locks it anew and ends the routine when that fails.
    w.reset();
    co_await engine::WaitForSeconds(kLampStep);
  }
}

void WheelWindow::ChangeLightSprite() {
  if (!_wheelCtrl) return;
  // Neighbouring lamps alternate: with lightState true the even indexes are lit, with false the
  // odd ones, and each flip swaps them. Index 0 keeps its sprite.
  for (size_t i = 1; i < lightEffect.size(); ++i) {
    const bool odd = i % 2 == 1;
    lightEffect[i]->sprite = (odd != lightState) ? _wheelCtrl->HaveLightSprite : _wheelCtrl->NoLightSprite;
  }
}

void WheelWindow::OnTurnWheelHandle() {
  ClickSound();
  if (isRequest || isStart) return;
  if (PlayerDataManager::Instance().surplusTurntableNum <= 0) {
    GameSetting::ShowTips(LocalLanguageLocalizationManager::Localize("今日转盘次数已用尽"));
    return;
  }
  const float money = RewardCoreLink::Get().PlayerMoney();
  // A balance of 0.49 goes straight to the request; exactly 0.5 already takes the video.
  if (money < kFreeBelowCash) {
    RequestWheel();
    return;
  }
  std::weak_ptr<WindowBase> weak = weak_from_this();
  // The window may close while the video plays, so the callback holds it weakly. isRequest is not
  // yet set during the video, which is why RequestWheel checks both flags again.
  BrickADManager::Instance().ShowRewardVideo("Wheel", [weak] {
    if (auto w = std::dynamic_pointer_cast<WheelWindow>(weak.lock())) w->RequestWheel();
  });
}

void WheelWindow::ReleaseRequest() { isRequest = false; }

void WheelWindow::RequestWheel() {
  if (isRequest || isStart) return;
  isRequest = true;
  // Each request remembers its own number. If request 4 fails and the player presses again, a late
  // answer to 4 finds requestSerial_ at 5 and neither releases nor turns the wheel.
  const uint64_t serial = ++requestSerial_;
  std::weak_ptr<WindowBase> weak = weak_from_this();
  auto current = [weak, serial]() -> std::shared_ptr<WheelWindow> {
    auto w = std::dynamic_pointer_cast<WheelWindow>(weak.lock());
    return w && w->requestSerial_ == serial ? w : nullptr;
  };
  auto request = std::make_shared<CGTurnTableTrigger>();
  // Callbacks first: a request that fails at once still finds its error action.
  request->AddErrorAction([current] {
    // A failed request leaves the wheel ready for another press.
    if (auto w = current()) w->ReleaseRequest();
  });
  request->AddMessageEvent<GCTurnTableTrigger>([current](const GCTurnTableTrigger& reply) {
    if (auto w = current()) w->StartWheel(reply);
  });
  // A refusal shown as a toast answers the request too.
  MessageHandlerTable::Instance().AddTipsEvent(request->GetReceiveType(), [current] {
    if (auto w = current()) w->ReleaseRequest();
  });
  request->SendMessage(5000);
}

void WheelWindow::StartWheel(const GCTurnTableTrigger& reply) {
  PlayerDataManager::Instance().surplusTurntableNum = reply.surplusTurntableNum;
  RefreshWheelCount();
  if (_wheelCtrl && _wheelCtrl->getTips) _wheelCtrl->getTips->gameObject()->SetActive(false);
  if (_wheelCtrl && _wheelCtrl->prizeText) _wheelCtrl->prizeText->gameObject()->SetActive(false);
  // Cleared before the slot is checked, so a reply that names no slot still leaves the wheel ready
  // for another press.
  isRequest = false;
  const int slot = SlotForArea(reply.areaID);
  if (slot < 0) {
    Log::Error("Wheel: the turntable reply names no slot (areaID " + std::to_string(reply.areaID) +
               "); the wheel does not turn");
    return;
  }
  lastResult = lightCount = slot;
  // Four full turns in the negative direction, less the slot's own angle: slot 3 has -135, so the
  // disc ends at -1440 + 135 = -1305. The target is absolute, not added to startAngle.
  finalAngle = -1440.0f - rotateEulers[slot];
  Log::Info("Wheel: slot " + std::to_string(slot + 1) + ", final angle " + Amount(finalAngle));
  isStart = true;
  rotateTimer = 0;
}

void WheelWindow::Step() {
  if (!isStart) return;
  const float dt = static_cast<float>(engine::Time::deltaTime());
  // rotateTimer counts every frame's time, while intervalTimer only limits how often the disc is
  // moved. At 60 frames a second one frame adds about 0.017, below the 0.02 interval, so the disc
  // moves on about every second frame without the spin taking longer.
  rotateTimer += dt;
  intervalTimer += dt;
  if (intervalTimer <= interval) return;
  intervalTimer = 0;
  engine::GameObject* disc = _wheelCtrl ? _wheelCtrl->wheelItemList : nullptr;
  if (rotateTimer <= maxLerpRoateTime) {
    const float t = rotateTimer / maxLerpRoateTime;
    // The curve runs from 0 to 1 with no speed at either end, so the disc starts and stops
    // smoothly. At t = 0.5 it gives 0.125 * 4 = 0.5, half the way.
    const float eased = t * t * t * (t * (6 * t - 15) + 10);
    if (disc) disc->transform().localRotation(startAngle + (finalAngle - startAngle) * eased);
    return;
  }
  isStart = false;
  rotateTimer = maxLerpRoateTime;
  // The last eased move usually falls short of the end, so the exact angle is set here.
  if (disc) disc->transform().localRotation(finalAngle);
  // Brings the angle back within one turn without moving the disc: -1305 becomes -225, the same
  // position, from which the next spin starts.
  startAngle = std::fmod(finalAngle, 360.0f);
  if (_wheelCtrl && _wheelCtrl->getTips) {
    engine::Image* tips = _wheelCtrl->getTips;
    tips->gameObject()->SetActive(true);
    tips->alpha(0);
    tipsTween.Kill();
    tipsTween = engine::DOTween::Sequence();
    tipsTween.Append(engine::DOTween::To([tips] { return tips->alpha(); }, [tips](float a) { tips->alpha(a); }, 0.8f, 0.1f)
                         .SetTarget(engine::Ref<engine::Object>(tips)));
    // Ten halves of 0.1 seconds make the flashing last one second.
    tipsTween.SetLoops(10, engine::LoopType::Yoyo).SetTarget(engine::Ref<engine::Object>(tips));
    // The flashing ends dark (an even number of yoyo halves); the glow then
    // stays softly lit on the won slot until the next spin, its prize still
    // readable under it.
    engine::Ref<engine::Image> lit(tips);
    tipsTween.OnComplete([lit] {
      if (lit) lit->alpha(kWonGlowAlpha);
    });
  }
  GetReward();
}

void WheelWindow::GetReward() {
  if (!_otherConfiguration || lastResult < 0 ||
      lastResult >= static_cast<int>(_otherConfiguration->WheelRewards.size())) {
    Log::Error("Wheel: no prize is known for slot " + std::to_string(lastResult + 1) + "; nothing is paid");
    return;
  }
  const WheelReward& r = _otherConfiguration->WheelRewards[lastResult];
  // Unknown types stop here, so the last branch below casts only 0 to 5 to PropsType.
  if (!IsKnownPrize(r.rewardType)) {
    Log::Error("Wheel: prize type " + std::to_string(r.rewardType) + " names no prize; nothing is paid");
    return;
  }
  // Diamonds and props are credited in whole numbers, so 2.5 counts as 3, while the announcement
  // shows the amount as listed.
  const int n = static_cast<int>(std::lround(r.rewardNum));
  std::string text;
  PlayerDataManager& player = PlayerDataManager::Instance();
  if (r.rewardType == 6) {
    player.AddDiamond(n, true);
    text = LocalLanguageLocalizationManager::Localize("钻石x") + Amount(r.rewardNum);
  } else if (r.rewardType == 7) {
    // The server has credited the cash already.
    text = LocalLanguageLocalizationManager::Localize("红包¥") + Amount(r.rewardNum);
  } else {
    player.AddProps(static_cast<PropsType>(r.rewardType), n);
    if (r.rewardType == 1) text = LocalLanguageLocalizationManager::Localize("火箭x") + Amount(r.rewardNum);
    if (r.rewardType == 2) text = LocalLanguageLocalizationManager::Localize("飞船x") + Amount(r.rewardNum);
  }
  // Types 0, 3, 4 and 5 have been credited but have no wording, so they end without a toast and
  // prizeText stays hidden.
  if (text.empty()) return;
  const std::string announcement = LocalLanguageLocalizationManager::Localize("恭喜获得") + " " + text;
  GameSetting::ShowTips(announcement);
  // The toast goes after a second or two; the line under the wheel keeps
  // saying what was won.
  if (_wheelCtrl && _wheelCtrl->prizeText) {
    _wheelCtrl->prizeText->text(announcement);
    _wheelCtrl->prizeText->gameObject()->SetActive(true);
  }
}

void WheelWindow::OnMaskClick() {
  ClickSound();
  // Closing is refused during the turn because the prize is paid only when Step reaches its end.
  // While a reply is still awaited the window may close, and OnClose then makes that reply stale.
  if (isStart) return;
  GameUIManager::GetInstance()->CloseUI<WheelWindow>();
}

// ---- entry widgets ---------------------------------------------------------

bool WheelEntryShown() {
  auto config = GameConfigHelper::GetConfig<BrickConfig>();
  // Without a loaded record the entry counts as switched off.
  return config && config->showWheelBtn;
}

void WheelPlane::Awake() {
  if (wheelBtn)
    wheelBtn->onClick.AddListener([] {
      ClickSound();
      GameUIManager::GetInstance()->OpenUI<WheelWindow>();
    });
}

void WheelPlane::Start() {
  // The switch is read here, not followed, so a later change of the record does not alter a button
  // already started.
  if (wheelBtn) wheelBtn->gameObject()->SetActive(WheelEntryShown());
}

void WheelBtnRotate::Update() {
  rotateCount -= static_cast<float>(engine::Time::deltaTime()) * rotateSpeed;
  transform().localRotation(rotateCount);
  // Adding a full turn leaves the icon where it is, as -361 becomes -1, and stops the float from
  // growing until small steps lose precision. At the default speed of 60 a turn takes six seconds.
  if (rotateCount < -360) rotateCount += 360;
}

void RegisterWheelWindow() {
  using orvia::uiframework::UICtrlBase;
  orvia::uiframework::RegisterUIFrameworkComponents();
  if (!engine::Templates::IsComponentRegistered("WheelCtrl"))
    UICtrlBase::Register<WheelCtrl>("WheelCtrl", [](WheelCtrl& c, engine::PropertyReader& r) {
      // The two lamp sprites are plain names read from the template's properties, unlike the
      // widgets, which BindFields connects.
      r.Get("HaveLightSprite", c.HaveLightSprite);
      r.Get("NoLightSprite", c.NoLightSprite);
    });
  // WheelItem and WheelPlane read no properties; their widgets come through BindFields, so the
  // reader callbacks stay empty.
  if (!engine::Templates::IsComponentRegistered("WheelItem"))
    engine::Templates::RegisterComponent<WheelItem>("WheelItem", [](WheelItem&, engine::PropertyReader&) {});
  if (!engine::Templates::IsComponentRegistered("WheelPlane"))
    engine::Templates::RegisterComponent<WheelPlane>("WheelPlane", [](WheelPlane&, engine::PropertyReader&) {});
  if (!engine::Templates::IsComponentRegistered("WheelBtnRotate"))
    engine::Templates::RegisterComponent<WheelBtnRotate>("WheelBtnRotate", [](WheelBtnRotate& c, engine::PropertyReader& r) {
      r.Get("rotateSpeed", c.rotateSpeed);
    });
}
