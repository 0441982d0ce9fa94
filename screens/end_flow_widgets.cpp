/*
 * Animates the rewards shown at the end of a level: a rolling diamond count, a star bar, a bar
 * over groups of six levels, and a panel that closes up when its ad area is empty. The bars
 * advance in Update and pay diamonds when they reach a milestone. Payment goes straight to the
 * player data, and the diamond count follows through a change event or an explicit refresh.
 * Optional hooks supply the texts and the values that lead up to the win.
 */
#include "screens/end_flow_widgets.h"

#include <algorithm>
#include <cmath>

#include "game/game_setting.h"
#include "platform/engine.h"
#include "platform/templates.h"
#include "screens/localization_table.h"
#include "screens/player_data_manager.h"

// ---- DiamondPlane --------------------------------------------------------

void DiamondPlane::OnEnable() {
  // Enabling can happen more than once. The guard keeps a single subscription and also preserves
  // the first balance, from which the gain is measured.
  if (subscribed_) return;
  subscribed_ = true;
  startBalance_ = PlayerDataManager::Instance().PlayerDiamond();
  if (gain) gain->gameObject()->SetActive(false);
  if (num) num->text(std::to_string(startBalance_));
  AutoRelease(GameSetting::PlayerDiamondChangeFEvent().Subscribe(this, &DiamondPlane::RefreshPlayDiamond));
}

void DiamondPlane::OnDestroy() {
  roll_.Kill();
  UIFEventAutoRelease::OnDestroy();
}

void DiamondPlane::RefreshPlayDiamond() { RefreshDiamondText(); }

void DiamondPlane::RefreshGain() {
  if (!gain) return;
  // Measured from the balance at first enable: 100 then and 130 now shows "+30". No change or a
  // loss hides the label.
  const int gained = PlayerDataManager::Instance().PlayerDiamond() - startBalance_;
  gain->gameObject()->SetActive(gained > 0);
  if (gained <= 0) return;
  gain->text("+" + std::to_string(gained));
  engine::Transform& t = gain->transform();
  // A second gain can arrive while the label is still punched out of size, so the scale is reset
  // before the next punch.
  t.localScale({1, 1, 1});
  engine::DOPunchScale(t, {0.35f, 0.35f, 0}, 0.35f, 6).SetTarget(engine::Ref<engine::Object>(gain));
}

void DiamondPlane::RefreshDiamondText() {
  RefreshGain();
  if (!num) return;
  // A roll still running would keep writing its old target into the same text, so it is stopped
  // before the new one starts.
  roll_.Kill();
  engine::Ref<engine::Text> text = num;
  roll_ = engine::DOTween::ToText([text] { return text ? text->text() : std::string(); },
                                  [text](const std::string& s) {
                                    if (text) text->text(s);
                                  },
                                  std::to_string(PlayerDataManager::Instance().PlayerDiamond()), kRollTime,
                                  engine::ScrambleMode::Numerals)
              .SetTarget(engine::Ref<engine::Object>(num));
}

namespace {
// Without a text hook the key itself is shown.
std::string WidgetText(const std::string& key) { return endFlowWidgetText ? endFlowWidgetText(key) : key; }
}  // namespace

// ---- StarReward ----------------------------------------------------------

void StarReward::SetFill(float stars) {
  if (diamondProgressImg) diamondProgressImg->fillAmount(std::clamp(stars / totalProgressValue, 0.0f, 1.0f));
}

void StarReward::RefreshPlayerStar(float delay) {
  PlayerDataManager& player = PlayerDataManager::Instance();
  const int P = player.PlayerStarRewardProgress();
  const int S = player.PlayerTotalStar();
  const int a = starsGained ? starsGained() : 0;
  currRewardState = RewardState::NoReward;
  isOpenUpdate = false;
  if (starReward1Text) starReward1Text->text(std::to_string(P));
  if (starReward2Text) starReward2Text->text(std::to_string(P + GameSetting::StarRewardInterval));
  if (rewardNumText) rewardNumText->text("+" + std::to_string(GameSetting::StarRewardNum));
  RefreshLabel();
  totalProgressValue = 10;
  // The bar spans 10 stars with the milestone P in the middle, at 5. With P = 30, S = 31 and a = 3
  // stars just gained, it starts at 3 and ends at 6, so the fill runs from 0.3 to 0.6 and crosses
  // the milestone on the way.
  startProgressValue = static_cast<float>(S - a - P + 5);
  endProgressValue = static_cast<float>(S - P + 5);
  SetFill(startProgressValue);
  animDelay = delay;
  if (a > 0) {
    currRewardState = RewardState::HaveRewardIng;
    isOpenUpdate = true;
  }
}

void StarReward::Update() {
  if (!isOpenUpdate) return;
  animDelay -= engine::Time::deltaTime();
  if (animDelay <= 0) RefreshPlayerStarProgress();
}

void StarReward::RefreshPlayerStarProgress() {
  if (startProgressValue >= endProgressValue) return;
  startProgressValue += addProgressSpeed * engine::Time::deltaTime();
  SetFill(startProgressValue);
  // The state changes on payment, so later frames above 5 do not pay again.
  if (startProgressValue >= 5 && currRewardState == RewardState::HaveRewardIng) DoGetRewardAnim();
}

