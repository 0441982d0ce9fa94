#pragma once
// The own tracker: sends event and login records to our report server
// ("report/event", "report/login") while the published record switches it
// on. Whether this run reports at all is drawn once, after the first
// published record, with the record's probability. Events carrying an ad
// impression get chosen properties of it copied into their parameters, and
// ad-show events the AH device extension. It works on its own copy of the
// caller's parameters, so the trackers after it see exactly what the caller
// sent. Device identifiers travel in the records, never in the log.
#include <memory>
#include <string>
#include <vector>

#include "tracking/data_tracker.h"
#include "tracking/vendor_sdks.h"
#include "ui/orvia_games_singleton.h"

class IGameConfig;

class OrviaDataTracker : public OrviaGames::Singleton::SingletonComponent<OrviaDataTracker>, public DataTracker {
 public:
  static std::string ClassName() { return "OrviaDataTracker"; }
  std::string TrackerName() const override { return "OrviaDataTracker"; }

  static inline bool IsRegister = false;   // the tracker object exists
  static inline bool IsTrackInit = false;  // the sampling decision has been made
  static inline bool shouldTrack = false;  // its outcome
  static inline StringMap userInfo;        // kept for the record's layout; nothing reads it
  static inline StringMap allUserInfo;     // device facts of the login record
  static constexpr const char* AtadInfoKey = "callbackInfo";
  static const std::vector<std::string>& defaultAtadInfoParameters();

  // After the first scene has loaded: fills the device facts and registers.
  static void StartUp();

  // Makes the sampling decision once a published record switches the
  // tracker on (run every frame until made).
  void DecideSampling();

  void init(const std::string&) override {}
  void login() override;
  // Only once this run's sampling is decided (after a published record
  // switched the tracker on): a login before that would be dropped.
  bool readyForLogin() const override { return IsTrackInit; }
  void trackEvent(const std::string& eventName, const std::string& label, const TrackParams* parameters,
                  const AdInfoParams* atadInfoParameters) override;
  void trackLevel(const std::string&, const std::string&) override {}
  void userSet(const std::string&) override {}

  void trackBase(const std::string& eventName, const TrackParams* parameters);
  // Builds and sends one event record; `userinfo` is not used.
  void track(const std::string& eventName, const TrackParams* parameters, const StringMap* userinfo,
             const AdInfoParams* atadInfoParameters);
  TrackParams ahExpand(const std::string& eventName, TrackParams parameters);
  std::string getAHParameters();
  void aHPluginInit();

  // The event record as sent (tests read it back); empty before the first.
  const std::string& lastEventJson() const { return lastEventJson_; }

  // Forgets the run's decision and device facts (tests, the scenario runner).
  static void ResetForTests();

 protected:
  void InitValidly() override { IsRegister = true; }
  void Update() override { DecideSampling(); }

 private:
  static std::shared_ptr<const IGameConfig> Published();
  std::string lastEventJson_;
};
