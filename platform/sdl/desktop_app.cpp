#include "platform/sdl/desktop_app.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "platform/application.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/sdl/loading_picture.h"
#include "platform/sdl/sdl_fonts.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/event_system.h"
#include "platform/ui/widgets.h"

namespace engine {

// ---------------------------------------------------------------- options

namespace {
bool ParseSize(const std::string& s, int& w, int& h) {
  int a = 0, b = 0;
  char x = 0, rest = 0;
  if (std::sscanf(s.c_str(), "%d%c%d%c", &a, &x, &b, &rest) != 3 || (x != 'x' && x != 'X')) return false;
  if (a < 16 || b < 16 || a > 8192 || b > 8192) return false;
  w = a;
  h = b;
  return true;
}
}  // namespace

float ScreenDpiInWindow(float displayDpi, int outputWidth, int outputHeight, int screenWidth, int screenHeight) {
  if (outputWidth < 1 || outputHeight < 1 || screenWidth < 1 || screenHeight < 1) return displayDpi;
  const float scale = std::min(static_cast<float>(outputWidth) / static_cast<float>(screenWidth),
                               static_cast<float>(outputHeight) / static_cast<float>(screenHeight));
  return displayDpi / scale;
}

std::string AppUsage(const std::string& program) {
  return "usage: " + program +
         " [--headless] [--frames N] [--screenshot FILE.png] [--stats] [--size WxH] [--screen WxH] [--fixed-step]\n"
         "  --headless          run without a window (the default when no display is available)\n"
         "  --frames N          stop after N frames\n"
         "  --screenshot FILE   write the last frame as PNG (with --frames; needs a window)\n"
         "  --stats             print the median and 99th percentile of the frame time and of\n"
         "                      the frame's own work (without the wait for the frame pace) on exit\n"
         "  --size WxH          window size in pixels (default 540x960)\n"
         "  --screen WxH        logical screen the UI lays out on (default 1080x1920)\n"
         "  --fixed-step        with a window too, every frame advances the game by 1/60 s, however\n"
         "                      long it took (the same picture on every run, for screenshots)\n";
}

AppOptions ParseAppOptions(int argc, char** argv, const std::vector<std::string>& extraFlags) {
  AppOptions o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        o.error = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--stats") {
      o.stats = true;
    } else if (a == "--fixed-step") {
      o.fixedStep = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--frames") {
      if (!value(v)) break;
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      if (!end || *end || n < 1 || n > 100000000) {
        o.error = "--frames needs a positive whole number, got '" + v + "'";
        break;
      }
      o.frames = static_cast<int>(n);
    } else if (a == "--screenshot") {
      if (!value(v)) break;
      o.screenshot = v;
    } else if (a == "--size") {
      if (!value(v)) break;
      if (!ParseSize(v, o.windowWidth, o.windowHeight)) {
        o.error = "--size needs WxH, got '" + v + "'";
        break;
      }
    } else if (a == "--screen") {
      if (!value(v)) break;
      if (!ParseSize(v, o.screenWidth, o.screenHeight)) {
        o.error = "--screen needs WxH, got '" + v + "'";
        break;
      }
    } else if (std::find(extraFlags.begin(), extraFlags.end(), a) != extraFlags.end()) {
      // the caller's own flag
    } else {
      o.error = "unknown option '" + a + "'";
      break;
    }
  }
  if (o.error.empty() && !o.screenshot.empty() && o.frames < 0) o.frames = 60;
  return o;
}

// ---------------------------------------------------------------- stats

double FrameStats::Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // Nearest rank: the smallest value with at least p of the samples at or below it.
  size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * v.size()));
  return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

std::string FrameStats::Report() const {
  char buf[384];
  std::snprintf(buf, sizeof buf,
                "frames: %zu, frame time median %.2f ms, 99th percentile %.2f ms; work median %.2f ms, 99th percentile "
                "%.2f ms (frame time: start to start, with the wait for the frame pace; work: events, update, layout, "
                "draw and present, without that wait)",
                workSeconds.size(), Percentile(frameSeconds, 50) * 1000, Percentile(frameSeconds, 99) * 1000,
                Percentile(workSeconds, 50) * 1000, Percentile(workSeconds, 99) * 1000);
  return buf;
}

// ---------------------------------------------------------------- loop

namespace {
using WallClock = std::chrono::steady_clock;

Key MapKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_TAB: return Key::Tab;
    case SDLK_a: return Key::A;
    case SDLK_c: return Key::C;
    case SDLK_v: return Key::V;
    case SDLK_x: return Key::X;
    default: return Key::Unknown;
  }
}

