#pragma once
// The reward core: the player's money (cents) and gold balances, the
// connection to the reward server (login, player id, base address, the
// handler table and its one-reply-per-frame dispatch) and the red-packet
// cycle: when to ask the server whether a packet may be offered, the dialog,
// opening (behind the listener's ad), crediting, and the withdrawal of the
// red-packet panel with its last cash record.
//
// One scene component; its panel (template "UI/RedEnvelope") hangs under its
// object, behind one full-screen mask whose visibility is the answer of
// isShowingRedEnvelope(). Until Init runs with the economy switched on, the
// core does nothing: no dispatch, CheckRedPacket returns at once.
//
// What the core needs from the tiers above it (texts, toasts, gold displays,
// ads, the web view) comes through Hooks; an empty hook is skipped or falls
// back to what its comment says.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/game_config.h"
#include "platform/math.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/templates.h"
#include "platform/tween.h"
#include "platform/ui/graphics.h"
#include "platform/ui/widgets.h"
#include "reward/money.h"
#include "reward/protocol/cg_messages.h"
#include "reward/protocol/gc_messages.h"
#include "reward/red_packet_listener.h"
#include "ui/fevent.h"

// The panel's widgets, bound by name from the template.
class RedEnvelopeCtrl : public engine::TemplateController {
 public:
  engine::GameObject* mask = nullptr;
  // Entry.
  engine::GameObject* getCash = nullptr;
  engine::GameObject* getAD = nullptr;
  engine::Text* cashNum = nullptr;
  engine::GameObject* haveOne = nullptr;
  engine::Button* cashRecordBtn = nullptr;
  engine::Button* winnerUrlBtn = nullptr;
  // Waiting-packet dialog.
  engine::GameObject* waitOpen = nullptr;
  engine::Button* waitOpenClickButton = nullptr;
  engine::Text* waitOpenDesc = nullptr;
  engine::Text* abroadWaitOpenTitle = nullptr;
  engine::GameObject* abroadWaitOpenPayList = nullptr;
  engine::Button* waitOpenClose = nullptr;
  engine::GameObject* domesticWaitOpenBG = nullptr;
  // Result panel and balance view.
  engine::GameObject* haveOpen = nullptr;
  engine::Text* currRedNum = nullptr;
  engine::Text* allRedNum = nullptr;
  engine::Text* haveOpenCashTips = nullptr;
  engine::Button* haveOpenCloseBtn = nullptr;
  engine::Text* haveOpenTitle = nullptr;
  engine::GameObject* haveOpenGetCashTitle = nullptr;
  engine::Image* haveOpenGetCashImg = nullptr;
  engine::Button* haveOpenGetCashBtn = nullptr;
  engine::GameObject* abroadHaveOpenBG2 = nullptr;
  // Not-enough tip.
  engine::GameObject* cashTips = nullptr;
  engine::Text* cashNoEnoughTips = nullptr;
  engine::Button* cashTipsCloseBtn = nullptr;
  // Withdrawal form and its submitted view.
  engine::GameObject* fillInfo = nullptr;
  engine::Text* fillInfoCashTips = nullptr;
  engine::InputField* nameInput = nullptr;
  engine::InputField* acountInput = nullptr;
  engine::InputField* phoneInput = nullptr;
  engine::GameObject* phoneRow = nullptr;
  engine::Text* acountLabel = nullptr;
  engine::Button* subInfoBtn = nullptr;
  engine::Button* fillInfoCloseBtn = nullptr;
  engine::GameObject* SubInfo = nullptr;
  engine::Text* acountText = nullptr;
  engine::Text* idText = nullptr;
  engine::Button* subInfoCloseBtn = nullptr;
  // Last cash record.
  engine::GameObject* cashRecord = nullptr;
  engine::Text* recordID = nullptr;
  engine::Text* recordDate = nullptr;
  engine::Text* recordCashNum = nullptr;
  engine::Text* recordInfoCashLimitTips = nullptr;
  engine::Button* cashRecordCloseBtn = nullptr;
  // Credit effect.
  engine::GameObject* getPacketEffectObj = nullptr;
  engine::GameObject* getPacketEffectImgBg = nullptr;
  engine::Text* getPacketEffectText = nullptr;
  // Captions the abroad variant translates (the template holds the domestic ones).
  engine::Text *waitOpenOpenLabel = nullptr, *haveOpenGetCashLabel = nullptr, *cashTipsTitle = nullptr,
               *cashTipsOkLabel = nullptr, *nameLabel = nullptr, *fillInfoTitle = nullptr, *subInfoLabel = nullptr,
               *subInfoTitle = nullptr, *subInfoHint = nullptr, *subInfoOkLabel = nullptr, *cashRecordTitle = nullptr,
               *cashRecordOkLabel = nullptr, *cashRecordBtnLabel = nullptr, *winnerUrlBtnLabel = nullptr;
  engine::Text* haveOpenGetCashTitleText = nullptr;
  engine::GameObject* entryBalance = nullptr;
  engine::GameObject* domesticBalanceBand = nullptr;  // behind the domestic result's pale balance  // the balance pill beside the entry icons

