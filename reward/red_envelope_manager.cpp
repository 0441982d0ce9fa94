/*
 * Carries each reward request from the game or a button to the server and its reply back into
 * stored state and panel. A request goes through Send, which registers a typed handler; Update
 * later hands the reply to that handler, which writes balances, flags and timers and refreshes the
 * view. Init must succeed first, since it picks the server address, links the network layer to
 * this core and sends the login. Packets then run from CheckRedPacket through ReceiveLookAD,
 * OpenRedPacket and ReceiveGCCash to CloseRedEnvelope, while withdrawals run from OpenCashTips
 * through OnSubInfoHandle to ReceiveCashTrigger.
 */
#include "reward/red_envelope_manager.h"

#include <charconv>
#include <ctime>

#include "config/app_config.h"
#include "config/app_platform.h"
#include "config/local_server.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "reward/brick_ad_manager.h"
#include "reward/game_utils.h"
#include "reward/network_manager.h"
#include "reward/reward_text.h"
#include "ui/game_ui_manager.h"

using engine::Log;
using engine::PlayerPrefs;

namespace {

// Returns the slot by reference so Awake and OnDestroy can assign it; the function-local static is
// built on first use, whatever the start-up order of other files.
RedEnvelopeManager*& Current() {
  static RedEnvelopeManager* current = nullptr;
  return current;
}

std::function<double()>& Clock() {
  static std::function<double()> clock;
  return clock;
}

RedEnvelopeManager::Transport& TransportSlot() {
  static RedEnvelopeManager::Transport transport;
  return transport;
}

}  // namespace

// ------------------------------------------------------------ statics

RedEnvelopeManager* RedEnvelopeManager::Instance() { return Current(); }

// The event belongs to the program, not to a core, so the object that subscribers hold stays the
// same when one core replaces another.
orvia::uiframework::FEvent<>& RedEnvelopeManager::goldChange() {
  static orvia::uiframework::FEvent<> event;
  return event;
}

orvia::uiframework::FEvent<>& RedEnvelopeManager::cashChange() {
  static orvia::uiframework::FEvent<> event;
  return event;
}

// Shared by successive cores, and can be filled before the first one exists.
RedEnvelopeManager::Hooks& RedEnvelopeManager::hooks() {
  static Hooks h;
  return h;
}

// Passing an empty function brings back the device clock, because Now tests the slot on each call.
void RedEnvelopeManager::SetWallClock(std::function<double()> clock) { Clock() = std::move(clock); }

// Seconds with a fractional part: 1500 ms from the device clock gives 1.5. The intervals compare
// differences of these values, so a replacement clock must count in seconds too.
double RedEnvelopeManager::Now() {
  if (Clock()) return Clock()();
  return static_cast<double>(GameUtils::CurrentTimeMillis()) / 1000.0;
}

void RedEnvelopeManager::SetTransport(Transport transport) { TransportSlot() = std::move(transport); }

// The wish is stored even when no core exists; a live core is also told at once.
void RedEnvelopeManager::RefreshShowGlobalState(bool state) {
  isShow = state;
  if (RedEnvelopeManager* core = Instance()) core->RefreshShowState(state);
}

// ------------------------------------------------------------ lifecycle

void RedEnvelopeManager::Awake() {
  // A second core replaces the first, as a scene load does.
  if (RedEnvelopeManager* old = Current(); old && old != this) engine::Destroy(old->gameObject());
  // Set only after the old core's destruction was requested. If that runs at once, OnDestroy
  // empties the slot and this line fills it again; if it runs later, OnDestroy sees a different
  // core here and leaves the slot alone.
  Current() = this;
  const std::string language = AppPlatform::SystemLanguage();
  isCN = language == "Chinese" || language == "ChineseSimplified" || language == "ChineseTraditional";
  if (engine::GameObject* panel = engine::Templates::Instantiate(kPanelTemplate, gameObject()))
    ctrl_ = panel->GetComponent<RedEnvelopeCtrl>();
  if (!ctrl_) Log::Error(std::string("The red-packet panel ") + kPanelTemplate + " is missing; the economy has no panel");
  PanelInitialState();
}

