#pragma once
// The app loop in a browser page: frames on the browser's animation frames
// (emscripten_set_main_loop), the 1080 x 1920 reference screen letterboxed
// into the page's canvas at the device's pixel ratio (re-fitted when the
// page is resized or turned), pointer, touch, wheel and keyboard events from
// page.js as one pointer and the engine's keys, a hidden input element for
// text fields (the phone's keyboard), the page's visibility and focus as
// foreground/background notifications (the pause and the ad re-show follow
// them), the browser's fonts as the text metrics.
#include <functional>
#include <string>

namespace engine::web {

struct PageOptions {
  int screenWidth = 1080, screenHeight = 1920;  // the logical screen the UI lays out on
};

// Starts the loop and returns at once; the page runs it from then on.
// `build` runs before the first frame, `perFrame` before each.
void RunPageApp(const PageOptions& options, std::function<void()> build, std::function<void(int frame)> perFrame = {});

// The frames since the last call: median and 99th percentile of a frame's
// work (events, update, layout, draw-list building and the WebGL calls) and
// of the time between frames, in milliseconds, as JSON.
std::string TakeFrameStats();

}  // namespace engine::web
