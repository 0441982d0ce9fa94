#pragma once
// The ThinkingData tracker: sends the events named in the app configuration's
// ThinkingData table, under their ThinkingData names, with a payload record
// (base facts; an ad impression with its revenue in yuan cents; or a
// withdrawal). Registered only when the build has a ThinkingData key.
// Events wait until a record is published (at most kMaxHeldEvents, the
// oldest dropped first): then they go out if the record switches the
// tracker on, and are dropped if it does not.
#include <ctime>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "tracking/data_tracker.h"
#include "ui/orvia_games_singleton.h"

// The ad network's impression record, read from the "callbackInfo" entry.
struct ATCallbackInfo {
  int network_firm_id = 0;
  std::string adsource_id;
  int adsource_index = 0;
  double adsource_price = 0;
  int adsource_isheaderbidding = 0;
  std::string id;
  double publisher_revenue = 0;
  std::string currency;
  std::string country;
  std::string adunit_id;
  std::string adunit_format;
  std::string precision;
  std::string network_type;
  std::string network_placement_id;
  int ecpm_level = 0;
  int segment_id = 0;
  std::string scenario_id;
  std::string scenario_reward_name;
  int scenario_reward_number = 0;
  std::string placement_reward_name;
  int placement_reward_number = 0;
  std::string sub_channel;
  std::string channel;
  std::string custom_rule = "{}";  // a JSON object, as text
  std::string callbackJson;

  // Absent for a JSON null; throws for text that is not a JSON object or a
  // field of the wrong type (numbers may come as numeric strings).
  static std::optional<ATCallbackInfo> Parse(const std::string& json);
};

class ThinkingDataTracker : public OrviaGames::Singleton::SingletonComponent<ThinkingDataTracker>, public DataTracker {
 public:
  static std::string ClassName() { return "ThinkingDataTracker"; }
  std::string TrackerName() const override { return "ThinkingDataTracker"; }

  static constexpr const char* AtadInfoKey = "callbackInfo";
  static constexpr const char* AppIDKey = "appID";
  static constexpr const char* FirstActiveTimeKey = "First_Active_Time";
  static constexpr const char* FormatFirstActiveTime = "Format_First_Active_Time";
  static constexpr std::size_t kMaxHeldEvents = 200;

  // After the first scene has loaded, with a ThinkingData key only: register,
  // init, and the once-per-install "APP_Active".
  static void StartUp();

  void init(const std::string& parameters) override;
  void login() override {}
  void trackEvent(const std::string& eventName, const std::string& label, const TrackParams* parameters,
                  const AdInfoParams* atadInfoParameters) override;
  void trackLevel(const std::string&, const std::string&) override {}
  void userSet(const std::string& parameters) override;

  void appActive();
  std::string GetUserId();
  // The payload JSON text; "" when there is none to send.
  std::string GetShuJsonParams(const TrackParams* parameters, const AdInfoParams* atadInfoParameters);
  double AdaptationRevenue(const ATCallbackInfo& info);

  std::size_t heldCount() const { return held_.size(); }
  // Seam for the local time ("First_Active_Time"); empty: the game's wall clock.
  static void SetLocalTime(std::function<std::time_t()> now);

 protected:
  void Update() override { Release(); }

 private:
  struct Held {
    std::string name;
    std::optional<TrackParams> parameters;
    std::optional<AdInfoParams> adInfo;
  };
  void Release();
  void Send(const std::string& eventName, const TrackParams* parameters, const AdInfoParams* atadInfoParameters);
  void StoreFirstActiveTime();
  std::deque<Held> held_;
  bool warnedFull_ = false;
};
