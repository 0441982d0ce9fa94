/*
 * Forwards the analytics and ads calls to whichever destination is installed for each SDK. All
 * destinations and the native-ad listener are shared pointers in one State behind a mutex; Set
 * replaces one and Get copies one out, so the forwarded call runs without the lock. With no
 * destination, the ThinkingData and Umeng calls end as a log line, while AH builds its parameters
 * from GamePlugin and Screen.
 */
#include "platform/native/sdk_plugins.h"

#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/application.h"
#include "platform/log.h"
#include "platform/native/device_plugin.h"

namespace engine::native {

namespace {

struct State {
  std::mutex mutex;
  std::shared_ptr<ThinkingDataPlugin::Destination> thinkingData;
  std::shared_ptr<UmengPlugin::Destination> umeng;
  std::shared_ptr<AHPlugin::Destination> ah;
  std::shared_ptr<TopOnNativeListener> topOn;
};

State& S() {
  static State s;
  return s;
}

// The member pointer picks the slot, so one function serves all four. The returned copy keeps the
// destination alive for the whole call, even if another thread replaces it meanwhile.
template <class T>
std::shared_ptr<T> Get(std::shared_ptr<T> State::*slot) {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().*slot;
}

template <class T>
void Set(std::shared_ptr<T> State::*slot, std::shared_ptr<T> value) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().*slot = std::move(value);
}

// Device facts answered without an AH destination. Each is best effort: a
// fact the desktop cannot give is left out, never a reason to fail.
std::string DesktopAHParams() {
  // The ordered variant keeps the keys in the order they are added, so "os" comes first in the
  // text.
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  params["os"] = "Linux";
  // A throw ends the block but keeps what was already added: if GetLanguage fails, "osVersion"
  // stays and "language" and "country" are left out. The screen facts follow either way.
  try {
    GamePlugin& p = GamePlugin::getInstance();
    params["osVersion"] = p.GetOSVersion();
    params["language"] = p.GetLanguage();
    params["country"] = p.GetCountry();
  } catch (const std::exception& e) {
    Log::Warning(std::string("AHPlugin: device facts incomplete: ") + e.what());
  }
  params["screenWidth"] = Screen::width();
  params["screenHeight"] = Screen::height();
  params["dpi"] = Screen::dpi();
  return params.dump();
}

}  // namespace

void ThinkingDataPlugin::SetDestination(std::shared_ptr<Destination> destination) {
  Set(&State::thinkingData, std::move(destination));
}

void ThinkingDataPlugin::init(const Activity& activity, const std::string& appKey, const std::string& serverUrl,
                              const std::string& userId) {
  if (auto d = Get(&State::thinkingData))
    d->init(activity, appKey, serverUrl, userId);
  else
    Log::Info("ThinkingDataPlugin.init: no destination; its events stay on this machine");
}

// Without a destination only the event's name is logged, not its payload.
void ThinkingDataPlugin::track(const std::string& eventName, const std::string& payloadJson) {
  if (auto d = Get(&State::thinkingData))
    d->track(eventName, payloadJson);
  else
    Log::Info("ThinkingDataPlugin.track: no destination for " + eventName);
}

void ThinkingDataPlugin::userSet(const std::string& propertiesJson) {
  if (auto d = Get(&State::thinkingData))
    d->userSet(propertiesJson);
  else
    Log::Info("ThinkingDataPlugin.userSet: no destination");
}

void UmengPlugin::SetDestination(std::shared_ptr<Destination> destination) { Set(&State::umeng, std::move(destination)); }

void UmengPlugin::init(const Activity& activity, const std::string& channelId, const std::string& appKey) {
  if (auto d = Get(&State::umeng))
    d->init(activity, channelId, appKey);
  else
    Log::Info("UmengPlugin.init: no destination (channel " + channelId + ")");
}

void AHPlugin::SetDestination(std::shared_ptr<Destination> destination) { Set(&State::ah, std::move(destination)); }

AHPlugin& AHPlugin::getInstance() {
  static AHPlugin instance;
  return instance;
}

// Counts as initialised even without a destination, but not when the destination's init throws,
// since the flag is set after it.
void AHPlugin::init() {
  if (auto d = Get(&State::ah)) d->init();
  initialised_ = true;
}

// A destination's answer is returned whole; the desktop facts are not merged into it.
std::string AHPlugin::getAHParams() {
  if (auto d = Get(&State::ah)) return d->getAHParams();
  return DesktopAHParams();
}

void TopOnNative::setListener(std::shared_ptr<TopOnNativeListener> listener) { Set(&State::topOn, std::move(listener)); }

// The result says whether a listener was called, not whether the ad loaded: a failed load with a
// listener set still returns true.
bool TopOnNative::NativeLoadOver(bool isSuccessed) {
  auto l = Get(&State::topOn);
  if (!l) return false;
  l->onNativeLoadOver(isSuccessed);
  return true;
}

void ResetSdkPlugins() {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().thinkingData.reset();
  S().umeng.reset();
  S().ah.reset();
  S().topOn.reset();
  // Assigning a fresh value clears the initialised flag in place, so references from getInstance()
  // stay valid.
  AHPlugin::getInstance() = AHPlugin();
}

}  // namespace engine::native
