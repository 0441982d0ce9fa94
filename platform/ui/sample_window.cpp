/*
 * Runs a demo: a window built from a template, balls bouncing inside the camera's view, and a
 * script that plays the window by frame number. Opening the window registers its controller before
 * the template is instantiated; Start() then connects the controls that were bound and fills the
 * list. The script sends pointer and key input through the EventSystem, and its steps build on
 * each other: a press, its moves and its release must come in frame order.
 */
#include "platform/ui/sample_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/ui/event_system.h"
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

// SampleAutoplayStep() uses the controls without testing them, so this should hold before the
// script runs; Start() and Update() cope with missing ones.
bool SampleWindowCtrl::complete() const {
  return title && playBtn && playLabel && volume && volumeLabel && sound && nameInput && list && progress;
}

void SampleWindowCtrl::Start() {
  // The listeners here capture a bare `this`, so they must not fire once the controller is gone.
  if (playBtn)
    playBtn->onClick.AddListener([this] {
      ++clicks;
      if (playLabel) playLabel->text("Play ×" + std::to_string(clicks));
      log += "click play (" + std::to_string(clicks) + ")\n";
    });
  if (volume) {
    auto show = [this](float v) {
      char buf[48];
      // Rounds instead of cutting off: 0.456 shows as 46, not 45.
      std::snprintf(buf, sizeof buf, "Volume %d%%", static_cast<int>(std::lround(v * 100)));
      if (volumeLabel) volumeLabel->text(buf);
    };
    // Fills the label at once; the listener alone would leave it untouched until the first change.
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
      // Ends the list early if the item cannot be made; the content is then sized for the rows
      // already placed.
      if (!item) break;
      auto* rt = item->GetComponent<RectTransform>();
      float h = rt ? rt->sizeDelta().y : 100;
      // Y points up, so rows go down by negative offsets. With a height of 100 they sit at 0,
      // -112, -224.
      if (rt) rt->anchoredPosition({0, -y});
      y += h + 12;
      if (GameObject* label = item->Find("Label"))
        if (auto* t = label->GetComponent<Text>())
          t->text("<color=#FFD54A>#" + std::to_string(i + 1) + "</color>  " + kNames[i % 6]);
      // Bars climb from 0.1 on the first row to 1.0 on the tenth, then start over.
      if (GameObject* fill = item->Find("Bar/Fill"))
        if (auto* img = fill->GetComponent<Image>()) img->fillAmount((i % 10 + 1) / 10.0f);
    }
    // The height includes the gap after the last row: three rows of 100 make 336.
    content->SetSizeWithCurrentAnchors(1, y);
  }
}

void SampleWindowCtrl::Update() {
  // Fills once every 4 seconds: at 5 s, 1.25 leaves 0.25. The remainder is taken in double, so a
  // long running time does not coarsen it.
  if (progress) progress->fillAmount(static_cast<float>(std::fmod(Time::timeAsDouble() / 4.0, 1.0)));
}

void SampleBouncer::Update() {
  Camera* cam = Camera::main();
  if (!cam) return;
  // orthographicSize is half the view's height, so both values are distances from the camera to an
  // edge.
  float halfH = cam->orthographicSize, halfW = halfH * cam->aspect();
  Vec3 c = cam->transform().position();
  Vec3 p = transform().position();
  p.x += velocity.x * Time::deltaTime();
  p.y += velocity.y * Time::deltaTime();
  if (p.x < c.x - halfW + radius || p.x > c.x + halfW - radius) velocity.x = -velocity.x;
  if (p.y < c.y - halfH + radius || p.y > c.y + halfH - radius) velocity.y = -velocity.y;
  // Puts the ball back on the border after the flip. Left outside, it could still be beyond the
  // edge next frame and flip again, sticking there. std::clamp needs low <= high, so the view must
  // be at least two radii wide and high.
  p.x = std::clamp(p.x, c.x - halfW + radius, c.x + halfW - radius);
  p.y = std::clamp(p.y, c.y - halfH + radius, c.y + halfH - radius);
  transform().position(p);
}

SampleWindowCtrl* BuildSampleScene() {
  GameObject* camGo = GameObject::Create("Main Camera");
  camGo->tag = "MainCamera";
  camGo->transform().localPosition({0, 0, -10});
  camGo->AddComponent<Camera>()->backgroundColor = {0.06f, 0.08f, 0.14f, 1};
  static const Color kColors[] = {{1, 0.84f, 0.29f, 1}, {0.24f, 0.65f, 0.96f, 1}, {0.27f, 0.83f, 0.6f, 1},
                                  {0.96f, 0.42f, 0.42f, 1}};
  for (int i = 0; i < 8; ++i) {
    GameObject* ball = GameObject::Create("ball" + std::to_string(i));
    ball->transform().localPosition({-4.0f + i * 1.1f, -8.0f + i * 2.0f, 0});
    auto* sr = ball->AddComponent<SpriteRenderer>();
    sr->sprite = "Sprites/ball";
    sr->color = kColors[i % 4];
    auto* b = ball->AddComponent<SampleBouncer>();
    // Even balls start to the left, odd ones to the right, each faster than the last: ball 0 gets
    // (-1.5, 2), ball 7 gets (3.6, 3.75).
    b->velocity = {(i % 2 ? 1.0f : -1.0f) * (1.5f + 0.3f * i), 2.0f + 0.25f * i};
  }
  return OpenSampleWindow();
}

