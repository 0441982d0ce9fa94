/*
 * Turns reward events into funnel milestones, ad-gated opens and on-screen badges. The first
 * packet is opened by the reward core at once; later ones are opened from the callback handed to
 * the rewarded video. Stored preference keys separate first-time milestones from repeated ones.
 * The red-packet badge parks after its entrance until it is hidden, and the entry area follows the
 * loaded configuration, subscribing to the loaded event when it is enabled too early. Analytics
 * and configuration come in through static hook sets shared by all instances.
 */
#include "reward/red_packet_triggers.h"

#include "config/config_manager.h"
#include "config/game_config.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/templates.h"
#include "reward/brick_ad_manager.h"
#include "reward/red_envelope_manager.h"
#include "reward/red_packet_widgets.h"

using engine::PlayerPrefs;

// ------------------------------------------------------------ listener

BrickRedPacketListener::Hooks& BrickRedPacketListener::hooks() {
  static Hooks h;
  return h;
}

namespace {
// Exceptions from the hook stop here and are logged, so a failing tracker cannot keep a packet
// from opening.
void Track(MLPKEY key, bool isNew) {
  auto& h = BrickRedPacketListener::hooks();
  if (!h.trackMLP) return;
  try {
    h.trackMLP(key, isNew);
  } catch (...) {
    engine::Log::Error("trackMLP failed for " + MLPKEYName(key));
  }
}
}  // namespace

void BrickRedPacketListener::onOpen() {
  // The milestone and its key come before the core lookup, so a first open counts even when there
  // is no core.
  if (!PlayerPrefs::HasKey(kFirstOpenKey)) {
    Track(MLPKEY::mlp_new_user_red_cash_dialog_first_open, true);
    PlayerPrefs::SetInt(kFirstOpenKey, 1);
  }
  RedEnvelopeManager* core = RedEnvelopeManager::Instance();
  if (!core) return;
  if (core->isFirstGetRedPacket()) {
    // Nothing credited yet: the first packet opens without an ad.
    core->OpenRedPacket();
    return;
  }
  // The readiness result decides the milestone alone; the video is requested either way.
  const bool ready = hooks().isRewardVideoReady ? hooks().isRewardVideoReady()
                                                : BrickADManager::Instance().adSource().CanShowRewardVideo();
  if (ready) Track(MLPKEY::mlp_red_rv_show, true);
  engine::Log::Info("Red packet opens after the rewarded video " + kAdPosition);
  BrickADManager::Instance().ShowRewardVideo(kAdPosition, [] {
    Track(MLPKEY::mlp_red_cash_dialog_open, true);
    // The core is looked up again instead of captured, since it may be gone by the time the
    // callback runs.
    if (RedEnvelopeManager* c = RedEnvelopeManager::Instance()) c->OpenRedPacket();
  });
}

void BrickRedPacketListener::onRedPacketOpenCount() {
  if (!hooks().trackingRegister) return;
  try {
    hooks().trackingRegister();
  } catch (...) {
    engine::Log::Error("trackingRegister failed");
  }
}

void BrickRedPacketListener::onShowWaitOpen() {
  // One show sends one of the two milestones; the key written in the other branch sends later
  // shows here.
  if (PlayerPrefs::HasKey(kFirstShowKey)) {
    Track(MLPKEY::mlp_red_cash_dialog_show, false);
  } else {
    Track(MLPKEY::mlp_new_user_red_cash_dialog_first_show, true);
    PlayerPrefs::SetInt(kFirstShowKey, 1);
  }
}

void BrickRedPacketListener::onCloseWaitOpen() {
  const std::string firstClose = MLPKEYName(MLPKEY::mlp_new_user_red_cash_dialog_first_close);
  // The stored flag is read before the first-close milestone goes out, so this close's own
  // milestone cannot affect the choice.
  if (PlayerPrefs::GetInt(firstClose, 0) == 1) Track(MLPKEY::mlp_red_cash_close, false);
  Track(MLPKEY::mlp_new_user_red_cash_dialog_first_close, true);
}

