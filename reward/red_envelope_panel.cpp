// The red-packet panel: which part of it shows, its texts and its animations.
// The core (red_envelope_manager.cpp) decides; this file presents.
#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui/rect_transform.h"
#include "reward/red_envelope_manager.h"
#include "reward/reward_text.h"

using engine::Ease;
using engine::GameObject;

// Each string repeats its field's spelling exactly, odd ones included (acountInput, SubInfo), so a
// rename has to touch both sides. The code below checks these pointers before use, which lets a
// layout leave parts out.
void RedEnvelopeCtrl::BindFields() {
  Bind("mask", mask);
  Bind("getCash", getCash);
  Bind("getAD", getAD);
  Bind("cashNum", cashNum);
  Bind("haveOne", haveOne);
  Bind("cashRecordBtn", cashRecordBtn);
  Bind("winnerUrlBtn", winnerUrlBtn);
  Bind("waitOpen", waitOpen);
  Bind("waitOpenClickButton", waitOpenClickButton);
  Bind("waitOpenDesc", waitOpenDesc);
  Bind("abroadWaitOpenTitle", abroadWaitOpenTitle);
  Bind("abroadWaitOpenPayList", abroadWaitOpenPayList);
  Bind("waitOpenClose", waitOpenClose);
  Bind("domesticWaitOpenBG", domesticWaitOpenBG);
  Bind("haveOpen", haveOpen);
  Bind("currRedNum", currRedNum);
  Bind("allRedNum", allRedNum);
  Bind("haveOpenCashTips", haveOpenCashTips);
  Bind("haveOpenCloseBtn", haveOpenCloseBtn);
  Bind("haveOpenTitle", haveOpenTitle);
  Bind("haveOpenGetCashTitle", haveOpenGetCashTitle);
  Bind("haveOpenGetCashImg", haveOpenGetCashImg);
  Bind("haveOpenGetCashBtn", haveOpenGetCashBtn);
  Bind("abroadHaveOpenBG2", abroadHaveOpenBG2);
  Bind("cashTips", cashTips);
  Bind("cashNoEnoughTips", cashNoEnoughTips);
  Bind("cashTipsCloseBtn", cashTipsCloseBtn);
  Bind("fillInfo", fillInfo);
  Bind("fillInfoCashTips", fillInfoCashTips);
  Bind("nameInput", nameInput);
  Bind("acountInput", acountInput);
  Bind("phoneInput", phoneInput);
  Bind("phoneRow", phoneRow);
  Bind("acountLabel", acountLabel);
  Bind("subInfoBtn", subInfoBtn);
  Bind("fillInfoCloseBtn", fillInfoCloseBtn);
  Bind("SubInfo", SubInfo);
  Bind("acountText", acountText);
  Bind("idText", idText);
  Bind("subInfoCloseBtn", subInfoCloseBtn);
  Bind("cashRecord", cashRecord);
  Bind("recordID", recordID);
  Bind("recordDate", recordDate);
  Bind("recordCashNum", recordCashNum);
  Bind("recordInfoCashLimitTips", recordInfoCashLimitTips);
  Bind("cashRecordCloseBtn", cashRecordCloseBtn);
  Bind("getPacketEffectObj", getPacketEffectObj);
  Bind("getPacketEffectImgBg", getPacketEffectImgBg);
  Bind("getPacketEffectText", getPacketEffectText);
  Bind("waitOpenOpenLabel", waitOpenOpenLabel);
  Bind("haveOpenGetCashLabel", haveOpenGetCashLabel);
  Bind("cashTipsTitle", cashTipsTitle);
  Bind("cashTipsOkLabel", cashTipsOkLabel);
  Bind("nameLabel", nameLabel);
  Bind("fillInfoTitle", fillInfoTitle);
  Bind("subInfoLabel", subInfoLabel);
  Bind("subInfoTitle", subInfoTitle);
  Bind("subInfoHint", subInfoHint);
  Bind("subInfoOkLabel", subInfoOkLabel);
  Bind("cashRecordTitle", cashRecordTitle);
  Bind("cashRecordOkLabel", cashRecordOkLabel);
  Bind("cashRecordBtnLabel", cashRecordBtnLabel);
  Bind("winnerUrlBtnLabel", winnerUrlBtnLabel);
  Bind("haveOpenGetCashTitleText", haveOpenGetCashTitleText);
  Bind("entryBalance", entryBalance);
  Bind("domesticBalanceBand", domesticBalanceBand);
}

namespace {

// Accepts null, so callers can pass optional layout parts without a check of their own.
void SetActive(GameObject* o, bool on) {
  if (o) o->SetActive(on);
}
void SetText(engine::Text* t, const std::string& s) {
  if (t) t->text(s);
}
// Changes only the height and keeps x and z. The balance label needs it because the two views that
// share the haveOpen panel place it at different heights.
void SetLocalY(engine::Text* t, float y) {
  if (!t) return;
  engine::Vec3 p = t->transform().localPosition();
  t->transform().localPosition({p.x, y, p.z});
}
// Passes null through, so it can be nested inside SetActive for a component that may be unbound.
GameObject* ObjectOf(engine::Component* c) { return c ? c->gameObject() : nullptr; }
// Unlike the helpers above, this one needs a non-null field. The cast skips a placeholder that is
// not a Text.
void SetPlaceholder(engine::InputField* field, const std::string& s) {
  if (auto* t = dynamic_cast<engine::Text*>(field->placeholder.get())) t->text(s);
}

}  // namespace

