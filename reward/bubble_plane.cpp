/*
 * Runs one drifting bubble button from its first appearance to the gold window. Awake claims the
 * single instance slot, measures the box and hides the button; Update counts the pause, shows the
 * button and moves it. A tap goes through OnClick to the server, and the reply comes back to
 * ReceiveBubbleRed, which hides the bubble and stores how many are left in the login record. That
 * stored count is what decides whether the bubble may show again.
 */
#include "reward/bubble_plane.h"

#include <map>
#include <memory>

#include "config/config_manager.h"
#include "config/game_config.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "reward/network_manager.h"
#include "reward/reward_core_link.h"

namespace {
engine::Ref<BubblePlane>& Current() {
  static engine::Ref<BubblePlane> instance;
  return instance;
}
std::string MoneyText(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}
// Past an edge: back onto it, heading the other way along that axis.
void Bounce(float& position, float& direction, float low, float high) {
  // The position is clamped as well as the direction flipped; a point left outside would flip
  // again on the next frame and stick to the edge. With high at 200, a position of 203 moving
  // right becomes 200 moving left.
  if (position < low) {
    direction = -direction;
    position = low;
  } else if (position > high) {
    direction = -direction;
    position = high;
  }
}
}  // namespace

BubblePlane* BubblePlane::Instance() { return Current().get(); }

std::function<void(const GCBubble&)>& BubblePlane::openReceiveGold() {
  static std::function<void(const GCBubble&)> fn;
  return fn;
}

std::function<void(const std::string&, const std::map<std::string, std::string>&)>& BubblePlane::track() {
  static std::function<void(const std::string&, const std::map<std::string, std::string>&)> fn;
  return fn;
}

// Without a login record there are no bubbles left, which keeps the button hidden.
int BubblePlane::SurplusBubbleCount() {
  GCLogin* login = RewardCoreLink::Get().Login();
  return login ? login->surplusBubbleCount : 0;
}

void BubblePlane::Awake() {
  // A second plane removes itself, but one that is already being destroyed gives up its slot to
  // the newcomer.
  if (BubblePlane* other = Current().get(); other && other != this && !other->destroyPending()) {
    engine::Destroy(gameObject());
    return;
  }
  Current() = this;
  if (clickBtn) {
    // Squash and stretch, every other pass backwards.
    engine::Transform& t = clickBtn->transform();
    squash_ = engine::DOTween::Sequence();
    // With scaleSize 0.1 the button goes to 1.1 by 0.9, then to 0.9 by 1.1. The loop has no end,
    // so OnDestroy has to kill it.
    squash_.Append(engine::DOScale(t, engine::Vec3{1 + scaleSize, 1 - scaleSize, 1}, scaleDuration).SetEase(engine::Ease::InOutSine));
    squash_.Append(engine::DOScale(t, engine::Vec3{1 - scaleSize, 1 + scaleSize, 1}, scaleDuration).SetEase(engine::Ease::InOutSine));
    squash_.SetLoops(-1, engine::LoopType::Yoyo).SetTarget(engine::Ref<engine::Object>(clickBtn)).SetLook();
  }
  if (moveBox) {
    // The borders are for the bubble's centre, so they are pulled in by its radius: a box 600 wide
    // with radius 50 lets x run from -250 to 250.
    const engine::Vec2 size = moveBox->rect().size();
    moveLeftBorder = -size.x / 2 + bubbleRadius;
    moveRightBorder = size.x / 2 - bubbleRadius;
    moveDownBorder = -size.y / 2 + bubbleRadius;
    moveUpBorder = size.y / 2 - bubbleRadius;
  }
  engine::Vec2 dir{engine::Random::Range(-1.0f, 1.0f), engine::Random::Range(-1.0f, 1.0f)};
  const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
  // Scaled to length 1 so that moveSpeed is the real speed in whatever direction was drawn; a zero
  // draw, which has no direction, becomes a move to the right.
  moveDir = len > 0 ? engine::Vec2{dir.x / len, dir.y / len} : engine::Vec2{1, 0};
  if (clickBtn) {
    engine::Ref<BubblePlane> self = this;
    clickBtn->onClick.AddListener([self] {
      if (self) self->OnClick();
    });
  }
  SetPlaneActive(false);
}

