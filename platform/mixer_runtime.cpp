// The SDL2_mixer functions the audio backend calls, forwarded to the
// library opened at run time (platform/shared_library.h): the mixer and its
// codecs (FluidSynth, FLAC, Opus, mpg123, ...) are not mapped at start, only
// when audio opens. Without the library opening the device fails with the
// reason, and the engine plays on its headless backend.
//
// SDL itself (its audio subsystem and error text) is reached the same way,
// under names of our own: a program that never opens audio (the headless
// runner, the bot, the benchmarks) does not map SDL and the display, sound
// and input libraries it depends on. In the desktop app, which links SDL,
// opening it again finds the library already loaded.
#include <SDL.h>
#include <SDL_mixer.h>

#include <mutex>

#include "platform/mixer_runtime.h"
#include "platform/shared_library.h"

namespace engine {

SharedLibrary& MixerLibrary() {
  static SharedLibrary* lib = new SharedLibrary({"libSDL2_mixer-2.0.so.0"});
  return *lib;
}

SharedLibrary& SdlLibrary() {
  static SharedLibrary* lib = new SharedLibrary({"libSDL2-2.0.so.0"});
  return *lib;
}

namespace {

// Why the mixer could not be reached, for when SDL cannot hold the text.
std::mutex g_missMutex;
std::string g_miss;

}  // namespace

bool SdlInitAudio(std::string* error) {
  static const auto init = SdlLibrary().Function<decltype(&::SDL_InitSubSystem)>("SDL_InitSubSystem");
  if (!init) {
    const std::string why = SdlLibrary().error();
    *error = "SDL2 is not available (" + (why.empty() ? std::string("a function is missing") : why) + ")";
    return false;
  }
  if (init(SDL_INIT_AUDIO) != 0) {
    *error = MixerError();
    return false;
  }
  return true;
}

void SdlQuitAudio() {
  static const auto quit = SdlLibrary().Function<decltype(&::SDL_QuitSubSystem)>("SDL_QuitSubSystem");
  if (quit) quit(SDL_INIT_AUDIO);
}

void SdlReleaseThreadState() {
  static const auto cleanup = SdlLibrary().Function<decltype(&::SDL_TLSCleanup)>("SDL_TLSCleanup");
  if (cleanup) cleanup();
}

std::string MixerError() {
  static const auto get = SdlLibrary().Function<decltype(&::SDL_GetError)>("SDL_GetError");
  if (get) return get();
  std::lock_guard<std::mutex> hold(g_missMutex);
  return g_miss;
}

}  // namespace engine

namespace {

int Missing() {
  const std::string why = engine::MixerLibrary().error();
  const std::string text = "SDL2_mixer is not available (" + (why.empty() ? std::string("a function is missing") : why) + ")";
  static const auto set = engine::SdlLibrary().Function<decltype(&::SDL_SetError)>("SDL_SetError");
  if (set) {
    set("%s", text.c_str());
  } else {
    std::lock_guard<std::mutex> hold(engine::g_missMutex);
    engine::g_miss = text;
  }
  return -1;
}

// The library's own function of the same name and type, looked up once.
#define BV_MIX(name) static const auto real = engine::MixerLibrary().Function<decltype(&::name)>(#name)

}  // namespace

int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize) {
  BV_MIX(Mix_OpenAudio);
  return real ? real(frequency, format, channels, chunksize) : Missing();
}

void Mix_CloseAudio() {
  BV_MIX(Mix_CloseAudio);
  if (real) real();
}

int Mix_AllocateChannels(int count) {
  BV_MIX(Mix_AllocateChannels);
  return real ? real(count) : 0;
}

Mix_Chunk* Mix_LoadWAV(const char* file) {
  BV_MIX(Mix_LoadWAV);
  if (real) return real(file);
  Missing();
  return nullptr;
}

void Mix_FreeChunk(Mix_Chunk* chunk) {
  BV_MIX(Mix_FreeChunk);
  if (real && chunk) real(chunk);
}

int Mix_PlayChannel(int channel, Mix_Chunk* chunk, int loops) {
  BV_MIX(Mix_PlayChannel);
  return real ? real(channel, chunk, loops) : Missing();
}

int Mix_HaltChannel(int channel) {
  BV_MIX(Mix_HaltChannel);
  return real ? real(channel) : 0;
}

int Mix_Volume(int channel, int volume) {
  BV_MIX(Mix_Volume);
  return real ? real(channel, volume) : 0;
}

void Mix_Pause(int channel) {
  BV_MIX(Mix_Pause);
  if (real) real(channel);
}

void Mix_Resume(int channel) {
  BV_MIX(Mix_Resume);
  if (real) real(channel);
}

int Mix_Playing(int channel) {
  BV_MIX(Mix_Playing);
  return real ? real(channel) : 0;
}