void StarReward::DoGetRewardAnim() {
  PlayerDataManager& player = PlayerDataManager::Instance();
  const int P = player.PlayerStarRewardProgress();
  // The bar can overshoot its end by one frame's step, and a long frame could reach 5 while the
  // total is still short. The real total therefore decides.
  if (player.PlayerTotalStar() < P) return;
  animDelay = -1;
  currRewardState = RewardState::FinishReward;
  player.AddDiamond(GameSetting::StarRewardNum, true);
  // Moves the milestone on only after paying. The bar's start and end values are left alone, so
  // the running animation finishes on its old scale.
  player.PlayerStarRewardProgress(P + GameSetting::StarRewardInterval);
  RefreshLabel();
}

void StarReward::RefreshLabel() {
  if (!progressText) return;
  // A reached milestone reads full ("30/30") until it is paid; then the
  // count goes on towards the next one.
  PlayerDataManager& player = PlayerDataManager::Instance();
  const int P = player.PlayerStarRewardProgress();
  const int S = std::min(player.PlayerTotalStar(), P);
  progressText->text(FormatText(WidgetText(kProgressKey), {std::to_string(S), std::to_string(P)}));
}

// ---- LevelProgressPlane --------------------------------------------------

LevelProgressPlane::Source& LevelProgressPlane::source() {
  static Source s;
  return s;
}

namespace {
int MaxLevelAfterWin() {
  auto& s = LevelProgressPlane::source();
  return s.playerMaxLevel ? s.playerMaxLevel() : PlayerDataManager::Instance().PlayerMaxLevel();
}
bool NewBreakLevel() {
  auto& s = LevelProgressPlane::source();
  return s.newBreakLevel && s.newBreakLevel();
}
}  // namespace

int LevelProgressPlane::afterPassLevel() const { return MaxLevelAfterWin() - 1; }
// With a highest level of 10 after a first-time win, 9 levels are passed now and 8 were before. On
// a replay both numbers are 9 and the bar has nothing to animate.
int LevelProgressPlane::beforePassLevel() const { return MaxLevelAfterWin() - (NewBreakLevel() ? 2 : 1); }

void LevelProgressPlane::Awake() {
  if (progressValue) progressValue->fillAmount(0);
}

void LevelProgressPlane::Init(DiamondPlane* plane) {
  diamondPlane = plane;
  const bool isNew = NewBreakLevel();
  const int after = afterPassLevel() % 6;
  const int before = beforePassLevel() % 6;
  // A remainder of 0 on a replay means a finished group, so the bar starts full rather than empty.
  // A new twelfth level starts from 11 % 6 = 5, at 5/6, and grows to 1.
  startProgress = (after == 0 && !isNew) ? 1.0f : static_cast<float>(before) / 6.0f;
  if (progressValue) progressValue->fillAmount(startProgress);
  if (reward1) reward1->sprite = (after >= 1 && after <= 3) ? noOpenSprite : haveOpenSprite;
  if (reward2) reward2->sprite = (after == 0 && !isNew) ? haveOpenSprite : noOpenSprite;
  progressAnimCount = 0;
  // An end value of -1 means no animation, and Update returns at once.
  endProgress = isNew ? startProgress + 1.0f / 6.0f : -1;
  // Where the bar ends: a whole group of six when the sixth level is passed.
  const int passed = (after == 0 && afterPassLevel() > 0) ? 6 : after;
  if (progressText) progressText->text(FormatText(WidgetText(kProgressKey), {std::to_string(passed), "6"}));
}

void LevelProgressPlane::Update() {
  if (endProgress == -1) return;
  progressAnimCount += engine::Time::deltaTime() / progressAnimTime;
  const float t = std::min(progressAnimCount, 1.0f);
  if (progressValue) progressValue->fillAmount(startProgress + (endProgress - startProgress) * t);
  if (progressAnimCount < 1) return;
  // Cleared before the reward is chosen, so the payment happens once. A remainder of 3 opens the
  // first chest and 0 the second.
  endProgress = -1;
  const int after = afterPassLevel() % 6;
  if (after == 3) {
    GetReward(reward1);
  } else if (after == 0) {
    GetReward(reward2);
  }
}

void LevelProgressPlane::GetReward(engine::Image* startImg) {
  // The diamonds are paid at once; the shake and the fly only show it.
  PlayerDataManager::Instance().AddDiamond(GameSetting::LevelRewardNum, false);
  if (!startImg) {
    if (diamondPlane) diamondPlane->RefreshDiamondText();
    return;
  }
  engine::Transform& t = startImg->transform();
  getADAnim.Kill();
  getADAnim = engine::DOTween::Sequence();
  // Seven turns of animTime each, the last one back to 0. The second, yoyo loop plays them
  // backwards, so the whole shake lasts 14 x animTime before the chest opens.
  for (float angle : {-animEuler, animEuler / 2, -animEuler, animEuler / 2, -animEuler, animEuler / 2, 0.0f})
    getADAnim.Append(engine::DOLocalRotate(t, angle, animTime));
  // The shake may outlast the widget or the chest, so its callback keeps Refs and checks both.
  engine::Ref<engine::Image> chest = startImg;
  engine::Ref<LevelProgressPlane> self = this;
  getADAnim.SetLoops(2, engine::LoopType::Yoyo)
      .SetTarget(engine::Ref<engine::Object>(this))
      .OnComplete([self, chest] {
        if (!self || !chest) return;
        chest->sprite = self->haveOpenSprite;
        self->Fly(chest.get());
      });
}