void BubblePlane::OnEnable() {
  if (RewardCoreLink::Get().IsConnected()) Init();
}

void BubblePlane::OnDestroy() {
  squash_.Kill();
  // A duplicate that destroyed itself in Awake must not empty the slot of the plane in use.
  if (Current().get() == this) Current() = nullptr;
}

void BubblePlane::SetPlaneActive(bool state) {
  if (!clickBtn) return;
  clickBtn->gameObject()->SetActive(state);
  // Each showing starts at a random place inside the borders, so Awake must have measured the box
  // first.
  if (state)
    clickBtn->transform().localPosition({engine::Random::Range(moveLeftBorder, moveRightBorder),
                                         engine::Random::Range(moveDownBorder, moveUpBorder), 0});
}

void BubblePlane::Init() {
  if (isInit) return;
  isInit = true;
  auto config = GameConfigHelper::GetConfig<BrickConfig>();
  // An interval of 0, also the result of a missing record, keeps Update from showing the bubble by
  // itself.
  countInterval = config ? config->redPacketConfig.abroad_BubbleInterval : 0;
}

void BubblePlane::RefreshShowState() { SetPlaneActive(SurplusBubbleCount() > 0); }

void BubblePlane::Update() {
  if (!clickBtn) return;
  const float dt = engine::Time::deltaTime();
  const bool shown = clickBtn->gameObject()->activeSelf();
  // Time counts only while the bubble is hidden and some are left; otherwise the timer keeps its
  // value.
  if (countInterval != 0 && SurplusBubbleCount() > 0 && !shown) {
    timer += dt;
    if (timer > countInterval) {
      timer = 0;
      RefreshShowState();
    }
  }
  // Read again because RefreshShowState may just have shown the button, which then moves in this
  // same frame.
  if (!clickBtn->gameObject()->activeSelf()) return;
  engine::Transform& t = clickBtn->transform();
  engine::Vec3 p = t.localPosition();
  p.x += moveDir.x * moveSpeed * dt;
  p.y += moveDir.y * moveSpeed * dt;
  Bounce(p.x, moveDir.x, moveLeftBorder, moveRightBorder);
  Bounce(p.y, moveDir.y, moveDownBorder, moveUpBorder);
  t.localPosition(p);
}

void BubblePlane::OnClick() {
  if (isSendMsg) return;
  RewardCoreLink& core = RewardCoreLink::Get();
  if (auto& t = track())
    t("clickBubblePlane", {{"playerId", std::to_string(core.PlayerId())},
                           {"playerMoney", MoneyText(core.PlayerMoney())},
                           {"playerGold", std::to_string(core.PlayerGold())}});
  isSendMsg = true;
  engine::Ref<BubblePlane> self = this;
  // The handlers are attached before the send, so an early answer finds them.
  auto request = std::make_shared<CGBubble>();
  // Every way the request can end lets the bubble be tapped again.
  request->AddErrorAction([self] {
    if (self) self->isSendMsg = false;
  });
  request->AddMessageEvent<GCBubble>([self](const GCBubble& reply) {
    if (self) self->ReceiveBubbleRed(reply);
  });
  MessageHandlerTable::Instance().AddTipsEvent(request->GetReceiveType(), [self] {
    if (self) self->isSendMsg = false;
  });
  request->SendMessage(5000);
}

void BubblePlane::ReceiveBubbleRed(const GCBubble& reply) {
  isSendMsg = false;
  gcBubble = reply;
  SetPlaneActive(false);
  // RefreshShowState and Update read this count, so a reply with 0 left keeps the bubble hidden.
  if (GCLogin* login = RewardCoreLink::Get().Login()) login->surplusBubbleCount = reply.surplusBubbleCount;
  if (auto& open = openReceiveGold()) open(reply);
}