void RedEnvelopeManager::OnEnable() { RefreshState(); }

void RedEnvelopeManager::Update() {
  // Replies stay undispatched until Init has succeeded, because the handlers rely on the address,
  // listener and links it sets.
  if (!isInit) return;
  MessageHandlerTable::Instance().DispatchOne(NetworkManager::Instance());
  if (ctrl_ && ctrl_->getPacketEffectImgBg && ctrl_->getPacketEffectObj && ctrl_->getPacketEffectObj->activeInHierarchy()) {
    // The angle advances by time, not by frame: at the default speed of 60, a frame of 0.05 s adds
    // 3. It keeps its value while the effect is hidden and turns on from there.
    getPacketEffectImgBgRotate += getPacketEffectImgBgRotateSpeed * engine::Time::deltaTime();
    ctrl_->getPacketEffectImgBg->transform().localRotation(getPacketEffectImgBgRotate);
  }
}

void RedEnvelopeManager::LateUpdate() { PlaceEntry(); }

void RedEnvelopeManager::OnDestroy() {
  // A replaced core can be destroyed after its successor took over; without this test it would
  // clear the new core's slot and cut its network links.
  if (Current() == this) {
    Current() = nullptr;
    NetworkManager::Instance().link = {};
  }
  pulse_.Kill();
  wobble_.Kill();
  for (auto& t : effectTweens_) t.Kill();
}

// ------------------------------------------------------------ requests

template <class Reply>
void RedEnvelopeManager::Send(std::shared_ptr<CGBase> request, void (RedEnvelopeManager::*handler)(const Reply&),
                              std::function<void()> onError) {
  // The callbacks below may run after this core is destroyed, so they hold a checked reference
  // instead of a bare this.
  engine::Ref<RedEnvelopeManager> self(this);
  // Registered first: replies are dispatched on a later frame either way.
  AddMessageEvent(request->GetReceiveType(), [self, handler](const GCBase& reply) {
    const auto* typed = dynamic_cast<const Reply*>(&reply);
    // The table is keyed by the type name the request announces, while Reply is chosen by the
    // caller. A mismatch between the two ends here instead of reading the reply as the wrong
    // class.
    if (!typed) throw std::runtime_error(std::string("reply is ") + reply.ClassName() + ", not the one the handler takes");
    if (RedEnvelopeManager* core = self.get()) (core->*handler)(*typed);
  });
  if (onError) request->AddErrorAction(std::move(onError));
  if (request->GetReceiveType() == "GCCashTrigger")
    // A refusal as a toast answers a withdrawal too: the form must not stay locked.
    MessageHandlerTable::Instance().AddTipsEvent("GCCashTrigger", [self] {
      if (self) self->isHaveSub = false;
    });
  if (TransportSlot()) {
    // A request taken by the transport doesn't pass through SendMessage, so the player id is
    // filled in here.
    request->userID = CGBase::UserId();
    TransportSlot()(request, 5000);
  }
  else
    request->SendMessage(5000);
}

void RedEnvelopeManager::AddMessageEvent(const std::string& receiveType, std::function<void(const GCBase&)> handler) {
  MessageHandlerTable::Instance().AddMessageEvent(receiveType, std::move(handler));
}

// Removing a type that has no entry changes nothing and logs an error meaning "key not found".
void RedEnvelopeManager::RemoveMessageEvent(const std::string& receiveType) {
  if (!MessageHandlerTable::Instance().Remove(receiveType)) Log::Error("找不到key");
}

// ------------------------------------------------------------ init and login

