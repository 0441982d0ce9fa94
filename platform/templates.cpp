#include "platform/templates.h"

#include <map>

#include "platform/scene.h"

namespace engine {

namespace {
std::map<std::string, Templates::Builder>& Registry() {
  static auto* registry = new std::map<std::string, Templates::Builder>();
  return *registry;
}
}  // namespace

void Templates::Register(const std::string& path, Builder builder) { Registry()[path] = std::move(builder); }

void Templates::Unregister(const std::string& path) { Registry().erase(path); }

bool Templates::Contains(const std::string& path) { return Registry().count(path) != 0; }

GameObject* Templates::Instantiate(const std::string& path, GameObject* parent) {
  auto it = Registry().find(path);
  if (it == Registry().end() || !it->second) return nullptr;
  // Copy the builder: it may register or unregister templates itself.
  Builder build = it->second;
  size_t slash = path.rfind('/');
  GameObject* root = GameObject::Create(slash == std::string::npos ? path : path.substr(slash + 1), parent);
  Ref<GameObject> alive(root);
  build(*root);
  return alive.get();
}

}  // namespace engine
