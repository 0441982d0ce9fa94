#pragma once
// MonoSingleton<T>: one T component, found in the scene or created on an
// object named after T's class under the persistent "UIFramework" object.
//
//   class GameUIManager : public orvia::uiframework::MonoSingleton<GameUIManager> {
//    public:
//     ORVIA_CLASS_NAME(GameUIManager)
//     void Init() override { ... }
//   };
#include "platform/scene.h"
#include "ui/singleton_common.h"

namespace orvia::uiframework {

template <class T>
class MonoSingleton : public engine::Component {
 public:
  static T* GetInstance() {
    if (instance) return instance.get();
    instance = engine::Scene::Current().FindObjectOfType<T>();
    if (!instance) {
      engine::GameObject* go = engine::GameObject::Create(TypeName<T>::Class());
      engine::Ref<engine::GameObject> alive(go);
      instance = AttachSurviving<T>(go);  // runs the creation step at once
      if (alive) go->SetParent(FindOrCreatePersistentRoot("UIFramework"));
    }
    return instance.get();
  }

  static void DestroyInstance() {
    if (T* t = instance.get()) engine::Destroy(t->gameObject());
    instance.reset();
  }

  // Start-up work of the manager; runs once per T that comes to life.
  virtual void Init() {}
  // Destruction hook: override OnDestroy() (empty here).

 protected:
  // The creation step. Final so that no subclass can skip it; use Init().
  void Awake() final {
    T* self = static_cast<T*>(this);
    bool duplicate = instance && instance->gameObject() != gameObject();
    if (!duplicate && !instance) instance = self;
    gameObject()->persistent(true);
    Init();
    // Last: outside play mode the destruction is immediate, and nothing may
    // touch this object after it.
    if (duplicate) engine::Destroy(gameObject());
  }

  static inline engine::Ref<T> instance;
};

}  // namespace orvia::uiframework
