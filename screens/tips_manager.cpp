/*
 * Builds a toast from a rim, a bar and a label in Init, then reuses those three widgets for each
 * text. Show is the one path to the screen: it refuses while showing_ is set, fits the bar to the
 * text and hands the rest to a tween sequence, whose closing callback hides the widgets and clears
 * showing_. Callers come in through the static ShowTips, which ignores Show's result, or through
 * GameSetting once Install has run.
 */
#include "screens/tips_manager.h"

#include <algorithm>

#include "game/game_setting.h"
#include "platform/tween.h"
#include "platform/ui/rect_transform.h"

void TipsManager::ShowTips(const std::string& text) { GetInstance()->Show(text); }

void TipsManager::Install() {
  GameSetting::SetTipsSink([](const std::string& text) { ShowTips(text); });
}

void TipsManager::Init() {
  engine::GameObject* root = engine::CreateUIObject("TipsCanvas", gameObject());
  auto* canvas = root->AddComponent<engine::Canvas>();
  canvas->sortingLayer = kSortingLayer;
  canvas->overrideSorting = true;
  root->AddComponent<engine::CanvasScaler>();

  // A light rim under the dark bar keeps its edge visible on the dark
  // screens too; the text is white on the bar's near-black, whatever lies
  // behind the toast.
  engine::GameObject* rimObject = engine::CreateUIObject("TipsRim", root);
  // The rim is a sibling of the bar, not its parent, so Show has to size, fade and hide it
  // separately. At the minimum height it measures 910 by 130 around a bar of 900 by 120.
  rimObject->GetComponent<engine::RectTransform>()->sizeDelta({kWidth + 2 * kRimWidth, kMinHeight + 2 * kRimWidth});
  auto* rim = rimObject->AddComponent<engine::Image>();
  rim->sprite = "UI/rounded";
  rim->type = engine::Image::Type::Sliced;
  rim->sliceBorder = 30;
  rim->color = {kRimColor.r, kRimColor.g, kRimColor.b, 0};
  rim->raycastTarget = false;

  engine::GameObject* barObject = engine::CreateUIObject("TipsBar", root);
  barObject->GetComponent<engine::RectTransform>()->sizeDelta({kWidth, kMinHeight});
  auto* bar = barObject->AddComponent<engine::Image>();
  bar->sprite = "UI/rounded";
  bar->type = engine::Image::Type::Sliced;
  bar->sliceBorder = 30;
  bar->color = {kBarColor.r, kBarColor.g, kBarColor.b, 0};
  bar->raycastTarget = false;  // a toast never swallows a touch

  engine::GameObject* textObject = engine::CreateUIObject("Text", barObject);
  auto* rt = textObject->GetComponent<engine::RectTransform>();
  rt->Stretch();
  // On a stretched rect the size is relative to the parent, so -60 leaves the text 840 by 60
  // inside the smallest bar.
  rt->sizeDelta({-2 * kPadding, -2 * kPadding});
  auto* label = textObject->AddComponent<engine::Text>();
  label->fontSize = 44;
  label->bold = true;
  label->alignment = engine::TextAnchor::MiddleCenter;
  label->color = {1, 1, 1, 0};
  label->raycastTarget = false;

  barObject->SetActive(false);
  rimObject->SetActive(false);
  bar_object_ = barObject;
  rim_ = rim;
  bar_ = bar;
  label_ = label;
}

bool TipsManager::Show(const std::string& text) {
  // A missing widget also returns false, before showing_ is set, so such a call leaves no toast
  // marked as running.
  if (showing_ || !bar_ || !label_ || !rim_) return false;
  showing_ = true;
  engine::Image* bar = bar_.get();
  engine::Text* label = label_.get();
  engine::Image* rim = rim_.get();
  bar_object_->SetActive(true);
  rim->gameObject()->SetActive(true);
  label->text(text);
  // The bar grows with the text's wrapped height.
  auto* barRect = bar->rectTransform();
  barRect->sizeDelta({kWidth, kMinHeight});
  engine::Canvas::ForceUpdateCanvases();
  // A text 150 high gives a bar of 210 and a rim of 220; up to 60 the bar stays at 120.
  float height = std::max(kMinHeight, label->preferredHeight() + 2 * kPadding);
  barRect->sizeDelta({kWidth, height});
  rim->rectTransform()->sizeDelta({kWidth + 2 * kRimWidth, height + 2 * kRimWidth});
  bar->alpha(0);
  label->alpha(0);
  rim->alpha(0);

  auto fade = [](engine::Graphic* g, float to) {
    return engine::DOTween::To([g] { return g->alpha(); }, [g](float v) { g->alpha(v); }, to, kFadeTime)
        .SetTarget(g)
        .SetEase(engine::Ease::Linear);
  };
  engine::Ref<TipsManager> self(this);
  // Join runs beside the fade appended before it, so the whole toast takes 0.3 + 1 + 0.3 = 1.6
  // seconds.
  engine::DOTween::Sequence()
      .Append(fade(bar, kBarAlpha))
      .Join(fade(rim, kBarAlpha))
      .Join(fade(label, 1.0f))
      .AppendInterval(kStayTime)
      .Append(fade(bar, 0.0f))
      .Join(fade(rim, 0.0f))
      .Join(fade(label, 0.0f))
      .AppendCallback([self] {
        // The manager may be gone by now, hence the Ref. Clearing showing_ here is what lets the
        // next Show through.
        if (!self) return;
        self->showing_ = false;
        if (self->bar_object_) self->bar_object_->SetActive(false);
        if (self->rim_) self->rim_->gameObject()->SetActive(false);
      })
      .SetTarget(gameObject())
      // On the player's clock: a rewarded video holds the game at time
      // scale 0, and a toast shown just before it must not stay frozen on it.
      .SetUpdate(true);
  return true;
}
