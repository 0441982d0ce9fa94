#pragma once
// The SDK layer's singleton policy: one T component, found in the scene or
// created on a persistent root object named after T's class. A second T that
// comes to life removes itself (the component, not its object).
#include <string>

#include "platform/log.h"
#include "platform/scene.h"
#include "ui/singleton_common.h"

namespace OrviaGames::Singleton {

template <class T>
class SingletonComponent : public engine::Component {
 public:
  static T* Instance() { return CreateInstance(); }

  static T* CreateInstance() {
    if (!instance) instance = engine::Scene::Current().FindObjectOfType<T>();
    if (!instance) {
      std::string name = orvia::TypeName<T>::Class();
      engine::Log::Info("Create singleton object: " + name);
      engine::GameObject* go = engine::GameObject::Create(name);
      go->persistent(true);
      instance = orvia::AttachSurviving<T>(go);
      if (!instance) {
        engine::Log::Warning("Can't find singleton object: " + name);
        engine::Log::Error("Can't create singleton object: " + name);
        return nullptr;
      }
    }
    return instance.get();
  }

  static bool IsInstantiated() { return static_cast<bool>(instance); }

  // Start-up work; runs only on the component that won the slot.
  virtual void InitValidly() {}

 protected:
  // The creation step. Final so that no subclass can skip it; use InitValidly().
  void Awake() final {
    if (CheckInstance()) InitValidly();
  }

  bool CheckInstance() {
    if (!instance) {
      instance = static_cast<T*>(this);
      DontDestroyOnLoad();
      return true;
    }
    if (Instance() == static_cast<T*>(this)) return true;
    engine::Destroy(this);
    return false;
  }

  void DontDestroyOnLoad() { gameObject()->persistent(true); }

  static inline engine::Ref<T> instance;
};

}  // namespace OrviaGames::Singleton