namespace {
Vec2 ScreenCenter(Component* c) {
  // Lays out first, so the corners include changes made earlier in this frame.
  Canvas::ForceUpdateCanvases();
  auto* rt = c->GetComponent<RectTransform>();
  Canvas* canvas = Canvas::Of(c->gameObject());
  if (!rt || !canvas) return {};
  auto k = rt->GetWorldCorners();
  // The midpoint of two opposite corners is the centre even when the rect is rotated.
  return canvas->WorldToScreen((k[0] + k[2]) * 0.5f);
}
}  // namespace

// Expects to be called once per frame with a rising number, since the cases match exact frames.
// Returns an empty string when there is nothing to report.
std::string SampleAutoplayStep(SampleWindowCtrl& w, int frame) {
  EventSystem& es = EventSystem::Current();
  auto click = [&](Component* c) {
    Vec2 p = ScreenCenter(c);
    es.PointerDown(p);
    es.PointerUp(p);
  };
  char buf[160];
  switch (frame) {
    case 10:
    case 20:
      click(w.playBtn);
      return "autoplay: click Play";
    case 30: {  // press at 20 % of the slider, drag over 10 frames to 80 %
      // World bounds are passed on as screen positions, which fits an overlay canvas, where one
      // world unit is one pixel.
      Rect r = w.volume->GetComponent<RectTransform>()->WorldBounds();
      es.PointerDown({r.x + r.width * 0.2f, r.center().y});
      return "autoplay: press the volume slider at 20%";
    }
    case 50: {
      Rect r = w.volume->GetComponent<RectTransform>()->WorldBounds();
      es.PointerMove({r.x + r.width * 0.8f, r.center().y});
      es.PointerUp({r.x + r.width * 0.8f, r.center().y});
      std::snprintf(buf, sizeof buf, "autoplay: release the slider at 80%%: value %.2f", w.volume->value());
      return buf;
    }
    case 60:
      click(w.sound);
      return std::string("autoplay: click Sound: ") + (w.sound->isOn() ? "on" : "off");
    case 70:
      click(w.nameInput);
      es.TextInput("Ada ");
      es.TextInput("你好");
      return "autoplay: type into the name field";
    case 80:
      es.KeyDown(Key::Return);
      return "autoplay: press Return: name \"" + w.nameInput->text() + "\"";
    case 90: {
      Vec2 p = ScreenCenter(w.list);
      // The pointer stays down until frame 100, so the moves in between belong to this one press.
      es.PointerDown(p);
      return "autoplay: press the list";
    }
    case 200:
      std::snprintf(buf, sizeof buf, "autoplay: list scrolled to %.0f units, speed %.0f units/s",
                    w.list->content->anchoredPosition().y, w.list->velocity.y);
      return buf;
    default:
      break;
  }
  if (frame > 30 && frame < 50) {  // slider drag
    Rect r = w.volume->GetComponent<RectTransform>()->WorldBounds();
    // Frame 40 gives 0.2 + 0.6 * 10 / 20 = 0.5 of the width, and frame 49 gives 0.77; frame 50
    // completes the way to 0.8.
    es.PointerMove({r.x + r.width * (0.2f + 0.6f * (frame - 30) / 20.0f), r.center().y});
  }
  if (frame > 90 && frame <= 100) {  // a quick upward fling, released while moving
    Vec2 p = ScreenCenter(w.list);
    // Rises 25 pixels a frame from the list's centre: 25 at frame 91, 250 at frame 100. The centre
    // is that of the list, not of its moving content.
    p.y += 25.0f * (frame - 90);
    es.PointerMove(p);
    if (frame == 100) {
      es.PointerUp(p);
      std::snprintf(buf, sizeof buf, "autoplay: fling the list: speed %.0f units/s", w.list->velocity.y);
      return buf;
    }
  }
  return {};
}

void RegisterSampleWindow() {
  // Makes repeated calls harmless, as every OpenSampleWindow() comes through here.
  if (Templates::IsComponentRegistered("SampleWindowCtrl")) return;
  Templates::RegisterComponent<SampleWindowCtrl>("SampleWindowCtrl", [](SampleWindowCtrl& c, PropertyReader& r) {
    r.Get("listItems", c.listItems);
  });
}

SampleWindowCtrl* OpenSampleWindow(GameObject* parent) {
  RegisterSampleWindow();
  GameObject* go = Templates::Instantiate("UI/SampleWindow", parent);
  return go ? go->GetComponent<SampleWindowCtrl>() : nullptr;
}

}  // namespace engine