  void BindFields() override;
};

class RedEnvelopeManager : public engine::Component {
 public:
  static constexpr const char* VERSION = "2.0.0";
  static constexpr const char* kPanelTemplate = "UI/RedEnvelope";
  // Sorting layer of the panel's canvas: above every window, below the toast.
  static constexpr int kSortingLayer = 90;

  // The current core; null when there is none.
  static RedEnvelopeManager* Instance();

  // Broadcast whenever the gold or the money balance is written.
  static orvia::uiframework::FEvent<>& goldChange();
  static orvia::uiframework::FEvent<>& cashChange();

  // The wish to show the reward entry, applied to every core.
  static inline bool isShow = false;
  static constexpr float showAnimDuration = 0.5f;
  static constexpr float hideAnimDuration = 0.2f;
  static constexpr float animEuler = 30.0f;
  static constexpr float animTime = 0.05f;

  struct Hooks {
    std::function<std::string(const std::string&)> localize;  // library texts; empty: the key
    std::function<void(const std::string&)> showTips;          // the toast; empty: log only
    // Local notifications with the record (daily and balance reminders).
    std::function<void(const RedPacketConfig&)> initNotifications;
    // Opens a page in the in-app web view with a title.
    std::function<void(const std::string& url, const std::string& title)> openWebView;
    // After each login reply: the gold list, the gold displays and the bubble.
    std::function<void(const GCLogin&)> onLogin;
    // The gold list's check at a world position.
    std::function<void(engine::Vec3)> checkGoldList;
    // An interstitial ad under a placement key; empty: BrickADManager's.
    std::function<void(const std::string&)> showInterstitial;
    // The distribution channel sent with the login; empty: "".
    std::function<std::string()> channelId;
  };
  static Hooks& hooks();

  // Local wall-clock seconds, used for every interval of the cycle; tests and
  // the runner set their own.
  static void SetWallClock(std::function<double()> clock);
  static double Now();

  // How requests leave; empty sends them through the network layer. Tests
  // catch them here.
  using Transport = std::function<void(const std::shared_ptr<CGBase>&, int timeoutMs)>;
  static void SetTransport(Transport transport);

  // ---------------------------------------------------------- game-facing
  void Init(const RedPacketConfig& config, std::shared_ptr<RedPacketListener> listener);

  double GetPlayerMoney() const { return money::ToAmount(GetPlayerMoneyCents()); }
  money::Cents GetPlayerMoneyCents() const;
  int GetPlayerGold() const;
  void SetPlayerGold(int gold);
  // Stores and shows the server's balance, 0 included.
  void SetPlayerMoney(money::Cents value, bool isNeedPlayAnim);
  void SetCashLimit(int limit);

  void CheckRedPacket(std::function<void()> openAction = {}, std::function<void()> closeAction = {});
  void OpenRedPacket();
  void CheckGold(engine::Vec3 position);
  bool isConnectServer() const { return playerId != 0; }
  bool isShowingRedEnvelope() const;
  bool isFirstGetRedPacket() const { return GetPlayerMoneyCents() < kFirstPacketCents; }
  int GetHaveReceivedPacketNum() const;
  void AddRedPacketOpenAction(std::function<void()> action) { openAction = std::move(action); }
  void AddRedPacketCloseAction(std::function<void()> action) { closeAction = std::move(action); }
  void SendLoginMsg();
  void LoginHandle(const GCLogin& reply);
  std::string GetFakerPackName();
  void SetIsBoard();

  // The handler table of the reward replies, by reply type.
  void AddMessageEvent(const std::string& receiveType, std::function<void(const GCBase&)> handler);
  void RemoveMessageEvent(const std::string& receiveType);

  // ---------------------------------------------------------- the cycle
  void ReceiveLookAD(const GCLookAd& reply);
  void ShowWaitOpen();
  void WaitOpenHandler();
  void RequestCGCash();
  void ReceiveGCCash(const GCCash& reply);
  void CloseRedEnvelope();

  // ---------------------------------------------------------- withdrawal
  void OpenCashTips();
  void CloseCashTips();
  void CloseInfo();
  void OnSubInfoHandle();
  void ReceiveCashTrigger(const GCCashTrigger& reply);
  void RequestCashRecord();
  void ReceiveCashRecord(const GCCashRecord& reply);
  void OpenCashRecord();
  void CloseCashRecord();

