#pragma once
// The Umeng tracker: only started (with the build's Umeng key) by the
// tracking manager, never registered, so it receives no events.
#include <string>

#include "tracking/data_tracker.h"
#include "ui/orvia_games_singleton.h"

class UmengDataTracker : public OrviaGames::Singleton::SingletonComponent<UmengDataTracker>, public DataTracker {
 public:
  static std::string ClassName() { return "UmengDataTracker"; }
  std::string TrackerName() const override { return "UmengDataTracker"; }

  void init(const std::string& parameters) override;
  void login() override {}
  void trackEvent(const std::string&, const std::string&, const TrackParams*, const AdInfoParams*) override {}
  void trackLevel(const std::string&, const std::string&) override {}
  void userSet(const std::string&) override {}
};