int RunHeadless(const AppOptions& o, const std::function<void()>& build, const std::function<void(int)>& perFrame,
                const std::function<void()>& onExit) {
  Screen::SetSize(o.screenWidth, o.screenHeight);
  build();
  int frames = o.frames > 0 ? o.frames : 300;
  FrameStats stats;
  DrawList dl;
  auto last = WallClock::now();
  for (int f = 0; f < frames && !Application::quitRequested(); ++f) {
    auto start = WallClock::now();
    const bool counted = f >= o.statsSkipFrames;
    if (counted && f > o.statsSkipFrames) stats.frameSeconds.push_back(std::chrono::duration<double>(start - last).count());
    last = start;
    if (perFrame) perFrame(f);
    Engine::Instance().Step(1.0 / 60);
    BuildDrawList(dl);
    if (counted) stats.workSeconds.push_back(std::chrono::duration<double>(WallClock::now() - start).count());
  }
  if (!o.screenshot.empty()) std::fprintf(stderr, "--screenshot needs a window; none written in a headless run\n");
  if (o.stats) std::printf("%s (headless: frames run back to back)\n", stats.Report().c_str());
  if (onExit) onExit();
  return o.screenshot.empty() ? 0 : 1;
}

bool SavePng(SDL_Renderer* r, const std::string& file) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(r, &w, &h) != 0) return false;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return false;
  // Read the whole output, letterbox bars included.
  SDL_RenderSetViewport(r, nullptr);
  bool ok = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0 &&
            IMG_SavePNG(s, file.c_str()) == 0;
  if (!ok) std::fprintf(stderr, "screenshot %s failed: %s\n", file.c_str(), SDL_GetError());
  SDL_FreeSurface(s);
  return ok;
}

// The loading picture (platform/sdl/loading_picture.h) in a plain window,
// put up through the window system's own image (no GL: loading Mesa's
// software driver alone takes longer than a start should). The game's window
// opens hidden and replaces it with its first frame. Null when the platform
// cannot show it this way.
bool PaintLoadingWindow(SDL_Window* w, const AppOptions& o) {
  // A surface in memory, not one SDL would put in a GL texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* s = SDL_GetWindowSurface(w);
  SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  return s && sdl::PaintLoadingPicture(s, o.screenWidth, o.screenHeight, static_cast<Uint32>(o.loadingColor)) &&
         SDL_UpdateWindowSurface(w) == 0;
}

SDL_Window* OpenLoadingWindow(const AppOptions& o) {
  SDL_Window* w = SDL_CreateWindow("Brick Volley", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.windowWidth,
                                   o.windowHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (w && !PaintLoadingWindow(w, o)) {
    SDL_DestroyWindow(w);
    return nullptr;
  }
  return w;
}

// Whether the frame shows nothing but one colour (0xRRGGBB) over the whole
// screen: its last covering command is its last command.
bool OnlyTheColour(const DrawList& dl, int rgb, int width, int height) {
  const int cover = sdl::Renderer::CoveringCommand(dl, width, height);
  if (cover < 0 || cover + 1 != static_cast<int>(dl.commands.size())) return false;
  const Color& c = dl.commands[static_cast<size_t>(cover)].vertices[0].color;
  auto byte = [](float f) { return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
  return ((byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b)) == rgb;
}

// The window an event is for (0 for events of no window).
Uint32 EventWindow(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    default: return 0;
  }
}

long long SteadyNs(WallClock::time_point t) {
  return static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
}
}  // namespace

bool DisplayAvailable() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
#ifdef __linux__
  return set("SDL_VIDEODRIVER") || set("DISPLAY") || set("WAYLAND_DISPLAY");
#else
  return true;
#endif
}

