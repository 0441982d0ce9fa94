/*
 * Holds two events without arguments and one replaceable tip handler as function-local statics, so
 * each is built on first use, whatever order the program's other statics start in. The Raise
 * functions broadcast on the very object that listeners subscribe to.
 */
#include "screens/player_data_signals.h"

#include <utility>

#include "platform/log.h"

namespace {

PlayerDataSignals::TipsHandler& TipsSlot() {
  static PlayerDataSignals::TipsHandler handler;
  return handler;
}

}  // namespace

orvia::uiframework::FEvent<>& PlayerDataSignals::PlayerDiamondChangeFEvent() {
  static orvia::uiframework::FEvent<> event;
  return event;
}

orvia::uiframework::FEvent<>& PlayerDataSignals::PlayerBallChangeFEvent() {
  static orvia::uiframework::FEvent<> event;
  return event;
}

void PlayerDataSignals::RaisePlayerDiamondChange() { PlayerDiamondChangeFEvent().BroadCastEvent(); }

void PlayerDataSignals::RaisePlayerBallChange() { PlayerBallChangeFEvent().BroadCastEvent(); }

// An empty handler is allowed: ShowTips then goes back to the log.
void PlayerDataSignals::SetTipsHandler(TipsHandler handler) { TipsSlot() = std::move(handler); }

void PlayerDataSignals::ShowTips(const std::string& text) {
  if (TipsSlot()) {
    TipsSlot()(text);
    return;
  }
  engine::Log::Info("tips: " + text);
}
