/*
 * Runs the engine in a browser page, drawing with WebGL and taking input, canvas size and font
 * measurements from the page's script through Module.bvPage, which must exist first. RunPageApp
 * prepares the context, fonts and screen, then hands a Page to the browser's frame loop. Its Frame
 * builds the scene once the images are ready, and after that delivers input, advances the engine
 * and draws. Frame timings pile up until TakeFrameStats reports and clears them.
 */
#include "platform/web/web_app.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/application.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/widgets.h"
#include "platform/web/web_renderer.h"

namespace engine::web {
namespace {

// clang-format off
// The input page.js queued since the last call, as a JSON array; malloc'ed.
EM_JS(char*, bv_take_events, (), {
  var text = JSON.stringify(Module.bvPage.takeEvents());
  var size = lengthBytesUTF8(text) + 1, out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});
// Fits the canvas's pixels to its size on the page; answers them.
EM_JS(void, bv_fit_canvas, (int* size), {
  var s = Module.bvPage.fitCanvas();
  HEAP32[size >> 2] = s[0];
  HEAP32[(size >> 2) + 1] = s[1];
});
// Shows the phone's keyboard over the field's caret (canvas pixels, top-left
// origin), or hides it.
EM_JS(void, bv_text_input, (int on, float x, float y, float h), {
  Module.bvPage.textInput(!!on, x, y, h);
});
EM_JS(double, bv_now_ms, (), { return performance.now(); });
EM_JS(void, bv_frame_done, (int frame), { Module.bvPage.frameDone(frame); });
// clang-format on

// The browser's fonts as the engine's metrics: widths from the canvas's
// measureText at one size, scaled (the desktop measures the same way).
class PageFontMetrics final : public FontMetrics {
 public:
  // Each text is measured once per weight at size 64 and cached per unit of size: a width of 96 is
  // stored as 1.5 and answers 30 at size 20.
  float Measure(std::string_view utf8, float size, bool bold) override {
    std::string key(utf8);
    // The weight is part of the key, so bold and regular widths of the same text stay apart.
    key += bold ? '\1' : '\0';
    auto it = cache_.find(key);
    if (it == cache_.end()) {
      // A string_view need not end in a zero byte, which UTF8ToString relies on; the copy does.
      const std::string text(utf8);
      const double w = EM_ASM_DOUBLE({ return Module.bvPage.measure(UTF8ToString($0), $1, !!$2); }, text.c_str(),
                                     kMeasureSize, bold ? 1 : 0);
      // Bounds the memory that changing texts can take; dropped entries are simply measured again.
      if (cache_.size() > 20000) cache_.clear();
      it = cache_.emplace(std::move(key), static_cast<float>(w) / kMeasureSize).first;
    }
    return it->second * size;
  }
  float LineHeight(float size) override { return size * Ref().first; }
  float Ascent(float size) override { return size * Ref().second; }

 private:
  static constexpr int kMeasureSize = 64;
  // Line height and ascent per unit of size, asked from the page on first use and again only while
  // the height is not positive.
  std::pair<float, float> Ref() {
    if (ref_.first <= 0) {
      const double h = EM_ASM_DOUBLE({ return Module.bvPage.lineMetrics($0)[0]; }, kMeasureSize);
      const double a = EM_ASM_DOUBLE({ return Module.bvPage.lineMetrics($0)[1]; }, kMeasureSize);
      ref_ = {static_cast<float>(h / kMeasureSize), static_cast<float>(a / kMeasureSize)};
    }
    return ref_;
  }
  std::unordered_map<std::string, float> cache_;
  std::pair<float, float> ref_{0, 0};
};

// Letters are listed in both cases because Shift and Caps Lock change the name the browser
// reports. Unlisted names give Unknown, which Events drops.
Key KeyOf(const std::string& name) {
  static const std::pair<const char*, Key> keys[] = {
      {"Backspace", Key::Backspace}, {"Delete", Key::Delete}, {"ArrowLeft", Key::Left}, {"ArrowRight", Key::Right},
      {"Home", Key::Home},           {"End", Key::End},       {"Enter", Key::Return},   {"Escape", Key::Escape},
      {"Tab", Key::Tab},             {"a", Key::A},           {"c", Key::C},            {"v", Key::V},
      {"x", Key::X},                 {"A", Key::A},           {"C", Key::C},            {"V", Key::V},
      {"X", Key::X}};
  for (auto& [n, k] : keys)
    if (name == n) return k;
  return Key::Unknown;
}

// What must outlast RunPageApp, since the frame loop works on it after that returns. A non-empty
// build means the scene has not started; a negative lastStart means there is no earlier frame to
// measure from.
struct Page {
  PageOptions options;
  std::function<void()> build;
  std::function<void(int)> perFrame;
  std::unique_ptr<Renderer> renderer;
  PageFontMetrics fonts;
  DrawList list;
  int frame = 0;
  int canvasW = 1, canvasH = 1;
  bool textInputOn = false;
  double lastStart = -1;
  std::vector<double> work, between;  // milliseconds

