#pragma once
// The toolkit's sample window (assets/UI/SampleWindow): a panel with a title,
// texts in several scripts, a button, a slider, a toggle, an input field, a
// radial progress ring and a scroll list filled from Prefabs/SampleListItem.
// The desktop app shows it until the game's own windows exist; tests and the
// benchmark use it as a realistic tree.
#include <string>

#include "platform/templates.h"
#include "platform/ui/graphics.h"
#include "platform/ui/widgets.h"

namespace engine {

class SampleWindowCtrl : public TemplateController {
 public:
  Text* title = nullptr;
  Button* playBtn = nullptr;
  Text* playLabel = nullptr;
  Slider* volume = nullptr;
  Text* volumeLabel = nullptr;
  Toggle* sound = nullptr;
  InputField* nameInput = nullptr;
  ScrollRect* list = nullptr;
  Image* progress = nullptr;
  int listItems = 20;

  int clicks = 0;
  std::string log;  // what happened, one line per event (the headless run prints it)

  void BindFields() override;
  void Start() override;
  void Update() override;
  bool complete() const;  // every field bound
};

// A ball that drifts and bounces inside the main camera's view: world
// sprites drawn under the sample window.
class SampleBouncer : public Component {
 public:
  Vec2 velocity{2.2f, 3.1f};
  float radius = 0.5f;
  void Update() override;
};

// Builds the sample scene: a main camera, a few world balls and the window.
SampleWindowCtrl* BuildSampleScene();

// Scripted input for a run without a person: clicks, a slider drag, the
// toggle, typing into the name field, a list fling, at fixed frames through
// the event system as a pointer would. Returns what it did at this frame.
std::string SampleAutoplayStep(SampleWindowCtrl& w, int frame);
// The frame after which the script has nothing more to do.
constexpr int kSampleAutoplayFrames = 240;

// Registers SampleWindowCtrl with the template registry (idempotent).
void RegisterSampleWindow();
// Instantiates the sample window; null when its template is missing or broken.
SampleWindowCtrl* OpenSampleWindow(GameObject* parent = nullptr);

}  // namespace engine
