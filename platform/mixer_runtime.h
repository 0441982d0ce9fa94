#pragma once
// SDL2_mixer and SDL2, opened at run time (platform/mixer_runtime.cpp).
#include <string>

#include "platform/shared_library.h"

namespace engine {

SharedLibrary& MixerLibrary();
SharedLibrary& SdlLibrary();

// SDL's audio subsystem, through SDL opened at run time: false with the
// reason when it does not start.
bool SdlInitAudio(std::string* error);
void SdlQuitAudio();
// Frees SDL's data for the calling thread (SDL_TLSCleanup).
void SdlReleaseThreadState();
// SDL's last error text (what Mix_GetError() reads).
std::string MixerError();

}  // namespace engine