// ------------------------------------------------------------ creation

void RedEnvelopeManager::PanelInitialState() {
  if (!ctrl_) return;
  RedEnvelopeCtrl& c = *ctrl_;
  for (GameObject* o : {c.fillInfo, c.SubInfo, c.cashTips, c.haveOne, c.waitOpen, c.haveOpen, c.getAD, c.getCash,
                        c.cashRecord, ObjectOf(c.haveOpenCashTips), ObjectOf(c.cashRecordBtn), c.entryBalance})
    SetActive(o, false);
  // Has to agree with the entry just hidden: PlaceEntry compares this flag with the anchor's state
  // and refreshes only when they differ.
  entryShown_ = false;
  SetActive(c.mask, false);
  maskUp_ = false;
  // The abroad-only parts wait for SetIsBoard.
  for (GameObject* o : {ObjectOf(c.abroadWaitOpenTitle), c.abroadWaitOpenPayList, c.abroadHaveOpenBG2}) SetActive(o, false);
  // Built here but left paused; PlayWobble sets it going later.
  BuildWobble();
  if (c.waitOpenClickButton) {
    // The click handler holds a Ref instead of a bare this, so a click that arrives after the
    // manager is gone does nothing.
    engine::Ref<RedEnvelopeManager> self(this);
    c.waitOpenClickButton->onClick.AddListener([self] {
      if (self) self->WaitOpenHandler();
    });
  }
  if (c.getPacketEffectText) {
    // Read once, before any flight has moved the text. ShowGetPacketEffect returns the text to
    // this point at the start of each effect.
    textEffectStartPos_ = c.getPacketEffectText->transform().localPosition();
    SetActive(ObjectOf(c.getPacketEffectText), false);
  }
  SetActive(c.getPacketEffectObj, false);
}

// Connects the buttons to their handlers, except waitOpenClickButton, which PanelInitialState has
// already wired.
void RedEnvelopeManager::BindButtons() {
  if (!ctrl_) return;
  RedEnvelopeCtrl& c = *ctrl_;
  engine::Ref<RedEnvelopeManager> self(this);
  // Takes any handler without arguments as a member pointer. An object that is missing or carries
  // no Button is skipped, so an incomplete layout still gets its other buttons.
  auto bind = [self](GameObject* o, void (RedEnvelopeManager::*op)()) {
    engine::Button* b = o ? o->GetComponent<engine::Button>() : nullptr;
    if (!b) return;
    b->onClick.AddListener([self, op] {
      if (self) (self.get()->*op)();
    });
  };
  bind(c.getAD, &RedEnvelopeManager::GetADHandler);
  bind(c.getCash, &RedEnvelopeManager::GetCashHandler);
  bind(ObjectOf(c.cashRecordBtn), &RedEnvelopeManager::OpenCashRecord);
  bind(ObjectOf(c.waitOpenClose), &RedEnvelopeManager::CloseRedEnvelope);
  bind(ObjectOf(c.haveOpenCloseBtn), &RedEnvelopeManager::CloseRedEnvelope);
  bind(ObjectOf(c.haveOpenGetCashBtn), &RedEnvelopeManager::OpenCashTips);
  bind(ObjectOf(c.cashTipsCloseBtn), &RedEnvelopeManager::CloseCashTips);
  bind(ObjectOf(c.subInfoBtn), &RedEnvelopeManager::OnSubInfoHandle);
  // Both info dialogs share one handler; CloseInfo finds out by itself which of them is up.
  bind(ObjectOf(c.fillInfoCloseBtn), &RedEnvelopeManager::CloseInfo);
  bind(ObjectOf(c.subInfoCloseBtn), &RedEnvelopeManager::CloseInfo);
  bind(ObjectOf(c.cashRecordCloseBtn), &RedEnvelopeManager::CloseCashRecord);
  if (c.winnerUrlBtn)
    c.winnerUrlBtn->onClick.AddListener([self] {
      // The hook and the address are read at the click, not while binding, so values set after
      // this call still count.
      if (self && hooks().openWebView)
        hooks().openWebView(self->redPacketConfig.winnersUrl, self->Localize("WINNERS"));
    });
}

// ------------------------------------------------------------ loops

