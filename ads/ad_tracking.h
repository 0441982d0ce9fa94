#pragma once
// The ad layer's way to the tracking manager. The tracking manager lives in
// its own folder and fills this slot at start-up; until it does, events are
// only logged. Always called on the main thread.
#include <functional>
#include <map>
#include <string>

class AdTracking {
 public:
  using Params = std::map<std::string, std::string>;
  using Sender = std::function<void(const std::string& eventName, const Params& parameters)>;

  static void SetSender(Sender sender);
  static void TrackEvent(const std::string& eventName, const Params& parameters = {});
  // The own tracker's channel (debug adapter events); falls back to TrackEvent.
  static void SetOwnTrackerSender(Sender sender);
  static void TrackOwnEvent(const std::string& eventName, const Params& parameters = {});
};
