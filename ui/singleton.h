#pragma once
// The core library's singleton policies:
//  - Singleton<T> / Manager<T>: a plain object made on first use.
//  - SingletonComponent<T>: one T component found in the scene or created on a
//    root object "(singleton) <full type name>", looked up under a lock, and
//    never re-created once destroyed while the application shuts down.
#include <atomic>
#include <mutex>
#include <string>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "ui/singleton_common.h"

namespace orvia {

template <class T>
class Singleton {
 public:
  static T& Instance() { return *Slot(); }

 protected:
  Singleton() = default;
  ~Singleton() = default;

 private:
  // Made on first use; never destroyed, so nothing torn down at exit can
  // reach a dead instance.
  static T* Slot() {
    static T* _instance = new T();
    return _instance;
  }
};

class IManager {
 public:
  virtual ~IManager() = default;
  virtual void Init() = 0;
};

template <class T>
class Manager : public Singleton<T>, public IManager {
 public:
  void Init() override {}
};

template <class T>
class SingletonComponent : public engine::Component {
  static bool ResetWithEngine();

 public:
  // Must be called on the main thread: the lookup walks the scene.
  static T* Instance() {
    if (applicationIsQuitting) {
      engine::Log::Warning("[Singleton] Instance '" + TypeName<T>::Full() +
                           "' already destroyed on application quit. Won't create again - returning null.");
      return nullptr;
    }
    std::lock_guard<std::recursive_mutex> hold(_lock);
    engine::Scene& scene = engine::Scene::Current();
    if (!_instance) _instance = scene.FindObjectOfType<T>();
    if (scene.FindObjectsOfType<T>().size() > 1) {
      engine::Log::Error(
          "[Singleton] Something went really wrong  - there should never be more than 1 singleton! Reopening the "
          "scene might fix it.");
      return _instance.get();
    }
    if (!_instance) {
      engine::GameObject* go = engine::GameObject::Create();
      _instance = AttachSurviving<T>(go);
      if (_instance) {
        go->name("(singleton) " + TypeName<T>::Full());
        // The engine has no editor-only hide flags; outside play mode the
        // object is simply left non-persistent.
        if (scene.isPlaying()) go->persistent(true);
      }
    }
    return _instance.get();
  }

 protected:
  void Awake() final {
    applicationIsQuitting = false;
    OnSingletonAwake();
  }
  void OnDestroy() final {
    applicationIsQuitting = true;
    OnSingletonDestroy();
  }
  virtual void OnSingletonAwake() {}
  virtual void OnSingletonDestroy() {}

  static inline engine::Ref<T> _instance;
  // Recursive: T's own creation may ask for Instance again on this thread.
  static inline std::recursive_mutex _lock;
  static inline std::atomic<bool> applicationIsQuitting{ResetWithEngine()};
};

// A reset engine is a fresh start, not a quitting application.
template <class T>
bool SingletonComponent<T>::ResetWithEngine() {
  engine::Engine::Instance().AddResetHook([] { applicationIsQuitting = false; });
  return false;
}

}  // namespace orvia
