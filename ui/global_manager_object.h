#pragma once
// GlobalManagerObject<T>: one T made from the object template whose resource
// path is T's class name, living under the persistent "GameManagers" object.
// A missing template is not fatal: the error is logged and the next call
// tries again.
#include <string>

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/templates.h"
#include "ui/singleton_common.h"

template <class T>
class GlobalManagerObject : public engine::Component {
 public:
  static T* GetInstance() {
    if (s_instance) return s_instance.get();
    std::string name = orvia::TypeName<T>::Class();
    engine::Ref<engine::GameObject> copy = engine::Templates::Instantiate(name);
    T* found = copy ? copy->GetComponent<T>() : nullptr;
    if (!found) {
      // A copy without a T is of no use; don't leave it lying in the scene.
      if (copy) engine::DestroyImmediate(copy.get());
      engine::Log::Error("Prefab for game manager " + name + " is not found");
      return nullptr;
    }
    copy->SetParent(orvia::FindOrCreatePersistentRoot("GameManagers"));
    s_instance = found;
    return s_instance.get();
  }

 protected:
  static inline engine::Ref<T> s_instance;
};
