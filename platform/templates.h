#pragma once
// Object templates by resource path ("LanguageLocalizationManager",
// "UI/PauseWindow"). A template is a builder that fills a fresh root object
// with its children and components; Instantiate makes one copy per call.
// Loading templates from data files registers builders here too, so callers
// only ever ask by path.
#include <functional>
#include <string>

namespace engine {

class GameObject;

class Templates {
 public:
  // Fills `root` (already named after the template) with the template's content.
  using Builder = std::function<void(GameObject& root)>;

  // Replaces any template registered under the same path.
  static void Register(const std::string& path, Builder builder);
  static void Unregister(const std::string& path);
  static bool Contains(const std::string& path);

  // A new copy named after the last path segment, under `parent` (a root
  // when null); null when no template has that path.
  static GameObject* Instantiate(const std::string& path, GameObject* parent = nullptr);
};

}  // namespace engine
