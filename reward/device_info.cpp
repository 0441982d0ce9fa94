/*
 * Answers each device fact from its installed provider, or from a built-in answer when there is
 * none. The providers sit in one map behind a mutex, which Get holds only while it looks one up.
 */
#include "reward/device_info.h"

#include "platform/game_plugin.h"

#include <sys/utsname.h>

#include <map>
#include <mutex>


namespace {

struct State {
  std::mutex mutex;
  std::map<DeviceInfo::Fact, DeviceInfo::Provider> providers;
};
State& S() {
  // Never destroyed, so a thread still asking while the program exits finds the map and its mutex
  // intact.
  static State* s = new State();
  return *s;
}

std::string Desktop(DeviceInfo::Fact fact) {
  // If uname fails, the model and the system come back empty and the other facts are unaffected.
  utsname u{};
  bool haveUname = uname(&u) == 0;
  switch (fact) {
    case DeviceInfo::Fact::DeviceModel: return haveUname ? std::string(u.machine) : "";
    case DeviceInfo::Fact::OperatingSystem:
      return haveUname ? std::string(u.sysname) + " " + u.release : "";
    case DeviceInfo::Fact::Internet: return "ReachableViaLocalAreaNetwork";
    case DeviceInfo::Fact::AndroidID: return GamePlugin::GetAndroidID();
    case DeviceInfo::Fact::IMEI: return GamePlugin::GetIMEI();
    case DeviceInfo::Fact::OAID: return GamePlugin::GetOAID();
    case DeviceInfo::Fact::Device:
#if defined(__ANDROID__)
      return "android";
#elif defined(__EMSCRIPTEN__)
      return "web";
#else
      return "desktop";
#endif
  }
  return "";
}

}  // namespace

std::string DeviceInfo::Get(Fact fact) {
  // The provider is copied out and called after the lock is released, so a slow one does not hold
  // up other threads and one that itself calls DeviceInfo does not deadlock.
  Provider provider;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto it = S().providers.find(fact);
    if (it != S().providers.end()) provider = it->second;
  }
  if (!provider) return Desktop(fact);
  try {
    return provider();
  } catch (...) {
    // Native code behind a provider must not stop the caller; the identifier is simply unknown.
    return "";
  }
}

void DeviceInfo::SetProvider(Fact fact, Provider provider) {
  std::lock_guard<std::mutex> lock(S().mutex);
  if (provider)
    S().providers[fact] = std::move(provider);
  else
    S().providers.erase(fact);
}

void DeviceInfo::ResetProviders() {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().providers.clear();
}