void RedEnvelopeManager::Init(const RedPacketConfig& config, std::shared_ptr<RedPacketListener> listener) {
  // Stored before any check, so a switched-off economy still has its configuration, which DebugLog
  // and GetFakerPackName read.
  redPacketConfig = config;
  if (!config.isOpenRedEnvelope) return;
  if (hooks().initNotifications) hooks().initNotifications(config);
  orvia::uiframework::ResourcesMgr::GetInstance()->SetLoadExtraPath("UI/");
  // Collects the usable addresses: entries that resolve to nothing, or that still name the local
  // server after resolving, are left out.
  std::vector<std::string> urls;
  if (config.redPacketServerUrl)
    for (const std::string& u : *config.redPacketServerUrl)
      if (std::string resolved = LocalServer::Resolve(u); !resolved.empty() && !LocalServer::NamesLocalServer(resolved))
        urls.push_back(resolved);
  if (urls.empty()) {
    // Nothing to talk to: stay as we are (off on a first Init) rather than
    // send every request to an empty address.
    Log::Error("No reward server address (redPacketServerUrl is empty); the reward economy stays off");
    return;
  }
  // One address is drawn at random and serves all requests until another Init draws again.
  // Trailing slashes are cut off afterwards.
  url = urls[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(urls.size())))];
  while (!url.empty() && url.back() == '/') url.pop_back();
  if (config.isAbroad)
    SetIsBoard();
  else
    StartPulse();
  // A repeated Init ends here: it has taken over the new configuration and address, but the
  // listener, links, button bindings and login of the first one stay.
  if (isInit) return;
  hasWinners_ = !config.winnersUrl.empty();
  redPacketListener = std::move(listener);
  NetworkManager& network = NetworkManager::Instance();
  network.Init(this);
  engine::Ref<RedEnvelopeManager> self(this);
  // The network layer pulls these values when it needs them, so it sees the current address and
  // login state. Once the core is gone, the links answer false or an empty string.
  network.link.isConnected = [self] { return self && self->isConnectServer(); };
  network.link.requestLogin = [self] {
    if (self) self->SendLoginMsg();
  };
  network.link.serverBaseUrl = [self] { return self ? self->url : std::string(); };
  network.link.gamePackage = [self] { return self ? self->GetFakerPackName() : std::string(); };
  network.link.showTips = [self](const std::string& text) {
    if (self) self->Tip(text);
  };
  isInit = true;
  // Looks up the current core when the error happens instead of capturing one, so it still works
  // after a replacement. It also releases the withdrawal lock, as the failed request may have been
  // the withdrawal.
  NetworkManager::errorHandlerAction = [](const CGBase&) {
    if (RedEnvelopeManager* core = Instance()) {
      core->Tip(core->Localize(reward_text::kFailedKey));
      core->isHaveSub = false;
    }
  };
  BindButtons();
  if (ctrl_ && ctrl_->getCash) ctrl_->getCash->SetActive(true);
  SendLoginMsg();
  RefreshState();
}

void RedEnvelopeManager::SendLoginMsg() {
  const double now = Now();
  // At most one login per 4 seconds, shared by Init, the network link and the error retry. After a
  // login at 10.0, a call at 13.9 is dropped and one at 14.0 goes out.
  if (now - lastSendLoginTime < 4.0) return;
  lastSendLoginTime = now;
  auto login = std::make_shared<CGLogin>();
  login->deviceidfa = GameUtils::GetAccount();
  login->appversion = AppPlatform::Version();
  login->deviceudid = GameUtils::GetUDID();
  login->gamePackage = GetFakerPackName();
  login->realGamePackage = AppPlatform::ApplicationIdentifier();
  // Loading the app configuration here would switch the log by its debug
  // flag in the middle of play; the channel comes through a hook.
  if (hooks().channelId) login->channelId = hooks().channelId();
  login->Android_id = login->deviceidfa;
  engine::Ref<RedEnvelopeManager> self(this);
  Send<GCLogin>(login, &RedEnvelopeManager::LoginHandle, [self] {
    if (self) self->SendLoginMsg();
  });
}

