#pragma once
// The one place the game reports analytics. trackEvent fans an event out to
// every registered tracker (each behind its own guard, so a failing tracker
// never stops the others or the caller) and to the TalkingData and AppsFlyer
// services this manager drives itself. It starts those and Rangers AppLog at
// app start, sends "EnterGame" once the trackers have registered, turns focus
// changes into the own tracker's base events, and takes events the native
// side sends as JSON text. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/native/application_state.h"
#include "platform/scene.h"
#include "tracking/data_tracker.h"
#include "ui/orvia_games_singleton.h"

class AppConfig;

class DataTrackingManager : public OrviaGames::Singleton::SingletonComponent<DataTrackingManager> {
 public:
  static std::string ClassName() { return "DataTrackingManager"; }
  static inline std::string TrackingIOKey = "";  // not read

  AppConfig* appConfig = nullptr;
  std::optional<std::string> _appFlyersKey;

  // App start, before the first scene: creates the manager and runs
  // PrivateInit with the app configuration.
  static void StartUp();
  void PrivateInit(AppConfig* config);
  void Init(const std::string& talkingDataKey, const std::string& channelID, const std::string& appFlyersKey);
  void InitAppsFlyer(const std::string& appFlyersKey);

  // Files `tracker` under its class name; `owner` is the scene object's
  // component that keeps it alive (a destroyed owner drops the tracker).
  // A second tracker of the same class is refused. True when filed.
  bool RegisterTracker(DataTracker* tracker, engine::Component* owner);
  void UnregisterTracker(const std::string& trackerName);
  std::vector<std::string> TrackerNames() const;

  void trackEvent(const std::string& eventName, const TrackParams* parameters = nullptr,
                  const AdInfoParams* atadInfoParameters = nullptr);
  void trackEvent(const std::string& eventName, const std::map<std::string, std::string>& parameters);
  void userSet(const std::map<std::string, std::string>& parameters);
  void login();
  // The player has logged in to the reward server: each tracker gets login()
  // once in this session, as soon as it is ready for it (a tracker that
  // waits for the published record often is not at the first login, which
  // runs on the shipped record). Later calls in the session change nothing.
  void SessionLogin();
  void trackLevel(const std::string& type, const std::string& level);
  void trackingLogin();
  void trackingRegister();
  void trackingIOManualInit();

  void NativeTrackEvent(const std::string& jsonData);
  void IOSNativeTrackEvent(const std::string& jsonData);

  // Focus changes from the app's host.
  void OnApplicationFocus(bool focused);

  // Everything trackEvent received, as it received it (the scenario runner,
  // tests). Observers must not throw; one that does is logged and skipped.
  using Observer = std::function<void(const std::string& eventName, const TrackParams* parameters,
                                      const AdInfoParams* atadInfoParameters)>;
  static int AddObserver(Observer observer);
  static void RemoveObserver(int id);

  // The parameters as the JSON object text that is logged; absent when there are none.
  static std::optional<std::string> ParamsJson(const TrackParams* parameters);
  // An identifier fit for a log line: all but its last four characters masked.
  static std::string MaskId(const std::string& id);

 protected:
  void InitValidly() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct Entry {
    std::string name;
    DataTracker* tracker;
    engine::Ref<engine::Component> owner;
  };
  // Live trackers in registration order (dead owners are dropped first).
  std::vector<Entry> Live();
  template <class Fn>
  void ForEachTracker(const char* what, Fn&& fn);
  template <class Read>
  void NativeEvent(const std::string& jsonData, const char* errorLine, Read&& read);

  std::vector<Entry> _dataTrackers;
  std::shared_ptr<engine::native::ApplicationStateListener> stateListener_;
  bool enterGameSent_ = false;
  // The session's login report: asked for, and the trackers that got it.
  bool sessionLogin_ = false;
  std::vector<std::string> loggedIn_;
  void SendSessionLogin();
};
