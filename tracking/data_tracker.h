#pragma once
// What every analytics destination implements. The tracking manager knows
// trackers only through this interface and fans each call out to all of them;
// a tracker decides by itself whether it sends anything.
#include <map>
#include <optional>
#include <string>

using TrackParams = std::map<std::string, std::optional<std::string>>;
using AdInfoParams = std::map<std::string, std::string>;

class DataTracker {
 public:
  virtual ~DataTracker() = default;
  // The class name the manager files the tracker under.
  virtual std::string TrackerName() const = 0;

  virtual void init(const std::string& parameters) = 0;
  virtual void login() = 0;
  // Whether login() would be taken now. The session's login report waits
  // for it (DataTrackingManager::SessionLogin); a tracker that decides later
  // whether it reports at all answers false until it has decided.
  virtual bool readyForLogin() const { return true; }
  // `parameters` and `atadInfoParameters` may be absent (null). A parameter
  // value may be absent too. Trackers must not change the caller's maps.
  virtual void trackEvent(const std::string& eventName, const std::string& label, const TrackParams* parameters,
                          const AdInfoParams* atadInfoParameters) = 0;
  virtual void trackLevel(const std::string& type, const std::string& level) = 0;
  // A JSON object text of user properties.
  virtual void userSet(const std::string& parameters) = 0;
};
