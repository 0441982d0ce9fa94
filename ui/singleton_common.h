#pragma once
// Pieces shared by the singleton bases: a type's class name as the game spells
// it (object names and log lines must read "GameUIManager", never a mangled
// compiler name) and the persistent parent objects found again by name.
#include <string>

#include "platform/scene.h"

namespace orvia {

// A type names itself with static ClassName() (and FullTypeName() when its
// qualified name differs), or this trait is specialised for it.
template <class T>
struct TypeName {
  static std::string Class() {
    static_assert(requires { T::ClassName(); },
                  "give the type a static ClassName() or specialise orvia::TypeName<T>");
    return T::ClassName();
  }
  static std::string Full() {
    if constexpr (requires { T::FullTypeName(); })
      return T::FullTypeName();
    else
      return Class();
  }
};

// The root object `name`, created and marked persistent when absent.
engine::GameObject* FindOrCreatePersistentRoot(const std::string& name);

// Attaches a new T to `go` and answers it; null when its own start-up got it
// (or its object) destroyed, so callers never keep a dangling pointer.
template <class T>
T* AttachSurviving(engine::GameObject* go) {
  engine::Ref<engine::GameObject> alive(go);
  go->AddComponent<T>();
  return alive ? alive->GetComponent<T>() : nullptr;
}

}  // namespace orvia

// Inside a class body: static ClassName() answering the class's own name.
#define ORVIA_CLASS_NAME(Name) \
  static std::string ClassName() { return #Name; }