int ShowLoadingPicture(const AppOptions& o) {
  if (!DisplayAvailable() || o.headless) {
    std::fprintf(stderr, "the loading picture needs a window (run it under xvfb-run)\n");
    return 1;
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "no display: %s\n", SDL_GetError());
    return 1;
  }
  AppOptions shown = o;
  if (shown.loadingColor < 0) shown.loadingColor = 0;
  SDL_Window* w = OpenLoadingWindow(shown);
  if (!w) {
    std::fprintf(stderr, "cannot show the loading picture: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  int code = 0;
  auto next = WallClock::now();
  for (int frame = 0; o.frames < 0 || frame < o.frames; ++frame) {
    bool quit = false;
    for (SDL_Event e; SDL_PollEvent(&e);) {
      if (e.type == SDL_QUIT) quit = true;
      if (e.type == SDL_WINDOWEVENT &&
          (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED) &&
          !PaintLoadingWindow(w, shown))
        code = 1;
    }
    if (quit) break;
    next += std::chrono::duration_cast<WallClock::duration>(std::chrono::duration<double>(1.0 / 60));
    std::this_thread::sleep_until(next);
  }
  if (!o.screenshot.empty()) {
    SDL_Surface* s = SDL_GetWindowSurface(w);
    if (s && IMG_SavePNG(s, o.screenshot.c_str()) == 0) {
      std::printf("screenshot: %s\n", o.screenshot.c_str());
    } else {
      std::fprintf(stderr, "screenshot %s failed: %s\n", o.screenshot.c_str(), SDL_GetError());
      code = 1;
    }
  }
  SDL_DestroyWindow(w);
  TTF_Quit();
  SDL_Quit();
  return code;
}

int RunApp(const AppOptions& o, const std::function<void()>& build, const std::function<void(int)>& perFrame,
           const std::function<void()>& onExit) {
  if (o.headless) return RunHeadless(o, build, perFrame, onExit);
  if (!DisplayAvailable()) {
    std::fprintf(stderr, "no display: running headless\n");
    return RunHeadless(o, build, perFrame, onExit);
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");  // a finger is the pointer, as the mouse is
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "no display (%s): running headless\n", SDL_GetError());
    return RunHeadless(o, build, perFrame, onExit);
  }
  SDL_Window* loading = o.loadingColor >= 0 ? OpenLoadingWindow(o) : nullptr;
  const WallClock::time_point loadingShown = loading ? WallClock::now() : WallClock::time_point{};
  // Behind a loading picture the fonts open and the scene builds on a thread
  // while the GL driver loads and the game's window and renderer are made
  // here (the build needs neither, and the driver takes longest); the window
  // shows with its first frame. Without one, the window and renderer come
  // first, the fonts opening meanwhile, then the build.
  sdl::FontSet fonts;
  bool haveFonts = false;
  std::thread opening;
  if (!loading) opening = std::thread([&fonts, &haveFonts] { haveFonts = fonts.Open(); });
  SDL_Window* win = nullptr;
  SDL_Renderer* ren = nullptr;
  // The game's window and its renderer. Without a window the scene runs
  // headless; without a renderer the run fails (messages printed).
  enum class Opened { Yes, NoWindow, NoRenderer };
  auto openWindow = [&] {
    const Uint32 windowFlags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (loading) {
      // Hidden, ready for GL (so the renderer need not make it again).
      win = SDL_CreateWindow("Brick Volley", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.windowWidth,
                             o.windowHeight, windowFlags | SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      if (!win)  // no GL here: the renderer will be SDL's own
        win = SDL_CreateWindow("Brick Volley", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.windowWidth,
                               o.windowHeight, windowFlags | SDL_WINDOW_HIDDEN);
    } else {
      win = SDL_CreateWindow("Brick Volley", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.windowWidth,
                             o.windowHeight, windowFlags);
    }
    if (!win) {
      std::fprintf(stderr, "cannot open a window (%s): running headless\n", SDL_GetError());
      return Opened::NoWindow;
    }
    ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED);
    if (!ren) ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    if (!ren) {
      std::fprintf(stderr, "cannot create a renderer: %s\n", SDL_GetError());
      SDL_DestroyWindow(win);
      win = nullptr;
      return Opened::NoRenderer;
    }
    // The reference screen, scaled and letterboxed into whatever the window is.
    SDL_RenderSetLogicalSize(ren, o.screenWidth, o.screenHeight);
    return Opened::Yes;
  };
  // Everything undone when the window or renderer did not come (`built`: the
  // scene was built already).
  auto giveUp = [&](Opened why, bool built) {
    if (opening.joinable()) opening.join();
    if (built) {
      Engine::Instance().Reset();
      Http::Hold(false);
      Audio::HoldDevice(false);
      Audio::WaitForDevice();
    }
    FontMetrics::Install(nullptr);
    fonts.Close();
    Application::InstallClipboard({}, {});
    if (loading) SDL_DestroyWindow(loading);
    TTF_Quit();
    SDL_Quit();
    return why == Opened::NoWindow ? RunHeadless(o, build, perFrame, onExit) : 1;
  };
  if (!loading) {
    if (Opened got = openWindow(); got != Opened::Yes) return giveUp(got, false);
    opening.join();
    if (haveFonts) FontMetrics::Install(&fonts);
  }
  Application::InstallClipboard(
      [] {
        char* t = SDL_GetClipboardText();
        std::string s = t ? t : "";
        SDL_free(t);
        return s;
      },
      [](const std::string& s) { SDL_SetClipboardText(s.c_str()); });
  Screen::SetSize(o.screenWidth, o.screenHeight);
  // The density dp/px conversions use, in the game's screen pixels, again
  // whenever the window changes size (before the game's window exists, the
  // loading picture's, of the same size). Some X servers (Xvfb) report no
  // density: 160 stays.
  auto updateDpi = [&] {
    SDL_Window* shown = win ? win : loading;
    float ddpi = 0;
    int outW = 0, outH = 0;
    if (SDL_GetDisplayDPI(std::max(0, SDL_GetWindowDisplayIndex(shown)), &ddpi, nullptr, nullptr) != 0 || !(ddpi > 0))
      return;
    if (ren ? SDL_GetRendererOutputSize(ren, &outW, &outH) != 0 : (SDL_GetWindowSizeInPixels(shown, &outW, &outH), false))
      return;
    if (outW < 1 || outH < 1) return;
    Screen::SetDpi(ScreenDpiInWindow(ddpi, outW, outH, o.screenWidth, o.screenHeight));
  };
  updateDpi();

  // Nothing the first frame draws needs the network or the sound device:
  // both start once it is up.
  Http::Hold(true);
  Audio::HoldDevice(true);
  if (loading) {
    // Until it is joined, only that thread touches the scene and the fonts.
    std::future<void> built = std::async(std::launch::async, [&] {
      haveFonts = fonts.Open();
      if (haveFonts) FontMetrics::Install(&fonts);
      build();
    });
    const Opened got = openWindow();
    built.get();  // a build that throws does so here, as it would have on this thread
    if (got != Opened::Yes) return giveUp(got, true);
    updateDpi();
  }
  IMG_Init(IMG_INIT_PNG);
  SDL_StopTextInput();  // on only while an input field edits

  int code = 0;
  {
    sdl::Renderer renderer(ren, haveFonts ? &fonts : nullptr);
    if (!loading) build();
    EventSystem& es = EventSystem::Current();
    FrameStats stats;
    DrawList dl;
    auto last = WallClock::now();
    auto next = last;
    WallClock::time_point firstPresented{};
    const Uint32 loadingId = loading ? SDL_GetWindowID(loading) : 0;
    bool textInputOn = false;
    int frameCount = 0;
    for (int frame = 0; o.frames < 0 || frame < o.frames; ++frame) {
      frameCount = frame + 1;
      auto start = WallClock::now();
      const bool counted = frame >= o.statsSkipFrames;
      if (counted && frame > o.statsSkipFrames)
        stats.frameSeconds.push_back(std::chrono::duration<double>(start - last).count());
      last = start;
      SDL_Event e;
      auto screenPoint = [&](int x, int y) { return Vec2{static_cast<float>(x), static_cast<float>(o.screenHeight - y)}; };
      while (SDL_PollEvent(&e)) {
        if (loadingId != 0 && EventWindow(e) == loadingId) continue;  // the loading picture's own
        switch (e.type) {
          case SDL_QUIT: Application::Quit(); break;
          case SDL_WINDOWEVENT:
            switch (e.window.event) {
              case SDL_WINDOWEVENT_FOCUS_GAINED:
              case SDL_WINDOWEVENT_RESTORED: Application::NotifyFocus(true); break;
              case SDL_WINDOWEVENT_FOCUS_LOST:
              case SDL_WINDOWEVENT_MINIMIZED: Application::NotifyFocus(false); break;
              case SDL_WINDOWEVENT_LEAVE: es.PointerLeave(); break;
              case SDL_WINDOWEVENT_SIZE_CHANGED: updateDpi(); break;
              default: break;
            }
            break;
          case SDL_APP_WILLENTERBACKGROUND: Application::NotifyFocus(false); break;
          case SDL_APP_DIDENTERFOREGROUND: Application::NotifyFocus(true); break;
          case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) es.PointerDown(screenPoint(e.button.x, e.button.y));
            break;
          case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) es.PointerUp(screenPoint(e.button.x, e.button.y));
            break;
          case SDL_MOUSEMOTION: es.PointerMove(screenPoint(e.motion.x, e.motion.y)); break;
          case SDL_MOUSEWHEEL: {
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            float lx = 0, ly = 0;
            SDL_RenderWindowToLogical(ren, mx, my, &lx, &ly);
            es.Scroll({lx, o.screenHeight - ly}, {static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
            break;
          }
          case SDL_KEYDOWN: {
            KeyMods mods{(e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0, (e.key.keysym.mod & KMOD_SHIFT) != 0};
            Key k = MapKey(e.key.keysym.sym);
            if (k != Key::Unknown) es.KeyDown(k, mods);
            break;
          }
          case SDL_TEXTINPUT: es.TextInput(e.text.text); break;
          case SDL_TEXTEDITING: es.TextEditing(e.edit.text, e.edit.start); break;
          default: break;
        }
      }
      if (Application::quitRequested()) break;

      // IME on only while an input field edits, with its candidates at the caret.
      bool wants = es.wantsTextInput();
      if (wants != textInputOn) {
        textInputOn = wants;
        if (wants)
          SDL_StartTextInput();
        else
          SDL_StopTextInput();
      }
      if (wants)
        if (auto* field = es.selected()->GetComponent<InputField>()) {
          Rect c = field->CaretScreenRect();
          int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
          SDL_RenderLogicalToWindow(ren, c.xMin(), o.screenHeight - c.yMax(), &x0, &y0);
          SDL_RenderLogicalToWindow(ren, c.xMax(), o.screenHeight - c.yMin(), &x1, &y1);
          SDL_Rect r{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
          SDL_SetTextInputRect(&r);
        }

      if (perFrame) perFrame(frame);
      if (o.fixedStep)
        Engine::Instance().Step(1.0 / 60);
      else
        Engine::Instance().Tick();
      BuildDrawList(dl);
      bool last_frame = o.frames > 0 && frame + 1 == o.frames;
      // A frame that is only the loading picture's background (the scene's
      // opening mask) would replace the picture with less: it stays up until
      // the scene shows more, or the run ends.
      if (!loading || last_frame || !OnlyTheColour(dl, o.loadingColor, o.screenWidth, o.screenHeight)) {
        renderer.Draw(dl, o.screenWidth, o.screenHeight);
        if (last_frame && !o.screenshot.empty()) {
          if (SavePng(ren, o.screenshot))
            std::printf("screenshot: %s\n", o.screenshot.c_str());
          else
            code = 1;
        }
        if (loading) SDL_ShowWindow(win);
        SDL_RenderPresent(ren);
        if (firstPresented == WallClock::time_point{}) {
          firstPresented = WallClock::now();
          if (loading) {
            SDL_DestroyWindow(loading);
            loading = nullptr;
          }
          Http::Hold(false);
          Audio::ReleaseDeviceInBackground();
        }
      }
      if (counted) stats.workSeconds.push_back(std::chrono::duration<double>(WallClock::now() - start).count());

      // Follow the game's wish about the screen saver.
      bool mayDim = Application::screenMaySleep();
      if (mayDim != (SDL_IsScreenSaverEnabled() == SDL_TRUE)) {
        if (mayDim)
          SDL_EnableScreenSaver();
        else
          SDL_DisableScreenSaver();
      }

      // Pace on the steady clock; after a stall, start counting again from now.
      int fps = Application::targetFrameRate();
      next += std::chrono::duration_cast<WallClock::duration>(std::chrono::duration<double>(1.0 / std::max(1, fps)));
      auto now = WallClock::now();
      if (next < now - std::chrono::milliseconds(100)) next = now;
      std::this_thread::sleep_until(next);
    }
    if (o.stats) {
      SDL_RendererInfo info{};
      int w = 0, h = 0;
      SDL_GetRendererInfo(ren, &info);
      SDL_GetRendererOutputSize(ren, &w, &h);
      std::printf("%s; renderer %s, %dx%d pixels\n", stats.Report().c_str(), info.name ? info.name : "?", w, h);
      std::printf("textures made: %d, text runs rendered: %d (in %d frames)\n", renderer.texturesMade(),
                  renderer.textsRendered(), frameCount);
      // On the steady clock, so a launcher can set them against when it
      // started us: the first picture in a window (the loading picture when
      // there is one), then the first frame of the scene.
      std::printf("start-up: first frame presented at steady clock %lld ns\n",
                  SteadyNs(loadingShown != WallClock::time_point{} ? loadingShown : firstPresented));
      std::printf("start-up: first scene frame presented at steady clock %lld ns\n", SteadyNs(firstPresented));
    }
    if (onExit) onExit();
    Engine::Instance().Reset();  // objects go before the renderer and fonts they may reference
  }
  if (loading) SDL_DestroyWindow(loading);  // no frame was drawn
  Http::Hold(false);
  Audio::HoldDevice(false);
  Audio::WaitForDevice();  // no thread of ours in SDL as it quits
  FontMetrics::Install(nullptr);
  fonts.Close();
  Application::InstallClipboard({}, {});
  SDL_DestroyRenderer(ren);
  SDL_DestroyWindow(win);
  IMG_Quit();
  TTF_Quit();
  SDL_Quit();
  return code;
}

}  // namespace engine
