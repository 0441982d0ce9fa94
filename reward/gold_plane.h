#pragma once
// A gold display: the balance and a button that opens the gold overview.
// Several may be on screen; gold flights land on the newest one's button.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/templates.h"
#include "platform/ui/graphics.h"
#include "platform/ui/widgets.h"
#include "ui/fevent.h"

class GoldPlane : public engine::TemplateController {
 public:
  engine::GameObject* allObj = nullptr;
  engine::Text* moneyNum = nullptr;
  engine::Button* showBtn = nullptr;
  engine::Button* show2Btn = nullptr;
  bool isInit = false;
  void BindFields() override {
    Bind("allObj", allObj);
    Bind("moneyNum", moneyNum);
    Bind("showBtn", showBtn);
    Bind("show2Btn", show2Btn);
  }

  // Every live display, oldest first.
  static const std::vector<GoldPlane*>& InstanceList();
  // Once, after login (or when enabled while connected): shown when the
  // record's abroad_isGoldPlaneEnable is on.
  void Init();
  // Init for every display (the reward core calls it after each login).
  static void InitAll();
  void RefreshMoney();
  // Where gold flights land: the button.
  engine::GameObject* GetRedMoveEndTransform() const;

  // Opens the gold overview (the screens install it).
  static std::function<void()>& openGoldInfo();
  // The analytics event of a press (the tracking tier installs it).
  static std::function<void(const std::string&, const std::map<std::string, std::string>&)>& track();

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void OnShow();
  std::shared_ptr<orvia::uiframework::IRelease> goldToken_;
};
