#pragma once
// What both localization managers share beyond the table: the singleton
// policy (one copy of the object template named after the class, under
// "GameManagers"), the template itself, and the one-call lookup the screens
// use.
#include <string>

#include "platform/scene.h"
#include "platform/templates.h"
#include "screens/localization_table.h"
#include "ui/global_manager_object.h"
#include "ui/singleton_common.h"

// T provides static bool TemplateRegistered(), defined in its own source file
// beside the static registration: calling it from GetInstance() makes every
// program that looks the manager up link that file, and so the template.
template <class T>
class LocalizationManagerObject : public GlobalManagerObject<T>, public LocalizationTableBase {
 public:
  static T* GetInstance() {
    static_cast<void>(T::TemplateRegistered());
    return GlobalManagerObject<T>::GetInstance();
  }

  // The object template: a root object carrying the manager. Registered when
  // the program starts; again after a test removed it.
  static void RegisterTemplate() {
    engine::Templates::Register(orvia::TypeName<T>::Class(),
                                [](engine::GameObject& root) { root.template AddComponent<T>(); });
  }

  // GetString(key) of the instance; "String not found!" without one.
  static std::string Localize(const std::string& key) {
    T* manager = GetInstance();
    return manager ? manager->GetString(key) : kNotFound;
  }

 protected:
  explicit LocalizationManagerObject(Settings settings) : LocalizationTableBase(std::move(settings)) {}
};