  // ---------------------------------------------------------- panel
  void GetADHandler();
  void GetCashHandler();
  void RefreshState();
  void RefreshWaitOpenDesc();
  void RefreshHaveOpenCashTip();
  void ShowHaveOpen(money::Cents amount);
  void ShowHaveOneAnim();
  // Show: scale 0.5 -> 1 out-back; hide: 1 -> 0.1 in-back (the caller
  // deactivates the object when the answered tween completes).
  engine::Tween ObjShowAnim(engine::GameObject* obj, bool show);
  void ShowGetPacketEffect();
  void SetIconPosition(engine::GameObject* point);
  void Show();
  void Hide();
  void RefreshShowState(bool state);
  static void RefreshShowGlobalState(bool state);
  void DebugLog(const std::string& text) const;

  // The visible parts of the panel, by widget name ("waitOpen", "haveOpen",
  // "cashTips", "fillInfo", "SubInfo", "cashRecord").
  std::vector<std::string> OpenPanels() const;
  RedEnvelopeCtrl* ctrl() const { return ctrl_; }
  // Text shown in the entry's balance label.
  std::string BalanceText() const;

  // ---------------------------------------------------------- state
  RedPacketConfig redPacketConfig;
  std::shared_ptr<RedPacketListener> redPacketListener;
  std::function<void()> openAction, closeAction;
  std::function<void()> checkRedPacketOpenAction, checkRedPacketCloseAction;
  bool isInit = false;
  std::string url;
  std::int64_t playerId = 0;
  bool isLoginSuccess = false;
  std::optional<GCLogin> GcLogin;
  money::Cents playerMoney = 0;
  bool isHaveRedCash = false;
  float currRedPacketInterval = 0.0f;
  static constexpr double kMinTime = -1.0e15;  // "never": every comparison with it passes
  double LastCashADTime = kMinTime;
  double currRedTriggerTimer = kMinTime;
  double lastRequestRedTime = kMinTime;
  double lastReceiveRedTime = kMinTime;
  double lastSendLoginTime = kMinTime;
  double lastWaitOpenClickTime = kMinTime;
  bool isAbroad = false;
  bool isCN = false;
  int cashLimit = 100;
  bool isHaveGetRedPacket = false;
  std::optional<GCCash> gcCash;
  bool isHaveSub = false;
  std::optional<CashRecord> lastCashRecord;
  std::string fakerPackName;
  float closeBtnShowDelay = 2.0f;
  int textAnimSpeed = 1;
  float getPacketEffectImgBgRotateSpeed = 60.0f;
  float getPacketEffectImgBgRotate = 0.0f;

  static constexpr money::Cents kFirstPacketCents = 50;  // below 0.50 no packet was ever credited

  // Preference keys.
  static inline const std::string kMoneyKeySuffix = "PlayerMoney";
  static inline const std::string kGoldKeySuffix = "PlayerGold";
  static inline const std::string kOpenAllCountKey = "RedPacketOpenAllCount";
  static inline const std::string kOpenCountKey = "RedPacketOpenCount";
  static inline const std::string kCloseCountKey = "RedPacketCloseCount";
  std::string MoneyKey() const;
  std::string GoldKey() const;

  // Lifecycle.
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void SetMask(bool up);
  void BindButtons();
  void ShowBalanceText(const std::string& text);
  // An amount as the entry shows it: "$1.25" abroad, "1.25元" at home.
  std::string EntryAmount(const std::string& amount) const;
  std::string Localize(const std::string& key) const;
  std::string LocalizeFormat(const std::string& key, const std::string& value) const;
  void Tip(const std::string& text) const;
  template <class Reply>
  void Send(std::shared_ptr<CGBase> request, void (RedEnvelopeManager::*handler)(const Reply&),
            std::function<void()> onError = {});
  engine::Routine CountUp(money::Cents from, money::Cents to, float duration);
  void StartPulse();
  void BuildWobble();
  void PlayWobble();
  void PauseWobble();
  void PanelInitialState();
  void HidePanel(engine::GameObject* obj, std::function<void()> done = {});
  void ShowWithBody(engine::GameObject* panel);
  void HideWithBody(engine::GameObject* panel);

  RedEnvelopeCtrl* ctrl_ = nullptr;
  engine::Sequence pulse_;
  engine::Sequence wobble_;
  bool wobbleBackwards_ = false;
  engine::RoutineHandle countUp_;
  std::vector<engine::Tween> effectTweens_;
  engine::Vec3 textEffectStartPos_{};
  bool maskUp_ = false;
  std::set<engine::GameObject*> hiding_;  // panels running their hide animation
  std::string lastSubAccount_;
  std::function<void()> pendingEffectLanding_;  // the flying credit's arrival
  engine::Ref<engine::GameObject> iconAnchor_;  // where the entry sits (SetIconPosition)
  bool entryShown_ = false;                      // the entry's parts are up (its anchor is on screen)
  bool hasWinners_ = false;                      // the configuration names a winners page
  bool EntryAnchored() const;
  void PlaceEntry();
};