  // Canvas pixels (top-left origin) to the logical screen (bottom-left).
  Vec2 ToScreen(double x, double y) const {
    const Letterbox box = Letterbox::Fit(canvasW, canvasH, options.screenWidth, options.screenHeight);
    // The canvas counts y downwards and the logical screen upwards, so y is flipped before the
    // letterbox's margin and scale are taken out. With a margin of 100 and a scale of 2, canvas x
    // 300 becomes 100. Points in the margins are not clamped and fall outside the screen.
    const float fromBottom = static_cast<float>(canvasH - y);
    return {(static_cast<float>(x) - box.x) / box.scale, (fromBottom - box.y) / box.scale};
  }

  void Events() {
    char* text = bv_take_events();
    // Parsing without exceptions turns malformed text into a value that is not an array, so the
    // batch is skipped. The result owns its data, so the buffer can be freed at once.
    nlohmann::json events = nlohmann::json::parse(text, nullptr, false);
    std::free(text);
    if (!events.is_array()) return;
    EventSystem& es = EventSystem::Current();
    for (const auto& e : events) {
      const std::string type = e.value("type", "");
      auto at = [&] { return ToScreen(e.value("x", 0.0), e.value("y", 0.0)); };
      if (type == "down") {
        es.PointerDown(at());
      } else if (type == "move") {
        es.PointerMove(at());
      } else if (type == "up") {
        es.PointerUp(at());
      } else if (type == "leave") {
        es.PointerLeave();
      } else if (type == "wheel") {
        es.Scroll(at(), {static_cast<float>(e.value("dx", 0.0)), static_cast<float>(e.value("dy", 0.0))});
      } else if (type == "key") {
        const Key k = KeyOf(e.value("key", ""));
        if (k != Key::Unknown) es.KeyDown(k, {e.value("ctrl", false), e.value("shift", false)});
      } else if (type == "text") {
        es.TextInput(e.value("text", ""));
      } else if (type == "composition") {
        es.TextEditing(e.value("text", ""), e.value("cursor", 0));
      } else if (type == "focus") {
        Application::NotifyFocus(e.value("focused", true));
      }
    }
  }

  void TextInputState() {
    EventSystem& es = EventSystem::Current();
    const bool wants = es.wantsTextInput();
    // While a field wants text the page is told every frame, so the keyboard follows the caret.
    // After that one last call hides it, and then nothing is sent.
    if (!wants && !textInputOn) return;
    textInputOn = wants;
    float x = 0, y = 0, h = 0;
    if (wants)
      if (auto* field = es.selected()->GetComponent<InputField>()) {
        const Letterbox box = Letterbox::Fit(canvasW, canvasH, options.screenWidth, options.screenHeight);
        const Rect c = field->CaretScreenRect();
        x = box.x + c.xMin() * box.scale;
        // The reverse of ToScreen, for the caret's top edge: canvas height 800, margin 100, scale
        // 2 and yMax 300 give 800 - 700 = 100 pixels from the top.
        y = static_cast<float>(canvasH) - (box.y + c.yMax() * box.scale);
        h = c.height * box.scale;
      }
    bv_text_input(wants ? 1 : 0, x, y, h);
  }

