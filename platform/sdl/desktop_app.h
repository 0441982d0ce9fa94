#pragma once
// The app loop: a portrait SDL window (default 540 x 960, resizable) showing
// the 1080 x 1920 reference screen letterboxed, mouse and touch as one
// pointer, keyboard and IME text to the selected input field, focus changes
// as foreground/background notifications, frames at the target rate on the
// steady clock. Headless, the same loop runs without a window: frames are
// stepped at 1/60 s and drawn into draw lists only.
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct AppOptions {
  bool headless = false;
  int frames = -1;            // stop after this many frames (-1: until closed; headless default 300)
  std::string screenshot;     // write the last frame here (PNG), needs a window
  bool stats = false;         // print frame-time median and 99th percentile on exit
  bool fixedStep = false;     // with a window, advance every frame by 1/60 s (repeatable screenshots)
  int statsSkipFrames = 0;    // frames at the start left out of the stats (a scene settling)
  int windowWidth = 540, windowHeight = 960;
  int screenWidth = 1080, screenHeight = 1920;  // the logical screen the UI lays out on
  // With a window: 0xRRGGBB of the background of a loading picture shown the
  // moment the window exists (platform/sdl/loading_picture.h: the title and
  // a few blocks and a ball, letterboxed), before the GL driver loads and the
  // scene builds; -1: none, the window shows the first frame.
  int loadingColor = -1;
  std::string error;          // set by ParseAppOptions on bad arguments
  bool help = false;
};

// Parses the common options; unknown options are errors.
AppOptions ParseAppOptions(int argc, char** argv, const std::vector<std::string>& extraFlags = {});
std::string AppUsage(const std::string& program);

// The density of the game's screen pixels in a window: the display's dots
// per inch over the scale the letterboxed screen is drawn at (a 1080-wide
// screen in a 540-pixel window has two screen pixels per display pixel).
float ScreenDpiInWindow(float displayDpi, int outputWidth, int outputHeight, int screenWidth, int screenHeight);

struct FrameStats {
  // Start-to-start intervals: with a window they include the wait that paces
  // frames at the target rate, so at 60 Hz they sit at 16.7 ms however
  // cheap the frame is.
  std::vector<double> frameSeconds;
  // A frame's own work: events, update, layout, draw-list building,
  // rasterising and presenting, without the pacing wait.
  std::vector<double> workSeconds;
  static double Percentile(std::vector<double> v, double p);
  std::string Report() const;
};

// Whether a window can be opened here: SDL_VIDEODRIVER is set, or (on
// Linux) DISPLAY or WAYLAND_DISPLAY names a display.
bool DisplayAvailable();

// Runs the loop; `build` creates the scene once the backend is ready,
// `perFrame` runs before each frame, `onExit` after the last one while the
// scene still exists. Returns the process exit code. Runs headless (with a
// note) when no display is available or none can be opened. With a window,
// HTTP transfers and the audio device are held (Http::Hold,
// Audio::HoldDevice) from before `build` until the first frame of the scene
// is presented: neither is needed to draw it. The device then opens on a
// thread of its own (Audio::ReleaseDeviceInBackground), so no frame waits
// for it.
int RunApp(const AppOptions& options, const std::function<void()>& build,
           const std::function<void(int frame)>& perFrame = {}, const std::function<void()>& onExit = {});

// Shows only the loading picture (AppOptions::loadingColor as its
// background), for `frames` frames or until closed, and writes it with
// `screenshot`. Needs a window; returns the exit code.
int ShowLoadingPicture(const AppOptions& options);

}  // namespace engine