// The id is set before the balance is stored, because on a first login no id is saved yet and the
// balance key is built from the one in memory. The hook and the listener come last, so they find
// the balance, limit and stored id in place.
void RedEnvelopeManager::LoginHandle(const GCLogin& reply) {
  GcLogin = reply;
  playerId = reply.id;
  CGBase::UserId(reply.id);
  isLoginSuccess = true;
  isHaveRedCash = reply.hasRedPacket;
  if (ctrl_ && ctrl_->haveOpenCashTips) ctrl_->haveOpenCashTips->gameObject()->SetActive(true);
  SetPlayerMoney(money::FromAmount(reply.sumCash), false);
  // A limit of 0 is ignored and the current one stays, 100 by default.
  if (reply.cashLimit != 0) SetCashLimit(reply.cashLimit);
  PlayerPrefs::SetString(CGBase::PLAYERID_KEY, std::to_string(playerId));
  RequestCashRecord();
  RefreshState();
  if (hooks().onLogin) hooks().onLogin(reply);
  if (redPacketListener) redPacketListener->onInitSuccess(reply);
}

// A configured package name wins; otherwise the application identifier is read once and cached.
std::string RedEnvelopeManager::GetFakerPackName() {
  if (!redPacketConfig.fakerPacketName.empty()) return redPacketConfig.fakerPacketName;
  if (fakerPackName.empty()) fakerPackName = AppPlatform::ApplicationIdentifier();
  return fakerPackName;
}

// ------------------------------------------------------------ balances

namespace {
// The id part of the balance keys: the stored player id, else the one in memory.
std::string IdPart(std::int64_t playerId) {
  // The saved id lets the balance of the last session be found before the login reply arrives,
  // while playerId is still 0.
  if (PlayerPrefs::HasKey(CGBase::PLAYERID_KEY)) return PlayerPrefs::GetString(CGBase::PLAYERID_KEY, "0");
  return std::to_string(playerId);
}
}  // namespace

// Balances are kept per player: for id 42 the key is "42PlayerMoney".
std::string RedEnvelopeManager::MoneyKey() const { return IdPart(playerId) + kMoneyKeySuffix; }
std::string RedEnvelopeManager::GoldKey() const { return IdPart(playerId) + kGoldKeySuffix; }

money::Cents RedEnvelopeManager::GetPlayerMoneyCents() const {
  // Stored as a float, as the key always was; cents survive the round trip
  // for any balance below 160,000.
  return money::FromAmount(PlayerPrefs::GetFloat(MoneyKey(), 0.0f));
}

int RedEnvelopeManager::GetPlayerGold() const { return PlayerPrefs::GetInt(GoldKey(), 0); }

// Written before the broadcast, so a listener that reads the balance gets the new value.
void RedEnvelopeManager::SetPlayerGold(int gold) {
  PlayerPrefs::SetInt(GoldKey(), gold);
  goldChange().BroadCastEvent();
}

void RedEnvelopeManager::SetPlayerMoney(money::Cents value, bool isNeedPlayAnim) {
  // Read before the write below: it is the starting point of the count-up and the fallback for a
  // negative value.
  const money::Cents before = GetPlayerMoneyCents();
  bool kept = false;
  if (value < 0) {
    // A negative balance is not a balance: keep what we have.
    Log::Error("Reward server sent a negative balance (" + money::Fixed2(value) + "); the stored one stays");
    value = before;
    kept = true;
  }
  if (isNeedPlayAnim) {
    if (countUp_) engine::StopRoutine(countUp_);
    // The animation only concerns the display. The balance is stored right below, so it doesn't
    // depend on the count-up reaching its end.
    countUp_ = engine::StartRoutine(this, CountUp(before, value, showAnimDuration));
  } else {
    const std::string amount = kept ? money::General(value) : money::Fixed2(value);
    ShowBalanceText(isAbroad ? LocalizeFormat(reward_text::kBalanceFormatKey, amount) : amount + "元");
  }
  PlayerPrefs::SetFloat(MoneyKey(), static_cast<float>(money::ToAmount(value)));
  playerMoney = value;
  RefreshHaveOpenCashTip();
  cashChange().BroadCastEvent();
}

