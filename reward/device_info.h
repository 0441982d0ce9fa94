#pragma once
// The device facts the reporters and trackers attach to what they send. On
// the phone they come from the engine's system information and the native
// bridge; on the desktop the model and system from uname(2) and the
// identifiers from the bridge (GamePlugin: a per-install Android ID, "" for
// IMEI and OAID where the desktop has none). Each answer is a settable provider
// so the native bridge (and tests) can supply its own. Providers may be read
// from any thread.
#include <functional>
#include <string>

class DeviceInfo {
 public:
  enum class Fact { AndroidID, IMEI, OAID, DeviceModel, OperatingSystem, Internet, Device };
  using Provider = std::function<std::string()>;

  static std::string Get(Fact fact);
  static std::string AndroidID() { return Get(Fact::AndroidID); }
  static std::string IMEI() { return Get(Fact::IMEI); }
  static std::string OAID() { return Get(Fact::OAID); }
  static std::string DeviceModel() { return Get(Fact::DeviceModel); }
  static std::string OperatingSystem() { return Get(Fact::OperatingSystem); }
  // The name of the reachability state ("ReachableViaLocalAreaNetwork").
  static std::string Internet() { return Get(Fact::Internet); }
  // The kind of device the build runs on, as the login report names it:
  // "android" on the phone, "desktop" for this build ("web" in a browser),
  // so a report server never counts desktop players as Android ones.
  static std::string Device() { return Get(Fact::Device); }

  // An empty provider restores the desktop answer.
  static void SetProvider(Fact fact, Provider provider);
  static void ResetProviders();
};