void RedEnvelopeManager::StartPulse() {
  // The IsActive check keeps a second call from stacking another sequence on the same scale.
  if (!ctrl_ || !ctrl_->waitOpenClickButton || pulse_.IsActive()) return;
  engine::Transform& t = ctrl_->waitOpenClickButton->transform();
  pulse_ = engine::DOTween::Sequence();
  // One round lasts 0.4 + 0.4 + 0.3 + 0.3 + 0.2 = 1.6 seconds. The last step returns to scale 1,
  // so the endless loop restarts without a jump.
  pulse_.Append(engine::DOScale(t, engine::Vec3{1.2f, 0.8f, 1}, 0.4f).SetEase(Ease::InBack))
      .Append(engine::DOScale(t, engine::Vec3{0.8f, 1.2f, 1}, 0.4f).SetEase(Ease::InBack))
      .Append(engine::DOScale(t, engine::Vec3{1.15f, 0.85f, 1}, 0.3f).SetEase(Ease::InBack))
      .Append(engine::DOScale(t, engine::Vec3{0.85f, 1.15f, 1}, 0.3f).SetEase(Ease::InBack))
      .Append(engine::DOScale(t, engine::Vec3{1, 1, 1}, 0.2f).SetEase(Ease::OutBack));
  pulse_.SetLoops(-1).SetTarget(ctrl_->waitOpenClickButton->gameObject()).SetLook();
}

void RedEnvelopeManager::BuildWobble() {
  // Without the icon no sequence is built, and PlayWobble and PauseWobble then do nothing because
  // wobble_ is not active.
  GameObject* icon = ctrl_ && ctrl_->getAD ? ctrl_->getAD->Find("Icon") : nullptr;
  if (!icon) return;
  wobble_ = engine::DOTween::Sequence();
  for (float angle : {-animEuler, animEuler / 2, -animEuler, animEuler / 2, -animEuler, animEuler / 2, -11.0f})
    wobble_.Append(engine::DOLocalRotate(icon->transform(), angle, animTime));
  wobble_.AppendInterval(1.0f);
  // Yoyo plays every second pass backwards, so the pause that ends one pass meets the pause that
  // begins the next: two seconds of rest in a row. Auto-kill is off so the sequence can be paused
  // and resumed for as long as the icon lives.
  wobble_.SetLoops(-1, engine::LoopType::Yoyo).SetAutoKill(false).SetTarget(icon).SetLook();
  wobble_.Pause();
}

void RedEnvelopeManager::PlayWobble() {
  if (wobble_.IsActive()) wobble_.Play();
}

void RedEnvelopeManager::PauseWobble() {
  if (wobble_.IsActive()) wobble_.Pause();
}

// ------------------------------------------------------------ show and hide

engine::Tween RedEnvelopeManager::ObjShowAnim(GameObject* obj, bool show) {
  // An empty tween comes back for a missing object. Otherwise the caller gets the running one and
  // may attach its own OnComplete, as HidePanel does.
  if (!obj) return {};
  // Stops earlier animations of this object without completing them. A show that interrupts a hide
  // therefore also drops the callback that would have switched the panel off.
  engine::DOTween::Kill(obj, false);
  if (show) {
    // The dropped hide callback would have removed this mark, so showing has to do it.
    hiding_.erase(obj);
    obj->SetActive(true);
    obj->transform().localScale({0.5f, 0.5f, 1});
    return engine::DOScale(obj->transform(), 1.0f, showAnimDuration).SetEase(Ease::OutBack);
  }
  // A hide may cut into a show that is still growing; starting from full size makes it look the
  // same each time. The object stays active here, and switching it off is left to the caller.
  obj->transform().localScale({1, 1, 1});
  return engine::DOScale(obj->transform(), 0.1f, hideAnimDuration).SetEase(Ease::InBack);
}

// Shrinks the panel, switches it off and then calls done. If a new show interrupts the shrinking,
// the completion callback is dropped and done is not called.
void RedEnvelopeManager::HidePanel(GameObject* obj, std::function<void()> done) {
  if (!obj) {
    // A missing panel counts as already hidden, so whatever waits on done still goes ahead.
    if (done) done();
    return;
  }
  // Marked before the animation starts: the object stays active while it shrinks, and OpenPanels
  // needs the mark to leave it out from this moment.
  hiding_.insert(obj);
  engine::Ref<RedEnvelopeManager> self(this);
  engine::Ref<GameObject> target(obj);
  // Both Refs are checked separately, so done still runs if the manager or the panel has gone by
  // the time the animation ends.
  ObjShowAnim(obj, false).OnComplete([self, target, done] {
    if (self) self->hiding_.erase(target.get());
    if (target) target->SetActive(false);
    if (done) done();
  });
}

// Show and Hide switch the root object only; the active flags of the dialogs inside it are left as
// they were.
void RedEnvelopeManager::Show() {
  if (ctrl_) ctrl_->gameObject()->SetActive(true);
}

void RedEnvelopeManager::Hide() {
  if (ctrl_) ctrl_->gameObject()->SetActive(false);
}

void RedEnvelopeManager::RefreshShowState(bool state) { state ? Show() : Hide(); }