// ------------------------------------------------------------ red-packet badge

void GetRedPacketShowPlane::ShowIconEffect(int num) {
  // A pick-up during the entrance enters again with both counts; left
  // "parked", the badge would stay where the restart put it, off screen.
  if (isShowing) isHaveShow = false;
  // The restart calls back into this method with isShowing and isHaveShow both false, so it
  // reaches Enter with the sum: 2 arriving during an entrance for 3 shows "×5".
  if (RestartIfShowing(num)) return;
  if (isHaveShow) {
    // A parked badge takes the new count as it is and does not move.
    if (iconNum) iconNum->text("×" + std::to_string(num));
    return;
  }
  isHaveShow = true;
  Enter(num, false);
}

void GetRedPacketShowPlane::HideIconEffect() {
  if (effectObj) {
    if (isHaveShow && startPos) {
      // Both tweens drive the same transform as the move back, so they are killed first. The
      // killed sequence no longer runs its closing callback, hence isShowing is cleared by hand.
      animQuence.Kill();
      sideMove_.Kill();
      isShowing = false;
      engine::Ref<engine::GameObject> obj(effectObj);
      engine::DOMove(effectObj->transform(), startPos->transform().position(), 0.5f)
          .SetEase(engine::Ease::OutBack)
          .SetTarget(effectObj)
          .OnComplete([obj] {
            if (obj) obj->SetActive(false);
          });
    } else {
      effectObj->SetActive(false);
    }
  }
  isHaveShow = false;
}

// ------------------------------------------------------------ red-packet area

RedPacketPlane::Hooks& RedPacketPlane::hooks() {
  static Hooks h;
  return h;
}

void RedPacketPlane::BindFields() {
  Bind("redPacketArea", redPacketArea);
  Bind("cashBtn", cashBtn);
}

void RedPacketPlane::Awake() {
  if (cashBtn) cashBtn->onClick.AddListener([] {});  // the entry's own button does the work
}

void RedPacketPlane::OnEnable() { Refresh(); }

void RedPacketPlane::Refresh() {
  auto showArea = [this](bool on) {
    if (redPacketArea) {
      redPacketArea->SetActive(on);
      return;
    }
    // Without a bound area the children are switched, which leaves this object's own active flag
    // alone.
    for (auto& child : gameObject()->children()) child->SetActive(on);
  };
  // An empty hook counts as not loaded, so the area stays hidden.
  const bool loaded = hooks().isConfigLoaded && hooks().isConfigLoaded();
  if (loaded) {
    if (hooks().initRedPacket) hooks().initRedPacket();
    showArea(GameConfigHelper::GetConfig<BrickConfig>()->redPacketConfig.isOpenRedEnvelope);
    return;
  }
  showArea(false);
  // Refresh runs on each enable, so the flag prevents a second subscription; it is set before
  // subscribing in case the hook calls back at once. The Ref covers an event that arrives after
  // this object is destroyed.
  if (!subscribed_ && hooks().onConfigLoaded) {
    subscribed_ = true;
    engine::Ref<RedPacketPlane> self(this);
    if (auto token = hooks().onConfigLoaded([self] {
          if (self) self->Refresh();
        }))
      AutoRelease(std::move(token));
  }
}

// ------------------------------------------------------------ registration

void RegisterRewardComponents() {
  using engine::Templates;
  RegisterRedPacketWidgets();
  // One name stands for all the types below; the widgets have a guard of their own.
  if (Templates::IsComponentRegistered("RedEnvelopeCtrl")) return;
  Templates::RegisterComponent<RedEnvelopeCtrl>("RedEnvelopeCtrl");
  Templates::RegisterComponent<GetRedPacketShowPlane>("GetRedPacketShowPlane");
  Templates::RegisterComponent<GetDiamondShowPlane>("GetDiamondShowPlane");
  Templates::RegisterComponent<RedPacketPlane>("RedPacketPlane");
}