// The limit is in whole currency units, not cents; OpenCashTips multiplies it by 100 to compare.
void RedEnvelopeManager::SetCashLimit(int limit) {
  cashLimit = limit;
  if (ctrl_) {
    const std::string l = std::to_string(limit);
    auto set = [](engine::Text* t, const std::string& s) {
      if (t) t->text(s);
    };
    if (isAbroad) {
      set(ctrl_->fillInfoCashTips, LocalizeFormat("cashLimit", l));
      set(ctrl_->cashNoEnoughTips, LocalizeFormat("cashLimit", l));
      set(ctrl_->recordInfoCashLimitTips, LocalizeFormat("jine", l));
    } else {
      set(ctrl_->fillInfoCashTips, "提现金额：" + l + "元");
      set(ctrl_->cashNoEnoughTips, "红包金额达到" + l + ".00元方可提现");
      set(ctrl_->recordInfoCashLimitTips, "金额：" + l + "元");
    }
  }
  RefreshHaveOpenCashTip();
}

int RedEnvelopeManager::GetHaveReceivedPacketNum() const { return PlayerPrefs::GetInt(kOpenAllCountKey, 0); }

void RedEnvelopeManager::CheckGold(engine::Vec3 position) {
  if (!isInit || !redPacketConfig.abroad_isGoldPlaneEnable) return;
  if (hooks().checkGoldList) hooks().checkGoldList(position);
}

// ------------------------------------------------------------ the cycle

void RedEnvelopeManager::CheckRedPacket(std::function<void()> onOpen, std::function<void()> onClose) {
  if (!isInit) return;
  DebugLog("CheckRedEnvelope");
  // Each call replaces both one-shot actions, and empty arguments clear them. They wait until the
  // mask next goes up or down.
  checkRedPacketOpenAction = std::move(onOpen);
  checkRedPacketCloseAction = std::move(onClose);
  const double now = Now();
  if (isHaveRedCash) {
    // The server already granted a packet that wasn't opened, so no new request is sent. The
    // player is reminded again once the wait interval has passed since the last trigger, by the
    // dialog or by the smaller hint.
    if (now - currRedTriggerTimer > redPacketConfig.getRedPacketWaitInterval) {
      if (redPacketConfig.isForceOpenRed)
        ShowWaitOpen();
      else
        ShowHaveOneAnim();
      currRedTriggerTimer = now;
    }
    return;
  }
  if (now - LastCashADTime < currRedPacketInterval) return;
  // Without isADSuccessCountTime the interval runs from this request; with it, ReceiveGCCash
  // starts the interval when a packet is credited.
  if (!redPacketConfig.isADSuccessCountTime) LastCashADTime = now;
  currRedTriggerTimer = now;
  Send<GCLookAd>(std::make_shared<CGLookAd>(-1), &RedEnvelopeManager::ReceiveLookAD);
}

void RedEnvelopeManager::ReceiveLookAD(const GCLookAd& reply) {
  isHaveRedCash = reply.hasRedPacket;
  if (reply.hasRedPacket) {
    if (!redPacketConfig.isADSuccessCountTime) currRedPacketInterval = redPacketConfig.getRedPacketSuccessInterval;
    ShowWaitOpen();
  } else {
    currRedPacketInterval = redPacketConfig.getRedPacketFailInterval;
  }
  // Overrides either interval chosen above while the balance is under 50 cents, so a new player is
  // asked on the first-packet schedule even after a refusal.
  if (playerMoney < kFirstPacketCents) currRedPacketInterval = redPacketConfig.firstRedPacketInterval;
}

// Handles a tap on the waiting packet, at most once a second. Normally it only tells the listener,
// and the request goes out when OpenRedPacket is called.
void RedEnvelopeManager::WaitOpenHandler() {
  const double now = Now();
  if (now - lastWaitOpenClickTime < 1.0) return;
  lastWaitOpenClickTime = now;
  // Compares the two stamps with each other, not with the present. A request at 100 after a last
  // reply at 40 gives 60 and is repeated; once a reply arrives at 101 the difference is -1 and the
  // tap goes to the listener.
  if (lastRequestRedTime - lastReceiveRedTime > 5.0) {
    // An open request went out and was never answered: send it again.
    PlayerPrefs::SetInt(kCloseCountKey, 0);
    RequestCGCash();
    return;
  }
  if (redPacketListener) redPacketListener->onOpen();
}