// Switches the panel to its abroad form: the flags first, since the text refreshes further down
// choose their wording by them, then the parts and labels.
void RedEnvelopeManager::SetIsBoard() {
  isAbroad = true;
  isCN = false;
  if (ctrl_) {
    RedEnvelopeCtrl& c = *ctrl_;
    for (GameObject* o : {ObjectOf(c.abroadWaitOpenTitle), c.abroadWaitOpenPayList, c.abroadHaveOpenBG2}) SetActive(o, true);
    SetActive(c.domesticWaitOpenBG, false);
    SetActive(c.phoneRow, false);  // abroad sends a fixed number
    SetText(c.acountLabel, Localize("zhanghao"));
    SetText(c.nameLabel, Localize("xingming"));
    SetText(c.waitOpenOpenLabel, Localize("dakai"));
    SetText(c.haveOpenGetCashLabel, Localize("tixian"));
    SetText(c.haveOpenGetCashTitleText, Localize("tixiandaozhanghu"));
    SetText(c.cashTipsTitle, Localize("yuebuzu"));
    SetText(c.fillInfoTitle, Localize("tixian"));
    SetText(c.subInfoLabel, Localize("tijiao"));
    SetText(c.subInfoTitle, Localize("tijiaochenggong"));
    SetText(c.subInfoHint, Localize("dengdaishenhe"));
    SetText(c.cashRecordTitle, Localize("tixianjilu"));
    SetText(c.cashRecordBtnLabel, Localize("tixianjilu"));
    SetText(c.winnerUrlBtnLabel, Localize("WINNERS"));
    for (engine::Text* ok : {c.cashTipsOkLabel, c.subInfoOkLabel, c.cashRecordOkLabel}) SetText(ok, Localize("queding"));
    // The field is checked here because SetPlaceholder uses it without a check.
    if (c.nameInput && c.nameInput->placeholder) SetPlaceholder(c.nameInput, Localize("shuruxingming"));
    if (c.acountInput) SetPlaceholder(c.acountInput, Localize("shuruzhanghao"));
  }
  RefreshWaitOpenDesc();
  // The limit is passed its own current value, so the call is made for its effects and not to
  // change the number.
  SetCashLimit(cashLimit);
  if (isShow) Show();
}

// Makes the given object the entry's anchor and moves the entry there at once. PlaceEntry keeps it
// there afterwards.
void RedEnvelopeManager::SetIconPosition(GameObject* point) {
  if (!ctrl_ || !point) return;
  auto* from = point->GetComponent<engine::RectTransform>();
  // Pivots are matched before positions, since a position refers to the pivot; with equal pivots,
  // equal positions put the icons squarely on the anchor.
  for (GameObject* icon : {ctrl_->getCash, ctrl_->getAD})
    if (auto* to = icon ? icon->GetComponent<engine::RectTransform>() : nullptr; to && from) to->pivot(from->pivot());
  // The anchor is followed every frame: a window lays itself out after it
  // opens, and the screen may change size.
  iconAnchor_ = point;
  PlaceEntry();
}

// The entry belongs to the screen that anchors it (the HUD, the level
// selection). While that screen is closed (the end windows replace the HUD)
// nothing of it shows, so it never floats over the windows that follow.
bool RedEnvelopeManager::EntryAnchored() const {
  // An anchor that no longer exists counts as closed. The check uses the whole hierarchy, so
  // closing a parent screen is enough to hide the entry.
  GameObject* point = iconAnchor_.get();
  return point && point->activeInHierarchy();
}

void RedEnvelopeManager::PlaceEntry() {
  // RefreshState stores the new value in entryShown_, so this runs it only when the anchor opens
  // or closes, not on each call.
  if (isInit && EntryAnchored() != entryShown_) RefreshState();
  GameObject* point = iconAnchor_.get();
  if (!ctrl_ || !point || !ctrl_->getCash) return;
  const engine::Vec3 target = point->transform().position();
  // Measured from getCash before anything moves, because the same shift is applied to the
  // neighbours below. If the anchor lies 10 units to the right of getCash, the balance and both
  // buttons also move 10 to the right.
  const engine::Vec3 delta = target - ctrl_->getCash->transform().position();
  // Already in place: depth alone does not trigger a move.
  if (delta.x == 0 && delta.y == 0) return;
  // The icons go onto the anchor; the balance and the record buttons keep
  // their place beside them.
  for (GameObject* o : {ctrl_->getCash, ctrl_->getAD}) if (o) o->transform().position(target);
  for (GameObject* o : {ctrl_->entryBalance, ObjectOf(ctrl_->cashRecordBtn), ObjectOf(ctrl_->winnerUrlBtn)})
    if (o) o->transform().position(o->transform().position() + delta);
}

// ------------------------------------------------------------ state and texts

std::string RedEnvelopeManager::BalanceText() const {
  // Returns what the label reads right now, which during a count-up is a figure between the old
  // balance and the new one.
  return ctrl_ && ctrl_->cashNum ? ctrl_->cashNum->text() : std::string();
}

void RedEnvelopeManager::ShowBalanceText(const std::string& text) {
  if (ctrl_) SetText(ctrl_->cashNum, text);
}

