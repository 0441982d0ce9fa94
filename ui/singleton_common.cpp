/*
 * Managers share a parent by looking it up by name on each call; no pointer is cached.
 */
#include "ui/singleton_common.h"

#include "platform/scene.h"

namespace orvia {

engine::GameObject* FindOrCreatePersistentRoot(const std::string& name) {
  engine::GameObject* root = engine::Scene::Current().Find(name);
  if (!root) {
    root = engine::GameObject::Create(name);
    root->persistent(true);
  }
  return root;
}

}  // namespace orvia