  void Frame() {
    // The scene starts once every image is decoded, so no sprite is missing
    // from the frame it first appears in.
    if (build) {
      if (!EM_ASM_INT({ return Module.bvPage.imagesReady ? 1 : 0; })) return;
      // A page's tests may prepare the game here (bv_test_set_map), before
      // the scene reads anything.
      EM_ASM({ if (typeof window.bvBeforeStart === "function") window.bvBeforeStart(Module); });
      auto first = std::move(build);
      // A moved-from function may still test as set, so it is cleared explicitly; otherwise the
      // scene could be built again next frame.
      build = nullptr;
      first();
    }
    // While held, nothing is stepped or drawn and queued input stays with the page.
    if (EM_ASM_INT({ var p = Module.bvPage; return p.holdAt >= 0 && p.frame >= p.holdAt ? 1 : 0; })) {
      lastStart = -1;  // a held stretch is not time between frames
      return;
    }
    const double start = bv_now_ms();
    if (lastStart >= 0) between.push_back(start - lastStart);
    lastStart = start;
    int size[2] = {1, 1};
    bv_fit_canvas(size);
    // At least one pixel, so the letterbox is never fitted to an empty canvas. The size must be
    // known before Events, which maps pointer positions with it.
    canvasW = std::max(1, size[0]);
    canvasH = std::max(1, size[1]);
    Events();
    // Runs after Events, so a field selected by this frame's input can bring up the keyboard at
    // once.
    TextInputState();
    if (perFrame) perFrame(frame);
    // With a fixed step each frame advances 1/60 s however long it really took, so 60 frames make
    // one second of game time.
    if (EM_ASM_INT({ return Module.bvPage.fixedStep ? 1 : 0; }))
      Engine::Instance().Step(1.0 / 60);
    else
      Engine::Instance().Tick();
    BuildDrawList(list);
    renderer->Draw(list, options.screenWidth, options.screenHeight, canvasW, canvasH);
    work.push_back(bv_now_ms() - start);
    bv_frame_done(frame);
    ++frame;
  }
};

Page* g_page = nullptr;

// Nearest-rank percentile, sorting its own copy. For ten values, p = 50 gives rank 5 and p = 99
// gives ceil(9.9) = 10, the largest. The clamp keeps p = 0 on the first value; an empty list gives
// 0.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
  return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

}  // namespace

void RunPageApp(const PageOptions& options, std::function<void()> build, std::function<void(int)> perFrame) {
  auto* page = new Page();  // lives as long as the page
  g_page = page;
  page->options = options;
  page->perFrame = std::move(perFrame);
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.alpha = false;
  attrs.antialias = false;
  attrs.depth = false;
  attrs.stencil = false;
  attrs.premultipliedAlpha = false;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = emscripten_webgl_create_context("#canvas", &attrs);
  // Without a context no loop is started, so build never runs and the page shows the message
  // instead.
  if (gl <= 0 || emscripten_webgl_make_context_current(gl) != EMSCRIPTEN_RESULT_SUCCESS) {
    Log::Error("no WebGL in this browser: the game cannot draw");
    EM_ASM({ Module.bvPage.fatal("This browser has no WebGL."); });
    return;
  }
  // GLctx is Emscripten's current context, so this has to follow the make-current call.
  EM_ASM({ Module.bvPage.useGl(GLctx); });
  page->renderer = std::make_unique<Renderer>();
  FontMetrics::Install(&page->fonts);
  Screen::SetSize(options.screenWidth, options.screenHeight);
  // CSS pixels are 1/96 inch; the device pixel ratio scales them.
  Screen::SetDpi(static_cast<float>(96.0 * emscripten_get_device_pixel_ratio()));
  page->build = std::move(build);
  EM_ASM({ Module.bvPage.preloadImages(); });
  // A rate of 0 follows the browser's animation frames; the last 0 lets this call return to its
  // caller instead of simulating an endless loop.
  emscripten_set_main_loop_arg([](void* p) { static_cast<Page*>(p)->Frame(); }, page, 0, 0);
}

// Reports the frames since the previous call as JSON, or an empty object before RunPageApp. The
// batch count is the renderer's latest, not a total, and is 0 if WebGL failed.
std::string TakeFrameStats() {
  nlohmann::json out = nlohmann::json::object();
  if (!g_page) return out.dump();
  out["frames"] = g_page->work.size();
  out["workMedianMs"] = Percentile(g_page->work, 50);
  out["work99Ms"] = Percentile(g_page->work, 99);
  out["betweenMedianMs"] = Percentile(g_page->between, 50);
  out["between99Ms"] = Percentile(g_page->between, 99);
  out["batches"] = g_page->renderer ? g_page->renderer->lastBatches() : 0;
  g_page->work.clear();
  // lastStart is kept, so the gap across this reset counts in the next report.
  g_page->between.clear();
  return out.dump();
}

}  // namespace engine::web
