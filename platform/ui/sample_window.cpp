#include "platform/ui/sample_window.h"

#include <cmath>
#include <cstdio>

#include "platform/engine.h"
#include "platform/log.h"

namespace engine {

void SampleWindowCtrl::BindFields() {
  Bind("title", title);
  Bind("playBtn", playBtn);
  Bind("playLabel", playLabel);
  Bind("volume", volume);
  Bind("volumeLabel", volumeLabel);
  Bind("sound", sound);
  Bind("nameInput", nameInput);
  Bind("list", list);
  Bind("progress", progress);
}

bool SampleWindowCtrl::complete() const {
  return title && playBtn && playLabel && volume && volumeLabel && sound && nameInput && list && progress;
}

void SampleWindowCtrl::Start() {
  if (playBtn)
    playBtn->onClick.AddListener([this] {
      ++clicks;
      if (playLabel) playLabel->text("Play ×" + std::to_string(clicks));
      log += "click play (" + std::to_string(clicks) + ")\n";
    });
  if (volume) {
    auto show = [this](float v) {
      char buf[48];
      std::snprintf(buf, sizeof buf, "Volume %d%%", static_cast<int>(std::lround(v * 100)));
      if (volumeLabel) volumeLabel->text(buf);
    };
    show(volume->value());
    volume->onValueChanged.AddListener(show);
  }
  if (sound)
    sound->onValueChanged.AddListener([this](bool on) { log += std::string("sound ") + (on ? "on" : "off") + "\n"; });
  if (nameInput)
    nameInput->onEndEdit.AddListener([this](const std::string& s) { log += "name \"" + s + "\"\n"; });
  if (list && list->content) {
    static const char* kNames[] = {"Hello", "你好", "สวัสดี", "こんにちは", "안녕하세요", "Xin chào"};
    RectTransform* content = list->content.get();
    float y = 0;
    for (int i = 0; i < listItems; ++i) {
      GameObject* item = Templates::Instantiate("Prefabs/SampleListItem", content->gameObject());
      if (!item) break;
      auto* rt = item->GetComponent<RectTransform>();
      float h = rt ? rt->sizeDelta().y : 100;
      if (rt) rt->anchoredPosition({0, -y});
      y += h + 12;
      if (GameObject* label = item->Find("Label"))
        if (auto* t = label->GetComponent<Text>())
          t->text("<color=#FFD54A>#" + std::to_string(i + 1) + "</color>  " + kNames[i % 6]);
      if (GameObject* fill = item->Find("Bar/Fill"))
        if (auto* img = fill->GetComponent<Image>()) img->fillAmount((i % 10 + 1) / 10.0f);
    }
    content->SetSizeWithCurrentAnchors(1, y);
  }
}

void SampleWindowCtrl::Update() {
  if (progress) progress->fillAmount(static_cast<float>(std::fmod(Time::timeAsDouble() / 4.0, 1.0)));
}

void RegisterSampleWindow() {
  if (Templates::IsRegistered("SampleWindowCtrl")) return;
  Templates::Register<SampleWindowCtrl>("SampleWindowCtrl", [](SampleWindowCtrl& c, PropertyReader& r) {
    r.Get("listItems", c.listItems);
  });
}

SampleWindowCtrl* OpenSampleWindow(GameObject* parent) {
  RegisterSampleWindow();
  GameObject* go = Templates::Instantiate("UI/SampleWindow", parent);
  return go ? go->GetComponent<SampleWindowCtrl>() : nullptr;
}

}  // namespace engine