// Opening a packet ends the run of closes, so the close event counts only consecutive ones.
void RedEnvelopeManager::OpenRedPacket() {
  PlayerPrefs::SetInt(kCloseCountKey, 0);
  RequestCGCash();
}

void RedEnvelopeManager::RequestCGCash() {
  Send<GCCash>(std::make_shared<CGCash>(), &RedEnvelopeManager::ReceiveGCCash);
  lastRequestRedTime = Now();
}

void RedEnvelopeManager::ReceiveGCCash(const GCCash& reply) {
  // A running total that isn't reset here, apart from the event counter below;
  // GetHaveReceivedPacketNum reports it.
  PlayerPrefs::SetInt(kOpenAllCountKey, PlayerPrefs::GetInt(kOpenAllCountKey, 0) + 1);
  int openCount = PlayerPrefs::GetInt(kOpenCountKey, 0);
  // The value -1 marks the event as done. With redPacketOpenEventNum at 3, the counter goes 1, 2,
  // then fires and stores -1, and later packets skip this block, also after a restart.
  if (openCount != -1) {
    openCount += 1;
    if (openCount == redPacketConfig.redPacketOpenEventNum) {
      DebugLog("红包领取累计达" + std::to_string(openCount) + "次 触发事件");
      PlayerPrefs::SetInt(kOpenCountKey, -1);
      if (redPacketListener) redPacketListener->onRedPacketOpenCount();
    } else {
      PlayerPrefs::SetInt(kOpenCountKey, openCount);
    }
  }
  lastReceiveRedTime = Now();
  // CloseRedEnvelope consumes this flag to decide whether the credit effect follows the closing
  // panel.
  isHaveGetRedPacket = true;
  gcCash = reply;
  if (redPacketConfig.isADSuccessCountTime) {
    LastCashADTime = lastReceiveRedTime;
    // playerMoney is still the balance before this packet. Going from 30 to 80 cents therefore
    // uses the first-packet interval once more, and the next packet uses the normal one.
    currRedPacketInterval = playerMoney < kFirstPacketCents ? redPacketConfig.firstRedPacketInterval
                                                            : redPacketConfig.getRedPacketSuccessInterval;
  }
  isHaveRedCash = reply.hasRedPacket;
  // With showGetEffect on, the balance isn't written here; the effect starts after the result
  // panel has closed.
  if (!redPacketConfig.showGetEffect) SetPlayerMoney(money::FromAmount(reply.sumCash), false);
  ShowHaveOpen(money::FromAmount(reply.redMoney));
}

// Closes whichever dialog is up. The mask drops only when the hide animation ends, so the close
// action runs after the panel is gone.
void RedEnvelopeManager::CloseRedEnvelope() {
  if (!ctrl_) {
    SetMask(false);
    return;
  }
  // A panel already running its hide animation doesn't count as shown, so a second tap can't add
  // another close or start the animation again.
  auto shown = [this](engine::GameObject* o) { return o && o->activeSelf() && !hiding_.count(o); };
  if (shown(ctrl_->haveOpen)) {
    engine::Ref<RedEnvelopeManager> self(this);
    HidePanel(ctrl_->haveOpen, [self] {
      if (!self) return;
      self->SetMask(false);
      if (self->isHaveGetRedPacket && self->redPacketConfig.showGetEffect) {
        self->DebugLog("显示红包领取特效");
        self->ShowGetPacketEffect();
      }
      // Cleared so that closing this panel again without a new packet doesn't replay the effect.
      self->isHaveGetRedPacket = false;
    });
  }
  if (shown(ctrl_->waitOpen)) {
    engine::Ref<RedEnvelopeManager> self(this);
    HidePanel(ctrl_->waitOpen, [self] {
      if (self) self->SetMask(false);
    });
    const int closeCount = PlayerPrefs::GetInt(kCloseCountKey, 0) + 1;
    PlayerPrefs::SetInt(kCloseCountKey, closeCount);
    if (redPacketListener) redPacketListener->onCloseWaitOpen();
    const int every = redPacketConfig.abroadCloseRedCpInterval;
    // Shows an ad on every n-th close in a row: with an interval of 3, on closes 3 and 6. The test
    // for a positive interval comes first because a modulo by zero is undefined.
    if (every > 0 && closeCount % every == 0) {
      DebugLog("触发红包关闭弹插屏" + std::to_string(closeCount));
      if (hooks().showInterstitial)
        hooks().showInterstitial("CloseRedPacketWaitOpen");
      else
        BrickADManager::Instance().ShowInterstitialWithKey("CloseRedPacketWaitOpen", false, {});
    }
    // Restarts the count, which also restarts the ad rhythm above: with an event at 5 and an ad
    // interval of 3, the next ad comes three closes after the reset.
    if (closeCount >= redPacketConfig.redPacketCloseEventNum) {
      PlayerPrefs::SetInt(kCloseCountKey, 0);
      DebugLog("触发红包连续关闭事件" + std::to_string(redPacketConfig.redPacketCloseEventNum));
      if (redPacketListener) redPacketListener->onRedPacketCloseCount();
    }
  }
  RefreshState();
}