// Recomputes the entry's visible parts from the current flags. It does nothing until isInit is
// set, so the parts hidden at creation stay hidden until then.
void RedEnvelopeManager::RefreshState() {
  if (!isInit || !ctrl_) return;
  RedEnvelopeCtrl& c = *ctrl_;
  entryShown_ = EntryAnchored();
  // The two icons exclude each other: with the entry shown, isHaveRedCash picks getAD, otherwise
  // getCash. With the entry closed neither shows.
  SetActive(c.getAD, entryShown_ && isHaveRedCash);
  SetActive(c.getCash, entryShown_ && !isHaveRedCash);
  SetActive(c.entryBalance, entryShown_);
  SetActive(ObjectOf(c.winnerUrlBtn), entryShown_ && hasWinners_);
  // This only starts the wobble; the pause comes from ShowHaveOpen.
  if (isHaveRedCash) PlayWobble();
  // A running count-up owns the label until it ends.
  if (!engine::IsRoutineRunning(countUp_)) {
    ShowBalanceText(EntryAmount(money::General(GetPlayerMoneyCents())));
  }
  // The record button needs a stored withdrawal, since OpenCashRecord has nothing to fill in
  // without one.
  SetActive(ObjectOf(c.cashRecordBtn), entryShown_ && lastCashRecord.has_value());
}

void RedEnvelopeManager::RefreshWaitOpenDesc() {
  if (!ctrl_) return;
  // The domestic text depends on the stored count. A missing key reads as 0 through the default,
  // so a fresh installation gets the newcomer wording.
  if (isCN) {
    SetText(ctrl_->waitOpenDesc,
            engine::PlayerPrefs::GetInt(kOpenAllCountKey, 0) == 0
                ? "<size=84><color=#F7E5CF>恭喜!\n\n</color></size><size=50><color=#F7E5CF>你获得<size=58><color=#FFF000><b>新手专属红包!</b></color></size>\n点击立即领取</color></size>"
                : "恭喜发财,大吉大利");
  } else {
    SetText(ctrl_->abroadWaitOpenTitle, Localize("gongxi"));
    // The first packet opens without a video: the line says what the button does.
    SetText(ctrl_->waitOpenDesc, Localize("receivedreward") + "\n" +
                                     Localize(isFirstGetRedPacket() ? "dianjidakai" : "watchvideo"));
  }
}

void RedEnvelopeManager::RefreshHaveOpenCashTip() {
  if (!ctrl_) return;
  if (isAbroad) {
    // The abroad tip names the limit itself and not the distance to it, so the balance plays no
    // part here.
    SetText(ctrl_->haveOpenCashTips, LocalizeFormat("cashnum", std::to_string(cashLimit)));
    return;
  }
  // cashLimit is in whole units and the balance in cents. With a limit of 20 and a balance of 1250
  // cents, 2000 - 1250 = 750 are missing and the tip asks for 7.50 more. The cast comes first so
  // the product is computed in Cents.
  const money::Cents missing = static_cast<money::Cents>(cashLimit) * 100 - GetPlayerMoneyCents();
  // Exactly reaching the limit leaves 0 missing and counts as enough.
  const bool short_ = missing > 0;
  SetText(ctrl_->haveOpenCashTips, short_ ? "再赚" + money::Fixed2(missing) + "元即可以提现" : std::string("当前可提现"));
  // Dims the withdraw image to about 0.71 while money is missing. This is only a look; the button
  // is not disabled here.
  if (ctrl_->haveOpenGetCashImg) ctrl_->haveOpenGetCashImg->alpha(short_ ? 180.0f / 255.0f : 1.0f);
}

// Names the dialogs the player can see, in the order of the table. One that is active but still
// shrinking under HidePanel is left out, and so are all of them while the root object is hidden.
std::vector<std::string> RedEnvelopeManager::OpenPanels() const {
  std::vector<std::string> open;
  if (!ctrl_) return open;
  const std::pair<const char*, GameObject*> panels[] = {
      {"waitOpen", ctrl_->waitOpen}, {"haveOpen", ctrl_->haveOpen}, {"cashTips", ctrl_->cashTips},
      {"fillInfo", ctrl_->fillInfo}, {"SubInfo", ctrl_->SubInfo},   {"cashRecord", ctrl_->cashRecord}};
  for (auto& [name, o] : panels)
    if (o && o->activeInHierarchy() && !hiding_.count(o)) open.push_back(name);
  return open;
}

// ------------------------------------------------------------ dialogs

void RedEnvelopeManager::ShowWaitOpen() {
  // The mask goes up and the texts are refreshed before the dialog animates, so it never grows
  // with the wording of an earlier packet.
  SetMask(true);
  RefreshWaitOpenDesc();
  if (ctrl_) {
    ObjShowAnim(ctrl_->waitOpen, true);
    if (ctrl_->waitOpenClose) {
      GameObject* close = ctrl_->waitOpenClose->gameObject();
      // The close button starts hidden and appears only after closeBtnShowDelay.
      close->SetActive(false);
      engine::Ref<GameObject> ref(close);
      // Targeting the parent ties the pending reveal to that object, so a Kill on the parent
      // cancels it as well. The Ref covers a button destroyed during the wait.
      engine::DOTween::DelayedCall(closeBtnShowDelay, [ref] {
        if (ref) ref->SetActive(true);
      }).SetTarget(close->parent() ? close->parent() : close);
    }
    // The result panel is removed at once, without its closing animation, so the two dialogs do
    // not overlap. Its hiding mark is cleared too, in case a hide was still running.
    if (ctrl_->haveOpen && ctrl_->haveOpen->activeSelf()) {
      ctrl_->haveOpen->SetActive(false);
      hiding_.erase(ctrl_->haveOpen);
    }
  }
  PlayWobble();
  RefreshState();
  // Told last, when the dialog is already up and the entry refreshed.
  if (redPacketListener) redPacketListener->onShowWaitOpen();
}

