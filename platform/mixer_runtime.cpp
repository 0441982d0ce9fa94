// The SDL2_mixer functions the audio backend calls, forwarded to the
// library opened at run time (platform/shared_library.h): the mixer and its
// codecs (FluidSynth, FLAC, Opus, mpg123, ...) are not mapped at start, only
// when audio opens. Without the library opening the device fails with the
// reason, and the engine plays on its headless backend.
#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/mixer_runtime.h"
#include "platform/shared_library.h"

namespace engine {

SharedLibrary& MixerLibrary() {
  static SharedLibrary* lib = new SharedLibrary({"libSDL2_mixer-2.0.so.0"});
  return *lib;
}

}  // namespace engine

namespace {

int Missing() {
  const std::string why = engine::MixerLibrary().error();
  SDL_SetError("SDL2_mixer is not available (%s)", why.empty() ? "a function is missing" : why.c_str());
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
