#pragma once
// The Adjust tracker: starts the Adjust SDK, forwards the events named in the
// app configuration's Adjust table under their event tokens, and keeps the
// attribution network Adjust reports (organic or not) for whoever asks.
#include <functional>
#include <string>

#include "tracking/data_tracker.h"
#include "tracking/vendor_sdks.h"
#include "ui/orvia_games_singleton.h"

class AdjustDataTracker : public OrviaGames::Singleton::SingletonComponent<AdjustDataTracker>, public DataTracker {
 public:
  static std::string ClassName() { return "AdjustDataTracker"; }
  std::string TrackerName() const override { return "AdjustDataTracker"; }
  static constexpr const char* kNetworkKey = "AdjustAttributionNetWork";

  // After the first scene has loaded: init, then register.
  static void StartUp();

  void init(const std::string& parameters) override;
  void login() override {}
  void trackEvent(const std::string& eventName, const std::string& label, const TrackParams* parameters,
                  const AdInfoParams* atadInfoParameters) override;
  void trackLevel(const std::string&, const std::string&) override {}
  void userSet(const std::string&) override {}

  // The stored network, in lower case, is "organic".
  bool isOrganic() const;
  // Calls back with isOrganic now, or once Adjust has reported.
  void GetInstallStatus(std::function<void(bool)> callback);
  void attributionChangedDelegate(const AdjustAttribution& attribution);

  // Seconds on a clock, for the time to attribution; empty: the game's wall clock.
  static void SetClock(std::function<double()> seconds);

 private:
  double initTime = 0;
  std::function<void(bool)> checkCallBackAction;
};