// Runs the open or close action once per real change; setting the same state again does nothing.
// It works without a panel too, since the state lives in maskUp_.
void RedEnvelopeManager::SetMask(bool up) {
  if (up == maskUp_) return;
  maskUp_ = up;
  if (ctrl_ && ctrl_->mask) ctrl_->mask->SetActive(up);
  std::function<void()>& oneShot = up ? checkRedPacketOpenAction : checkRedPacketCloseAction;
  // A one-shot action replaces the standing one for this change instead of adding to it. It is
  // taken out of its slot before it runs, so it can call CheckRedPacket and arm a new one without
  // losing it.
  std::function<void()> action = oneShot ? std::exchange(oneShot, {}) : (up ? openAction : closeAction);
  if (action) action();
}

bool RedEnvelopeManager::isShowingRedEnvelope() const { return maskUp_; }

// ------------------------------------------------------------ withdrawal

namespace {
// Cuts spaces, tabs and line breaks at both ends and keeps those inside: "  ab " has its first
// kept character at 2 and its last at 3, which gives "ab". Text of blanks only becomes empty, so
// the form treats it as not filled in.
std::string Trimmed(const std::string& s) {
  const char* ws = " \t\r\n";
  size_t a = s.find_first_not_of(ws);
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(ws);
  return s.substr(a, b - a + 1);
}
std::string InputText(engine::InputField* field) { return field ? Trimmed(field->text()) : std::string(); }
}  // namespace

void RedEnvelopeManager::OpenCashTips() {
  if (!ctrl_) return;
  // The limit is converted to cents: with 100 the form needs 10000, so a balance of 99.99 gets the
  // not-enough tip. A stored balance alone isn't enough, because the login must have succeeded as
  // well.
  if (GetPlayerMoneyCents() >= static_cast<money::Cents>(cashLimit) * 100 && isLoginSuccess) {
    if (ctrl_->SubInfo) ctrl_->SubInfo->SetActive(false);
    ObjShowAnim(ctrl_->fillInfo, true);
  } else {
    ShowWithBody(ctrl_->cashTips);
  }
}