// Only opens the waiting dialog; no ad is requested at this point.
void RedEnvelopeManager::GetADHandler() { ShowWaitOpen(); }

// Drops the packet 200 units in half a second, holds it for another half, then shrinks it while it
// flies to the getAD icon: 1.5 seconds in all.
void RedEnvelopeManager::ShowHaveOneAnim() {
  if (!ctrl_ || !ctrl_->haveOne) return;
  GameObject* one = ctrl_->haveOne;
  engine::DOTween::Kill(one, false);
  // Position and scale are reset because the previous run left the object small and at the icon.
  one->transform().localPosition({0, 452, 0});
  one->transform().localScale({1, 1, 1});
  one->SetActive(true);
  // The destination is read once, before the animation starts. Without the icon the packet shrinks
  // where it was placed.
  engine::Vec3 target = ctrl_->getAD ? ctrl_->getAD->transform().position() : one->transform().position();
  engine::Ref<RedEnvelopeManager> self(this);
  engine::Ref<GameObject> ref(one);
  engine::Sequence s = engine::DOTween::Sequence();
  s.Append(engine::DOLocalMoveY(one->transform(), 252, 0.5f))
      .AppendInterval(0.5f)
      .Append(engine::DOScale(one->transform(), 0.3f, 0.5f))
      .Join(engine::DOMove(one->transform(), target, 0.5f))
      .AppendCallback([self, ref] {
        // At landing the entry is refreshed before the flying packet is switched off, so the icon
        // takes its place without a gap.
        if (!self) return;
        self->RefreshState();
        if (ref) ref->SetActive(false);
        self->PlayWobble();
      });
  // Lets the Kill at the top of this method find the sequence when it is called again.
  s.SetTarget(one);
}

// Presents an opened packet: the waiting dialog shrinks away while the result grows, then the
// labels are set for the domestic or the abroad form.
void RedEnvelopeManager::ShowHaveOpen(money::Cents amount) {
  PauseWobble();
  SetMask(true);
  if (!ctrl_) return;
  RedEnvelopeCtrl& c = *ctrl_;
  if (c.waitOpen && c.waitOpen->activeSelf()) HidePanel(c.waitOpen);
  ObjShowAnim(c.haveOpen, true);
  // The balance with this packet in it: while the credit effect is still to
  // fly, the stored one is the old figure, which would read as if the packet
  // was not paid.
  const money::Cents credited = gcCash ? money::FromAmount(gcCash->sumCash) : -1;
  // -1 marks that no reply is held. A credited balance of 0 is a real figure and is shown, which
  // is why the test is for zero or more.
  const std::string balance = money::General(credited >= 0 ? credited : GetPlayerMoneyCents());
  // Back to the packet-received look (the balance view changes it).
  SetText(c.haveOpenTitle, isAbroad ? Localize("gongxi") : std::string("恭喜获得"));
  SetActive(c.haveOpenGetCashTitle, true);
  SetActive(c.domesticBalanceBand, !isAbroad);
  if (isAbroad) {
    // An amount of 125 cents reads +$1.25 here and 1.25元 in the domestic branch.
    SetText(c.currRedNum, "+$" + money::Fixed2(amount));
    // The colour tags are put around the localized template first; Format then fills the balance
    // into the whole.
    SetText(c.allRedNum, reward_text::Format("<color=#F2740E>" + Localize("yue") + "</color>", balance));
    SetLocalY(c.allRedNum, 312);
  } else {
    SetText(c.currRedNum, money::Fixed2(amount) + "元");
    SetText(c.allRedNum, "<color=#FDD7AE><size=80>" + balance + "</size></color>");
    SetLocalY(c.allRedNum, 14);
  }
  // GetCashHandler hides this label in the same panel, so it has to be switched on again.
  SetActive(ObjectOf(c.currRedNum), true);
  RefreshState();
}

