#pragma once
// The native SDK layers the analytics and ads code call: ThinkingData, Umeng,
// the device-parameter plugin AH, and the native-ad load callback of TopOn.
//
// On desktop each is a thin layer with a settable destination: the tracking
// and ads code install theirs (an outbox, a desktop ad network) and every call
// goes there. Without a destination a call is logged and dropped, and the
// getters answer what the desktop knows (AH: the device's parameters), which
// is all their callers need. Destinations may be set from any thread; calls
// run on the caller's thread.
//
//   engine::native::ThinkingDataPlugin::SetDestination(myOutbox);
//   engine::native::ThinkingDataPlugin::track("APP_Open", "{}");
#include <memory>
#include <string>

#include "platform/native/activity.h"

namespace engine::native {

class ThinkingDataPlugin {
 public:
  class Destination {
   public:
    virtual ~Destination() = default;
    virtual void init(const Activity& activity, const std::string& appKey, const std::string& serverUrl,
                      const std::string& userId) = 0;
    virtual void track(const std::string& eventName, const std::string& payloadJson) = 0;
    virtual void userSet(const std::string& propertiesJson) = 0;
  };
  static void SetDestination(std::shared_ptr<Destination> destination);  // null: log and drop

  static void init(const Activity& activity, const std::string& appKey, const std::string& serverUrl,
                   const std::string& userId);
  static void track(const std::string& eventName, const std::string& payloadJson);
  static void userSet(const std::string& propertiesJson);
};

class UmengPlugin {
 public:
  class Destination {
   public:
    virtual ~Destination() = default;
    virtual void init(const Activity& activity, const std::string& channelId, const std::string& appKey) = 0;
  };
  static void SetDestination(std::shared_ptr<Destination> destination);

  static void init(const Activity& activity, const std::string& channelId, const std::string& appKey);
};

// Device parameters for the ad-fraud checks of the own tracker.
class AHPlugin {
 public:
  class Destination {
   public:
    virtual ~Destination() = default;
    virtual void init() = 0;
    // A JSON object text.
    virtual std::string getAHParams() = 0;
  };
  static void SetDestination(std::shared_ptr<Destination> destination);

  static AHPlugin& getInstance();
  void init();
  // Without a destination: {"os", "osVersion", "language", "country",
  // "screenWidth", "screenHeight", "dpi"} of this desktop.
  std::string getAHParams();
  bool initialised() const { return initialised_; }

 private:
  bool initialised_ = false;
};

// The callback of the native-ad plugin: a native ad finished loading.
class TopOnNativeListener {
 public:
  virtual ~TopOnNativeListener() = default;
  virtual void onNativeLoadOver(bool isSuccessed) = 0;
};

// Where the desktop's native-ad source reports its loads (the ads code sets
// the listener; its desktop ad network calls NativeLoadOver).
class TopOnNative {
 public:
  static void setListener(std::shared_ptr<TopOnNativeListener> listener);
  // Calls the listener, if any; false when there is none.
  static bool NativeLoadOver(bool isSuccessed);
};

// Clears every destination and listener above (tests).
void ResetSdkPlugins();

}  // namespace engine::native