void LevelProgressPlane::Fly(engine::Image* chest) {
  engine::Ref<DiamondPlane> plane = diamondPlane;
  // Once per landing diamond; the balance was paid before the shake.
  auto landed = [plane] {
    if (plane) plane->RefreshDiamondText();
  };
  // With nothing to fly or nowhere to land, the count is refreshed straight away so the paid
  // diamonds still show.
  if (!_goldMoveManager || !diamondPlane) {
    landed();
    return;
  }
  _goldMoveManager->Init(chest->gameObject(), diamondPlane->gameObject(), landed);
}

// ---- AdAreaLayout --------------------------------------------------------

void AdAreaLayout::Collect() {
  // Records the unshifted layout. Apply calls this once, before its first move, since positions
  // read later would already include a shift.
  auto* panel = gameObject()->GetComponent<engine::RectTransform>();
  if (!panel) return;
  panelHome_ = panel->sizeDelta();
  auto take = [this](engine::GameObject& o) {
    if (auto* r = o.GetComponent<engine::RectTransform>(); r && r != area)
      moved_.push_back({engine::Ref<engine::RectTransform>(r), r->anchoredPosition()});
  };
  for (const auto& child : gameObject()->children()) {
    auto* r = child->GetComponent<engine::RectTransform>();
    // A layer stretched over the whole panel (a nested drawing surface)
    // keeps its own children at panel positions: those move.
    if (r && r->anchorMin() == engine::Vec2{0, 0} && r->anchorMax() == engine::Vec2{1, 1}) {
      for (const auto& inner : child->children()) take(*inner);
    } else {
      take(*child);
    }
  }
}

void AdAreaLayout::Apply() {
  if (!area) return;
  bool filled = false;
  for (const auto& c : area->gameObject()->children()) filled = filled || c->activeSelf();
  const int want = filled ? 0 : 1;
  // Does the work only when the area changes between empty and filled. The starting state is
  // negative and matches neither, so the first call always lays the panel out.
  if (want == state_) return;
  if (state_ < 0) Collect();
  state_ = want;
  // With an empty area and a gap of 200 the shift is 100: parts above the area move down by 100,
  // the others up by 100, and the panel loses 200 in height. A filled area gives shift 0, which
  // restores the recorded layout.
  const float shift = want == 1 ? gap / 2 : 0;
  const float areaY = area->anchoredPosition().y;
  for (const Moved& m : moved_) {
    if (!m.rect) continue;
    // Computed from the recorded home rather than the current position, so repeated switches do
    // not add up.
    m.rect->anchoredPosition({m.home.x, m.home.y + (m.home.y > areaY ? -shift : shift)});
  }
  if (auto* panel = gameObject()->GetComponent<engine::RectTransform>())
    panel->sizeDelta({panelHome_.x, panelHome_.y - 2 * shift});
}

void RegisterEndFlowWidgets() {
  if (!engine::Templates::IsComponentRegistered("AdAreaLayout"))
    engine::Templates::RegisterComponent<AdAreaLayout>("AdAreaLayout", [](AdAreaLayout& c, engine::PropertyReader& r) {
      r.Get("gap", c.gap);
    });
  if (!engine::Templates::IsComponentRegistered("DiamondPlane"))
    engine::Templates::RegisterComponent<DiamondPlane>("DiamondPlane", [](DiamondPlane&, engine::PropertyReader&) {});
  if (!engine::Templates::IsComponentRegistered("StarReward"))
    engine::Templates::RegisterComponent<StarReward>("StarReward", [](StarReward& c, engine::PropertyReader& r) {
      r.Get("addProgressSpeed", c.addProgressSpeed);
    });
  if (!engine::Templates::IsComponentRegistered("GoldMoveManager"))
    engine::Templates::RegisterComponent<GoldMoveManager>("GoldMoveManager", [](GoldMoveManager& c, engine::PropertyReader& r) {
      r.Get("goldSprite", c.goldSprite);
      r.Get("goldSize", c.goldSize);
    });
  if (!engine::Templates::IsComponentRegistered("LevelProgressPlane"))
    engine::Templates::RegisterComponent<LevelProgressPlane>(
        "LevelProgressPlane", [](LevelProgressPlane& c, engine::PropertyReader& r) {
          r.Get("noOpenSprite", c.noOpenSprite);
          r.Get("haveOpenSprite", c.haveOpenSprite);
          r.Get("progressAnimTime", c.progressAnimTime);
        });
}