// Reuses the haveOpen panel as a plain balance view: the packet amount and the balance band are
// hidden, and the title, text and height of the balance are set anew. Whatever is changed here,
// ShowHaveOpen must set back.
void RedEnvelopeManager::GetCashHandler() {
  SetMask(true);
  if (!ctrl_) return;
  RedEnvelopeCtrl& c = *ctrl_;
  ObjShowAnim(c.haveOpen, true);
  SetActive(ObjectOf(c.currRedNum), false);
  SetActive(c.domesticBalanceBand, false);
  // No packet is being presented, so the stored balance is the right figure.
  const std::string balance = money::General(GetPlayerMoneyCents());
  if (isAbroad) {
    // The layout's title is the domestic one; abroad names the view in the
    // player's language (the result panel puts its own title back).
    SetText(c.haveOpenTitle, Localize("xianjintixian"));
    SetText(c.allRedNum, reward_text::Format("<color=#F2740E>" + Localize("yue") + "</color>", balance));
    SetLocalY(c.allRedNum, 96);
  } else {
    SetText(c.haveOpenTitle, "红包余额");
    SetActive(c.haveOpenGetCashTitle, false);
    SetText(c.allRedNum, "<color=#A05614><size=120>" + balance + "</size></color>");
    SetLocalY(c.allRedNum, 303);
  }
}

// HideWithBody ignores null, so a missing ctrl_ needs no branch of its own.
void RedEnvelopeManager::CloseCashTips() { HideWithBody(ctrl_ ? ctrl_->cashTips : nullptr); }

// Closes whichever of the three dialogs is active, which lets several close buttons share it.
void RedEnvelopeManager::CloseInfo() {
  if (!ctrl_) return;
  if (ctrl_->fillInfo && ctrl_->fillInfo->activeSelf()) HidePanel(ctrl_->fillInfo);
  if (ctrl_->SubInfo && ctrl_->SubInfo->activeSelf()) HidePanel(ctrl_->SubInfo);
  if (ctrl_->cashRecord && ctrl_->cashRecord->activeSelf()) CloseCashRecord();
}

void RedEnvelopeManager::OpenCashRecord() {
  // Without a stored withdrawal the panel stays closed instead of opening with empty lines.
  if (!ctrl_ || !lastCashRecord || !ctrl_->cashRecord) return;
  ShowWithBody(ctrl_->cashRecord);
  SetText(ctrl_->recordID, LocalizeFormat("dingdanhao", lastCashRecord->cashID));
  SetText(ctrl_->recordDate, LocalizeFormat("riqi", lastCashRecord->cashDate));
  SetText(ctrl_->recordCashNum, LocalizeFormat("jine", std::to_string(cashLimit)));
}

void RedEnvelopeManager::CloseCashRecord() { HideWithBody(ctrl_ ? ctrl_->cashRecord : nullptr); }

// The tip and the record are a full-screen dim whose first child is the
// animated body: the body scales, the dim goes with it.
void RedEnvelopeManager::ShowWithBody(GameObject* panel) {
  if (!panel) return;
  // The dim is switched on first, because its child could not be seen while the parent is
  // inactive. A panel without children simply appears.
  panel->SetActive(true);
  if (panel->childCount() > 0) ObjShowAnim(panel->GetChild(0), true);
}

void RedEnvelopeManager::HideWithBody(GameObject* panel) {
  if (!panel) return;
  GameObject* body = panel->childCount() > 0 ? panel->GetChild(0) : nullptr;
  // With no body to animate there is no completion to wait for, so the panel goes off at once.
  if (!body) return panel->SetActive(false);
  engine::Ref<GameObject> ref(panel);
  // The dim stays until the body has shrunk. Reopening in the meantime kills the body's animation
  // and this callback with it, so the reopened panel is not switched off.
  ObjShowAnim(body, false).OnComplete([ref] {
    if (ref) ref->SetActive(false);
  });
}

// ------------------------------------------------------------ credit effect

namespace {

// Counted from the moment the text sets off, after the one-second hold in ShowGetPacketEffect.
constexpr float kEffectFlyTime = 0.8f;

// The credited amount flies onto the entry's balance along an arc: up from
// the middle of the screen first, then across into the entry, shrinking to
// the balance's own size on the way. A straight line at full size ran the
// text off the screen's edge beside an entry in a corner.
engine::Tween FlyOnto(engine::Text& text, engine::Text& label, float duration) {
  const engine::Vec3 from = text.transform().position();
  const engine::Vec3 to = label.transform().position();
  // The control point takes the start's x and the goal's y, which makes the path rise first and
  // then turn sideways.
  const engine::Vec3 bend{from.x, to.y, from.z};
  // With font sizes 100 and 40 the text ends at scale 0.4. The clamp keeps it between 0.2 and 1,
  // so it never grows, and a text without a font size keeps scale 1.
  const float endScale = text.fontSize > 0 ? std::clamp(label.fontSize / text.fontSize, 0.2f, 1.0f) : 1.0f;
  engine::Ref<engine::Text> ref(&text);
  return engine::DOTween::ToVirtual(0, 1, duration,
                                    [ref, from, to, bend, endScale](float t) {
                                      if (!ref) return;
                                      const float u = 1 - t;
                                      // A quadratic Bézier curve. From (0, 0) to (400, 800) the
                                      // bend is (0, 800), and at t = 0.5 the text is at (100,
                                      // 600): most of the climb done, a quarter of the way across.
                                      const engine::Vec3 p = from * (u * u) + bend * (2 * u * t) + to * (t * t);
                                      ref->transform().position(p);
                                      const float scale = 1 + (endScale - 1) * t;
                                      ref->transform().localScale({scale, scale, 1});
                                    })
      .SetEase(engine::Ease::InOutQuad)
      .SetTarget(text.gameObject());
}

}  // namespace

