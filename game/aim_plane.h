#pragma once
// The super-aim panel of the HUD: shown while super aim runs, counting the
// time left down as "mm:ss".
#include <memory>
#include <string>

#include "platform/scene.h"
#include "ui/fevent.h"

class AimPlane : public engine::Component {
 public:
  std::string countTimer;               // the text shown
  engine::GameObject* allChild = nullptr;  // the panel's content

  void Awake() override;
  void OnDestroy() override;
  void Refresh();

  // Two-digit minutes and whole seconds: 299.7 s -> "04:59".
  static std::string FormatTime(float seconds);

 private:
  std::shared_ptr<orvia::uiframework::IRelease> subscription_;
};
