#pragma once
// What the player data store tells the rest of the game: the diamond and
// ball-skin change events (listened to by the diamond panels, the ball manager
// and the ball shop) and the short on-screen tip. Each goes through one
// function here so that moving it onto GameSetting's global events and its
// tips bar is a one-line change per signal.
#include <functional>
#include <string>

#include "ui/fevent.h"

class PlayerDataSignals {
 public:
  // The events themselves, for listeners to subscribe to.
  static orvia::uiframework::FEvent<>& PlayerDiamondChangeFEvent();
  static orvia::uiframework::FEvent<>& PlayerBallChangeFEvent();

  static void RaisePlayerDiamondChange();
  static void RaisePlayerBallChange();

  // Shows a short tip through the installed handler (the tips bar); without
  // one the tip is only logged.
  using TipsHandler = std::function<void(const std::string&)>;
  static void SetTipsHandler(TipsHandler handler);
  static void ShowTips(const std::string& text);
};