// Shows the credited amount, lets it fly to the balance label and sets the new balance when it
// lands. The landing step is kept in pendingEffectLanding_, so it can also be run early.
void RedEnvelopeManager::ShowGetPacketEffect() {
  const money::Cents balance = gcCash ? money::FromAmount(gcCash->sumCash) : GetPlayerMoneyCents();
  const money::Cents amount = gcCash ? money::FromAmount(gcCash->redMoney) : 0;
  if (!ctrl_ || !ctrl_->getPacketEffectObj || !ctrl_->getPacketEffectText) {
    // With no parts to show the effect, the balance is still set, straight away.
    SetPlayerMoney(balance, false);
    return;
  }
  // A credit still flying lands at once, before this one starts.
  for (auto& t : effectTweens_) t.Kill();
  effectTweens_.clear();
  // exchange empties the slot before the call, so a landing runs once even if another path reaches
  // it later. Killing the tweens first keeps the old flight from moving the text again.
  if (pendingEffectLanding_) std::exchange(pendingEffectLanding_, {})();

  GameObject* burst = ctrl_->getPacketEffectObj;
  engine::Text* text = ctrl_->getPacketEffectText;
  burst->SetActive(true);
  text->gameObject()->SetActive(true);
  // The last flight left the text at the label and shrunk, so both position and scale are put
  // back.
  text->transform().localPosition(textEffectStartPos_);
  text->transform().localScale({1, 1, 1});
  text->text((isAbroad ? "+$" : "+") + money::Fixed2(amount));
  burst->transform().localScale({0.5f, 0.5f, 1});
  engine::Ref<RedEnvelopeManager> self(this);
  engine::Ref<GameObject> burstRef(burst);
  engine::Ref<engine::Text> textRef(text);
  // The balance is captured by value: this credit lands with its own figure even if gcCash has
  // been replaced by then.
  pendingEffectLanding_ = [self, textRef, burstRef, balance] {
    if (burstRef) burstRef->SetActive(false);
    if (textRef) textRef->gameObject()->SetActive(false);
    if (self) self->SetPlayerMoney(balance, true);
  };
  effectTweens_.push_back(engine::DOScale(burst->transform(), 1.0f, 0.5f).SetTarget(burst));
  // The burst needs 0.5 seconds to grow, so the amount stays readable for another half second
  // before it leaves.
  effectTweens_.push_back(engine::DOTween::DelayedCall(1.0f, [self, burstRef, textRef] {
    if (!self) return;
    if (burstRef) burstRef->SetActive(false);
    engine::Text* t = textRef.get();
    engine::Text* label = self->ctrl_ ? self->ctrl_->cashNum : nullptr;
    // With no text or no label there is nothing to fly, so the credit lands here instead of being
    // lost.
    if (!t || !label) {
      if (self->pendingEffectLanding_) std::exchange(self->pendingEffectLanding_, {})();
      return;
    }
    // The flight joins effectTweens_, so the next effect can stop it like the others.
    self->effectTweens_.push_back(FlyOnto(*t, *label, kEffectFlyTime).OnComplete([self] {
      if (self && self->pendingEffectLanding_) std::exchange(self->pendingEffectLanding_, {})();
    }));
  }).SetTarget(burst));
}

std::string RedEnvelopeManager::EntryAmount(const std::string& amount) const {
  return isAbroad ? "$" + amount : amount + "元";
}

// Counts the label from one balance to the other in fixed time steps. The duration has to be above
// zero, as the rate is divided by it.
engine::Routine RedEnvelopeManager::CountUp(money::Cents from, money::Cents to, float duration) {
  // The entry's own format while it counts, so the label does not change
  // its look ("$1.25" becoming "1.25元") when the count ends.
  const double rate = std::round((money::ToAmount(to) - money::ToAmount(from)) / duration * 100.0) / 100.0;
  double shown = money::ToAmount(from);
  float elapsed = 0;
  int steps = 0;
  while (true) {
    co_await engine::WaitFixedUpdate{};
    const float dt = engine::Time::fixedDeltaTime();
    elapsed += dt;
    // The label changes only on every textAnimSpeed-th step and then gains that many steps at
    // once. At 0.02 seconds a step, a speed of 5 and a rate of 2.5, each change adds 0.25. The max
    // keeps a setting of 0 from dividing by zero.
    if (++steps % std::max(1, textAnimSpeed) == 0) {
      shown += rate * dt * std::max(1, textAnimSpeed);
      ShowBalanceText(EntryAmount(money::Fixed2(money::FromAmount(shown))));
    }
    if (elapsed >= duration) {
      // Writes the exact target. The rounded rate alone can miss it: 1.00 in 0.3 seconds becomes
      // 3.33 a second, which adds up to 0.999.
      ShowBalanceText(EntryAmount(money::General(to)));
      co_return;
    }
  }
}