void RedEnvelopeManager::OnSubInfoHandle() {
  // One withdrawal at a time. The lock is released by the reply, by a refusal toast and by either
  // error callback.
  if (isHaveSub) return;
  const std::string name = InputText(ctrl_ ? ctrl_->nameInput : nullptr);
  const std::string account = InputText(ctrl_ ? ctrl_->acountInput : nullptr);
  std::string phone = InputText(ctrl_ ? ctrl_->phoneInput : nullptr);
  if (name.empty()) return Tip(Localize("shuruxingming"));
  if (account.empty()) return Tip(isAbroad ? Localize("shuruzhanghao") : std::string("请输入支付宝账号"));
  if (isAbroad) {
    phone = "12345678910";
  } else {
    if (phone.empty()) return Tip("请输入手机号");
    // Counts characters, not bytes; 11 is the length of a mainland China mobile number.
    if (reward_text::CharacterCount(phone) != 11) return Tip("请输入正确的手机号");
  }
  // Locked only after the input has passed the checks, so a rejected form can be corrected and
  // sent again.
  isHaveSub = true;
  // Kept because the confirmation shows the account that was sent, and the input field may have
  // changed by the time the reply arrives.
  lastSubAccount_ = account;
  engine::Ref<RedEnvelopeManager> self(this);
  Send<GCCashTrigger>(std::make_shared<CGCashTrigger>(account, phone, name, static_cast<float>(cashLimit)),
                      &RedEnvelopeManager::ReceiveCashTrigger, [self] {
                        if (self) self->isHaveSub = false;
                      });
}

void RedEnvelopeManager::ReceiveCashTrigger(const GCCashTrigger& reply) {
  // The server's remaining balance is taken over whether or not the withdrawal was accepted, and
  // before the balance text below is built from it.
  SetPlayerMoney(money::FromAmount(reply.surplusCash), false);
  isHaveSub = false;
  if (reply.isCash) {
    if (ctrl_) {
      if (ctrl_->fillInfo) ctrl_->fillInfo->SetActive(false);
      if (ctrl_->SubInfo) ObjShowAnim(ctrl_->SubInfo, true);
      if (ctrl_->acountText) ctrl_->acountText->text(isAbroad ? lastSubAccount_ : lastSubAccount_ + "（已绑定）");
      // The shown id joins the first 8 characters of the uuid and the player id: "a1b2c3d4e5" and
      // 42 give "a1b2c3d442". ReceiveCashRecord builds its id the same way, so the two views can
      // be compared.
      if (ctrl_->idText) ctrl_->idText->text(reward_text::FirstCharacters(reply.uuid, 8) + std::to_string(playerId));
    }
  } else {
    Tip(reply.TIP.empty() ? std::string("ERROR") : reply.TIP);
  }
  RefreshState();
  if (ctrl_) {
    if (ctrl_->haveOpenTitle) ctrl_->haveOpenTitle->text(isAbroad ? Localize("gongxi") : std::string("恭喜获得"));
    if (ctrl_->haveOpenGetCashTitle) ctrl_->haveOpenGetCashTitle->SetActive(true);
    if (ctrl_->allRedNum)
      ctrl_->allRedNum->text(reward_text::Format("<color=#F2740E>" + Localize("yue") + "</color>",
                                                 money::General(GetPlayerMoneyCents())));
  }
  // Asked again so the record view reflects the server's state after this attempt.
  RequestCashRecord();
}

void RedEnvelopeManager::RequestCashRecord() {
  Send<GCCashRecord>(std::make_shared<CGCashRecord>(), &RedEnvelopeManager::ReceiveCashRecord);
}

void RedEnvelopeManager::ReceiveCashRecord(const GCCashRecord& reply) {
  // Created with the first reply, so an empty optional means that no record has arrived yet.
  if (!lastCashRecord) lastCashRecord = CashRecord{};
  lastCashRecord->cashDate = reward_text::Utc8DateTime(reply.createTime);
  lastCashRecord->cashNum = reply.cashNum;
  lastCashRecord->cashID = reward_text::FirstCharacters(reply.uuid, 8) + std::to_string(playerId);
  RefreshState();
}

void RedEnvelopeManager::DebugLog(const std::string& text) const {
  if (redPacketConfig.debugOn) Log::Info(text);
}

// The hook is looked up on each call, so one installed late applies to the next text.
std::string RedEnvelopeManager::Localize(const std::string& key) const {
  return hooks().localize ? hooks().localize(key) : key;
}

std::string RedEnvelopeManager::LocalizeFormat(const std::string& key, const std::string& value) const {
  return reward_text::Format(Localize(key), value);
}

void RedEnvelopeManager::Tip(const std::string& text) const {
  if (hooks().showTips)
    hooks().showTips(text);
  else
    Log::Info(text);
}
