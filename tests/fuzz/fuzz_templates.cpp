// Object template files (windows under assets/UI/, pooled objects under
// assets/Prefabs/): parsed, built under a canvas with the engine's widgets,
// the game's label components and a controller that binds fields by name,
// run for a frame and destroyed. A template that fails must leave no object
// behind; one that builds must go away whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/templates.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"
#include "screens/language_localization_manager.h"
#include "screens/local_language_localization_manager.h"
#include "screens/localized_text.h"
#include "ui/ui_ctrl_base.h"

namespace {

using namespace engine;

// Binds one field of each kind a window controller uses.
class FuzzCtrl : public TemplateController {
 public:
  void BindFields() override {
    Bind("button", button);
    Bind("text", text);
    Bind("object", object);
    Bind("images", images);
  }
  Button* button = nullptr;
  Text* text = nullptr;
  GameObject* object = nullptr;
  std::vector<Image*> images;
  int number = 0;
  std::string label;
};

GameObject* TheCanvas() {
  static GameObject* root = [] {
    Log::SetEcho(false);
    Engine::Instance().Reset();
    Application::Reset();
    PlayerPrefs::UseMemoryStore();
    Screen::SetSize(1080, 1920);
    orvia::uiframework::RegisterUIFrameworkComponents();
    RegisterLabelComponents();
    Templates::RegisterComponent<FuzzCtrl>("FuzzCtrl", [](FuzzCtrl& c, PropertyReader& r) {
      r.Get("number", c.number);
      r.Get("label", c.label);
    });
    // The label components' managers live beside the windows, made on first
    // use: made here, so that an object count before and after a build only
    // sees the build.
    orvia::LanguageLocalizationManager::GetInstance();
    LocalLanguageLocalizationManager::GetInstance();
    GameObject* go = CreateUIObject("Canvas", nullptr);
    go->AddComponent<engine::Canvas>();
    go->AddComponent<CanvasScaler>();
    Engine::Instance().Step(0);
    return go;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GameObject* root = TheCanvas();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t before = Scene::Current().objectCount();
  std::shared_ptr<Template> parsed = Templates::Parse("UI/Fuzz", text);
  GameObject* built = parsed ? parsed->Instantiate(root) : nullptr;
  if (!built) {
    if (Scene::Current().objectCount() != before) std::abort();  // a failed build left objects behind
    return 0;
  }
  Engine::Instance().Step(1.0 / 60);
  DestroyImmediate(built);
  Engine::Instance().Step(0);
  if (Scene::Current().objectCount() != before) std::abort();  // the tree did not go away whole
  return 0;
}
