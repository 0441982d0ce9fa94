/*
 * Mirrors BallManager's super-aim time in a panel: a change event reruns Refresh(), which shows
 * the content and rewrites the text at zero or more and hides it below zero.
 */
#include "game/aim_plane.h"

#include <cmath>
#include <cstdio>

#include "game/ball_manager.h"
#include "game/game_setting.h"

void AimPlane::Awake() {
  if (!allChild) allChild = engine::GameObject::Create("allChild", gameObject());
  subscription_ = GameSetting::SuperAimChangeEvent().Subscribe(
      orvia::uiframework::Callback<>(this, &AimPlane::Refresh));
  Refresh();
}

void AimPlane::OnDestroy() {
  if (subscription_) subscription_->Release();
  subscription_.reset();
}

std::string AimPlane::FormatTime(float seconds) {
  // Minutes wrap at the hour: 3725 s gives "02:05".
  const long total = seconds > 0 ? static_cast<long>(std::floor(seconds)) : 0;
  char text[16];
  // A time span's minutes field: hours are not shown.
  std::snprintf(text, sizeof text, "%02ld:%02ld", (total / 60) % 60, total % 60);
  return text;
}

void AimPlane::Refresh() {
  const BallManager* balls = BallManager::Instance();
  // Without a manager the time counts as off and the panel hides.
  const float left = balls ? balls->SuperAimTime() : -1;
  const bool show = left >= 0;
  if (allChild) allChild->SetActive(show);
  if (show) countTimer = FormatTime(left);
}
