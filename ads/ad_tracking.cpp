/*
 * Passes ad events to one of two replaceable senders, each kept in a function-local static so that
 * it can be set at any time. With no sender for an event, its name is only logged.
 */
#include "ads/ad_tracking.h"

#include "platform/log.h"

namespace {
AdTracking::Sender& Main() {
  static AdTracking::Sender sender;
  return sender;
}
AdTracking::Sender& Own() {
  static AdTracking::Sender sender;
  return sender;
}
}  // namespace

void AdTracking::SetSender(Sender sender) { Main() = std::move(sender); }
void AdTracking::SetOwnTrackerSender(Sender sender) { Own() = std::move(sender); }

void AdTracking::TrackEvent(const std::string& eventName, const Params& parameters) {
  if (!Main()) {
    engine::Log::Info("ad tracking event (no tracker): " + eventName);
    return;
  }
  // A std::exception from the sender is logged and dropped, so failed tracking does not interrupt
  // the ad call that raised the event.
  try {
    Main()(eventName, parameters);
  } catch (const std::exception& e) {
    engine::Log::Error("ad tracking event " + eventName + " failed: " + e.what());
  }
}

void AdTracking::TrackOwnEvent(const std::string& eventName, const Params& parameters) {
  if (!Own()) return TrackEvent(eventName, parameters);
  try {
    Own()(eventName, parameters);
  } catch (const std::exception& e) {
    engine::Log::Error("ad tracking event " + eventName + " failed: " + e.what());
  }
}
